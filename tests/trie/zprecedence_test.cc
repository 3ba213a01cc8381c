// The whole-history comparison of the POSIX trie matcher, on tries built by
// hand. Expected values are worked out from the comparison's rules: within
// the newest step of the two nodes the greater minimum tag height wins; with
// equal heights, histories that part in that step are decided by the shorter
// history, then by their first nodes after the parting point (a negative tag
// loses, a closing tag beats an opening one, the smaller tag wins), and
// histories that part earlier by the comparison of the older nodes.
#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/trie/ztrie_probe.h"

namespace {

using tarvo::test::zcmp_t;
using tarvo::test::znode_spec_t;
using tarvo::test::ztrie_probe_t;

// Height of "no tag since the parting point".
const int32_t NONE = 0x1fffffff;

// Tags 0-1 at height 1, 2-5 at height 2, 6-7 at height 3; even tags open a
// group, odd tags close it.
const std::vector<int32_t> HEIGHTS = {1, 1, 2, 2, 2, 2, 3, 3};

void expect_cmp(ztrie_probe_t &t, int32_t a, int32_t b, zcmp_t expect)
{
    SCOPED_TRACE("compare " + std::to_string(a) + " with " + std::to_string(b));
    const zcmp_t r = t.compare(a, b);
    EXPECT_EQ(r.result, expect.result);
    EXPECT_EQ(r.ha, expect.ha);
    EXPECT_EQ(r.hb, expect.hb);
}

TEST(TriePrecedence, SameNodeIsEqualWithoutWalkOrMemo)
{
    ztrie_probe_t t(HEIGHTS);
    const int32_t n1 = t.add({2, false, 0, 0, 0});
    const int32_t n2 = t.add({7, false, n1, 0, 1});
    expect_cmp(t, 0, 0, {0, NONE, NONE});
    expect_cmp(t, n1, n1, {0, NONE, NONE});
    expect_cmp(t, n2, n2, {0, NONE, NONE});
    EXPECT_EQ(t.cache_size(), 0u);
}

TEST(TriePrecedence, GreaterHeightWinsWithinAStep)
{
    ztrie_probe_t t(HEIGHTS);
    // One configuration of step 1 took a tag of height 2 on one path and a
    // tag of height 3 on another.
    const int32_t a = t.add({2, false, 0, 0, 1});
    const int32_t b = t.add({6, false, 0, 0, 1});
    expect_cmp(t, a, b, {+1, 2, 3});
    EXPECT_EQ(t.cache_size(), 1u);
    // The memo answers the reverse question, seen from the other side.
    expect_cmp(t, b, a, {-1, 3, 2});
    EXPECT_EQ(t.cache_size(), 1u);
}

TEST(TriePrecedence, FirstNodesDecideEqualHeights)
{
    const struct {
        uint32_t ta; bool na; uint32_t tb; bool nb; int expect; const char *why;
    } rows[] = {
        {2, true, 3, false, +1, "a negative tag loses"},
        {2, false, 3, true, -1, "a negative tag loses (other side)"},
        {3, false, 2, false, -1, "a closing tag beats an opening tag"},
        {2, false, 3, false, +1, "a closing tag beats an opening tag (other side)"},
        {2, false, 4, false, -1, "the smaller opening tag wins"},
        {4, false, 2, false, +1, "the smaller opening tag wins (other side)"},
        {2, false, 2, false, 0, "the same tag on both sides"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.why);
        ztrie_probe_t t(HEIGHTS);
        const int32_t a = t.add({r.ta, r.na, 0, 0, 1});
        const int32_t b = t.add({r.tb, r.nb, 0, 0, 1});
        expect_cmp(t, a, b, {r.expect, 2, 2});
    }
}

TEST(TriePrecedence, PrefixWinsOnEqualHeights)
{
    // b extends a within the step by a tag as high as a's own; the common
    // node's height counts on both sides.
    {
        ztrie_probe_t t(HEIGHTS);
        const int32_t a = t.add({6, false, 0, 0, 1});
        const int32_t b = t.add({7, false, a, 0, 1});
        expect_cmp(t, a, b, {-1, 3, 3});
    }
    {
        ztrie_probe_t t(HEIGHTS);
        const int32_t a = t.add({6, false, 0, 0, 1});
        const int32_t b = t.add({7, false, a, 0, 1});
        expect_cmp(t, b, a, {+1, 3, 3});
    }
    // A lower tag after the common node decides by height instead.
    {
        ztrie_probe_t t(HEIGHTS);
        const int32_t a = t.add({6, false, 0, 0, 1});
        const int32_t b = t.add({2, false, a, 0, 1});
        expect_cmp(t, a, b, {-1, 3, 2});
    }
}

// Step 0, one configuration: n1 (tag 2) and n2 (tag 4) on two paths, n1
// preferred by the smaller opening tag. Step 1: the configurations that
// continue n1 (origin 0) and n2 (origin 1) take tags of their own.
struct two_steps_t {
    ztrie_probe_t t{HEIGHTS};
    int32_t n1 = t.add({2, false, 0, 0, 0});
    int32_t n2 = t.add({4, false, 0, 0, 0});
    int32_t n3 = t.add({6, false, n1, 0, 1});
    int32_t n4 = t.add({7, false, n2, 1, 1});
    int32_t n5 = t.add({0, false, n1, 0, 1});
};

TEST(TriePrecedence, EarlierStepsDecideOnlyOnEqualHeights)
{
    two_steps_t s;
    // Equal heights in step 1 (3 and 3): the older pair decides, although
    // n4's closing tag would win a comparison of first nodes; the heights
    // returned cover both steps.
    expect_cmp(s.t, s.n3, s.n4, {-1, 2, 2});
    EXPECT_EQ(s.t.cache_size(), 2u);  // (n3, n4) and (n1, n2)
    // A lower tag in step 1 on n1's side (height 1 against 3) decides
    // against the older result.
    expect_cmp(s.t, s.n5, s.n4, {+1, 1, 2});
    EXPECT_EQ(s.t.cache_size(), 3u);
    // Both from the memo, seen from the other side.
    expect_cmp(s.t, s.n4, s.n3, {+1, 2, 2});
    expect_cmp(s.t, s.n4, s.n5, {-1, 2, 1});
    EXPECT_EQ(s.t.cache_size(), 3u);
}

TEST(TriePrecedence, HistoryWithoutLaterTagsWins)
{
    two_steps_t s;
    // n3 extends n1 by a tag of step 1: n1 keeps the greater height.
    expect_cmp(s.t, s.n1, s.n3, {-1, NONE, 3});
    expect_cmp(s.t, s.n3, s.n1, {+1, 3, NONE});
}

TEST(TriePrecedence, HistoriesPartingLongAgo)
{
    // Two histories of n steps that part in step 0 and take tags of equal
    // height in every later step: the comparison goes back through every
    // step to the parting point. Each step is one pending comparison, so the
    // walk back must not use the call stack.
    const uint32_t n = 300000;
    ztrie_probe_t t(HEIGHTS);
    int32_t a = t.add({2, false, 0, 0, 0});
    int32_t b = t.add({4, false, 0, 0, 0});
    for (uint32_t step = 1; step <= n; ++step) {
        a = t.add({6, false, a, 0, step});
        b = t.add({7, false, b, 1, step});
    }
    expect_cmp(t, a, b, {-1, 2, 2});
    EXPECT_EQ(t.cache_size(), n + 1);
    expect_cmp(t, b, a, {+1, 2, 2});
}

} // namespace
