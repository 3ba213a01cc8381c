// regcomp and regexec with REG_NFA | REG_KUKLEWICZ, with and without
// REG_GTOP: POSIX submatches, the result rules shared by the matchers, the
// NFA's working marks after matching, and the life cycle of records.
//
// Expected values are the POSIX rows of the conformance tables and cases
// worked out by hand from the POSIX rules: the overall match is the longest
// matching prefix; then each subexpression, outer before inner and left to
// right, takes the longest match it can, and of a repeated group the last
// iteration is reported.

#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo::test;

class KuklewiczNfa : public testing::TestWithParam<int> {};

// The POSIX rows of the conformance tables that tell the policies apart,
// and the examples of the POSIX matchers.
const sub_case_t TABLE_ROWS[] = {
    {"(a+(c+))|(b+(d+))", "ac", "(0,2),(0,2),(1,2),(?,?),(?,?)"},
    {"(aaaa|aaa|a)+", repeat("a", 10), "(0,10),(0,4)(4,8)(8,9)(9,10)"},
    {"(a|aa)*", "", "(0,0),(?,?)"},
    {"(a|aa)*", "aaa", "(0,3),(0,2)(2,3)"},
    {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)"},
    {"(.|..)(.*)", "ab", "(0,2),(0,2),(2,2)"},
    {"((a)|(b))*", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)"},
    {"(a)|(a)", "a", "(0,1),(0,1),(?,?)"},
    {"(a*)*(x)", "axa", "(0,2),(0,1),(1,2)"},
    {"[]-]*", "]-", "(0,2)"},
    {"[a]", "b", nullptr},
    {"(y){1,2}y", "y", nullptr},
    {"X(.?){8,8}Y", "X1234567Y", "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)"},
    // The longest overall match forces the submatches.
    {"(a|ab)(c|bcd)", "abcd", "(0,4),(0,1),(1,4)"},
    // Outer groups are decided before inner ones.
    {"(a|ab)((c|bcd)(d*))", "abcd", "(0,4),(0,2),(2,4),(2,3),(3,4)"},
    {"((a|ab)(c|bcd))(d*)", "abcd", "(0,4),(0,4),(0,1),(1,4),(4,4)"},
    {"(a*)(b|abc)", "abc", "(0,3),(0,0),(0,3)"},
};

TEST_P(KuklewiczNfa, ConformanceRows)
{
    for (const sub_case_t &c : TABLE_ROWS) check_case(GetParam(), c);
}

// Cases worked out from the POSIX rules.
const sub_case_t POSIX_ROWS[] = {
    // Left to right, each group as long as it can be.
    {"(ab|a)(bc|c)", "abc", "(0,3),(0,2),(2,3)"},
    {"(a|ab)(bc|c)", "abc", "(0,3),(0,2),(2,3)"},
    {"(a*)(ab)*(b*)", "abb", "(0,3),(0,1),(?,?),(1,3)"},
    {"(a*)(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a*)(a)", "aa", "(0,2),(0,1),(1,2)"},
    {"(a?)(a?)", "a", "(0,1),(0,1),(1,1)"},
    {"(a|b)*(b)", "abb", "(0,3),(1,2),(2,3)"},
    {"(a?)((ab)?)(b?)", "ab", "(0,2),(0,1),(1,1),(?,?),(1,2)"},
    // The last iteration of a repeated group is reported; a group inside
    // it that did not take part in that iteration reports no position.
    {"((a)|b)*", "ab", "(0,2),(1,2),(?,?)"},
    {"(ab)*", "ababa", "(0,4),(2,4)"},
    {"(a){1,3}", "aaaa", "(0,3),(2,3)"},
    {"(a(b)?)+", "aba", "(0,3),(2,3),(?,?)"},
    // Groups that do not take part.
    {"(a)|(b)", "b", "(0,1),(?,?),(0,1)"},
    {"(a)?b", "b", "(0,1),(?,?)"},
    {"(a)*", "", "(0,0),(?,?)"},
    // Nested groups with the same extent share offsets.
    {"((a))", "a", "(0,1),(0,1),(0,1)"},
    {"(((a)))b", "ab", "(0,2),(0,1),(0,1),(0,1)"},
    {"((a)*)", "aa", "(0,2),(0,2),(1,2)"},
};

TEST_P(KuklewiczNfa, PosixRules)
{
    for (const sub_case_t &c : POSIX_ROWS) check_case(GetParam(), c);
}

