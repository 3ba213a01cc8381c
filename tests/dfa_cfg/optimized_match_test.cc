// The tag optimisation keeps every match: DFAs determinized from the
// conformance tables' expressions, with their registers optimised, give the
// tables' submatches.  The DFAs run on a register machine of the tests
// (tests/dfa_cfg/register_machine.h), so this depends on nothing but
// determinization.

#include <stdint.h>
#include <stdio.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "src/dfa/dfa.h"
#include "tests/dfa_cfg/register_machine.h"

namespace {

using namespace tarvo;
using namespace tarvo::test;

struct table_t {
    const char *name;
    int flags;
    const conf_case_t *cases;
    size_t ncases;
};

void PrintTo(const table_t &t, std::ostream *os) { *os << t.name; }

const table_t TABLES[] = {
    {"posix", 0, POSIX_CASES, NPOSIX_CASES},
    {"posix staDFA", STADFA, POSIX_CASES, NPOSIX_CASES},
    {"leftmost", LEFTMOST, LEFTMOST_CASES, NLEFTMOST_CASES},
    {"leftmost staDFA", LEFTMOST | STADFA, LEFTMOST_CASES, NLEFTMOST_CASES},
};

class OptimizedMatch : public testing::TestWithParam<table_t> {};

TEST_P(OptimizedMatch, TablesHold)
{
    const table_t &tab = GetParam();
    const bool stadfa = (tab.flags & STADFA) != 0;
    size_t nrun = 0;
    for (size_t i = 0; i < tab.ncases; ++i) {
        const conf_case_t &cs = tab.cases[i];
        if (!case_applies(cs.cond, tab.flags)) continue;
        ++nrun;
        SCOPED_TRACE(std::string(cs.re) + " on \"" + cs.subject + "\"");

        compiled_t c(cs.re, tab.flags, true);
        std::vector<int64_t> tagval;
        const int64_t len = run(c, cs.subject, stadfa, tagval);
        if (!cs.expect) {
            EXPECT_EQ(-1, len);
            continue;
        }
        ASSERT_NE(-1, len);
        EXPECT_EQ(last_pairs(cs.expect), submatches(c, len, tagval));
        EXPECT_LE(c.dfa->maxtagver, c.maxtagver_before);
        std::string why;
        EXPECT_TRUE(registers_well_formed(*c.dfa, stadfa, why)) << why;
    }
    // Nearly every row applies to the DFA flag sets.
    EXPECT_GT(nrun, tab.ncases / 2);
}

INSTANTIATE_TEST_SUITE_P(Tables, OptimizedMatch, testing::ValuesIn(TABLES),
    [](const testing::TestParamInfo<table_t> &info) {
        std::string s;
        for (const char *p = info.param.name; *p; ++p) s += (*p == ' ') ? '_' : *p;
        return s;
    });

// A match that falls back to an earlier final state reads the tag values
// that state had when the DFA left it.  After "abc" the DFA reads 'b' on
// its way to "bcd", which overwrites the register that held the start of
// "c" once the registers are shared; the match "abc" must still report the
// last iteration (2,3).
TEST(OptimizedMatch, FallbackKeepsTheLastFinalValues)
{
    struct row_t { const char *re, *subject, *expect; };
    const row_t rows[] = {
        {"(a|ab|c|bcd){0,}(d*)", "abcb", "(0,3),(2,3),(3,3)"},
        {"(a|ab|c|bcd)*(d*)", "abcbc", "(0,3),(2,3),(3,3)"},
        {"(a|b)*(cd)?", "abc", "(0,2),(1,2),(?,?)"},
    };
    for (int flags : {0, STADFA, LEFTMOST, LEFTMOST | STADFA}) {
        for (const row_t &r : rows) {
            SCOPED_TRACE(std::string(r.re) + " on \"" + r.subject + "\" flags "
                         + std::to_string(flags));
            compiled_t c(r.re, flags, true);
            std::vector<int64_t> tagval;
            const int64_t len = run(c, r.subject, (flags & STADFA) != 0, tagval);
            ASSERT_NE(-1, len);
            EXPECT_EQ(r.expect, submatches(c, len, tagval));
        }
    }
}

// Registers before and after the optimisation, for the record.
TEST(OptimizedMatch, RegisterCounts)
{
    const char *res[] = {
        "(a|ab)(c|bcd)(d*)", "(a*)*(x)", "((a)|(b))*", "(a|aa)*", "X(.?){8,8}Y",
        "([a-c]*)(b|abc)*(d*)",
    };
    for (int flags : {0, STADFA, LEFTMOST}) {
        for (const char *re : res) {
            compiled_t c(re, flags, true);
            printf("flags 0x%04x  %-24s registers %d -> %d\n", flags, re,
                   c.maxtagver_before, c.dfa->maxtagver);
            EXPECT_LE(c.dfa->maxtagver, c.maxtagver_before);
        }
    }
}

} // namespace
