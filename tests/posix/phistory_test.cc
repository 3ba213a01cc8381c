// The POSIX history's comparison rules, on hand-built histories, and the two
// ways of filling a precedence table against each other on random ones.
#include <stddef.h>
#include <stdint.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/posix_precedence.h"
#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "src/re/tag.h"
#include "tests/posix/prectable_compare.h"

namespace tarvo {
namespace {

// The parts of a context that the history and the table routines read.
struct fake_nfa_t {
    std::vector<Tag> tags;
};

struct leaf_record_t {
    uint32_t k;
    uint32_t origin;
    int32_t subtree;
    int32_t height;
};

struct fake_ctx_t {
    fake_nfa_t nfa;
    phistory_t history;
    std::vector<conf_t> closure;
    const int32_t *old_prectable = nullptr;
    size_t old_prectable_dim = 0;
    int32_t *new_prectable = nullptr;
    std::vector<uint32_t> sorted_confs;
    std::vector<uint32_t> leaf_counts;
    std::vector<int32_t> dfs_stack;
    leaf_record_t *leaf_stack = nullptr;

    // A capture tag per height, in index order.
    explicit fake_ctx_t(const std::vector<int32_t> &heights)
    {
        for (size_t i = 0; i < heights.size(); ++i) {
            nfa.tags.push_back(Tag(i, i, false, heights[i]));
        }
    }

