// The version mapping of the state lookup on hand-made kernels: a closure
// that equals a stored kernel up to a one-to-one renaming of registers maps
// onto it, with its commands redirected into the stored registers and copies
// for the rest; renamings that are not one-to-one, or whose copies form a
// cycle, are rejected and leave the commands as they were.

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/determinization.h"
#include "tests/dfa/harness.h"

namespace {

using namespace tarvo;
using namespace tarvo::dfatest;

const variant_t LEFTMOST = {false, false, false, false, true, "leftmost"};

// '(a|b)(c)*' under leftmost-greedy has four tags: 1 and 3 need registers,
// 0 and 2 are fixed one position before them.
struct fixture_t {
    built_dfa_t b;
    ldetctx_t ctx;
    nfa_state_t *states[2];
    uint32_t look[2];

    fixture_t()
        : b("(a|b)(c)*", LEFTMOST, false)
        , ctx(b.opts, b.msg, std::string(), *b.nfa, *b.dfa)
        , states{&b.nfa->states[0], &b.nfa->states[1]}
        , look{HIST_ROOT, HIST_ROOT}
    {
        init_tag_versions(ctx);
        ctx.dfa.maxtagver = 20;
        ctx.closure.resize(2);
        reserve_buffers(ctx);
    }

    // A two-item kernel over the given vectors of the four tags.
    kernel_t kernel(const std::vector<tagver_t> &v0, const std::vector<tagver_t> &v1,
                    uint32_t *ids)
    {
        ids[0] = ctx.version_table.insert(v0.data());
        ids[1] = ctx.version_table.insert(v1.data());
        kernel_t k;
        k.size = 2;
        k.state = states;
        k.look_hidx = look;
        k.prectable = nullptr;
        k.versions = ids;
        return k;
    }
};

struct map_case_t {
    const char *name;
    std::vector<tagver_t> x0, x1;    // stored kernel
    std::vector<tagver_t> y0, y1;    // new kernel
    std::vector<tagver_t> sets;      // the transition sets these registers
    bool maps;
    const char *expect;              // commands afterwards
};

TEST(KernelMap, RenamesRegistersOneToOne)
{
    const map_case_t rows[] = {
        {"identical", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {}, true, ""},
        // Copies for the tags with registers, none for the fixed tags.
        {"renamed", {1, 2, 3, 4}, {1, 2, 3, 4}, {7, 8, 9, 10}, {7, 8, 9, 10}, {}, true,
         "4=10 2=8"},
        // The transition writes 8 for tag 1: it now writes 2, no copy.
        {"written directly", {1, 2, 3, 4}, {1, 2, 3, 4}, {7, 8, 9, 10}, {7, 8, 9, 10}, {8},
         true, "4=10 2=C"},
        // A register that holds no value maps like any other.
        {"negative", {1, -2, 3, 4}, {1, -2, 3, 4}, {1, -8, 3, 4}, {1, -8, 3, 4}, {}, true,
         "2=8"},
        {"sign differs", {1, -2, 3, 4}, {1, -2, 3, 4}, {1, 8, 3, 4}, {1, 8, 3, 4}, {}, true,
         "2=8"},
        {"one to many", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 8, 3, 4}, {1, 9, 3, 4}, {}, false, ""},
        {"many to one", {1, 2, 3, 4}, {1, 5, 3, 4}, {1, 8, 3, 4}, {1, 8, 3, 4}, {}, false, ""},
        // Registers 2 and 4 swapped: the copies would form a cycle.
        {"swap", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 4, 3, 2}, {1, 4, 3, 2}, {}, false, ""},
        // Two swaps, one broken by the transition's write, the other not:
        // the redirected command is restored.
        {"swap kept", {1, 2, 3, 4}, {1, 5, 3, 6}, {1, 4, 3, 2}, {1, 6, 3, 5}, {6}, false, "6=C"},
        // The transition overwrites one of the two: the other is copied
        // first, so no cycle is left.
        {"swap broken by a write", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 4, 3, 2}, {1, 4, 3, 2}, {4},
         true, "4=2 2=C"},
        // A chain of copies is ordered: 2 is read before it is written.
        {"chain", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 4, 3, 9}, {1, 4, 3, 9}, {}, true,
         "2=4 4=9"},
    };
    for (const map_case_t &c : rows) {
        SCOPED_TRACE(c.name);
        fixture_t f;
        uint32_t xi[2], yi[2];
        const kernel_t x = f.kernel(c.x0, c.x1, xi);
        const kernel_t y = f.kernel(c.y0, c.y1, yi);

        tcmd_t *actions = nullptr;
        for (tagver_t v : c.sets) {
            actions = f.ctx.dfa.tcpool.make_set(actions, v, TAGVER_CURSOR);
        }
        f.ctx.actions = actions;

        kernel_map_t<ldetctx_t, false> map(f.ctx);
        EXPECT_EQ(map(&x, &y), c.maps);
        EXPECT_EQ(show_commands(f.ctx.actions), c.expect);
        if (!c.maps) {
            EXPECT_EQ(f.ctx.actions, actions);
        }

        // Without registers the same renaming is all that is asked.
        const std::string name = c.name;
        const bool bijection = name != "one to many" && name != "many to one";
        kernel_map_t<ldetctx_t, true> regless(f.ctx);
        EXPECT_EQ(regless(&x, &y), bijection);
    }
}

