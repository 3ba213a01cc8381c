// The conformance tables as data: their sizes and conditions, the rows whose
// expectations are fixed in advance, the shape of every expected text, and
// agreement of every row with the reference matcher.
#include "selfcheck/conformance_check/cases.h"

#include <string.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/checker.h"
#include "tests/conformance/flags.h"
#include "tests/reference/refmatch.h"

namespace tarvo {
namespace {

// A row is identified by its expression and subject; both tables are looked up by this pair.
typedef std::pair<std::string, std::string> key_t;

key_t key(const conf_case_t &c)
{
    return key_t(c.re, c.subject);
}

// Maps a null expectation to a marker, so two texts compare as strings and a no-match row never
// equals a row whose expected text is empty.
std::string text(const char *t)
{
    return t ? t : "<no match>";
}

// The ten-letter subject of several conditional and telling rows.
const std::string TEN_A(10, 'a');

// Expected text for ((a?){1,300})* on fifty a's: the whole match (0,50), group 1 (0,50), and group
// 2 one pair per letter, (0,1)(1,2) through (49,50).
std::string fifty_a_expect()
{
    std::string s = "(0,50),(0,50),";
    for (int k = 0; k < 50; ++k) s += "(" + std::to_string(k) + "," + std::to_string(k + 1) + ")";
    return s;
}

// Expected leftmost text for ((a?){1,1000})* on "aaaa": four pairs for the letters, then 996 empty
// (4,4) iterations, which gives group 2 exactly 1000 pairs.
std::string iterated_empty_expect()
{
    std::string s = "(0,4),(0,4),(0,1)(1,2)(2,3)(3,4)";
    for (int k = 0; k < 996; ++k) s += "(4,4)";
    return s;
}

TEST(ConformanceTables, PosixTableSizesAndConditions)
{
    size_t always = 0, nomatch = 0;
    std::map<key_t, const conf_case_t *> conditional;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) {
        const conf_case_t &c = POSIX_CASES[i];
        if (!c.expect) ++nomatch;
        if (c.cond == ALWAYS) {
            ++always;
        } else {
            // Every conditional row must have a pair of its own, otherwise emplace fails.
            EXPECT_TRUE(conditional.emplace(key(c), &c).second) << c.re;
        }
    }
    // 472 rows, 457 of them ALWAYS, which leaves the 15 conditional rows counted again below.
    EXPECT_EQ(472u, NPOSIX_CASES);
    EXPECT_EQ(457u, always);
    EXPECT_EQ(30u, nomatch);

    // The conditional cases, each with its condition; a null subject: any
    // (the first six name none); a null text: the reference matcher's to
    // give (checked below with every other row).
    struct row_t { case_cond_t cond; const char *re; const char *subject; const char *expect; };
    const std::string fifty = fifty_a_expect(), fifty_a(50, 'a');
    const row_t rows[] = {
        {NOT_BACKWARD, "(aaaa|aaa|a){3,4}", nullptr, nullptr},
        {NOT_BACKWARD, "(aaaaaa|aaaaa|aaaa|aa|a){3,4}", nullptr, nullptr},
        {NOT_BACKWARD, "(aaaaa?a?|aa?){1,4}", nullptr, nullptr},
        {NOT_BACKWARD, "(((a){3,4}a?)()a|aa?){1,4}", nullptr, nullptr},
        {NOT_BACKWARD, "(((aaaa?|a?)){1,4})+", nullptr, nullptr},
        {NOT_BACKWARD, "((((a){2,3}(()|a)(()|a?)a|a?)){2,5})*", nullptr, nullptr},
        {NOT_BACKWARD_GTOP, "(((((a){3,3}a?|a?)){0,4})?)*", TEN_A.c_str(), nullptr},
        {NOT_BACKWARD_GTOP, "(((((a){3,4}|a?)){1,4}|((a)+(a|())){1,2}))*", TEN_A.c_str(), nullptr},
        {NOT_BACKWARD_GOR1, "((a?|a?(a?a?)((())+)+))*", "aaaaaa", nullptr},
        {NOT_BACKWARD_GOR1, "((a?)|(b?)){2,3}", "ab", nullptr},
        {DFA_ONLY, "((a?){1,300})*", fifty_a.c_str(), fifty.c_str()},
        {NFA_PLAIN, "((a?){1,1000})*", "aaaa", "(0,4),(0,4),(3,4)"},
        {NFA_PLAIN, "(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "",
         "(0,0),(0,0),(0,0),(0,0),(0,0),(?,?),(0,0),(0,0)"},
        {NFA_PLAIN_NOT_BACKWARD_GOR1, "(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaa",
         "(0,3),(0,3),(0,3),(0,3),(0,3),(?,?),(0,3),(2,3)"},
        {NFA_PLAIN_NOT_BACKWARD_GOR1, "(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaaaa",
         "(0,5),(0,5),(0,5),(0,5),(0,5),(?,?),(0,5),(4,5)"},
    };
    // The 15 rows of the list and the 15 conditional cases must match one to one.
    ASSERT_EQ(15u, conditional.size());
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.re);
        // The first six name no subject; find them by expression.
        const conf_case_t *c = nullptr;
        // A null subject matches any subject, so the scan must find exactly one conditional case
        // per row.
        for (const auto &kv : conditional) {
            if (kv.first.first == r.re && (!r.subject || kv.first.second == r.subject)) {
                EXPECT_EQ(nullptr, c) << "two conditional cases for one row";
                c = kv.second;
            }
        }
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(r.cond, c->cond);
        // No conditional case is a no-match row.
        ASSERT_NE(nullptr, c->expect);
        // Rows without a text here have their expectation checked against the reference matcher in
        // EveryRowAgreesWithTheReference.
        if (r.expect) {
            EXPECT_EQ(std::string(r.expect), c->expect);
        }
    }
}

