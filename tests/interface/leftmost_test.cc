// regcomp and regexec with REG_NFA | REG_LEFTMOST: leftmost-greedy
// submatches, the result rules shared by the matchers, and the life cycle of
// compiled records.
//
// Expected values come from the leftmost rows of the conformance tables and
// from cases worked out by hand from the definitions: the overall match is
// the longest matching prefix; among the parses of that prefix the first in
// priority order wins (left alternative first, one more iteration first).
//
// The library is called through the wrapper of tests/interface/api.h.

#include <malloc.h>
#include <string.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/encoding/range_suffix.h"
#include "src/parse/ast.h"
#include "src/re/rule.h"

#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo::test;

const int LEFTMOST_NFA = NFA | LEFTMOST;

// The leftmost rows of the conformance tables that tell the policies apart,
// and the rows both policies share.
const sub_case_t TABLE_ROWS[] = {
    {"(a|aa)*", "", "(0,0),(?,?)"},
    {"(a|aa)*", "aaa", "(0,3),(0,1)(1,2)(2,3)"},
    {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,1),(1,4),(4,4)"},
    {"(.|..)(.*)", "ab", "(0,2),(0,1),(1,2)"},
    {"((a)|(b))*", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)"},
    {"(a)|(a)", "a", "(0,1),(0,1),(?,?)"},
    {"(a*)*(x)", "axa", "(0,2),(0,1),(1,2)"},
    {"[]-]*", "]-", "(0,2)"},
    {"[a]", "b", nullptr},
    {"(y){1,2}y", "y", nullptr},
    {"X(.?){8,8}Y", "X1234567Y", "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)"},
};

TEST(LeftmostNfa, ConformanceRows)
{
    for (const sub_case_t &c : TABLE_ROWS) check_case(LEFTMOST_NFA, c);
}

TEST(LeftmostNfa, ThousandOptionalIterations)
{
    // Group 2 iterates 1000 times, the last 996 times on the empty string.
    const std::string expect = "(0,4),(0,4),(0,1)(1,2)(2,3)(3,4)" + repeat("(4,4)", 996);
    check_case(LEFTMOST_NFA, {"((a?){1,1000})*", "aaaa", expect.c_str()});
}

// The shared result rules and the edge cases of the simulation.
const sub_case_t EDGE_ROWS[] = {
    // Empty subject: a match of length 0 if the pattern accepts it.
    {"a*", "", "(0,0)"},
    {"(a*)", "", "(0,0),(0,0)"},
    {"a", "", nullptr},
    {"()", "", "(0,0),(0,0)"},
    // A matching prefix followed by bytes that do not match.
    {"ab*", "abbbc", "(0,4)"},
    {"(a)(b)", "abx", "(0,2),(0,1),(1,2)"},
    {"(ab)*", "ababa", "(0,4),(2,4)"},
    // A match only at a later offset is no match: matching is anchored.
    {"b", "ab", nullptr},
    {"(b)", "aab", nullptr},
    // Bytes 0x80 to 0xFF are unsigned.
    {"[\\x80-\\xff]+", "\x80\xfe\xff", "(0,3)"},
    {"\xe9", "\xe9", "(0,1)"},
    {"[^a]", "\xff", "(0,1)"},
    {".", "\x80", "(0,1)"},
    {"[\\x00-\\x7f]", "\x80", nullptr},
    // Groups that do not take part.
    {"(a)|(b)", "b", "(0,1),(?,?),(0,1)"},
    {"(a)?b", "b", "(0,1),(?,?)"},
    {"(a)*", "", "(0,0),(?,?)"},
    {"(a(b)?)+", "aba", "(0,3),(2,3),(?,?)"},
    // Nested groups with the same extent share offsets.
    {"((a))", "a", "(0,1),(0,1),(0,1)"},
    {"(((a)))b", "ab", "(0,2),(0,1),(0,1),(0,1)"},
    {"((a)b)", "ab", "(0,2),(0,2),(0,1)"},
    {"((a)*)", "aa", "(0,2),(0,2),(1,2)"},
    // The longest prefix wins over the preferred branch...
    {"(a|ab)", "ab", "(0,2),(0,2)"},
    {"(a|ab)(b*)", "abb", "(0,3),(0,1),(1,3)"},
    // ...and among parses of the same prefix the first in priority order:
    // the left alternative, one more iteration, an optional copy taken.
    {"(a|ab)(b*)", "ab", "(0,2),(0,1),(1,2)"},
    {"(a*)(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a*)(a)", "aa", "(0,2),(0,1),(1,2)"},
    {"(a{0,2})(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a?)(a?)", "a", "(0,1),(0,1),(1,1)"},
    {"(a|b)*(b)", "abb", "(0,3),(1,2),(2,3)"},
    // Counted repetitions.
    {"(a){1,3}", "aaaa", "(0,3),(2,3)"},
    {"(a){2,3}", "a", nullptr},
    {"a{3}", "aaaa", "(0,3)"},
    {"a{0}", "a", "(0,0)"},
    {"a{2,}", "a", nullptr},
    {"(a){2,}", "aaa", "(0,3),(2,3)"},
    // An empty class matches the empty string, however often repeated.
    {"[^\\x00-\\xff]{4000000000}x", "x", "(0,1)"},
    {"([^\\x00-\\xff]{4000000000,})", "x", "(0,0),(0,0)"},
    // A '{' that does not start a count is a literal.
    {"a{,2}", "a{,2}", "(0,5)"},
};

