// The conformance tables through the trie matchers: the POSIX table under
// REG_NFA | REG_TRIE with and without REG_GTOP, the leftmost table under
// REG_NFA | REG_LEFTMOST | REG_TRIE, each case with its condition evaluated
// for the flags of the run. Every case is matched twice on one record, as the
// conformance checker does, and the NFA's working marks must be clear after
// each match.

#include <string>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/common/case_runner.h"

namespace {

using namespace tarvo::test;

class PosixTable : public testing::TestWithParam<int> {};

TEST_P(PosixTable, EveryApplicableCase)
{
    // Of the table's conditional cases, the NFA runs without REG_BACKWARD
    // skip only the one that runs without REG_NFA.
    EXPECT_EQ(run_table(GetParam(), tarvo::POSIX_CASES, tarvo::NPOSIX_CASES),
              tarvo::NPOSIX_CASES - 1);
}

INSTANTIATE_TEST_SUITE_P(Trie, PosixTable,
    testing::Values(NFA | TRIE, NFA | TRIE | GTOP),
    [](const testing::TestParamInfo<int> &p) {
        return (p.param & GTOP) ? std::string("Gtop") : std::string("Gor1");
    });

TEST(LeftmostTable, EveryCase)
{
    EXPECT_EQ(run_table(NFA | LEFTMOST | TRIE, tarvo::LEFTMOST_CASES, tarvo::NLEFTMOST_CASES),
              tarvo::NLEFTMOST_CASES);
}

} // namespace
