#ifndef TARVO_SRC_NFA_ZHISTORY_H
#define TARVO_SRC_NFA_ZHISTORY_H

#include <assert.h>
#include <stdint.h>
#include <unordered_map>
#include <vector>

#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/re/tag.h"

namespace tarvo {

// Tag history of the trie matchers: every tag transition taken by any
// configuration during one match, kept until the match ends.
//
// A tree (trie) of tag transitions: each node names the tag it recorded (or,
// when negative, marked absent), the previous node on the same path, and the
// step and configuration in which it was made. A configuration's whole
// history, across all steps, is the path from its node to the root, so the
// offsets are computed once, at the end, from the path of the match.
//
// Invariants: nodes are only appended during a match, so a node's index is
// larger than its `pred`'s and than that of every node made before it; along
// a path `step` never decreases. The root (HIST_ROOT) stands for no tag and
// has step 0 and origin 0.
//
// `cache` memoises comparisons of two histories (see zprecedence1, which
// owns its use); it is emptied when a match starts and again when it ends.
//
// Nodes that no live configuration can reach are reclaimed between steps
// (compact_history, next to the matchers): the trie keeps the subtree below the
// deepest node common to every live history, and the path above that node
// is folded into `stem`, which keeps per tag index only the nodes that can
// still change the offsets read at the end. So what a match holds grows
// with the histories that are still apart, not with the subject.
struct zhistory_t {
    // Tag index of the root, which stands for no tag.
    static constexpr uint32_t NO_TAG = 0xFFFFFFFFu;

    struct node_t {
        uint32_t idx;    // tag index
        uint32_t neg;    // nonzero: the tag (or the range it stands for) is absent
        int32_t pred;    // previous node on the path, -1 for the root
        uint32_t origin; // origin of the configuration that made the node
        uint32_t step;   // symbols consumed when it was made: the tag's offset
    };

    // The outcome of comparing the histories ending at nodes lo < hi: the
    // minimum tag height on each side since the two parted, and the result
    // seen from lo (-1: lo's history has precedence).
    struct cache_entry_t {
        int32_t height_lo;
        int32_t height_hi;
        int32_t result;
    };

    // Key of the node pair {a, b}, independent of the order of a and b.
    static uint64_t cache_key(int32_t a, int32_t b)
    {
        const uint64_t lo = static_cast<uint32_t>(a < b ? a : b);
        const uint64_t hi = static_cast<uint32_t>(a < b ? b : a);
        return (lo << 32) | hi;
    }

    // A comparison of the histories ending at nodes a and b that waits for
    // the comparison of an older pair of nodes; ha and hb are the minimum
    // tag heights of each side over the newer steps.
    struct pending_t {
        int32_t a;
        int32_t b;
        int32_t ha;
        int32_t hb;
    };

    // Fewest nodes at which a match first compacts its trie (about 1.3 MB):
    // small tries are cheap to keep, and the floor keeps compactions rare on
    // short subjects, where they cost more than they save.
    static constexpr size_t MIN_COMPACT = 1u << 16;

    std::vector<node_t> nodes;
    std::unordered_map<uint64_t, cache_entry_t> cache;
    // The history common to every live configuration that no longer has
    // nodes in the trie, oldest first; it continues every path past the
    // root. At most two entries per tag index (see compact_history).
    std::vector<node_t> stem;
    // The trie or the memo reaching this size triggers the next compaction.
    size_t compact_at;
    // Scratch of compact_history: live paths through each node, then new indices.
    std::vector<int32_t> live;
    // Work stack of zprecedence1: one entry per step group that a comparison
    // walks back over, so at most the number of steps of the match.
    std::vector<pending_t> pending;

    zhistory_t() : nodes(), cache(), stem(), compact_at(MIN_COMPACT), live(), pending()
    {
        init();
    }

    // Back to the single root node, with no comparison remembered.
    void init()
    {
        nodes.clear();
        nodes.push_back({NO_TAG, 0, -1, 0, 0});
        cache.clear();
        stem.clear();
        compact_at = MIN_COMPACT;
    }

    // Appends the tag transition out of configuration x's state (a tag
    // state), made in the context's current step, and returns the new node.
    template<typename ctx_t>
    int32_t link(const ctx_t &ctx, const conf_t &x)
    {
        assert(x.state->kind == nfa_state_t::TAG);
        const tag_info_t tag = x.state->tag.info;
        nodes.push_back({tag.idx, tag.neg, x.hidx, x.origin, ctx.step});
        return static_cast<int32_t>(nodes.size() - 1);
    }

    // Compares configurations x and y by their whole histories: -1 if x has
    // precedence, +1 if y has, 0 if neither; hx and hy receive the minimum
    // tag heights of each side since the histories part. The comparison
    // itself is `zprecedence1`, declared next to the matchers whose context
    // it reads; it is found through the context's namespace.
    template<typename ctx_t>
    int precedence(ctx_t &ctx, const conf_t &x, const conf_t &y,
                   int32_t &hx, int32_t &hy)
    {
        return zprecedence1(ctx, x.hidx, y.hidx, hx, hy);
    }

    // Records the outcome of comparing the histories ending at nodes a and
    // b: `result` and the heights ha, hb as seen from a.
    void remember(int32_t a, int32_t b, int result, int32_t ha, int32_t hb)
    {
        cache[cache_key(a, b)] = a <= b
            ? cache_entry_t{ha, hb, result}
            : cache_entry_t{hb, ha, -result};
    }

    const node_t &node(int32_t i) const
    {
        assert(i >= 0 && static_cast<size_t>(i) < nodes.size());
        return nodes[static_cast<size_t>(i)];
    }
};

} // namespace tarvo

#endif // TARVO_SRC_NFA_ZHISTORY_H
