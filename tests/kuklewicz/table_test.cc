// The POSIX conformance table through the Kuklewicz matcher, under
// REG_NFA | REG_KUKLEWICZ with and without REG_GTOP, each case with its
// condition evaluated for the flags of the run. As the conformance checker
// does, every case is matched twice on one record; besides, the NFA's
// working marks must be as construction left them after each match, and
// the entry after the last group must stay untouched.

#include <string>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/common/case_runner.h"

namespace {

using namespace tarvo::test;

class KuklewiczTable : public testing::TestWithParam<int> {};

TEST_P(KuklewiczTable, PosixCases)
{
    // Of the conditional cases, a Kuklewicz run skips the one that runs
    // only without REG_NFA and the four that run only with the plain POSIX
    // NFA matcher.
    EXPECT_EQ(run_table(GetParam(), tarvo::POSIX_CASES, tarvo::NPOSIX_CASES),
              tarvo::NPOSIX_CASES - 5);
}

INSTANTIATE_TEST_SUITE_P(Flags, KuklewiczTable,
    testing::Values(NFA | KUKLEWICZ, NFA | KUKLEWICZ | GTOP),
    [](const testing::TestParamInfo<int> &p) {
        return std::string(p.param & GTOP ? "Gtop" : "Gor1");
    });

} // namespace
