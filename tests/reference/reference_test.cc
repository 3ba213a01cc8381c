// The reference against fixed expectations: the telling rows and tagged
// strings that the conformance tables must contain, and the public AT&T
// regex test data converted to anchored matching (att_cases.inc).
#include "tests/reference/refmatch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace refmatch {
namespace {

std::string run(const char *re, const std::string &subject, policy_t policy)
{
    pattern_t p;
    std::string error;
    EXPECT_TRUE(compile(re, p, error)) << error;
    return submatch_text(match(p, subject, policy));
}

// The pairs of each group of an expected text.
std::vector<std::vector<std::string>> split_groups(const std::string &text)
{
    std::vector<std::vector<std::string>> groups(1);
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ',') {
            groups.emplace_back();
            ++i;
            continue;
        }
        const size_t close = text.find(')', i);
        groups.back().push_back(text.substr(i, close - i + 1));
        i = close + 1;
    }
    return groups;
}

// Only the last pair of every group: what regexec reports.
std::string last_pairs(const std::string &text)
{
    std::string out;
    for (const std::vector<std::string> &g : split_groups(text)) {
        if (!out.empty()) out += ",";
        out += g.back();
    }
    return out;
}

const std::string TEN_A(10, 'a');

TEST(Refmatch, TellingRows)
{
    // Expected texts under both policies; leftmost null: the same as POSIX,
    // SKIP: a row of the POSIX table only.
    static const char *const SKIP = "";
    struct row_t { const char *re; std::string subject; const char *posix, *leftmost; };
    const row_t rows[] = {
        {"(a+(c+))|(b+(d+))", "ac", "(0,2),(0,2),(1,2),(?,?),(?,?)", SKIP},
        {"(aaaa|aaa|a)+", TEN_A, "(0,10),(0,4)(4,8)(8,9)(9,10)", SKIP},
        {"(a|aa)*", "", "(0,0),(?,?)", nullptr},
        {"(a|aa)*", "aaa", "(0,3),(0,2)(2,3)", "(0,3),(0,1)(1,2)(2,3)"},
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)", "(0,4),(0,1),(1,4),(4,4)"},
        {"(.|..)(.*)", "ab", "(0,2),(0,2),(2,2)", "(0,2),(0,1),(1,2)"},
        {"((a)|(b))*", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)", nullptr},
        {"(a)|(a)", "a", "(0,1),(0,1),(?,?)", nullptr},
        {"(a*)*(x)", "axa", "(0,2),(0,1),(1,2)", nullptr},
        {"[]-]*", "]-", "(0,2)", nullptr},
        {"[a]", "b", "", nullptr},
        {"(y){1,2}y", "y", "", nullptr},
        {"X(.?){8,8}Y", "X1234567Y", "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)", nullptr},
        // Conditional rows whose full histories are given.
        {"((a?){1,300})*", std::string(50, 'a'), nullptr, SKIP},
        {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "", "(0,0),(0,0),(0,0),(0,0),(0,0),(?,?),(0,0),(0,0)", SKIP},
    };
    std::string fifty = "(0,50),(0,50),";
    for (int k = 0; k < 50; ++k) fifty += "(" + std::to_string(k) + "," + std::to_string(k + 1) + ")";
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " on '" + r.subject + "'");
        const std::string posix = r.posix ? r.posix : fifty;
        EXPECT_EQ(posix, run(r.re, r.subject, policy_t::POSIX));
        if (r.leftmost != SKIP) {
            EXPECT_EQ(r.leftmost ? r.leftmost : posix, run(r.re, r.subject, policy_t::LEFTMOST));
        }
    }
}

TEST(Refmatch, AutomatonClosureAgreesOnTheLeftmostTellingRows)
{
    struct row_t { const char *re, *subject, *expect; };
    const row_t rows[] = {
        {"(a|aa)*", "", "(0,0),(?,?)"},
        {"(a|aa)*", "aaa", "(0,3),(0,1)(1,2)(2,3)"},
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,1),(1,4),(4,4)"},
        {"(.|..)(.*)", "ab", "(0,2),(0,1),(1,2)"},
        {"((a)|(b))*", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)"},
        {"(a)|(a)", "a", "(0,1),(0,1),(?,?)"},
        {"(a*)*(x)", "axa", "(0,2),(0,1),(1,2)"},
        {"X(.?){8,8}Y", "X1234567Y", "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)"},
        {"[a]", "b", ""},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " on '" + r.subject + "'");
        pattern_t p;
        std::string error;
        ASSERT_TRUE(compile(r.re, p, error)) << error;
        EXPECT_EQ(r.expect, leftmost_by_closure(p, r.subject));
    }
}

