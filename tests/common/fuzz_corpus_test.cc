// The checked-in corpus of the differential fuzz target, decoded as the
// target decodes it: for every input, every flag row of its policy reports
// what the first row reports. The backward matcher is held to the overall
// match only (see tarvo/regex.h); the other checks of the target (regparse,
// regtstring) run in the fuzz build.

#include <dirent.h>
#include <stdio.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_common.h"
#include "tests/common/case_runner.h"

namespace {

using namespace tarvo::test;

struct row_t {
    int flags;
    bool submatches;  // false: the overall match only
};

const row_t POSIX_ROWS[] = {
    {0, true}, {STADFA, true}, {REGLESS, true}, {SUBHIST, true}, {REGLESS | SUBHIST, true},
    {NFA, true}, {NFA | GTOP, true}, {NFA | KUKLEWICZ, true}, {NFA | KUKLEWICZ | GTOP, true},
    {NFA | TRIE, true}, {NFA | TRIE | GTOP, true}, {NFA | NAIVEPREC, true},
    {NFA | BACKWARD, false}, {NFA | BACKWARD | GTOP, false}, {REGLESS | TSTRING, true},
};

const row_t LEFTMOST_ROWS[] = {
    {LEFTMOST, true}, {LEFTMOST | STADFA, true}, {LEFTMOST | REGLESS, true},
    {LEFTMOST | SUBHIST, true}, {LEFTMOST | REGLESS | SUBHIST, true},
    {NFA | LEFTMOST, true}, {NFA | LEFTMOST | TRIE, true},
};

std::string read_file(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) s.append(buf, n);
    fclose(f);
    return s;
}

TEST(FuzzCorpus, EveryRowAgrees)
{
    DIR *d = opendir(TARVO_FUZZ_CORPUS);
    ASSERT_NE(d, nullptr) << TARVO_FUZZ_CORPUS;
    std::vector<std::string> names;
    while (const dirent *e = readdir(d)) {
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);

    size_t nrun = 0;
    for (const std::string &name : names) {
        const std::string data = read_file(std::string(TARVO_FUZZ_CORPUS) + "/" + name);
        bool leftmost = false;
        std::string pattern, subject;
        if (!tarvo::fuzz::decode(reinterpret_cast<const uint8_t *>(data.data()), data.size(),
                                 leftmost, pattern, subject)) {
            continue;
        }
        ++nrun;
        SCOPED_TRACE(name + ": RE '" + pattern + "' on '" + subject + "'");

        const row_t *rows = leftmost ? LEFTMOST_ROWS : POSIX_ROWS;
        const size_t nrows = leftmost ? sizeof(LEFTMOST_ROWS) / sizeof(row_t)
                                      : sizeof(POSIX_ROWS) / sizeof(row_t);
        std::string want;
        for (size_t r = 0; r < nrows; ++r) {
            compiled_t *re = compile(pattern.c_str(), rows[r].flags);
            ASSERT_NE(re, nullptr);
            const std::string have = outcome(re, subject);
            release(re);
            if (r == 0) {
                want = have;
            } else if (rows[r].submatches) {
                EXPECT_EQ(have, want) << "flags 0x" << std::hex << rows[r].flags;
            } else {
                EXPECT_EQ(whole_match(have), whole_match(want)) << "flags 0x" << std::hex << rows[r].flags;
            }
        }
    }
    // The corpus holds the seeds from both conformance tables.
    EXPECT_GT(nrun, 500u);
}

} // namespace