TEST(KernelMap, IgnoresTagsTheLookaheadSetsAgain)
{
    fixture_t f;
    // Both items will set tag 1 again on the next transition.
    const int32_t h = f.ctx.history.link(HIST_ROOT, tag_info_t{1, 0});
    f.look[0] = f.look[1] = static_cast<uint32_t>(h);

    uint32_t xi[2], yi[2];
    const kernel_t x = f.kernel({1, 2, 3, 4}, {1, 2, 3, 4}, xi);
    const kernel_t y = f.kernel({1, 8, 3, 4}, {1, 9, 3, 4}, yi);
    f.ctx.actions = nullptr;
    kernel_map_t<ldetctx_t, false> map(f.ctx);
    EXPECT_TRUE(map(&x, &y));
    EXPECT_EQ(show_commands(f.ctx.actions), "");

    // Not so when the lookahead histories differ in their tags.
    const int32_t g = f.ctx.history.link(HIST_ROOT, tag_info_t{1, 1});
    uint32_t other[2] = {static_cast<uint32_t>(h), static_cast<uint32_t>(g)};
    kernel_t z = y;
    z.look_hidx = other;
    EXPECT_FALSE(map(&x, &z));
    EXPECT_FALSE(equal_lookahead_tags(f.ctx, &x, &z));
}

TEST(KernelMap, LookaheadTagsCompareByTagNotByOrder)
{
    fixture_t f;
    lhistory_t &hist = f.ctx.history;
    // x: 1 then 3; y: 3 then 1 (interleaved differently, same per tag).
    int32_t a = hist.link(HIST_ROOT, tag_info_t{1, 0});
    a = hist.link(a, tag_info_t{3, 0});
    int32_t b = hist.link(HIST_ROOT, tag_info_t{3, 0});
    b = hist.link(b, tag_info_t{1, 0});
    // c: tag 1 twice, its entries in another order of sign than d.
    int32_t c = hist.link(HIST_ROOT, tag_info_t{1, 0});
    c = hist.link(c, tag_info_t{1, 1});
    int32_t d = hist.link(HIST_ROOT, tag_info_t{1, 1});
    d = hist.link(d, tag_info_t{1, 0});

    uint32_t lx[2] = {static_cast<uint32_t>(a), HIST_ROOT};
    uint32_t ly[2] = {static_cast<uint32_t>(b), HIST_ROOT};
    uint32_t lc[2] = {static_cast<uint32_t>(c), HIST_ROOT};
    uint32_t ld[2] = {static_cast<uint32_t>(d), HIST_ROOT};
    uint32_t ids[2] = {1, 1};
    kernel_t x = {2, f.states, lx, nullptr, {ids}};
    kernel_t y = {2, f.states, ly, nullptr, {ids}};
    kernel_t kc = {2, f.states, lc, nullptr, {ids}};
    kernel_t kd = {2, f.states, ld, nullptr, {ids}};
    EXPECT_TRUE(equal_lookahead_tags(f.ctx, &x, &y));
    EXPECT_FALSE(equal_lookahead_tags(f.ctx, &kc, &kd));
    EXPECT_FALSE(equal_lookahead_tags(f.ctx, &x, &kc));
}

TEST(GroupByTag, StableCountingSort)
{
    std::vector<tag_info_t> v = {{3, 0}, {1, 1}, {3, 1}, {0, 0}, {1, 0}};
    std::vector<tag_info_t> scratch;
    std::vector<uint32_t> counts(4, 7);
    group_by_tag(v, scratch, counts);
    const uint32_t idx[] = {0, 1, 1, 3, 3};
    const uint32_t neg[] = {0, 1, 0, 0, 1};
    ASSERT_EQ(v.size(), 5u);
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].idx, idx[i]);
        EXPECT_EQ(v[i].neg, neg[i]);
    }
}

} // namespace