// The closure enters each automaton state once per step, so an empty pass
// through the body of an unbounded loop cannot be followed by another pass:
// the first iteration takes the letter instead.
TEST(Refmatch, AnEmptyIterationEndsAnUnboundedLoop)
{
    struct row_t { const char *re, *subject, *expect; };
    const row_t rows[] = {
        {"(()|a)*", "a", "(0,1),(0,1),(?,?)"},
        {"(()|a)*", "aa", "(0,2),(0,1)(1,2),(?,?)(?,?)"},
        {"(a?|b)*", "b", "(0,1),(0,1)"},
        {"(a*|b)*", "bb", "(0,2),(0,1)(1,2)"},
        {"((a?)|b)*", "ba", "(0,2),(0,1)(1,2),(?,?)(1,2)"},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " on '" + r.subject + "'");
        pattern_t p;
        std::string error;
        ASSERT_TRUE(compile(r.re, p, error)) << error;
        EXPECT_EQ(r.expect, submatch_text(match(p, r.subject, policy_t::LEFTMOST)));
        EXPECT_EQ(r.expect, leftmost_by_closure(p, r.subject));
    }
}

TEST(Refmatch, RowsThatGiveOnlyTheLastPairs)
{
    struct row_t { const char *re, *subject, *expect; };
    const row_t rows[] = {
        {"((a?){1,1000})*", "aaaa", "(0,4),(0,4),(3,4)"},
        {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaa", "(0,3),(0,3),(0,3),(0,3),(0,3),(?,?),(0,3),(2,3)"},
        {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaaaa", "(0,5),(0,5),(0,5),(0,5),(0,5),(?,?),(0,5),(4,5)"},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " on '" + r.subject + "'");
        EXPECT_EQ(r.expect, last_pairs(run(r.re, r.subject, policy_t::POSIX)));
    }
}

TEST(Refmatch, LeftmostTakesEveryOptionalCopyEvenWhenEmpty)
{
    std::string expect = "(0,4),(0,4),(0,1)(1,2)(2,3)(3,4)";
    for (int k = 0; k < 996; ++k) expect += "(4,4)";
    EXPECT_EQ(expect, run("((a?){1,1000})*", "aaaa", policy_t::LEFTMOST));
}

TEST(Refmatch, TaggedStrings)
{
    struct row_t { const char *re, *subject, *expect; };
    const row_t rows[] = {
        {"a", "a", "1 a 2 "},
        {"(a)", "a", "1 3 a 4 2 "},
        {"(((a)))", "a", "1 3 a 4 2 "},
        {"(a)*", "aaa", "1 3 a 4 3 a 4 3 a 4 2 "},
        {"(a(b?))*", "aba", "1 3 5 a 6 7 b 8 4 3 5 a 6 7 8 4 2 "},
        {"(a(b)?)*", "aba", "1 3 5 a 6 7 9 b 10 8 4 3 5 a 6 7 8 4 2 "},
        {"(a(b*))*", "abb", "1 3 5 a 6 7 b b 8 4 2 "},
        {"(a(b)*)*", "abb", "1 3 5 a 6 7 9 b 10 9 b 10 8 4 2 "},
        {"(a){2}", "aa", "1 3 a 4 3 a 4 2 "},
        {"ab", "ab", "1 a b 2 "},
        {"a(b)", "ab", "1 3 a 4 5 b 6 2 "},
        {"(a)b", "ab", "1 3 a 4 5 b 6 2 "},
        {"(a)(b)", "ab", "1 3 a 4 5 b 6 2 "},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " on '" + r.subject + "'");
        pattern_t p;
        std::string error;
        ASSERT_TRUE(compile(r.re, p, error)) << error;
        const result_t m = match(p, r.subject, policy_t::POSIX);
        ASSERT_TRUE(m.matched);
        EXPECT_EQ(r.expect, m.tstring);
    }
}

TEST(Refmatch, AcceptsTheLibrarysSyntaxOnly)
{
    struct row_t { const char *re; bool ok; const char *subject, *expect; };
    const row_t rows[] = {
        // Rejected as the library rejects them.
        {"^a", false, "", nullptr},
        {"a$", false, "", nullptr},
        {"", false, "", nullptr},
        {"a**", false, "", nullptr},
        {"a{2}*", false, "", nullptr},
        {"|a", false, "", nullptr},
        {"a|", false, "", nullptr},
        {"(|a)", false, "", nullptr},
        {")", false, "", nullptr},
        {"(a", false, "", nullptr},
        {"[z-a]", false, "", nullptr},
        {"[abc", false, "", nullptr},
        {"[[:alpha:]]", false, "", nullptr},
        {"[[.a.]]", false, "", nullptr},
        // Beyond the reference's own limits.
        {"(a){0}", false, "", nullptr},
        {"a{1001}", false, "", nullptr},
        // Accepted, with the meaning the lexer gives them.
        {"()", true, "x", "(0,0),(0,0)"},
        {"(())", true, "", "(0,0),(0,0),(0,0)"},
        {"a{2", true, "a{2", "(0,3)"},
        {"a{,2}", true, "a{,2}", "(0,5)"},
        {"a{2,x}", true, "a{2,x}", "(0,6)"},
        {"a{3,2}", true, "aaaa", "(0,3)"},
        {"a{0}b", true, "b", "(0,1)"},
        {"\\.", true, "\\x", "(0,2)"},
        {"[]a]*", true, "a]b", "(0,2)"},
        {"[^]a]*", true, "xy]", "(0,2)"},
        {"[a-]*", true, "a-b", "(0,2)"},
        {"[\\x41-\\x43]*", true, "ABCD", "(0,3)"},
        {"[\\x4]*", true, "\\x4y", "(0,3)"},
        {"[\\q]*", true, "\\qz", "(0,2)"},
        {"[\\]]", true, "]", "(0,1)"},
        {"[\\n]", true, "\n", "(0,1)"},
        {".", true, "\n", ""},
        {"[^a]", true, "\n", "(0,1)"},
        {"\xe9+", true, "\xe9\xe9\xea", "(0,2)"},
        {"[\x80-\xff]*", true, "\x80\xff\x7f", "(0,2)"},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.re);
        pattern_t p;
        std::string error;
        ASSERT_EQ(r.ok, compile(r.re, p, error)) << error;
        if (r.ok) {
            EXPECT_EQ(r.expect, submatch_text(match(p, r.subject, policy_t::POSIX)));
        }
    }
}