    // A node for tag `idx` (negative if `neg`) below node `parent`, made the
    // way the closure makes it: by linking from a configuration whose state
    // is a tag state.
    int32_t add(int32_t parent, uint32_t idx, bool neg = false)
    {
        nfa_state_t s;
        s.make_tag(0, nullptr, tag_info_t{idx, neg ? 1u : 0u}, neg ? 1u : 0u);
        const conf_t x = {&s, 0, parent};
        return history.link(*this, x);
    }
};

const int32_t NOH = PREC_NO_HEIGHT;

TEST(PosixHistory, LinkKeepsChildListsOldestFirst)
{
    fake_ctx_t ctx({1, 1, 1});
    const int32_t a = ctx.add(HIST_ROOT, 0);
    const int32_t b = ctx.add(HIST_ROOT, 1);
    const int32_t c = ctx.add(a, 2);
    const int32_t d = ctx.add(HIST_ROOT, 2, true);

    EXPECT_EQ(a, 1);
    EXPECT_EQ(d, 4);
    const phistory_t &h = ctx.history;
    ASSERT_EQ(h.nodes.size(), 5u);
    ASSERT_EQ(h.arcs.size(), 4u);

    // Children of the root, oldest first along `next`, newest first along `prev`.
    std::vector<int32_t> forward, backward;
    for (int32_t i = h.node(HIST_ROOT).first_arc; i != -1; i = h.arcs[i].next) {
        forward.push_back(h.arcs[i].node);
    }
    for (int32_t i = h.node(HIST_ROOT).last_arc; i != -1; i = h.arcs[i].prev) {
        backward.push_back(h.arcs[i].node);
    }
    EXPECT_EQ(forward, (std::vector<int32_t>{a, b, d}));
    EXPECT_EQ(backward, (std::vector<int32_t>{d, b, a}));

    const int32_t only = h.node(a).first_arc;
    ASSERT_NE(only, -1);
    EXPECT_EQ(h.node(a).last_arc, only);
    EXPECT_EQ(h.arcs[only].node, c);
    EXPECT_EQ(h.node(b).first_arc, -1);

    EXPECT_EQ(h.node(c).pred, a);
    EXPECT_EQ(h.node(c).idx, 2u);
    EXPECT_EQ(h.node(d).neg, 1u);
    EXPECT_EQ(h.node(c).leaf, phistory_t::NOT_ON_PATH);

    ctx.history.init();
    EXPECT_EQ(ctx.history.nodes.size(), 1u);
    EXPECT_TRUE(ctx.history.arcs.empty());
    EXPECT_EQ(ctx.history.node(HIST_ROOT).idx, phistory_t::NO_TAG);
    EXPECT_EQ(ctx.history.node(HIST_ROOT).pred, -1);
}

TEST(PosixHistory, TableEntriesPackResultAndSignedHeight)
{
    struct row_t { int32_t result, height; uint32_t bits; };
    const row_t rows[] = {
        {-1, 3, 0xC0000003u},
        {1, 3, 0x40000003u},
        {0, NOH, 0x1FFFFFFFu},
        {-1, NOH, 0xDFFFFFFFu},
        {1, 0, 0x40000000u},
        {0, -1, 0x3FFFFFFFu},
        {-1, -5, 0xFFFFFFFBu},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(testing::Message() << r.result << ", " << r.height);
        const int32_t e = prec_entry(r.result, r.height);
        EXPECT_EQ(static_cast<uint32_t>(e), r.bits);
        EXPECT_EQ(prec_result(e), r.result);
        EXPECT_EQ(prec_height(e), r.height);
    }
}

// Heights of tags 0..9 in the comparison cases below.
const std::vector<int32_t> HEIGHTS = {5, 5, 3, 3, 3, 3, 1, 1, 3, 3};

struct prec_case_t {
    const char *name;
    uint32_t xo; int xn;  // x: origin, node (by its name below)
    uint32_t yo; int yn;
    int32_t result, hx, hy;
};

// Node names of the case history:
//   0 root
//   1 root > t2      2 root > t6      3 root > t3      4 root > t2 (negative)
//   5 root > t4      6 1 > t0         7 1 > t6         8 1 > t3
//   9 1 > t4        10 root > t4
// Previous table over origins 0, 1, 2:
//   [0][1] = -1 with height 4, [1][0] = +1 with height 4
//   [0][2] = +1 with height 2, [2][0] = -1 with height 6
//   [1][2] = 0 with height 4, [2][1] = 0 with height 4
const prec_case_t PREC_CASES[] = {
    {"same node, same origin: equal without heights", 0, 1, 0, 1, 0, NOH, NOH},
    {"root with root", 0, 0, 0, 0, 0, NOH, NOH},
    {"higher tag wins", 0, 1, 0, 2, -1, 3, 1},
    {"lower tag loses", 0, 2, 0, 1, 1, 1, 3},
    {"closing beats opening", 0, 3, 0, 1, -1, 3, 3},
    {"opening loses to closing", 0, 1, 0, 3, 1, 3, 3},
    {"negative loses", 0, 4, 0, 5, 1, 3, 3},
    {"against negative", 0, 5, 0, 4, -1, 3, 3},
    {"smaller opening tag wins", 0, 1, 0, 5, -1, 3, 3},
    {"greater opening tag loses", 0, 5, 0, 1, 1, 3, 3},
    {"prefix wins", 0, 1, 0, 6, -1, 3, 3},
    {"extension loses", 0, 6, 0, 1, 1, 3, 3},
    {"empty history is a prefix", 0, 0, 0, 5, -1, NOH, 3},
    {"heights since a non-root parting point", 0, 6, 0, 7, -1, 3, 1},
    {"heights since a non-root parting point, reversed", 0, 7, 0, 6, 1, 1, 3},
    {"first tags after a non-root parting point", 0, 8, 0, 9, -1, 3, 3},
    {"same tag on both sides", 0, 10, 0, 5, 0, 3, 3},
    {"inherited result on equal heights", 0, 0, 1, 0, -1, 4, 4},
    {"inherited result, reversed", 1, 0, 0, 0, 1, 4, 4},
    {"inherited result beats first tags", 0, 5, 1, 3, -1, 3, 3},
    {"inherited heights compared first", 0, 0, 2, 0, 1, 2, 6},
    {"this step's tags lower the inherited heights", 0, 2, 1, 0, 1, 1, 4},
    {"inherited tie", 1, 0, 2, 0, 0, 4, 4},
};

TEST(PosixHistory, PrecedenceFollowsHeightsThenTags)
{
    fake_ctx_t ctx(HEIGHTS);
    std::vector<int32_t> node(11);
    node[0] = HIST_ROOT;
    node[1] = ctx.add(HIST_ROOT, 2);
    node[2] = ctx.add(HIST_ROOT, 6);
    node[3] = ctx.add(HIST_ROOT, 3);
    node[4] = ctx.add(HIST_ROOT, 2, true);
    node[5] = ctx.add(HIST_ROOT, 4);
    node[6] = ctx.add(node[1], 0);
    node[7] = ctx.add(node[1], 6);
    node[8] = ctx.add(node[1], 3);
    node[9] = ctx.add(node[1], 4);
    node[10] = ctx.add(HIST_ROOT, 4);

    const int32_t old[9] = {
        NOH, prec_entry(-1, 4), prec_entry(1, 2),
        prec_entry(1, 4), NOH, prec_entry(0, 4),
        prec_entry(-1, 6), prec_entry(0, 4), NOH,
    };
    ctx.old_prectable = old;
    ctx.old_prectable_dim = 3;

    nfa_state_t s;
    for (const prec_case_t &c : PREC_CASES) {
        SCOPED_TRACE(c.name);
        const conf_t x = {&s, c.xo, node[c.xn]}, y = {&s, c.yo, node[c.yn]};
        int32_t hx = -7, hy = -7;
        EXPECT_EQ(ctx.history.precedence(ctx, x, y, hx, hy), c.result);
        EXPECT_EQ(hx, c.hx);
        EXPECT_EQ(hy, c.hy);
    }
}

// Random histories of one step, built as a closure builds them: nodes below
// the root descend from one configuration of the previous step each, so every
// subtree of a root child has one origin; configurations rest at any node.
struct random_world_t {
    std::mt19937 rng;
    explicit random_world_t(uint32_t seed) : rng(seed) {}
    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }
};

TEST(PosixPrectable, WalkAgreesWithPairwiseOnRandomHistories)
{
    const size_t TRIALS = 3000;
    random_world_t w(20240611u);
    test::prectable_tally_t tally;
    size_t empty = 0, all_root = 0;

    for (size_t trial = 0; trial < TRIALS; ++trial) {
        std::vector<int32_t> heights(2 + w.below(9));
        for (int32_t &h : heights) h = static_cast<int32_t>(w.below(5));
        fake_ctx_t ctx(heights);
        const uint32_t ntags = static_cast<uint32_t>(heights.size());

        // Previous table over `norig` origins; heights decide first, as in
        // every table the matcher builds.
        const uint32_t norig = 1 + w.below(4);
        std::vector<int32_t> old(norig * norig, NOH);
        for (uint32_t i = 0; i < norig; ++i) {
            for (uint32_t j = i + 1; j < norig; ++j) {
                const int32_t hi = w.below(4) ? static_cast<int32_t>(w.below(5)) : NOH;
                const int32_t hj = w.below(4) ? static_cast<int32_t>(w.below(5)) : NOH;
                const int32_t r = hi > hj ? -1 : hi < hj ? 1 : static_cast<int32_t>(w.below(3)) - 1;
                old[i * norig + j] = prec_entry(r, hi);
                old[j * norig + i] = prec_entry(-r, hj);
            }
        }
        ctx.old_prectable = old.data();
        ctx.old_prectable_dim = norig;

        // The tree; origin of each node. Ties between two closing tags or
        // two negative tags right after a parting point are broken by the
        // order of the arguments, so at most one child of a node has a
        // closing tag and at most one a negative tag, as at the forks of a
        // real closure.
        const uint32_t nnodes = w.below(14);
        std::vector<uint32_t> origin(1, 0);
        std::vector<bool> odd_child(1, false), neg_child(1, false);
        for (uint32_t i = 0; i < nnodes; ++i) {
            const int32_t parent = static_cast<int32_t>(w.below(static_cast<uint32_t>(origin.size())));
            uint32_t tag = w.below(ntags);
            bool neg = w.below(8) == 0;
            if ((tag & 1) && odd_child[parent]) tag &= ~1u;
            if (neg && neg_child[parent]) neg = false;
            odd_child[parent] = odd_child[parent] || (tag & 1);
            neg_child[parent] = neg_child[parent] || neg;
            ctx.add(parent, tag, neg);
            origin.push_back(parent == HIST_ROOT ? w.below(norig) : origin[parent]);
            odd_child.push_back(false);
            neg_child.push_back(false);
        }

        // The configurations.
        const uint32_t n = w.below(9);
        const bool rooted = w.below(6) == 0;
        for (uint32_t k = 0; k < n; ++k) {
            const int32_t v = rooted ? HIST_ROOT
                : static_cast<int32_t>(w.below(static_cast<uint32_t>(origin.size())));
            const uint32_t o = v == HIST_ROOT ? w.below(norig) : origin[v];
            ctx.closure.push_back({nullptr, o, v});
        }
        empty += n == 0;
        all_root += n > 1 && rooted;

        std::vector<int32_t> table(n * n + 1, 0x5a5a5a5a);
        std::vector<leaf_record_t> leaves(n + 1);
        ctx.new_prectable = table.data();
        ctx.leaf_stack = leaves.data();
        ctx.leaf_counts.assign(n + 1, 0xFFFFFFFFu);

        std::vector<int32_t> naive;
        test::compare_prectables(ctx, naive, tally);
        if (n == 0) {
            EXPECT_EQ(ctx.leaf_counts[0], 0u);
        }
        // Nothing beyond the n x n table is written.
        EXPECT_EQ(table[n * n], 0x5a5a5a5a);
        if (!tally.faults.empty()) {
            ADD_FAILURE() << "trial " << trial << ": " << tally.faults[0];
            break;
        }
    }

    EXPECT_EQ(tally.tables, TRIALS);
    // The cases the comparison has to tell apart all occurred.
    EXPECT_GT(tally.same_node, 0u);
    EXPECT_GT(empty, 0u);
    EXPECT_GT(all_root, 0u);
}

} // namespace
} // namespace tarvo
