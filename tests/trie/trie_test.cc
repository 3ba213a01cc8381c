// regcomp and regexec with the trie-history matchers: POSIX submatches
// (REG_NFA | REG_TRIE, GOR1 and GTOP closures) and leftmost-greedy ones
// (REG_NFA | REG_LEFTMOST | REG_TRIE).
//
// Expected values are the rows of the conformance tables that tell the two
// policies apart, and cases worked out by hand from the definitions: the
// overall match is the longest matching prefix; under POSIX each
// subexpression, outer before inner and left to right, then takes the
// longest match it can (earlier iterations first); under leftmost-greedy the
// first parse in priority order wins (left alternative first, one more
// iteration first).
//
// Every match also checks that the matcher leaves each NFA state's working
// marks as it found them, and every record is matched twice.

#include <stddef.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo::test;

const int POSIX_TRIE = NFA | TRIE;
const int POSIX_TRIE_GTOP = NFA | TRIE | GTOP;
const int LEFTMOST_TRIE = NFA | LEFTMOST | TRIE;

// ---------------------------------------------------------------------------
// POSIX

class PosixTrie : public testing::TestWithParam<int> {};

// The rows of the POSIX conformance table that tell the policies apart.
const sub_case_t POSIX_TABLE_ROWS[] = {
    {"(a+(c+))|(b+(d+))", "ac", "(0,2),(0,2),(1,2),(?,?),(?,?)"},
    {"(aaaa|aaa|a)+", std::string(10, 'a'), "(0,10),(0,4)(4,8)(8,9)(9,10)"},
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
    // Cases that the table runs only for NFA matchers with the history
    // comparison (neither the pairwise table nor Kuklewicz's ranks).
    {"((a?){1,1000})*", "aaaa", "(0,4),(0,4),(3,4)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "",
     "(0,0),(0,0),(0,0),(0,0),(0,0),(?,?),(0,0),(0,0)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaa",
     "(0,3),(0,3),(0,3),(0,3),(0,3),(?,?),(0,3),(2,3)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaaaa",
     "(0,5),(0,5),(0,5),(0,5),(0,5),(?,?),(0,5),(4,5)"},
};

TEST_P(PosixTrie, ConformanceRows)
{
    for (const sub_case_t &c : POSIX_TABLE_ROWS) check_case(GetParam(), c);
}

// Subexpressions take the longest match they can, outer before inner and
// left to right, once the overall match is the longest.
const sub_case_t POSIX_RULE_ROWS[] = {
    // The longest overall match forces a shorter first group.
    {"(a|ab)(c|bcd)", "abcd", "(0,4),(0,1),(1,4)"},
    // Outer groups are decided first.
    {"(a|ab)((c|bcd)(d*))", "abcd", "(0,4),(0,2),(2,4),(2,3),(3,4)"},
    {"((a|ab)(c|bcd))(d*)", "abcd", "(0,4),(0,4),(0,1),(1,4),(4,4)"},
    {"(a*)(b|abc)", "abc", "(0,3),(0,0),(0,3)"},
    // Left to right: the first group takes all it can.
    {"(a*)(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a|ab)(b*)", "ab", "(0,2),(0,2),(2,2)"},
    {"(ab|a)(bc|c)", "abc", "(0,3),(0,2),(2,3)"},
    {"(a*)(a)", "aa", "(0,2),(0,1),(1,2)"},
    {"(a?)((ab)?)", "ab", "(0,2),(0,0),(0,2),(0,2)"},
    // Earlier iterations first: the first iteration is as long as it can be.
    {"(a|aa)*", "aaaa", "(0,4),(2,4)"},
    {"(aa|a)*", "aaa", "(0,3),(2,3)"},
    {"(a*)*", "aa", "(0,2),(0,2)"},
    {"(a*)+", "b", "(0,0),(0,0)"},
    {"(a|b)*(b)", "abb", "(0,3),(1,2),(2,3)"},
    // An iteration beyond the first that matches nothing is not taken.
    {"(a*)*", "", "(0,0),(0,0)"},
    {"(a*|b)*", "ab", "(0,2),(1,2)"},
    // Alternatives of equal length: the left one.
    {"(a)|(a)", "a", "(0,1),(0,1),(?,?)"},
    {"((a)|(a))*", "aa", "(0,2),(1,2),(1,2),(?,?)"},
};

TEST_P(PosixTrie, SubexpressionRules)
{
    for (const sub_case_t &c : POSIX_RULE_ROWS) check_case(GetParam(), c);
}

INSTANTIATE_TEST_SUITE_P(Closures, PosixTrie,
    testing::Values(POSIX_TRIE, POSIX_TRIE_GTOP),
    [](const testing::TestParamInfo<int> &p) {
        return p.param == POSIX_TRIE ? std::string("Gor1") : std::string("Gtop");
    });

// ---------------------------------------------------------------------------
// Leftmost-greedy

