// REG_BACKWARD builds two NFAs: the primary one from the reversed expression
// and a forward one without tags, which the simulation context owns. regfree
// must release each exactly once; run under a sanitizer or leak checker this
// test shows it (a double release or a leak fails the run).
//
// The leftmost combination is used because it is the one whose context this
// library builds; its match results are not meaningful and are not checked.

#include <gtest/gtest.h>

#include "src/nfa/nfa.h"
#include "tests/interface/api.h"

namespace {

using namespace tarvo::test;
using tarvo::nfa_t;

const int BACKWARD_LEFTMOST = NFA | LEFTMOST | BACKWARD;

TEST(BackwardNfa, BothNfasAreBuiltAndReleasedOnce)
{
    for (const char *pattern : {"(a|ab)(c|bcd)(d*)", "(a)", "((a)*b){2,3}"}) {
        SCOPED_TRACE(pattern);
        compiled_t *re = compile(pattern, BACKWARD_LEFTMOST);
        ASSERT_NE(re, nullptr);

        const nfa_t *fwd = forward_nfa(re);
        EXPECT_EQ(context_nfa(re), nfa(re));
        ASSERT_NE(fwd, nullptr);
        EXPECT_NE(fwd, nfa(re));
        // Neither capture nor fictive tags in the forward NFA.
        EXPECT_TRUE(fwd->tags.empty());
        EXPECT_FALSE(nfa(re)->tags.empty());
        EXPECT_EQ(fwd->rules.size(), 1u);
        EXPECT_NE(fwd->root, nullptr);
        // Tables of its own.
        EXPECT_NE(&fwd->tags, &nfa(re)->tags);
        EXPECT_NE(&fwd->rules, &nfa(re)->rules);
        EXPECT_NE(&fwd->charset, &nfa(re)->charset);

        release(re);
    }
}

TEST(BackwardNfa, WithoutTheFlagThereIsNoForwardNfa)
{
    compiled_t *re = compile("(a)b", NFA | LEFTMOST);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(forward_nfa(re), nullptr);
    release(re);
}

TEST(BackwardNfa, ForwardAndReversedNfasHaveTheSameStates)
{
    // Without groups both lowerings hold the same nodes in opposite order.
    compiled_t *re = compile("ab*c|d", BACKWARD_LEFTMOST);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(forward_nfa(re)->size, nfa(re)->size);
    EXPECT_EQ(forward_nfa(re)->ncores, nfa(re)->ncores);
    release(re);
}

} // namespace