TEST(ConformanceTables, LeftmostTableSizesAndConditions)
{
    std::map<key_t, const conf_case_t *> posix;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) posix[key(POSIX_CASES[i])] = &POSIX_CASES[i];

    size_t always = 0, nomatch = 0, differ = 0;
    std::vector<const conf_case_t *> conditional;
    std::set<key_t> seen;
    for (size_t i = 0; i < NLEFTMOST_CASES; ++i) {
        const conf_case_t &c = LEFTMOST_CASES[i];
        SCOPED_TRACE(std::string(c.re) + " on '" + c.subject + "'");
        // No pair may occur twice in the leftmost table.
        EXPECT_TRUE(seen.insert(key(c)).second) << "the pair occurs twice";
        if (!c.expect) ++nomatch;
        if (c.cond == ALWAYS) {
            ++always;
        } else {
            conditional.push_back(&c);
        }
        const auto p = posix.find(key(c));
        // Every leftmost row must also be a POSIX row, and comparing through text counts two
        // no-match rows as equal.
        ASSERT_NE(posix.end(), p) << "not in the POSIX table";
        if (text(c.expect) != text(p->second->expect)) ++differ;
    }
    // 387 rows, 386 of them ALWAYS, so exactly one row is conditional.
    EXPECT_EQ(387u, NLEFTMOST_CASES);
    EXPECT_EQ(386u, always);
    EXPECT_EQ(30u, nomatch);
    // The run-time row counts among the differing ones.
    EXPECT_EQ(54u, differ);

    ASSERT_EQ(1u, conditional.size());
    const conf_case_t &c = *conditional[0];
    EXPECT_EQ(NOT_STADFA, c.cond);
    EXPECT_STREQ("((a?){1,1000})*", c.re);
    EXPECT_STREQ("aaaa", c.subject);
    ASSERT_NE(nullptr, c.expect);
    EXPECT_EQ(iterated_empty_expect(), c.expect);
}

// Pins case_applies for chosen flag sets. bw includes NFA, so NOT_BACKWARD_GTOP skips only with
// both BACKWARD and GTOP set, and NOT_BACKWARD_GOR1 runs under bw | gtop and under nfa but not
// under bw alone. NFA_PLAIN needs NFA and is dropped by NAIVEPREC or KUKLEWICZ but not by TRIE,
// GTOP or BACKWARD.
TEST(ConformanceTables, ConditionsFollowTheFlags)
{
    struct row_t { case_cond_t cond; int flags; bool runs; };
    const int nfa = flag::NFA, bw = flag::NFA | flag::BACKWARD, gtop = flag::GTOP;
    const row_t rows[] = {
        {ALWAYS, 0, true},
        {ALWAYS, bw | gtop, true},
        {NOT_BACKWARD, nfa, true},
        {NOT_BACKWARD, bw, false},
        {NOT_BACKWARD, bw | gtop, false},
        {NOT_BACKWARD_GTOP, bw, true},
        {NOT_BACKWARD_GTOP, bw | gtop, false},
        {NOT_BACKWARD_GTOP, nfa | gtop, true},
        {NOT_BACKWARD_GOR1, bw, false},
        {NOT_BACKWARD_GOR1, bw | gtop, true},
        {NOT_BACKWARD_GOR1, nfa, true},
        {DFA_ONLY, 0, true},
        {DFA_ONLY, flag::REGLESS | flag::SUBHIST, true},
        {DFA_ONLY, nfa, false},
        {NFA_PLAIN, 0, false},
        {NFA_PLAIN, nfa, true},
        {NFA_PLAIN, nfa | flag::TRIE | gtop, true},
        {NFA_PLAIN, bw, true},
        {NFA_PLAIN, nfa | flag::NAIVEPREC, false},
        {NFA_PLAIN, nfa | flag::KUKLEWICZ, false},
        {NFA_PLAIN_NOT_BACKWARD_GOR1, nfa, true},
        {NFA_PLAIN_NOT_BACKWARD_GOR1, bw, false},
        {NFA_PLAIN_NOT_BACKWARD_GOR1, bw | gtop, true},
        {NFA_PLAIN_NOT_BACKWARD_GOR1, nfa | flag::KUKLEWICZ, false},
        {NFA_PLAIN_NOT_BACKWARD_GOR1, 0, false},
        {NOT_STADFA, flag::LEFTMOST, true},
        {NOT_STADFA, flag::LEFTMOST | flag::STADFA, false},
        {NOT_STADFA, flag::NFA | flag::LEFTMOST, true},
    };
    for (const row_t &r : rows) {
        // std::hex applies only to what follows it in this message.
        SCOPED_TRACE(testing::Message() << "condition " << r.cond << ", flags 0x" << std::hex << r.flags);
        EXPECT_EQ(r.runs, case_applies(r.cond, r.flags));
    }
}