// The rules shared by every NFA matcher.
const sub_case_t EDGE_ROWS[] = {
    // Empty subject: the first closure decides.
    {"a*", "", "(0,0)"},
    {"(a*)", "", "(0,0),(0,0)"},
    {"a", "", nullptr},
    {"()", "", "(0,0),(0,0)"},
    // A matching prefix followed by bytes that do not match: the last
    // position where the final state was reached stands.
    {"ab*", "abbbc", "(0,4)"},
    {"(a)(b)", "abx", "(0,2),(0,1),(1,2)"},
    {"(a|ab)(c|bcd)", "abce", "(0,3),(0,2),(2,3)"},
    // Matching is anchored at offset 0.
    {"b", "ab", nullptr},
    {"(b)", "aab", nullptr},
    // Bytes 0x80 to 0xFF are unsigned.
    {"[\\x80-\\xff]+", "\x80\xfe\xff", "(0,3)"},
    {"(\xe9)", "\xe9", "(0,1),(0,1)"},
    {".", "\x80", "(0,1)"},
    {"[\\x00-\\x7f]", "\x80", nullptr},
    // Counted repetitions.
    {"(a){2,3}", "a", nullptr},
    {"(a){2,}", "aaa", "(0,3),(2,3)"},
    {"a{0}", "a", "(0,0)"},
};

TEST_P(KuklewiczNfa, SharedRules)
{
    for (const sub_case_t &c : EDGE_ROWS) check_case(GetParam(), c);
}

// Without groups there are no tags and no ranks: every comparison is a
// tie, and a state reached twice keeps the first configuration. Only the
// whole match is reported.
const sub_case_t NO_GROUP_ROWS[] = {
    {"a|ab", "abc", "(0,2)"},
    {"[ab]*b", "abab", "(0,4)"},
    {"a*a*a*", "aaaa", "(0,4)"},
    {"a|ab|abc|b", "abcd", "(0,3)"},
    {"x*", "y", "(0,0)"},
    {"x|y*", "", "(0,0)"},
};

TEST_P(KuklewiczNfa, WithoutGroups)
{
    for (const sub_case_t &c : NO_GROUP_ROWS) check_case(GetParam(), c);

    // nmatch beyond the slots of a pattern without groups: only entry 0.
    compiled_t *re = compile("a|ab", GetParam());
    ASSERT_NE(re, nullptr);
    ASSERT_EQ(nsub(re), 1u);
    match_t pmatch[3] = {{UNTOUCHED, UNTOUCHED}, {UNTOUCHED, UNTOUCHED}, {UNTOUCHED, UNTOUCHED}};
    ASSERT_EQ(exec(re, "ab", 3, pmatch), 0);
    EXPECT_EQ(pmatch[0].rm_so, 0);
    EXPECT_EQ(pmatch[0].rm_eo, 2);
    EXPECT_EQ(pmatch[1].rm_so, UNTOUCHED);
    EXPECT_EQ(pmatch[2].rm_so, UNTOUCHED);
    release(re);
}

TEST_P(KuklewiczNfa, NmatchLimitsWhatIsWritten)
{
    check_nmatch_limit(GetParam());
}

TEST_P(KuklewiczNfa, ManyMatchesOnOneRecord)
{
    // Subjects of different lengths leave rank tables of different sizes
    // behind; no match may read what an earlier one left.
    check_many_matches(GetParam(), "(a|ab)(c|bcd)(d*)", {
        {"abcd", "(0,4),(0,2),(2,3),(3,4)"},
        {"ac", "(0,2),(0,1),(1,2),(2,2)"},
        {"ab", nullptr},
        {"abcdddx", "(0,6),(0,2),(2,3),(3,6)"},
        {"", nullptr},
        {"abbcd", "(0,5),(0,2),(2,5),(5,5)"},
        {"abcdd", "(0,5),(0,2),(2,3),(3,5)"},
    }, 20);
}

