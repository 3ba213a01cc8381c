// The POSIX NFA matcher through the library's interface, under each of its
// flag sets: GOR1 or GTOP closure, precedence table by walk or pairwise.
//
// Every run of a case matches it three times on one compiled record and
// checks, after each match, that the NFA's working marks are idle again.
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/posix/posix_cases.h"
#include "tests/posix/posix_probe.h"

namespace tarvo {
namespace test {
namespace {

const int FLAG_SETS[] = {NFA, NFA | GTOP, NFA | NAIVEPREC, NFA | GTOP | NAIVEPREC};

std::string show(const std::vector<match_t> &m)
{
    std::string s;
    for (const match_t &x : m) {
        s += "(" + std::to_string(x.rm_so) + "," + std::to_string(x.rm_eo) + ")";
    }
    return s;
}

// Matches a case several times on one compiled record: every run must give
// the expected result, and every run must leave the NFA's working marks
// idle.
void check_case(int flags, const sub_case_t &c)
{
    SCOPED_TRACE(std::string(c.re) + " on '" + c.subject + "'");
    std::vector<match_t> expect;
    if (c.expect) {
        ASSERT_TRUE(last_pairs(c.expect, expect)) << c.expect;
    }

    compiled_t *re = compile(c.re, flags);
    ASSERT_NE(re, nullptr);
    const size_t n = nsub(re);
    ASSERT_TRUE(!c.expect || expect.size() == n);

    const std::vector<uint64_t> idle(state_marks(nfa(re)).size(), idle_marks());
    ASSERT_EQ(state_marks(nfa(re)), idle);

    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const match_t untouched = {-7, -7};
        std::vector<match_t> pmatch(n, untouched);
        const int r = exec(re, c.subject, n, pmatch.data());
        if (!c.expect) {
            EXPECT_EQ(r, NOMATCH);
            EXPECT_EQ(show(pmatch), show(std::vector<match_t>(n, untouched)));
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(show(pmatch), show(expect));
        }
        EXPECT_EQ(state_marks(nfa(re)), idle);
    }
    release(re);
}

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
    const std::vector<sub_case_t> cases = conformance_posix(GetParam());
    EXPECT_GT(cases.size(), 400u);
    for (const sub_case_t &c : cases) check_case(GetParam(), c);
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
        EXPECT_EQ(show(px), "(0,4)(0,2)(2,3)(3,4)");
        EXPECT_EQ(show(py), "(0,2)(1,2)(-1,-1)(1,2)");
        ASSERT_EQ(exec(y, "c", 4, py.data()), 0);
        EXPECT_EQ(show(py), "(0,0)(-1,-1)(-1,-1)(-1,-1)");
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