// Rows whose expectations are fixed in advance; each must exist and be ALWAYS in every table it
// belongs to.
TEST(ConformanceTables, TellingRowsAreThere)
{
    // Expected texts under both policies; leftmost null: not in the leftmost
    // table, "=": the same as POSIX.
    struct row_t { const char *re; std::string subject; const char *posix, *leftmost; };
    const row_t rows[] = {
        {"(a+(c+))|(b+(d+))", "ac", "(0,2),(0,2),(1,2),(?,?),(?,?)", nullptr},
        {"(aaaa|aaa|a)+", TEN_A, "(0,10),(0,4)(4,8)(8,9)(9,10)", nullptr},
        {"(a|aa)*", "", "(0,0),(?,?)", "="},
        {"(a|aa)*", "aaa", "(0,3),(0,2)(2,3)", "(0,3),(0,1)(1,2)(2,3)"},
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)", "(0,4),(0,1),(1,4),(4,4)"},
        {"(.|..)(.*)", "ab", "(0,2),(0,2),(2,2)", "(0,2),(0,1),(1,2)"},
        {"((a)|(b))*", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)", "="},
        {"(a)|(a)", "a", "(0,1),(0,1),(?,?)", "="},
        {"(a*)*(x)", "axa", "(0,2),(0,1),(1,2)", "="},
        {"[]-]*", "]-", "(0,2)", "="},
        {"[a]", "b", nullptr, "="},
        {"(y){1,2}y", "y", nullptr, "="},
        {"X(.?){8,8}Y", "X1234567Y", "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)", "="},
    };
    std::map<key_t, const conf_case_t *> posix, leftmost;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) posix[key(POSIX_CASES[i])] = &POSIX_CASES[i];
    for (size_t i = 0; i < NLEFTMOST_CASES; ++i) leftmost[key(LEFTMOST_CASES[i])] = &LEFTMOST_CASES[i];
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " on '" + r.subject + "'");
        const auto p = posix.find(key_t(r.re, r.subject));
        ASSERT_NE(posix.end(), p);
        EXPECT_EQ(ALWAYS, p->second->cond);
        EXPECT_EQ(text(r.posix), text(p->second->expect));
        const auto l = leftmost.find(key_t(r.re, r.subject));
        if (!r.leftmost) {
            EXPECT_EQ(leftmost.end(), l);
            continue;
        }
        ASSERT_NE(leftmost.end(), l);
        EXPECT_EQ(ALWAYS, l->second->cond);
        // "=" reuses the POSIX text as the leftmost expectation.
        EXPECT_EQ(text(strcmp(r.leftmost, "=") == 0 ? r.posix : r.leftmost), text(l->second->expect));
    }
}