// The rows of the leftmost conformance table among the telling rows.
const sub_case_t LEFTMOST_TABLE_ROWS[] = {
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

TEST(LeftmostTrie, ConformanceRows)
{
    for (const sub_case_t &c : LEFTMOST_TABLE_ROWS) check_case(LEFTMOST_TRIE, c);
}

TEST(LeftmostTrie, ThousandOptionalIterations)
{
    // Group 2 iterates 1000 times, the last 996 times on the empty string.
    const std::string expect = "(0,4),(0,4),(0,1)(1,2)(2,3)(3,4)" + repeat("(4,4)", 996);
    check_case(LEFTMOST_TRIE, {"((a?){1,1000})*", "aaaa", expect.c_str()});
}

const sub_case_t LEFTMOST_RULE_ROWS[] = {
    // The longest prefix wins over the preferred branch...
    {"(a|ab)", "ab", "(0,2),(0,2)"},
    {"(a|ab)(b*)", "abb", "(0,3),(0,1),(1,3)"},
    // ...and among parses of the same prefix the first in priority order.
    {"(a|ab)(b*)", "ab", "(0,2),(0,1),(1,2)"},
    {"(a*)(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a{0,2})(a*)", "aa", "(0,2),(0,2),(2,2)"},
    {"(a?)(a?)", "a", "(0,1),(0,1),(1,1)"},
    {"(a|b)*(b)", "abb", "(0,3),(1,2),(2,3)"},
    {"(a|aa)*", "aaaa", "(0,4),(3,4)"},
};

TEST(LeftmostTrie, PriorityOrder)
{
    for (const sub_case_t &c : LEFTMOST_RULE_ROWS) check_case(LEFTMOST_TRIE, c);
}

TEST(TrieFlags, FlagsThatChangeNothingHereAreAccepted)
{
    // REG_NAIVEPREC steers only the table-based POSIX matcher, REG_GTOP
    // only POSIX closures; REG_SUBHIST and REG_TSTRING mark how a record
    // will be queried.
    for (int extra : {NAIVEPREC, SUBHIST, TSTRING}) {
        SCOPED_TRACE(extra);
        check_case(POSIX_TRIE | extra, {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)"});
    }
    for (int extra : {GTOP, NAIVEPREC, SUBHIST, TSTRING}) {
        SCOPED_TRACE(extra);
        check_case(LEFTMOST_TRIE | extra, {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,1),(1,4),(4,4)"});
    }
}

// ---------------------------------------------------------------------------
// Both policies

class AnyTrie : public testing::TestWithParam<int> {};

// Rows on which the policies agree.
const sub_case_t SHARED_ROWS[] = {
    // Empty subject: the first closure alone decides, every tag at 0.
    {"a*", "", "(0,0)"},
    {"(a*)", "", "(0,0),(0,0)"},
    {"()", "", "(0,0),(0,0)"},
    {"(a*)(b*)", "", "(0,0),(0,0),(0,0)"},
    {"(a)*", "", "(0,0),(?,?)"},
    {"a", "", nullptr},
    // A matching prefix followed by bytes that do not match.
    {"ab*", "abbbc", "(0,4)"},
    {"(a)(b)", "abx", "(0,2),(0,1),(1,2)"},
    {"(ab)*", "ababa", "(0,4),(2,4)"},
    // An empty closure after some byte ends the run; the last match stands.
    {"(a)(b)?", "ac", "(0,1),(0,1),(?,?)"},
    // Anchored: a match only at a later offset is no match.
    {"b", "ab", nullptr},
    {"(b)", "aab", nullptr},
    // Bytes 0x80 to 0xFF are unsigned.
    {"[\\x80-\\xff]+", "\x80\xfe\xff", "(0,3)"},
    {".", "\x80", "(0,1)"},
    {"[\\x00-\\x7f]", "\x80", nullptr},
    // Groups that do not take part.
    {"(a)|(b)", "b", "(0,1),(?,?),(0,1)"},
    {"(a)?b", "b", "(0,1),(?,?)"},
    {"(a(b)?)+", "aba", "(0,3),(2,3),(?,?)"},
    // Nested groups with the same extent share offsets.
    {"((a))", "a", "(0,1),(0,1),(0,1)"},
    {"(((a)))b", "ab", "(0,2),(0,1),(0,1),(0,1)"},
    {"((a)*)", "aa", "(0,2),(0,2),(1,2)"},
    // Counted repetitions.
    {"(a){1,3}", "aaaa", "(0,3),(2,3)"},
    {"(a){2,3}", "a", nullptr},
    {"(a){2,}", "aaa", "(0,3),(2,3)"},
    {"a{0}", "a", "(0,0)"},
    // The last iteration of a group is reported.
    {"(a|b)*", "abba", "(0,4),(3,4)"},
    {"([ab])*(c)", "abc", "(0,3),(1,2),(2,3)"},
};

TEST_P(AnyTrie, SharedRows)
{
    for (const sub_case_t &c : SHARED_ROWS) check_case(GetParam(), c);
}

TEST_P(AnyTrie, NmatchLimitsWhatIsWritten)
{
    check_nmatch_limit(GetParam());
}

TEST_P(AnyTrie, ManyMatchesOnOneRecord)
{
    // The trie and its memo are per match: a long match, a failed one and a
    // short one in any order give the same answers every time.
    check_many_matches(GetParam(), "(a|b)*(c)", {
        {"abc", "(0,3),(1,2),(2,3)"},
        {"c", "(0,1),(?,?),(0,1)"},
        {"ab", nullptr},
        {repeat("ab", 500) + "cx", "(0,1001),(999,1000),(1000,1001)"},
        {"", nullptr},
        {"bbbbcx", "(0,5),(3,4),(4,5)"},
    }, 20);
}

TEST_P(AnyTrie, LongSubjects)
{
    // The history is kept for the whole match and comparisons may walk back
    // over all of it: neither may depend on the call stack.
    const size_t n = 200000;
    {
        // The two alternatives have the same tags in every step and meet
        // only at the end, where their first comparison goes back to the
        // step where they parted.
        SCOPED_TRACE("alternatives that meet at the end");
        const std::string subject = "a" + std::string(n, 'b') + "c";
        const std::string expect = "(0," + std::to_string(n + 2) + "),(0,"
            + std::to_string(n + 2) + "),(" + std::to_string(n) + ","
            + std::to_string(n + 1) + "),(?,?)";
        check_case(GetParam(), {"(a(b)*c|a(b)*c)", subject, expect.c_str()});
    }
    {
        SCOPED_TRACE("a loop over a group");
        const std::string subject = repeat("ab", n / 2);
        const std::string expect = "(0," + std::to_string(n) + "),("
            + std::to_string(n - 2) + "," + std::to_string(n) + "),("
            + std::to_string(n - 1) + "," + std::to_string(n) + ")";
        check_case(GetParam(), {"(a(b))*", subject, expect.c_str()});
    }
}

TEST_P(AnyTrie, HistoryOlderThanEveryLiveConfiguration)
{
    // Subjects long enough that the matcher reclaims the history several
    // times during one match: tags met once near the start, tags marked
    // absent in the last iteration, and histories that stay apart until the
    // end must all come out as they would from an unbroken history.
    const size_t k = 60000;
    const std::string n1 = std::to_string(2 * k + 1), n2 = std::to_string(2 * k + 2);
    const std::string last = std::to_string(2 * k - 1), end = std::to_string(2 * k);
    const std::string bs = std::to_string(3 * k + 1);
    const std::string tail = "(" + end + "," + n1 + ")";
    const std::string tail2 = "(" + n1 + "," + n2 + ")";
    struct row_t {
        const char *regex;
        std::string subject;
        std::string expect;
    } rows[] = {
        {"(x)((a)|(b))*", "x" + repeat("ab", k),
         "(0," + n1 + "),(0,1)," + tail + ",(?,?)," + tail},
        {"(x)((a)|(b))*", "x" + repeat("ab", k) + "a",
         "(0," + n2 + "),(0,1)," + tail2 + "," + tail2 + ",(?,?)"},
        {"(x)(y)?(b*)", "x" + std::string(3 * k, 'b'),
         "(0," + bs + "),(0,1),(?,?),(1," + bs + ")"},
        {"(a(b)*c|a(b)*c)(d)*", "a" + std::string(2 * k - 2, 'b') + "cd",
         "(0," + n1 + "),(0," + end + "),(" + std::to_string(2 * k - 2) + "," + last
             + "),(?,?),(" + end + "," + n1 + ")"},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.regex);
        check_case(GetParam(), {r.regex, r.subject, r.expect.c_str()});
    }
}

TEST_P(AnyTrie, CompileMatchFreeInALoop)
{
    // Run under a leak checker, this shows that regfree releases everything.
    const sub_case_t rows[] = {
        {"(a|ab)(c|bcd)", "abcd", "(0,4),(0,1),(1,4)"},
        {"((a)|(b))*", "ab", "(0,2),(1,2),(?,?),(1,2)"},
        // An empty class matches the empty string.
        {"[^\\x00-\\xff]x", "x", "(0,1)"},
        {"(((a)))", "a", "(0,1),(0,1),(0,1),(0,1)"},
        {"(a){2,5}b?", "aaab", "(0,4),(2,3)"},
    };
    for (int i = 0; i < 50; ++i) {
        for (const sub_case_t &c : rows) check_case(GetParam(), c);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, AnyTrie,
    testing::Values(POSIX_TRIE, POSIX_TRIE_GTOP, LEFTMOST_TRIE),
    [](const testing::TestParamInfo<int> &p) {
        return p.param == POSIX_TRIE ? std::string("PosixGor1")
            : p.param == POSIX_TRIE_GTOP ? std::string("PosixGtop")
            : std::string("Leftmost");
    });

} // namespace