TEST_P(KuklewiczNfa, RecordsDoNotShareMatchingState)
{
    compiled_t *a = compile("(a|aa)*", GetParam());
    compiled_t *b = compile("(aaaa|aaa|a)+", GetParam());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int round = 0; round < 3; ++round) {
        match_t pa[2], pb[2];
        ASSERT_EQ(exec(a, "aaa", 2, pa), 0);
        ASSERT_EQ(exec(b, "aaaaaaaaaa", 2, pb), 0);
        EXPECT_EQ(pa[1].rm_so, 2);
        EXPECT_EQ(pa[1].rm_eo, 3);
        EXPECT_EQ(pb[1].rm_so, 9);
        EXPECT_EQ(pb[1].rm_eo, 10);
    }
    release(a);
    match_t pb[2];
    ASSERT_EQ(exec(b, "aaaaaaaa", 2, pb), 0);
    EXPECT_EQ(pb[1].rm_so, 4);
    EXPECT_EQ(pb[1].rm_eo, 8);
    release(b);
}

TEST_P(KuklewiczNfa, CompileMatchFreeInALoop)
{
    // Run under a leak checker, this shows that regfree releases everything
    // the Kuklewicz context holds.
    const sub_case_t rows[] = {
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)"},
        {"((a)|(b))*", "ab", "(0,2),(1,2),(?,?),(1,2)"},
        {"[^a]x", "bx", "(0,2)"},
        {"(((a)))", "a", "(0,1),(0,1),(0,1),(0,1)"},
        {"(a){2,5}b?", "aaab", "(0,4),(2,3)"},
        {"a|b", "b", "(0,1)"},
    };
    for (int i = 0; i < 50; ++i) {
        for (const sub_case_t &c : rows) check_case(GetParam(), c);
    }
}

TEST_P(KuklewiczNfa, LongSubjectsAndManyGroups)
{
    {
        SCOPED_TRACE("long subject");
        compiled_t *re = compile("((a|b)*)(c?)", GetParam());
        ASSERT_NE(re, nullptr);
        const std::string subject = repeat("ab", 50000) + "c";
        match_t pmatch[4];
        ASSERT_EQ(exec(re, subject.c_str(), 4, pmatch), 0);
        EXPECT_EQ(pmatch[0].rm_eo, 100001);
        EXPECT_EQ(pmatch[1].rm_eo, 100000);
        EXPECT_EQ(pmatch[2].rm_so, 99999);
        EXPECT_EQ(pmatch[3].rm_so, 100000);
        EXPECT_EQ(pmatch[3].rm_eo, 100001);
        release(re);
    }
    {
        // Each step sorts the configurations once per group, and each
        // comparison walks the step's history: keep the group count modest.
        SCOPED_TRACE("many groups");
        const size_t n = 40;
        const std::string re_text = repeat("(a?)", n);
        compiled_t *re = compile(re_text.c_str(), GetParam());
        ASSERT_NE(re, nullptr);
        const std::string subject = repeat("a", n / 2);
        std::vector<match_t> pmatch(n + 1);
        ASSERT_EQ(exec(re, subject.c_str(), n + 1, pmatch.data()), 0);
        EXPECT_EQ(pmatch[0].rm_eo, int64_t(n / 2));
        for (size_t g = 1; g <= n; ++g) {
            const int64_t so = g <= n / 2 ? int64_t(g - 1) : int64_t(n / 2);
            const int64_t eo = g <= n / 2 ? int64_t(g) : int64_t(n / 2);
            ASSERT_EQ(pmatch[g].rm_so, so) << g;
            ASSERT_EQ(pmatch[g].rm_eo, eo) << g;
        }
        release(re);
    }
}

// The context regcomp builds follows REG_TRIE before REG_KUKLEWICZ, and
// regexec picks the backward matcher before the Kuklewicz one: with either
// flag added, matcher and context would not fit, so regcomp refuses.
TEST(KuklewiczDeathTest, FlagsWhoseContextDoesNotFitAreRefused)
{
    const struct { int flags; const char *text; } rows[] = {
        {NFA | KUKLEWICZ | TRIE, "tarvo: error: no matcher is available for flags 0x1140\n"},
        {NFA | KUKLEWICZ | TRIE | GTOP,
         "tarvo: error: no matcher is available for flags 0x1340\n"},
        {NFA | KUKLEWICZ | BACKWARD, "tarvo: error: no matcher is available for flags 0x1840\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.flags);
        EXPECT_EXIT(compile_only("(a|ab)(c|bcd)", r.flags), testing::ExitedWithCode(1),
                    testing::Eq(std::string(r.text)));
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, KuklewiczNfa,
    testing::Values(NFA | KUKLEWICZ, NFA | KUKLEWICZ | GTOP),
    [](const testing::TestParamInfo<int> &p) {
        return std::string(p.param & GTOP ? "Gtop" : "Gor1");
    });

} // namespace
