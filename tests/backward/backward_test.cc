// The backward POSIX matcher (REG_NFA | REG_BACKWARD, with and without
// REG_GTOP): submatches, the state it leaves behind, and the independence of
// compiled records.
//
// Expected submatches come from the POSIX rows of the conformance tables and
// from cases worked out by hand from the POSIX rules: the overall match is
// the longest matching prefix; among its parses every subexpression, outer
// before inner and left to right, takes the longest match it can, earlier
// iterations first; a group reports its last iteration, and a group inside
// an alternative or iteration that was not taken in the last round reports
// (?,?).

#include <string.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo::test;

const int BACKWARD_GOR1 = NFA | BACKWARD;
const int BACKWARD_GTOP = NFA | BACKWARD | GTOP;

class Backward : public testing::TestWithParam<int> {};

// The POSIX rows of the conformance tables that tell the policies apart or
// probe the syntax.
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
    // Run by every POSIX NFA matcher without the pairwise precedence table.
    {"((a?){1,1000})*", "aaaa", "(0,4),(0,4),(3,4)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "",
     "(0,0),(0,0),(0,0),(0,0),(0,0),(?,?),(0,0),(0,0)"},
};

TEST_P(Backward, ConformanceRows)
{
    for (const sub_case_t &c : TABLE_ROWS) check_case(GetParam(), c);
}

// Rows where two parses of the match tie under the backward comparison (an
// extra empty iteration, or iterations that end at the same closing
// positions), so the first arrival wins and the result depends on the
// closure's schedule: the topological order meets the POSIX parse first,
// the depth-first order does not.
const sub_case_t GTOP_ONLY_ROWS[] = {
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaa",
     "(0,3),(0,3),(0,3),(0,3),(0,3),(?,?),(0,3),(2,3)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaaaa",
     "(0,5),(0,5),(0,5),(0,5),(0,5),(?,?),(0,5),(4,5)"},
    {"((a?|a?(a?a?)((())+)+))*", "aaaaaa",
     "(0,6),(0,3)(3,6),(0,3)(3,6),(1,3)(4,6),(3,3)(6,6),(3,3)(6,6),(3,3)(6,6)"},
    {"((a?)|(b?)){2,3}", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)"},
    {"(a|aa){1,3}", "aaaa", "(0,4),(0,2)(2,4)"},
    {"((b{2}){0,2}){0,2}", "bb", "(0,2),(0,2),(0,2)"},
    {"(a*|a){1,2}", "a", "(0,1),(0,1)"},
    {"(.|.(a+))+a", "aa*aa", "(0,5),(2,4),(3,4)"},
    // Iterations of a counted group that may take one byte or two: the
    // POSIX parse takes two in each of the first three.
    {"X(..?){3,}Y", "XaaaaaaY", "(0,8),(5,7)"},
};

TEST(BackwardGtop, RowsThatNeedTheTopologicalOrder)
{
    for (const sub_case_t &c : GTOP_ONLY_ROWS) check_case(BACKWARD_GTOP, c);
}

// A tie is between parses of the same match, so the depth-first order still
// finds the longest match on every such row.
TEST(BackwardGor1, TiesKeepTheLongestMatch)
{
    for (const sub_case_t &c : GTOP_ONLY_ROWS) {
        SCOPED_TRACE(std::string(c.re) + " on " + c.subject);
        compiled_t *re = compile(c.re, BACKWARD_GOR1);
        ASSERT_NE(re, nullptr);
        const std::string want = c.expect;
        EXPECT_EQ(whole_match(outcome(re, c.subject)), want.substr(0, want.find(')') + 1));
        EXPECT_EQ(stray_marks(re), "");
        release(re);
    }
}

// And rows where the depth-first order meets the POSIX parse first and the
// topological order does not.
const sub_case_t GOR1_ONLY_ROWS[] = {
    {"(((((a){3,3}a?|a?)){0,4})?)*", repeat("a", 10),
     "(0,10),(0,10),(0,10),(0,4)(4,8)(8,9)(9,10),(0,4)(4,8)(8,9)(9,10),"
     "(0,1)(1,2)(2,3)(4,5)(5,6)(6,7)(?,?)(?,?)"},
    {"(((((a){3,4}|a?)){1,4}|((a)+(a|())){1,2}))*", repeat("a", 10),
     "(0,10),(0,10),(0,10),(0,4)(4,8)(8,9)(9,10),(0,4)(4,8)(8,9)(9,10),"
     "(0,1)(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(?,?)(?,?),(?,?),(?,?),(?,?),(?,?)"},
};