TEST(LeftmostNfa, EdgeCases)
{
    for (const sub_case_t &c : EDGE_ROWS) check_case(LEFTMOST_NFA, c);
}

// An unbounded repetition is entered through its body, so 'x{m,}' needs at
// least m iterations.
const sub_case_t LOOP_ROWS[] = {
    {"a+", "", nullptr},
    {"(a)+", "", nullptr},
    {"a{3,}", "aa", nullptr},
    {"a{3,}", "aaa", "(0,3)"},
    {"a{3,}", "aaaaa", "(0,5)"},
    {"(a){3,}", "aa", nullptr},
    {"(a){3,}", "aaaa", "(0,4),(3,4)"},
    {"a+", "b", nullptr},
    {"a+", "a", "(0,1)"},
    {"(ab)+", "a", nullptr},
    {"(ab)+", "abab", "(0,4),(2,4)"},
    {"x(a+)", "x", nullptr},
    {"(a+|b)", "b", "(0,1),(0,1)"},
    {"(a*)+", "", "(0,0),(0,0)"},
    {"(a*)+", "b", "(0,0),(0,0)"},
    {"(a+)+", "", nullptr},
};

TEST(LeftmostNfa, UnboundedRepetitionNeedsItsMinimum)
{
    for (const sub_case_t &c : LOOP_ROWS) check_case(LEFTMOST_NFA, c);
}

TEST(LeftmostNfa, NmatchLimitsWhatIsWritten)
{
    check_nmatch_limit(LEFTMOST_NFA);
}

TEST(LeftmostNfa, NumberOfSubmatchSlots)
{
    const struct { const char *re; size_t nsub; } rows[] = {
        {"a", 1}, {"(a)", 2}, {"(((a)))", 4}, {"((a))", 3}, {"(a)(b)|(c)", 4},
        {"()", 2}, {"(a)*", 2},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.re);
        compiled_t *re = compile(r.re, LEFTMOST_NFA);
        ASSERT_NE(re, nullptr);
        EXPECT_EQ(nsub(re), r.nsub);
        EXPECT_EQ(flags(re), LEFTMOST_NFA);
        release(re);
    }
}

TEST(LeftmostNfa, FlagsThatChangeNothingHereAreAccepted)
{
    // REG_GTOP and REG_NAIVEPREC steer only POSIX matchers; REG_SUBHIST and
    // REG_TSTRING mark how a record will be queried.
    for (int extra : {GTOP, NAIVEPREC, SUBHIST, TSTRING, KUKLEWICZ}) {
        SCOPED_TRACE(extra);
        check_case(LEFTMOST_NFA | extra, {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,1),(1,4),(4,4)"});
    }
}

TEST(LeftmostNfa, ManyMatchesOnOneRecord)
{
    check_many_matches(LEFTMOST_NFA, "(a|b)*(c)", {
        {"abc", "(0,3),(1,2),(2,3)"},
        {"c", "(0,1),(?,?),(0,1)"},
        {"ab", nullptr},
        {"bbbbcx", "(0,5),(3,4),(4,5)"},
        {"", nullptr},
        {"ac", "(0,2),(0,1),(1,2)"},
    }, 50);
}

TEST(LeftmostNfa, FreeingOneRecordLeavesOthersUsable)
{
    // regfree clears the global free lists of syntax-tree and range-suffix
    // nodes for all records; a compiled record must not depend on them.
    compiled_t *a = compile("(x|y)+", LEFTMOST_NFA);
    compiled_t *b = compile("([a-c]+)(d?)", LEFTMOST_NFA);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    release(a);

    match_t pmatch[3];
    ASSERT_EQ(exec(b, "abcdx", 3, pmatch), 0);
    EXPECT_EQ(pmatch[0].rm_eo, 4);
    EXPECT_EQ(pmatch[1].rm_so, 0);
    EXPECT_EQ(pmatch[1].rm_eo, 3);
    EXPECT_EQ(pmatch[2].rm_so, 3);
    EXPECT_EQ(pmatch[2].rm_eo, 4);

    compiled_t *c = compile("z", LEFTMOST_NFA);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(exec(b, "d", 3, pmatch), NOMATCH);
    EXPECT_EQ(exec(c, "z", 1, pmatch), 0);
    release(c);
    ASSERT_EQ(exec(b, "cc", 3, pmatch), 0);
    EXPECT_EQ(pmatch[0].rm_eo, 2);
    EXPECT_EQ(pmatch[2].rm_so, 2);
    EXPECT_EQ(pmatch[2].rm_eo, 2);
    release(b);
}

TEST(LeftmostNfa, CompileMatchFreeInALoop)
{
    // Run under a leak checker, this shows that regfree releases everything.
    const sub_case_t rows[] = {
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,1),(1,4),(4,4)"},
        {"((a)|(b))*", "ab", "(0,2),(1,2),(?,?),(1,2)"},
        {"[^\\x00-\\xff]x", "x", "(0,1)"},
        {"(((a)))", "a", "(0,1),(0,1),(0,1),(0,1)"},
        {"(a){2,5}b?", "aaab", "(0,4),(2,3)"},
    };
    for (int i = 0; i < 100; ++i) {
        for (const sub_case_t &c : rows) check_case(LEFTMOST_NFA, c);
    }
}

