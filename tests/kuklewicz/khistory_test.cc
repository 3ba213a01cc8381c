// The Kuklewicz tag history on hand-built trees: subhistory lists of a
// closing tag, and the group-by-group comparison of two configurations.
//
// Expected lists are read off the trees by the definition: newest first,
// the occurrences of the closing tag t (+1 positive, -1 negative) in the
// segment since the path last crossed a tag of an earlier pair, a boundary,
// then the occurrences in the segment before that, and so on; the list
// begins with a boundary. A configuration whose origin has the higher rank
// for a closing tag has precedence; with equal ranks the lists decide,
// compared from the oldest entry on, where the greater entry wins.

#include "src/nfa/khistory.h"

#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

const int32_t B = khistory_t::BOUNDARY;

// Builds a history from (tag, negative, parent) triples; node i + 1 is the
// i-th triple, node 0 the root.
struct node_spec_t {
    uint32_t tag;
    bool neg;
    int32_t pred;
};

khistory_t make_history(const std::vector<node_spec_t> &respec)
{
    khistory_t h;
    for (const node_spec_t &n : respec) {
        h.nodes.push_back({n.tag, n.neg ? 1u : 0u, n.pred});
    }
    return h;
}

TEST(KHistory, StartsAtTheRoot)
{
    khistory_t h;
    ASSERT_EQ(h.nodes.size(), 1u);
    EXPECT_EQ(h.node(HIST_ROOT).idx, khistory_t::NO_TAG);
    EXPECT_EQ(h.node(HIST_ROOT).neg, 0u);
    EXPECT_EQ(h.node(HIST_ROOT).pred, -1);

    h.nodes.push_back({3, 0, 0});
    h.init();
    EXPECT_EQ(h.nodes.size(), 1u);
}