TEST(BackwardGor1, RowsThatNeedTheDepthFirstOrder)
{
    for (const sub_case_t &c : GOR1_ONLY_ROWS) check_case(BACKWARD_GOR1, c);
}

// POSIX disambiguation: the overall match first, then each subexpression in
// turn, outer before inner, left to right.
const sub_case_t POSIX_ROWS[] = {
    {"(a|ab)(c|bcd)", "abcd", "(0,4),(0,1),(1,4)"},
    {"(a|ab)((c|bcd)(d*))", "abcd", "(0,4),(0,2),(2,4),(2,3),(3,4)"},
    {"((a|ab)(c|bcd))(d*)", "abcd", "(0,4),(0,4),(0,1),(1,4),(4,4)"},
    {"(a*)(b|abc)", "abc", "(0,3),(0,0),(0,3)"},
    {"(a|ab)", "ab", "(0,2),(0,2)"},
    {"(a|ab)(b*)", "ab", "(0,2),(0,2),(2,2)"},
    {"(a|ab)(b*)", "abb", "(0,3),(0,2),(2,3)"},
    {"(a*)(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a*)(a)", "aa", "(0,2),(0,1),(1,2)"},
    {"(a{0,2})(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a?)(a?)", "a", "(0,1),(0,1),(1,1)"},
    {"(a|b)*(b)", "abb", "(0,3),(1,2),(2,3)"},
    {"(.*)(.*)", "abc", "(0,3),(0,3),(3,3)"},
    {"(a*)+", "", "(0,0),(0,0)"},
    {"(a*)+", "b", "(0,0),(0,0)"},
    {"(a*)*", "b", "(0,0),(0,0)"},
    // A group met in several iterations reports the last one.
    {"(a)*", "aaa", "(0,3),(2,3)"},
    {"(ab|a)*", "abaab", "(0,5),(3,5)"},
    {"(a|b)*", "abab", "(0,4),(3,4)"},
    {"((..)|(.))*", "aaa", "(0,3),(2,3),(?,?),(2,3)"},
    {"((a)|b)*", "ab", "(0,2),(1,2),(?,?)"},
    {"(a(b)?)+", "aba", "(0,3),(2,3),(?,?)"},
    {"(a){1,3}", "aaaa", "(0,3),(2,3)"},
    {"(a){2,}", "aaa", "(0,3),(2,3)"},
    {"(a){3,}", "aaaa", "(0,4),(3,4)"},
};

TEST_P(Backward, PosixDisambiguation)
{
    for (const sub_case_t &c : POSIX_ROWS) check_case(GetParam(), c);
}

// The result rules that all matchers share.
const sub_case_t EDGE_ROWS[] = {
    // Empty matches: the forward pass finds length 0 and the backward pass
    // starts at offset 0.
    {"a*", "", "(0,0)"},
    {"a*", "b", "(0,0)"},
    {"(a*)", "", "(0,0),(0,0)"},
    {"(a*)", "bbb", "(0,0),(0,0)"},
    {"()", "", "(0,0),(0,0)"},
    {"(a)*", "", "(0,0),(?,?)"},
    {"(a)*", "b", "(0,0),(?,?)"},
    // No match at offset 0: the backward pass never runs.
    {"a", "", nullptr},
    {"b", "ab", nullptr},
    {"(b)", "aab", nullptr},
    {"(a)(b)", "ac", nullptr},
    {"a+", "", nullptr},
    {"(a+)+", "", nullptr},
    {"(a){2,3}", "a", nullptr},
    {"a{3,}", "aa", nullptr},
    // A matching prefix followed by bytes that do not match.
    {"ab*", "abbbc", "(0,4)"},
    {"(a)(b)", "abx", "(0,2),(0,1),(1,2)"},
    {"(ab)*", "ababa", "(0,4),(2,4)"},
    {"a{3}", "aaaa", "(0,3)"},
    // Bytes 0x80 to 0xFF are unsigned, in both passes.
    {"[\\x80-\\xff]+", "\x80\xfe\xff", "(0,3)"},
    {"(\xe9)(\xff*)", "\xe9\xff\xff\x01", "(0,3),(0,1),(1,3)"},
    {"[^a]", "\xff", "(0,1)"},
    {".", "\x80", "(0,1)"},
    {"[\\x00-\\x7f]", "\x80", nullptr},
    // Groups that do not take part.
    {"(a)|(b)", "b", "(0,1),(?,?),(0,1)"},
    {"(a)?b", "b", "(0,1),(?,?)"},
    // Nested groups with the same extent share offsets.
    {"((a))", "a", "(0,1),(0,1),(0,1)"},
    {"(((a)))b", "ab", "(0,2),(0,1),(0,1),(0,1)"},
    {"((a)b)", "ab", "(0,2),(0,2),(0,1)"},
    {"((a)*)", "aa", "(0,2),(0,2),(1,2)"},
    // Patterns without tags: the comparison has nothing to look at. An
    // empty class repeated is a loop of one state onto itself.
    {"ab|ac|a", "ac", "(0,2)"},
    {"[^\\x00-\\xff]*a", "a", "(0,1)"},
    {"([^\\x00-\\xff]*)a", "a", "(0,1),(0,0)"},
    // Alternatives that end alike.
    {"(ab|cb)x|ab", "cbx", "(0,3),(0,2)"},
};

