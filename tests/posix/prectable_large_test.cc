// As prectable_test, on the cases with many configurations per step and long
// histories, where the pairwise method is slow. The match goes on with the
// walk's table, as the matcher does by default.
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/prectable_check.h"

namespace tarvo {
namespace test {
namespace {

TEST(PosixPrectable, WalkAgreesWithPairwiseOnLongHistories)
{
    prectable_tally_t tally;
    check_prectables(std::vector<sub_case_t>(std::begin(WALK_ONLY_CASES), std::end(WALK_ONLY_CASES)),
                     {keep_table_t::COMPLEX}, tally);
    EXPECT_GT(tally.pairs, 0u);
}

} // namespace
} // namespace test
} // namespace tarvo
