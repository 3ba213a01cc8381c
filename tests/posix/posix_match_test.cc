// The POSIX NFA matcher through the library's interface, under each of its
// flag sets: GOR1 or GTOP closure, precedence table by walk or pairwise.
//
// Every case goes through the shared case runner: two matches on one
// compiled record, every slot, the entries past the groups untouched, and
// the NFA's working marks idle after construction and after each match.
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/posix/posix_cases.h"
#include "tests/posix/posix_probe.h"

namespace tarvo {
namespace test {
namespace {

const int FLAG_SETS[] = {NFA, NFA | GTOP, NFA | NAIVEPREC, NFA | GTOP | NAIVEPREC};

class PosixNfa : public testing::TestWithParam<int> {};

TEST_P(PosixNfa, MatchesTable)
{
    for (const sub_case_t &c : POSIX_ROWS) check_case(GetParam(), c);
    if (!(GetParam() & NAIVEPREC)) {
        for (const sub_case_t &c : WALK_ONLY_ROWS) check_case(GetParam(), c);
    }
}

TEST_P(PosixNfa, MatchesConformanceTable)
{
    EXPECT_GT(run_table(GetParam(), POSIX_CASES, NPOSIX_CASES), 400u);
}

TEST_P(PosixNfa, WritesAtMostNmatchEntries)
{
    compiled_t *re = compile("(a|ab)(c|bcd)(d*)", GetParam());
    ASSERT_NE(re, nullptr);
    const match_t untouched = {-7, -7};
    for (size_t nmatch = 0; nmatch <= 4; ++nmatch) {
        SCOPED_TRACE("nmatch " + std::to_string(nmatch));
        std::vector<match_t> pmatch(5, untouched);
        ASSERT_EQ(exec(re, "abcd", nmatch, pmatch.data()), 0);
        const std::vector<match_t> full = {{0, 4}, {0, 2}, {2, 3}, {3, 4}};
        for (size_t i = 0; i < 5; ++i) {
            const match_t want = i < nmatch ? full[i] : untouched;
            EXPECT_EQ(pmatch[i].rm_so, want.rm_so) << i;
            EXPECT_EQ(pmatch[i].rm_eo, want.rm_eo) << i;
        }
    }
    release(re);
}

// Two records matched in turn keep nothing of each other: all matching
// state belongs to the record.
TEST_P(PosixNfa, RecordsMatchIndependently)
{
    compiled_t *x = compile("(a|ab)(c|bcd)(d*)", GetParam());
    compiled_t *y = compile("((a)|(b))*", GetParam());
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    for (int run = 0; run < 3; ++run) {
        std::vector<match_t> px(4), py(4);
        ASSERT_EQ(exec(x, "abcd", 4, px.data()), 0);
        ASSERT_EQ(exec(y, "ab", 4, py.data()), 0);
        EXPECT_EQ(pairs_text(px), "(0,4),(0,2),(2,3),(3,4)");
        EXPECT_EQ(pairs_text(py), "(0,2),(1,2),(?,?),(1,2)");
        ASSERT_EQ(exec(y, "c", 4, py.data()), 0);
        EXPECT_EQ(pairs_text(py), "(0,0),(?,?),(?,?),(?,?)");
    }
    release(x);
    release(y);
}

INSTANTIATE_TEST_SUITE_P(Flags, PosixNfa, testing::ValuesIn(FLAG_SETS),
    [](const testing::TestParamInfo<int> &info) {
        std::string name = (info.param & GTOP) ? "Gtop" : "Gor1";
        name += (info.param & NAIVEPREC) ? "Pairwise" : "Walk";
        return name;
    });

} // namespace
} // namespace test
} // namespace tarvo
