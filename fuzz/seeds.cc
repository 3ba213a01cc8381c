// Writes the seed corpus of the structure-aware targets: one text input per
// case of the conformance tables whose pattern the targets accept, named
// after the table and the case's index.
//
//     fuzz_seeds <directory>

#include <stdio.h>
#include <string.h>
#include <string>

#include "fuzz/fuzz_common.h"
#include "selfcheck/conformance_check/cases.h"

static size_t write_table(const char *dir, const char *name, const tarvo::conf_case_t *cases,
                          size_t ncases, bool leftmost)
{
    size_t written = 0;
    for (size_t k = 0; k < ncases; ++k) {
        const tarvo::conf_case_t &c = cases[k];
        const std::string subject = std::string(c.subject).substr(0, tarvo::fuzz::MAX_SUBJECT);
        if (!tarvo::fuzz::accepts(c.re)) continue;
        std::string input;
        input += char(leftmost ? 1 : 0);
        input += char(1);
        input += c.re;
        input += '\0';
        input += subject;

        const std::string path = std::string(dir) + "/" + name + "-" + std::to_string(k);
        FILE *f = fopen(path.c_str(), "wb");
        if (!f || fwrite(input.data(), 1, input.size(), f) != input.size() || fclose(f) != 0) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return written;
        }
        ++written;
    }
    return written;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds <directory>\n");
        return 1;
    }
    size_t n = write_table(argv[1], "posix", tarvo::POSIX_CASES, tarvo::NPOSIX_CASES, false);
    n += write_table(argv[1], "leftmost", tarvo::LEFTMOST_CASES, tarvo::NLEFTMOST_CASES, true);
    printf("%zu seeds\n", n);
    return 0;
}
