// Writes the seed corpora from the conformance tables, one input per case,
// named after the table and the case's index:
// - for the structure-aware target, a text input for every case whose
//   pattern the target accepts;
// - for the raw-bytes target, every case: a byte that picks a flag row by the
//   case's index, the pattern, a NUL and the subject.
//
//     fuzz_seeds <differential corpus> <raw corpus>

#include <stdio.h>
#include <string.h>
#include <string>

#include "fuzz/fuzz_common.h"
#include "selfcheck/conformance_check/cases.h"

static size_t write_table(const char *dir, const char *name, const tarvo::conf_case_t *cases,
                          size_t ncases, bool leftmost, bool raw)
{
    size_t written = 0;
    for (size_t k = 0; k < ncases; ++k) {
        const tarvo::conf_case_t &c = cases[k];
        std::string input;
        if (raw) {
            input += char(k);
            input += c.re;
            input += '\0';
            input += std::string(c.subject).substr(0, 64);
        } else {
            if (!tarvo::fuzz::accepts(c.re)) continue;
            input += char(leftmost ? 1 : 0);
            input += char(1);
            input += c.re;
            input += '\0';
            input += std::string(c.subject).substr(0, tarvo::fuzz::MAX_SUBJECT);
        }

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
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds <differential corpus> <raw corpus>\n");
        return 1;
    }
    for (int raw = 0; raw < 2; ++raw) {
        const char *dir = argv[1 + raw];
        size_t n = write_table(dir, "posix", tarvo::POSIX_CASES, tarvo::NPOSIX_CASES, false, raw);
        n += write_table(dir, "leftmost", tarvo::LEFTMOST_CASES, tarvo::NLEFTMOST_CASES, true, raw);
        printf("%s: %zu seeds\n", dir, n);
    }
    return 0;
}
