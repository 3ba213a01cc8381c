// Fill lengths of the DFAs of small patterns.

#include <stddef.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/dfa.h"
#include "src/dfa/fillpoints.h"
#include "tests/generator/support.h"

namespace {

using namespace tarvo;
using namespace tarvo::gentest;

struct fill_case_t {
    const char *re;
    std::vector<const char *> inputs;  // the input reaching each state, in state order
    std::vector<size_t> fill;
};

TEST(Fillpoints, CountsRunsUpToCycleStates)
{
    const fill_case_t cases[] = {
        // One state without transitions.
        {"()", {""}, {0}},
        // A chain: only the initial state is a fill point.
        {"ab", {"", "a", "ab"}, {2, 0, 0}},
        // Several classes into one target count once.
        {"[abc]d", {"", "a", "ad"}, {2, 0, 0}},
        // A loop: its state is a fill point worth 1 (into the acyclic end),
        // and the initial state counts 1 into it.
        {"ab*c", {"", "a", "ac"}, {1, 1, 0}},
        // The initial state on no cycle still keeps its value.
        {"a+", {"", "a"}, {1, 1}},
    };
    for (const fill_case_t &c : cases) {
        SCOPED_TRACE(c.re);
        rules_dfa_t b({c.re});
        ASSERT_EQ(b.dfa->states.size(), c.inputs.size());
        for (size_t i = 0; i < c.inputs.size(); ++i) ASSERT_EQ(b.after(c.inputs[i]), i);
        std::vector<size_t> fill;
        fillpoints(*b.dfa, fill);
        EXPECT_EQ(fill, c.fill);
    }
}

} // namespace