// Converted AT&T cases: the origin line, the pattern and subject after
// conversion, the expected last pairs in AT&T notation (empty for no match)
// and how many groups the origin checks (0: all).
struct att_case_t {
    const char *origin, *re, *subject, *expect;
    unsigned nmatch;
};

const att_case_t ATT_CASES[] = {
#include "tests/reference/att_cases.inc"
};

// AT&T notation lists the last pair of every group without separators, and
// leaves out trailing groups that did not take part.  With nmatch, only the
// first nmatch groups are listed.
std::string att_notation(const std::string &text, unsigned nmatch)
{
    if (text.empty()) return "";
    std::vector<std::string> last;
    for (const std::vector<std::string> &g : split_groups(text)) last.push_back(g.back());
    if (nmatch != 0 && last.size() > nmatch) last.resize(nmatch);
    while (nmatch == 0 && !last.empty() && last.back() == "(?,?)") last.pop_back();
    std::string out;
    for (const std::string &p : last) out += p;
    return out;
}

std::string strip_unset_tail(std::string s)
{
    while (s.size() >= 5 && s.compare(s.size() - 5, 5, "(?,?)") == 0) s.erase(s.size() - 5);
    return s;
}

TEST(Refmatch, AgreesWithTheAttData)
{
    size_t n = 0;
    for (const att_case_t &c : ATT_CASES) {
        SCOPED_TRACE(std::string(c.origin) + ": " + c.re + " on '" + c.subject + "'");
        const std::string expect = c.nmatch == 0 ? strip_unset_tail(c.expect) : std::string(c.expect);
        EXPECT_EQ(expect, att_notation(run(c.re, c.subject, policy_t::POSIX), c.nmatch));
        ++n;
    }
    EXPECT_GT(n, 200u);
}

} // namespace
} // namespace refmatch
} // namespace tarvo