TEST(KHistory, SubhistoryLists)
{
    // Closing tag 3 of the pair (2, 3); tags 0 and 1 belong to an earlier
    // pair, 4 and 5 to a later one.
    const struct {
        const char *what;
        std::vector<node_spec_t> nodes;
        int32_t from;
        size_t tag;
        std::vector<int32_t> expect;
    } rows[] = {
        {"the root alone", {}, 0, 3, {B}},
        {"no occurrence", {{4, false, 0}, {5, false, 1}}, 2, 3, {B}},
        {"later tags are skipped, newest first",
         {{3, false, 0}, {3, true, 1}, {5, false, 2}}, 3, 3, {B, -1, 1}},
        {"an earlier pair ends the segment",
         {{3, false, 0}, {1, false, 1}, {3, false, 2}, {3, true, 3}, {5, false, 4}},
         5, 3, {B, -1, 1, B, 1}},
        {"an earlier pair with no occurrence before it",
         {{0, false, 0}, {3, false, 1}}, 2, 3, {B, 1, B}},
        {"the walk jumps to the previous occurrence",
         {{3, false, 0}, {1, false, 1}, {0, false, 2}, {3, false, 3}}, 4, 3, {B, 1, B, 1}},
        {"the opening tag of the same pair is no boundary",
         {{3, false, 0}, {2, false, 1}, {3, false, 2}}, 3, 3, {B, 1, 1}},
        {"closing tag of the first pair: nothing is earlier",
         {{1, false, 0}, {0, false, 1}, {1, true, 2}}, 3, 1, {B, -1, 1}},
        {"a path that ends before the newest nodes",
         {{3, false, 0}, {0, false, 1}, {3, false, 2}}, 1, 3, {B, 1}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const khistory_t h = make_history(r.nodes);
        std::vector<int32_t> list = {42, 42, 42};  // must be replaced
        subhistory_list(h, list, r.from, r.tag);
        EXPECT_EQ(list, r.expect);
    }
}

// The part of a simulation context that the comparison reads.
struct fake_nfa_t {
    std::vector<Tag> tags;
};
struct fake_ctx_t {
    fake_nfa_t nfa;
    int32_t *old_prectable;
    size_t old_prectable_dim;
};

fake_ctx_t make_ctx(size_t ntags, std::vector<int32_t> &ranks, size_t dim)
{
    fake_ctx_t ctx = {{}, ranks.data(), dim};
    for (size_t t = 0; t < ntags; ++t) ctx.nfa.tags.push_back(Tag(t, t, false, 0));
    return ctx;
}

int compare(khistory_t &h, fake_ctx_t &ctx, conf_t x, conf_t y)
{
    int32_t hx = 7, hy = 9;
    const int r = h.precedence(ctx, x, y, hx, hy);
    // The heights belong to other histories' comparisons.
    EXPECT_EQ(hx, 7);
    EXPECT_EQ(hy, 9);
    return r;
}

TEST(KHistory, PrecedenceOrder)
{
    // Two pairs: closing tags 1 and 3. Previous step: two configurations.
    // Ranks of origin 0 and origin 1 for tag 1, then for tag 3.
    const size_t dim = 2;
    const struct {
        const char *what;
        std::vector<int32_t> ranks;   // rows of tags 0..3, dim entries each
        std::vector<node_spec_t> nodes;
        conf_t x, y;
        int expect;
    } rows[] = {
        {"the first group's rank decides",
         {0, 0, 1, 0, 0, 0, 0, 1}, {}, {nullptr, 0, 0}, {nullptr, 1, 0}, -1},
        {"a lower rank loses",
         {0, 0, 0, 1, 0, 0, 1, 0}, {}, {nullptr, 0, 0}, {nullptr, 1, 0}, 1},
        {"ranks decide before histories",
         {0, 0, 1, 0, 0, 0, 0, 0}, {{1, false, 0}, {1, true, 0}},
         {nullptr, 0, 2}, {nullptr, 1, 1}, -1},
        {"equal ranks, same history: the next group's rank",
         {0, 0, 2, 2, 0, 0, 0, 3}, {{1, false, 0}}, {nullptr, 0, 1}, {nullptr, 1, 1}, 1},
        {"equal in every group", {0, 0, 5, 5, 0, 0, 1, 1}, {{3, false, 0}},
         {nullptr, 0, 1}, {nullptr, 1, 1}, 0},
        {"same origin: a positive occurrence beats a negative one",
         {0, 0, 0, 0, 0, 0, 0, 0}, {{1, true, 0}, {1, false, 0}},
         {nullptr, 0, 1}, {nullptr, 0, 2}, 1},
        {"same origin: the oldest entries are compared first",
         {0, 0, 0, 0, 0, 0, 0, 0}, {{1, false, 0}, {1, true, 1}, {1, true, 0}, {1, false, 3}},
         {nullptr, 0, 2}, {nullptr, 0, 4}, -1},
        {"same origin: a boundary beats an occurrence",
         {0, 0, 0, 0, 0, 0, 0, 0}, {{1, false, 0}, {2, false, 0}},
         {nullptr, 0, 1}, {nullptr, 0, 2}, 1},
        {"first group equal, second decided by an earlier pair",
         {0, 0, 0, 0, 0, 0, 0, 0}, {{0, false, 0}, {3, false, 1}, {3, false, 0}},
         {nullptr, 0, 2}, {nullptr, 0, 3}, -1},
        {"lists that run out together are equal",
         {0, 0, 0, 0, 0, 0, 0, 0}, {{2, false, 0}, {4, false, 0}},
         {nullptr, 0, 1}, {nullptr, 0, 2}, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<int32_t> ranks = r.ranks;
        fake_ctx_t ctx = make_ctx(4, ranks, dim);
        khistory_t h = make_history(r.nodes);
        EXPECT_EQ(compare(h, ctx, r.x, r.y), r.expect);
        EXPECT_EQ(compare(h, ctx, r.y, r.x), -r.expect) << "swapped";
    }
}

TEST(KHistory, ListsOfDifferentLengthEndingOnBoundaries)
{
    // x's list is {B}, y's is {B, 1, B}: from the oldest entry, the two
    // boundaries meet while x's list is used up. The group then decides
    // nothing, and the comparison reads only inside the lists.
    std::vector<int32_t> ranks(4 * 1, 0);
    fake_ctx_t ctx = make_ctx(4, ranks, 1);
    khistory_t h = make_history({{0, false, 0}, {3, false, 1}, {2, false, 0}});
    // Group 1: x (node 3, tag 2) has no occurrence of tag 1; y (node 2)
    // neither; group 2 (tag 3): x's list {B}, y's {B, 1, B}.
    std::vector<int32_t> lx, ly;
    subhistory_list(h, lx, 3, 3);
    subhistory_list(h, ly, 2, 3);
    ASSERT_EQ(lx, (std::vector<int32_t>{B}));
    ASSERT_EQ(ly, (std::vector<int32_t>{B, 1, B}));
    EXPECT_EQ(compare(h, ctx, {nullptr, 0, 3}, {nullptr, 0, 2}), 0);
    EXPECT_EQ(compare(h, ctx, {nullptr, 0, 2}, {nullptr, 0, 3}), 0);
}

TEST(KHistory, NoGroupsNoOrder)
{
    for (size_t ntags : {0u, 1u}) {
        SCOPED_TRACE(ntags);
        std::vector<int32_t> ranks(1, 0);
        fake_ctx_t ctx = make_ctx(ntags, ranks, 0);
        khistory_t h = make_history({{0, false, 0}, {0, true, 0}});
        EXPECT_EQ(compare(h, ctx, {nullptr, 0, 1}, {nullptr, 0, 2}), 0);
    }
}

} // namespace
} // namespace tarvo