TEST(LeftmostNfa, RegfreeLeavesNothingBehind)
{
    // regfree empties the global lists of syntax-tree and range-suffix nodes
    // and releases the record's semantic action, so a long series of
    // compilations does not grow the heap.
    auto cycle = [](const char *pattern, const char *subject) {
        compiled_t *re = compile(pattern, LEFTMOST_NFA);
        ASSERT_NE(re, nullptr);
        std::vector<match_t> pmatch(nsub(re));
        exec(re, subject, pmatch.size(), pmatch.data());
        release(re);
    };
    const size_t nactions = tarvo::SemAct::flist.size();
    cycle("(a|ab)(c|bcd)(d*)", "abcd");
    EXPECT_EQ(tarvo::AST::flist.size(), 0u);
    EXPECT_EQ(tarvo::RangeSuffix::freeList.size(), 0u);
    EXPECT_EQ(tarvo::SemAct::flist.size(), nactions);

    const char *const patterns[] = {"((a)|(b))*", "[^a-z]+(x{2,5})?", "(((a)))", "a|b|cd"};
    for (const char *p : patterns) cycle(p, "abxx");
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) {
        for (const char *p : patterns) cycle(p, "abxx");
    }
    EXPECT_EQ(mallinfo2().uordblks, before);
}

TEST(LeftmostNfa, LongAndDeepPatterns)
{
    // Nesting depth and repetition sizes are controlled by the pattern: every
    // stage must cope without deep recursion.
    {
        SCOPED_TRACE("9000 nested groups");
        const size_t depth = 9000;
        const std::string re = std::string(depth, '(') + "a" + std::string(depth, ')');
        compiled_t *r = compile(re.c_str(), LEFTMOST_NFA);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(nsub(r), depth + 1);
        std::vector<match_t> pmatch(depth + 1, match_t{UNTOUCHED, UNTOUCHED});
        ASSERT_EQ(exec(r, "ab", depth + 1, pmatch.data()), 0);
        for (size_t i = 0; i <= depth; ++i) {
            ASSERT_EQ(pmatch[i].rm_so, 0) << i;
            ASSERT_EQ(pmatch[i].rm_eo, 1) << i;
        }
        release(r);
    }
    {
        SCOPED_TRACE("100000 alternatives");
        std::string re = "ab";
        for (int i = 0; i < 99999; ++i) re += "|ab";
        re += "|abc";
        compiled_t *r = compile(re.c_str(), LEFTMOST_NFA);
        ASSERT_NE(r, nullptr);
        match_t pmatch[1];
        ASSERT_EQ(exec(r, "abcd", 1, pmatch), 0);
        EXPECT_EQ(pmatch[0].rm_eo, 3);
        release(r);
    }
    {
        SCOPED_TRACE("a million unrolled copies");
        compiled_t *r = compile("(a{1000}){1000}", LEFTMOST_NFA);
        ASSERT_NE(r, nullptr);
        const std::string subject(1000000, 'a');
        match_t pmatch[2];
        ASSERT_EQ(exec(r, subject.c_str(), 2, pmatch), 0);
        EXPECT_EQ(pmatch[0].rm_eo, 1000000);
        EXPECT_EQ(pmatch[1].rm_so, 999000);
        EXPECT_EQ(pmatch[1].rm_eo, 1000000);
        EXPECT_EQ(exec(r, subject.c_str() + 1, 2, pmatch), NOMATCH);
        release(r);
    }
}

} // namespace