TEST_P(Backward, EdgeCases)
{
    for (const sub_case_t &c : EDGE_ROWS) check_case(GetParam(), c);
}

INSTANTIATE_TEST_SUITE_P(Closures, Backward,
    testing::Values(BACKWARD_GOR1, BACKWARD_GTOP),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param & GTOP ? "Gtop" : "Gor1");
    });

TEST_P(Backward, NmatchLimitsWhatIsWritten)
{
    check_nmatch_limit(GetParam());
}

TEST_P(Backward, ManyMatchesOnOneRecord)
{
    check_many_matches(GetParam(), "((a|b)*)(c|bc)", {
        {"abc", "(0,3),(0,2),(1,2),(2,3)"},
        {"c", "(0,1),(0,0),(?,?),(0,1)"},
        {"ab", nullptr},
        {"bbbbcx", "(0,5),(0,4),(3,4),(4,5)"},
        {"", nullptr},
        {"bc", "(0,2),(0,1),(0,1),(1,2)"},
    }, 50);
}

// Every record has position arrays of its own: matching one record leaves
// the arrays of another exactly as they were, and interleaved matches on two
// records give each its own results.
TEST_P(Backward, RecordsDoNotShareMatchingState)
{
    compiled_t *a = compile("(a|ab)(c|bcd)(d*)", GetParam());
    compiled_t *b = compile("((x)|(xy))*(y?)", GetParam());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    const uint32_t *pa = position_rows(a), *pb = position_rows(b);
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_NE(pa, pb);
    // The pool is left uninitialised at regcomp (the matcher writes every
    // row before reading it); give a's whole pool defined contents so that
    // the snapshots below compare defined bytes (valgrind memcheck).
    memset(const_cast<uint32_t *>(pa), 0xa5, position_rows_size(a) * sizeof(uint32_t));

    auto snapshot = [](const compiled_t *re) {
        const uint32_t *p = position_rows(re);
        return std::vector<uint32_t>(p, p + position_rows_size(re));
    };
    auto expect_match = [](const compiled_t *re, const char *subject, const char *text) {
        SCOPED_TRACE(subject);
        std::vector<match_t> expect, pmatch(nsub(re));
        ASSERT_TRUE(last_pairs(text, expect));
        ASSERT_EQ(exec(re, subject, pmatch.size(), pmatch.data()), 0);
        ASSERT_EQ(pmatch.size(), expect.size());
        for (size_t i = 0; i < expect.size(); ++i) {
            EXPECT_EQ(pmatch[i].rm_so, expect[i].rm_so) << i;
            EXPECT_EQ(pmatch[i].rm_eo, expect[i].rm_eo) << i;
        }
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        expect_match(a, "abcd", "(0,4),(0,2),(2,3),(3,4)");
        const std::vector<uint32_t> before = snapshot(a);

        expect_match(b, "xyxxy", "(0,5),(3,5),(?,?),(3,5),(5,5)");
        EXPECT_TRUE(snapshot(a) == before) << "matching b changed a's arrays";
        EXPECT_EQ(exec(b, "z", 0, nullptr), 0);
        EXPECT_TRUE(snapshot(a) == before) << "matching b changed a's arrays";

        expect_match(a, "abcdd", "(0,5),(0,2),(2,3),(3,5)");
        expect_match(b, "xxy", "(0,3),(1,3),(?,?),(1,3),(3,3)");
    }
    release(a);
    release(b);
}

