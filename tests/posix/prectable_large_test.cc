// As prectable_test, on the cases with many configurations per step and long
// histories, where the pairwise method is slow: the cases that the
// conformance checker runs only when the table is filled by the walk. The match goes on with the
// walk's table, as the matcher does by default.
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/prectable_check.h"

namespace tarvo {
namespace test {
namespace {

TEST(PosixPrectable, WalkAgreesWithPairwiseOnLongHistories)
{
    prectable_tally_t tally;
    const std::vector<sub_case_t> cases = conformance_posix(NFA, NFA | NAIVEPREC);
    EXPECT_FALSE(cases.empty());
    check_prectables(cases, {keep_table_t::COMPLEX}, tally);
    EXPECT_GT(tally.pairs, 0u);
}

} // namespace
} // namespace test
} // namespace tarvo
