// The POSIX table of the conformance checker under REG_NFA | REG_BACKWARD,
// with and without REG_GTOP: every case that applies to the flag set, by
// the table's own conditions, matched twice on one record.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/backward/backward_api.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo::backtest;
using tarvo::test::last_pairs;

class BackwardConformance : public testing::TestWithParam<int> {};

TEST_P(BackwardConformance, PosixTable)
{
    const int flags = GetParam();
    size_t run = 0;
    for (size_t k = 0; k < tarvo::NPOSIX_CASES; ++k) {
        const tarvo::conf_case_t &c = tarvo::POSIX_CASES[k];
        if (!tarvo::case_applies(c.cond, flags)) continue;
        ++run;
        SCOPED_TRACE(std::string("RE '") + c.re + "' on '" + c.subject + "'");

        std::vector<match_t> expect;
        if (c.expect) {
            ASSERT_TRUE(last_pairs(c.expect, expect)) << c.expect;
        }
        compiled_t *re = compile(c.re, flags);
        ASSERT_NE(re, nullptr);
        for (int round = 0; round < 2; ++round) {
            std::vector<match_t> pmatch(expect.size());
            const int rc = exec(re, c.subject, pmatch.size(), pmatch.data());
            if (!c.expect) {
                EXPECT_EQ(rc, NOMATCH);
                continue;
            }
            ASSERT_EQ(rc, 0);
            for (size_t i = 0; i < expect.size(); ++i) {
                EXPECT_EQ(pmatch[i].rm_so, expect[i].rm_so) << "group " << i << ", round " << round;
                EXPECT_EQ(pmatch[i].rm_eo, expect[i].rm_eo) << "group " << i << ", round " << round;
            }
        }
        EXPECT_EQ(stray_marks(re), "");
        release(re);
    }
    EXPECT_GT(run, 400u);
}

INSTANTIATE_TEST_SUITE_P(Closures, BackwardConformance,
    testing::Values(NFA | BACKWARD, NFA | BACKWARD | GTOP),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param & GTOP ? "Gtop" : "Gor1");
    });

} // namespace
