// Every precedence table the POSIX NFA matcher computes, filled both by the
// history-tree walk and pairwise from the same state: the results agree
// everywhere, the heights everywhere except where the pairwise method
// stores "no tag" for two equal histories and on the diagonal. Over the
// rows of posix_cases.h and the conformance checker's POSIX table, but for
// the cases that it runs only when the table is filled by the walk (those
// are in prectable_large_test).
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
    std::vector<sub_case_t> cases(std::begin(POSIX_ROWS), std::end(POSIX_ROWS));
    const std::vector<sub_case_t> table = conformance_posix(NFA | NAIVEPREC);
    cases.insert(cases.end(), table.begin(), table.end());
    check_prectables(cases, {keep_table_t::COMPLEX, keep_table_t::NAIVE}, tally);
    EXPECT_GT(tally.tables, 0u);
    EXPECT_GT(tally.pairs, 0u);
    // The named exception occurred and was checked.
    EXPECT_GT(tally.same_node, 0u);
}

} // namespace
} // namespace test
} // namespace tarvo
