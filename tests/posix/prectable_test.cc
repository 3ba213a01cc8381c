// Every precedence table the POSIX NFA matcher computes, filled both by the
// history-tree walk and pairwise from the same state: the results agree
// everywhere, the heights everywhere except where the pairwise method
// stores "no tag" for two equal histories and on the diagonal.
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/prectable_check.h"

namespace tarvo {
namespace test {
namespace {

TEST(PosixPrectable, WalkAgreesWithPairwiseOnEveryClosure)
{
    prectable_tally_t tally;
    check_prectables(std::vector<sub_case_t>(std::begin(POSIX_CASES), std::end(POSIX_CASES)),
                     {keep_table_t::COMPLEX, keep_table_t::NAIVE}, tally);
    EXPECT_GT(tally.tables, 0u);
    EXPECT_GT(tally.pairs, 0u);
    // The named exception occurred and was checked.
    EXPECT_GT(tally.same_node, 0u);
}

} // namespace
} // namespace test
} // namespace tarvo
