// Runs cases through the POSIX NFA matcher with both precedence-table
// fillers compared at every step (see match_comparing_prectables), under
// both closures, going on with either table.
#ifndef TARVO_TESTS_POSIX_PRECTABLE_CHECK_H
#define TARVO_TESTS_POSIX_PRECTABLE_CHECK_H

#include <stddef.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/common/case_runner.h"
#include "tests/posix/posix_cases.h"
#include "tests/posix/posix_probe.h"

namespace tarvo {
namespace test {

// Every comparison fault becomes a failure; the match itself must give the
// expected submatches whichever table it goes on with (`keeps`).
inline void check_prectables(const std::vector<sub_case_t> &cases,
                             const std::vector<keep_table_t> &keeps,
                             prectable_tally_t &tally)
{
    for (int flags : {NFA, NFA | GTOP}) {
        for (keep_table_t keep : keeps) {
            for (const sub_case_t &c : cases) {
                SCOPED_TRACE(std::string(c.re) + " on '" + c.subject + "'"
                    + ((flags & GTOP) ? ", GTOP" : ", GOR1")
                    + (keep == keep_table_t::NAIVE ? ", pairwise table kept" : ", walk table kept"));
                std::vector<match_t> pmatch, expect;
                const size_t before = tally.faults.size();
                const int r = match_comparing_prectables(c.re, c.subject.c_str(), flags, keep, pmatch,
                                                        tally);
                for (size_t i = before; i < tally.faults.size(); ++i) {
                    ADD_FAILURE() << tally.faults[i];
                }
                if (!c.expect) {
                    EXPECT_EQ(r, NOMATCH);
                    continue;
                }
                ASSERT_TRUE(last_pairs(c.expect, expect));
                EXPECT_EQ(r, 0);
                EXPECT_EQ(pairs_text(pmatch), pairs_text(expect));
            }
        }
    }
}

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_POSIX_PRECTABLE_CHECK_H
