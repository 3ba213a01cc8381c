// Heap allocations of the backward POSIX matcher's regexec, counted through
// the test program's replacement of the global operator new. The record's
// closure byte sets (what lets a closure drop the states that cannot take
// the next byte) are made with the record, so no match allocates, the first
// included.
//
// Expected submatches are worked out by hand from the POSIX rules, on rows
// where both closure schedules give the POSIX parse.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/count_new.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo::test;

struct row_t {
    const char *re, *subject, *expect;  // expect null: no match
};

// Closures where the next byte leaves part of the closure behind: loops
// whose exits lead elsewhere, alternatives of which one takes the byte,
// epsilon loops (a component of several states), bytes in every quarter of
// the byte range, and a forward pass whose closure empties before the end.
const row_t ROWS[] = {
    {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)"},
    {"((a|b)*)(c|bc)", "bbbbcx", "(0,5),(0,4),(3,4),(4,5)"},
    {"(x*)(y*)(x*y)", "xxyxy", "(0,5),(0,2),(2,3),(3,5)"},
    {"((a*)*)(b)", "aab", "(0,3),(0,2),(0,2),(2,3)"},
    {"(()|a)+b", "aab", "(0,3),(1,2),(?,?)"},
    {"([^,]*),([^,]*)", "ab,,c", "(0,3),(0,2),(3,3)"},
    {"(\xe9|\x80)(\xff*)([A-Za-z]+)", "\x80\xff\xffZz", "(0,5),(0,1),(1,3),(3,5)"},
    {"([0-9]+)[.]([0-9]+)|([0-9]+)", "12.x", "(0,2),(?,?),(?,?),(0,2)"},
    {"(ab)*", "ababa", "(0,4),(2,4)"},
    {"(a)(b)", "ac", nullptr},
};

// Matches row r on `re` and checks the result; returns the allocations
// that regexec asked for.
size_t expect_row(compiled_t *re, const row_t &r)
{
    SCOPED_TRACE(std::string(r.re) + " on " + r.subject);
    std::vector<match_t> expect;
    EXPECT_TRUE(!r.expect || last_pairs(r.expect, expect));
    std::vector<match_t> pmatch(nsub(re), match_t{-3, -3});

    const size_t before = tarvo::test::allocations();
    const int rc = exec(re, r.subject, pmatch.size(), pmatch.data());
    const size_t n = tarvo::test::allocations() - before;

    if (!r.expect) {
        EXPECT_NE(rc, 0);
        return n;
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(expect.size(), pmatch.size());
    for (size_t i = 0; rc == 0 && i < expect.size() && i < pmatch.size(); ++i) {
        EXPECT_EQ(pmatch[i].rm_so, expect[i].rm_so) << "group " << i;
        EXPECT_EQ(pmatch[i].rm_eo, expect[i].rm_eo) << "group " << i;
    }
    return n;
}

class BackwardAllocations : public testing::TestWithParam<int> {};

TEST_P(BackwardAllocations, NoMatchAllocates)
{
    for (const row_t &r : ROWS) {
        compiled_t *re = compile(r.re, GetParam());
        ASSERT_NE(re, nullptr) << r.re;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(expect_row(re, r), 0u) << r.re;
        release(re);
    }
}

INSTANTIATE_TEST_SUITE_P(Closures, BackwardAllocations,
    testing::Values(NFA | BACKWARD, NFA | BACKWARD | GTOP),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param & GTOP ? "Gtop" : "Gor1");
    });

} // namespace
