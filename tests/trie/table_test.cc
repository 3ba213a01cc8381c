// The conformance tables through the trie matchers: the POSIX table under
// REG_NFA | REG_TRIE with and without REG_GTOP, the leftmost table under
// REG_NFA | REG_LEFTMOST | REG_TRIE, each case with its condition evaluated
// for the flags of the run. Every case is matched twice on one record, as the
// conformance checker does, and the NFA's working marks must be clear after
// each match.

#include <stddef.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "src/nfa/nfa.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo::test;
using tarvo::conf_case_t;

bool marks_clear(const compiled_t *re)
{
    const tarvo::nfa_t *n = nfa(re);
    for (size_t i = 0; i < n->size; ++i) {
        const tarvo::nfa_state_t &s = n->states[i];
        if (s.closure_pos != tarvo::nfa_state_t::NOT_IN_CLOSURE || s.status != 0
            || s.next_arc != 0 || s.active != 0) {
            return false;
        }
    }
    return true;
}

// Runs every case of a table that applies to `flags`; returns the number run.
size_t run_table(int flags, const conf_case_t *cases, size_t ncases)
{
    size_t nrun = 0;
    for (size_t k = 0; k < ncases; ++k) {
        const conf_case_t &c = cases[k];
        if (!tarvo::case_applies(c.cond, flags)) continue;
        ++nrun;
        SCOPED_TRACE("case " + std::to_string(k) + ": RE '" + c.re + "' on '" + c.subject + "'");

        std::vector<match_t> expect;
        if (c.expect) {
            EXPECT_TRUE(last_pairs(c.expect, expect)) << c.expect;
        }

        compiled_t *re = compile(c.re, flags);
        if (!re) {
            ADD_FAILURE() << "regcomp failed";
            continue;
        }
        for (int round = 0; round < 2; ++round) {
            std::vector<match_t> pmatch(expect.size());
            const int rc = exec(re, c.subject, pmatch.size(), pmatch.data());
            EXPECT_TRUE(marks_clear(re)) << "round " << round;
            if (!c.expect) {
                EXPECT_EQ(rc, NOMATCH) << "round " << round;
                continue;
            }
            if (rc != 0) {
                ADD_FAILURE() << "round " << round << ": no match";
                continue;
            }
            EXPECT_EQ(nsub(re), expect.size());
            for (size_t i = 0; i < expect.size(); ++i) {
                EXPECT_EQ(pmatch[i].rm_so, expect[i].rm_so) << "round " << round << ", group " << i;
                EXPECT_EQ(pmatch[i].rm_eo, expect[i].rm_eo) << "round " << round << ", group " << i;
            }
        }
        release(re);
    }
    return nrun;
}

class PosixTable : public testing::TestWithParam<int> {};

TEST_P(PosixTable, EveryApplicableCase)
{
    const size_t nrun = run_table(GetParam(), tarvo::POSIX_CASES, tarvo::NPOSIX_CASES);
    // Of the table's conditional cases, the NFA runs without REG_BACKWARD
    // skip only the one that runs without REG_NFA.
    EXPECT_EQ(nrun, tarvo::NPOSIX_CASES - 1);
}

INSTANTIATE_TEST_SUITE_P(Trie, PosixTable,
    testing::Values(NFA | TRIE, NFA | TRIE | GTOP),
    [](const testing::TestParamInfo<int> &p) {
        return (p.param & GTOP) ? std::string("Gtop") : std::string("Gor1");
    });

TEST(LeftmostTable, EveryCase)
{
    const int flags = NFA | LEFTMOST | TRIE;
    EXPECT_EQ(run_table(flags, tarvo::LEFTMOST_CASES, tarvo::NLEFTMOST_CASES),
              tarvo::NLEFTMOST_CASES);
}

} // namespace
