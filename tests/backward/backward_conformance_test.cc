// The POSIX table of the conformance checker under REG_NFA | REG_BACKWARD,
// with and without REG_GTOP: every case that applies to the flag set, by
// the table's own conditions, matched twice on one record.

#include <string>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/common/case_runner.h"

namespace {

using namespace tarvo::test;

class BackwardConformance : public testing::TestWithParam<int> {};

TEST_P(BackwardConformance, PosixTable)
{
    EXPECT_GT(run_table(GetParam(), tarvo::POSIX_CASES, tarvo::NPOSIX_CASES), 400u);
}

INSTANTIATE_TEST_SUITE_P(Closures, BackwardConformance,
    testing::Values(NFA | BACKWARD, NFA | BACKWARD | GTOP),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param & GTOP ? "Gtop" : "Gor1");
    });

} // namespace