TEST_P(Backward, FreeingOneRecordLeavesOthersUsable)
{
    // regfree clears the global free lists of syntax-tree and range-suffix
    // nodes for all records; a compiled record must not depend on them.
    compiled_t *a = compile("(x|y)+", GetParam());
    compiled_t *b = compile("([a-c]+)(d?)", GetParam());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    release(a);
    check_case(GetParam(), {"(x|y)+", "xyz", "(0,2),(1,2)"});

    match_t pmatch[3];
    ASSERT_EQ(exec(b, "abcdx", 3, pmatch), 0);
    EXPECT_EQ(pmatch[0].rm_eo, 4);
    EXPECT_EQ(pmatch[1].rm_so, 0);
    EXPECT_EQ(pmatch[1].rm_eo, 3);
    EXPECT_EQ(pmatch[2].rm_so, 3);
    EXPECT_EQ(pmatch[2].rm_eo, 4);
    release(b);
}

TEST_P(Backward, CompileMatchFreeInALoop)
{
    // Run under a leak checker, this shows that regfree releases both NFAs,
    // the context and its position arrays, each exactly once.
    const sub_case_t rows[] = {
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)"},
        {"((a)|(b))*", "ab", "(0,2),(1,2),(?,?),(1,2)"},
        {"[^\\x00-\\xff]x", "x", "(0,1)"},
        {"(((a)))", "a", "(0,1),(0,1),(0,1),(0,1)"},
        {"(a){2,5}b?", "aaab", "(0,4),(2,3)"},
        {"x", "y", nullptr},
    };
    for (int i = 0; i < 50; ++i) {
        for (const sub_case_t &c : rows) check_case(GetParam(), c);
    }
}

TEST_P(Backward, LongAndDeepPatterns)
{
    // Nesting depth and repetition sizes are controlled by the pattern: both
    // passes must cope without deep recursion.
    {
        SCOPED_TRACE("9000 nested groups");
        const size_t depth = 9000;
        const std::string re = std::string(depth, '(') + "a" + std::string(depth, ')');
        compiled_t *r = compile(re.c_str(), GetParam());
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(nsub(r), depth + 1);
        std::vector<match_t> pmatch(depth + 1, match_t{UNTOUCHED, UNTOUCHED});
        ASSERT_EQ(exec(r, "ab", depth + 1, pmatch.data()), 0);
        for (size_t i = 0; i <= depth; ++i) {
            ASSERT_EQ(pmatch[i].rm_so, 0) << i;
            ASSERT_EQ(pmatch[i].rm_eo, 1) << i;
        }
        EXPECT_EQ(stray_marks(r), "");
        release(r);
    }
    {
        // The context holds precedence tables of ncores x ncores entries, so
        // the number of alternatives stays moderate.
        SCOPED_TRACE("1000 alternatives");
        std::string re = "ab";
        for (int i = 0; i < 999; ++i) re += "|ab";
        re += "|abc";
        compiled_t *r = compile(re.c_str(), GetParam());
        ASSERT_NE(r, nullptr);
        match_t pmatch[1];
        ASSERT_EQ(exec(r, "abcd", 1, pmatch), 0);
        EXPECT_EQ(pmatch[0].rm_eo, 3);
        EXPECT_EQ(stray_marks(r), "");
        release(r);
    }
    {
        SCOPED_TRACE("ten thousand unrolled copies");
        compiled_t *r = compile("(a{100}){100}", GetParam());
        ASSERT_NE(r, nullptr);
        const std::string subject(10000, 'a');
        match_t pmatch[2];
        ASSERT_EQ(exec(r, subject.c_str(), 2, pmatch), 0);
        EXPECT_EQ(pmatch[0].rm_eo, 10000);
        EXPECT_EQ(pmatch[1].rm_so, 9900);
        EXPECT_EQ(pmatch[1].rm_eo, 10000);
        EXPECT_EQ(exec(r, subject.c_str() + 1, 2, pmatch), NOMATCH);
        EXPECT_EQ(stray_marks(r), "");
        release(r);
    }
    {
        SCOPED_TRACE("a long subject through a loop with groups");
        compiled_t *r = compile("((a|b)*)(b)", GetParam());
        ASSERT_NE(r, nullptr);
        const std::string subject = repeat("ab", 50000) + "c";
        match_t pmatch[4];
        ASSERT_EQ(exec(r, subject.c_str(), 4, pmatch), 0);
        EXPECT_EQ(pmatch[0].rm_eo, 100000);
        EXPECT_EQ(pmatch[1].rm_so, 0);
        EXPECT_EQ(pmatch[1].rm_eo, 99999);
        EXPECT_EQ(pmatch[2].rm_so, 99998);
        EXPECT_EQ(pmatch[2].rm_eo, 99999);
        EXPECT_EQ(pmatch[3].rm_so, 99999);
        EXPECT_EQ(pmatch[3].rm_eo, 100000);
        release(r);
    }
}

} // namespace
