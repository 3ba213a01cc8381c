#ifndef TARVO_SRC_NFA_LHISTORY_H
#define TARVO_SRC_NFA_LHISTORY_H

#include <assert.h>
#include <stdint.h>
#include <vector>

#include "src/nfa/conf.h"
#include "src/re/tag.h"

namespace tarvo {

// Tag history of leftmost-greedy closures.
//
// A tree of tag transitions: each node names the tag a transition recorded
// (or, when negative, marked absent) and points to the previous node on the
// same path. Configurations share prefixes; a configuration's tags are found
// by following `pred` from its node to the root, newest first. The tree holds
// the transitions of one closure only and is cleared back to its root before
// the next, because each step folds the tags into offset rows.
struct lhistory_t {
    // Tag index of the root, which stands for no tag.
    static constexpr uint32_t NO_TAG = 0xFFFFFFFFu;

    struct node_t {
        uint32_t idx;   // tag index
        uint32_t neg;   // negative code: nonzero when the tag (or a range) is absent
        int32_t pred;   // previous node on the path, -1 for the root
    };

    std::vector<node_t> nodes;

    lhistory_t() : nodes() { init(); }

    // Back to the single root node.
    void init()
    {
        nodes.clear();
        nodes.push_back({NO_TAG, 0, -1});
    }

    // Appends the transition `tag` after node `pred` and returns the new node.
    int32_t link(int32_t pred, tag_info_t tag)
    {
        return link(pred, tag, tag.neg);
    }

    // The same with the node's negative code (neg_block_code) as `neg`.
    int32_t link(int32_t pred, tag_info_t tag, uint32_t neg)
    {
        nodes.push_back({tag.idx, neg, pred});
        return static_cast<int32_t>(nodes.size() - 1);
    }

    const node_t &node(int32_t i) const
    {
        assert(i >= 0 && static_cast<size_t>(i) < nodes.size());
        return nodes[static_cast<size_t>(i)];
    }
};

} // namespace tarvo

#endif // TARVO_SRC_NFA_LHISTORY_H