// Every text parses, has one group per slot of its expression, a whole match
// that starts at 0, and pairs that lie within the subject.
void check_shape(const conf_case_t &c)
{
    submatch_groups_t groups;
    // The expected text is parsed and the expression compiled even for no-match rows, which then
    // stop here.
    ASSERT_TRUE(parse_submatch_string(c.expect, groups));
    refmatch::pattern_t p;
    std::string error;
    ASSERT_TRUE(refmatch::compile(c.re, p, error)) << error;
    if (!c.expect) return;
    // One group for each capture group of the expression, plus the whole match.
    ASSERT_EQ(p.ngroups + 1, groups.size());
    // The whole match has exactly one pair.
    ASSERT_EQ(2u, groups[0].size());
    EXPECT_EQ(0, groups[0][0]);
    const int64_t len = (int64_t)strlen(c.subject);
    for (const std::vector<int64_t> &g : groups) {
        for (size_t k = 0; k < g.size(); k += 2) {
            // A pair of -1s, which last_pairs prints as (?,?), is a group that did not take part
            // and is not range-checked.
            if (g[k] == -1 && g[k + 1] == -1) continue;
            EXPECT_LE(0, g[k]);
            EXPECT_LE(g[k], g[k + 1]);
            // Every pair must end within the whole match as well as within the subject.
            EXPECT_LE(g[k + 1], groups[0][1]);
            EXPECT_LE(g[k + 1], len);
        }
    }
}

TEST(ConformanceTables, ExpectedTextsFitTheirExpressions)
{
    for (size_t i = 0; i < NPOSIX_CASES; ++i) {
        SCOPED_TRACE(std::string("POSIX: ") + POSIX_CASES[i].re + " on '" + POSIX_CASES[i].subject + "'");
        check_shape(POSIX_CASES[i]);
    }
    for (size_t i = 0; i < NLEFTMOST_CASES; ++i) {
        SCOPED_TRACE(std::string("leftmost: ") + LEFTMOST_CASES[i].re + " on '" + LEFTMOST_CASES[i].subject + "'");
        check_shape(LEFTMOST_CASES[i]);
    }
}

// The last pair of every group.
std::string last_pairs(const std::string &t)
{
    submatch_groups_t groups;
    if (!parse_submatch_string(t.c_str(), groups)) return "<malformed>";
    std::string out;
    for (const std::vector<int64_t> &g : groups) {
        if (!out.empty()) out += ",";
        const int64_t s = g[g.size() - 2], e = g[g.size() - 1];
        out += s < 0 ? "(?,?)" : "(" + std::to_string(s) + "," + std::to_string(e) + ")";
    }
    return out;
}

// Rows that run only where regexec alone is compared list the last pairs.
bool last_pairs_only(const conf_case_t &c)
{
    // These rows expect one pair per group, so the reference's full history is cut down by
    // last_pairs before it is compared.
    return c.cond == NFA_PLAIN || c.cond == NFA_PLAIN_NOT_BACKWARD_GOR1;
}

TEST(ConformanceTables, EveryRowAgreesWithTheReference)
{
    // Pass 0 reads the POSIX table under the POSIX policy, pass 1 the leftmost table under the
    // leftmost policy.
    for (int t = 0; t < 2; ++t) {
        const bool posix = t == 0;
        const conf_case_t *cases = posix ? POSIX_CASES : LEFTMOST_CASES;
        const size_t n = posix ? NPOSIX_CASES : NLEFTMOST_CASES;
        for (size_t i = 0; i < n; ++i) {
            const conf_case_t &c = cases[i];
            SCOPED_TRACE(std::string(posix ? "POSIX: " : "leftmost: ") + c.re + " on '" + c.subject + "'");
            refmatch::pattern_t p;
            std::string error;
            ASSERT_TRUE(refmatch::compile(c.re, p, error)) << error;
            const refmatch::result_t r =
                refmatch::match(p, c.subject, posix ? refmatch::policy_t::POSIX : refmatch::policy_t::LEFTMOST);
            std::string mine = refmatch::submatch_text(r);
            // A no-match row is compared as an empty string, so the reference must give "" when it
            // finds no match.
            const std::string expect = c.expect ? c.expect : "";
            if (last_pairs_only(c)) mine = last_pairs(mine);
            EXPECT_EQ(expect, mine);
            if (!posix) {
                // The automaton's leftmost closure agrees on every leftmost row.
                EXPECT_EQ(expect, refmatch::leftmost_by_closure(p, c.subject));
            }
        }
    }
}

TEST(ConformanceTables, TaggedStringCases)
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
    // Pins the tagged-string table row by row and in order, with the same count. Iterations repeat
    // their inner markers: "(a)*" on "aaa" gives "3 a 4" three times between 1 and 2.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), NTSTRING_CASES);
    for (size_t i = 0; i < NTSTRING_CASES; ++i) {
        SCOPED_TRACE(rows[i].re);
        EXPECT_STREQ(rows[i].re, TSTRING_CASES[i].re);
        EXPECT_STREQ(rows[i].subject, TSTRING_CASES[i].subject);
        EXPECT_STREQ(rows[i].expect, TSTRING_CASES[i].expect);
    }
}

} // namespace
} // namespace tarvo
