// The POSIX conformance table through the Kuklewicz matcher, under
// REG_NFA | REG_KUKLEWICZ with and without REG_GTOP, each case with its
// condition evaluated for the flags of the run. As the conformance checker
// does, every case is matched twice on one record; besides, the NFA's
// working marks must be as construction left them after each match, and
// the entry after the last group must stay untouched.

#include <stddef.h>
#include <stdint.h>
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

const int64_t UNTOUCHED = 0x5555555555555555LL;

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

class KuklewiczTable : public testing::TestWithParam<int> {};

TEST_P(KuklewiczTable, PosixCases)
{
    const int flags = GetParam();
    size_t nrun = 0;

    for (size_t k = 0; k < tarvo::NPOSIX_CASES; ++k) {
        const conf_case_t &c = tarvo::POSIX_CASES[k];
        if (!tarvo::case_applies(c.cond, flags)) continue;
        ++nrun;
        SCOPED_TRACE("case " + std::to_string(k) + ": RE '" + c.re + "' on '" + c.subject + "'");

        std::vector<match_t> expect;
        if (c.expect) {
            ASSERT_TRUE(last_pairs(c.expect, expect)) << c.expect;
        }

        compiled_t *re = compile(c.re, flags);
        ASSERT_NE(re, nullptr);
        if (c.expect) {
            ASSERT_EQ(nsub(re), expect.size());
        }

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first match" : "second match");
            std::vector<match_t> pmatch(nsub(re) + 1, match_t{UNTOUCHED, UNTOUCHED});
            const int rc = exec(re, c.subject, nsub(re), pmatch.data());
            EXPECT_TRUE(marks_clear(re));
            EXPECT_EQ(pmatch[nsub(re)].rm_so, UNTOUCHED);
            if (!c.expect) {
                EXPECT_EQ(rc, NOMATCH);
                continue;
            }
            ASSERT_EQ(rc, 0);
            for (size_t i = 0; i < expect.size(); ++i) {
                EXPECT_EQ(pmatch[i].rm_so, expect[i].rm_so) << "group " << i;
                EXPECT_EQ(pmatch[i].rm_eo, expect[i].rm_eo) << "group " << i;
            }
        }
        release(re);
    }

    // Of the conditional cases, a Kuklewicz run skips the one that runs
    // only without REG_NFA and the four that run only with the plain POSIX
    // NFA matcher.
    EXPECT_EQ(nrun, tarvo::NPOSIX_CASES - 5);
}

INSTANTIATE_TEST_SUITE_P(Flags, KuklewiczTable,
    testing::Values(NFA | KUKLEWICZ, NFA | KUKLEWICZ | GTOP),
    [](const testing::TestParamInfo<int> &p) {
        return std::string(p.param & GTOP ? "Gtop" : "Gor1");
    });

} // namespace
