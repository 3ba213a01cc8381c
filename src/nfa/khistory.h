#ifndef TARVO_SRC_NFA_KHISTORY_H
#define TARVO_SRC_NFA_KHISTORY_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "src/nfa/conf.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/nfa.h"
#include "src/re/tag.h"

namespace tarvo {

// Tag history of the POSIX matcher with Kuklewicz-style comparison.
//
// The tree is the one of leftmost-greedy closures (same nodes, same root):
// one node per tag transition taken in the current closure, pointing to the
// previous tag on the same path. It is cleared back to its root after every
// step, because the step folds the tags into offset rows and ranks.
//
// Two configurations are compared group by group, in the order of the
// groups' closing tags (odd tag indices): first by the rank that the
// previous step gave each configuration's origin for that closing tag (a
// higher rank has precedence), then by the closing tag's occurrences in the
// current step, its subhistory.
//
// A subhistory list reads, from its second entry on and newest first: the
// occurrences of the closing tag since the last tag of an earlier pair was
// crossed, a boundary, the occurrences of the segment before, and so on.
// Entries are +1 for a positive occurrence, -1 for a negative one and
// BOUNDARY between segments; every list begins with a BOUNDARY. Lists are
// compared from their oldest entry on, and the greater entry wins, so a
// boundary beats an occurrence and a positive occurrence beats a negative
// one.
struct khistory_t {
    typedef lhistory_t::node_t node_t;

    // Tag index of the root, which stands for no tag.
    static constexpr uint32_t NO_TAG = lhistory_t::NO_TAG;
    // Segment boundary of a subhistory list; greater than any occurrence.
    static constexpr int32_t BOUNDARY = 0x7FFFFFFF;

    std::vector<node_t> nodes;
    std::vector<int32_t> xlist;  // scratch: subhistory of the first side
    std::vector<int32_t> ylist;  // scratch: subhistory of the second side

    khistory_t() : nodes(), xlist(), ylist() { init(); }

    // Back to the single root node.
    void init()
    {
        nodes.clear();
        nodes.push_back({NO_TAG, 0, -1});
    }

    const node_t &node(int32_t i) const
    {
        assert(i >= 0 && static_cast<size_t>(i) < nodes.size());
        return nodes[static_cast<size_t>(i)];
    }

    // Appends the tag transition out of the state of `x` (a tag state) after
    // x's newest node, and returns the new node.
    template<typename ctx_t>
    int32_t link(ctx_t &, const conf_t &x)
    {
        assert(x.state->kind == nfa_state_t::TAG);
        const tag_info_t tag = x.state->tag.info;
        nodes.push_back({tag.idx, tag.neg, x.hidx});
        return static_cast<int32_t>(nodes.size() - 1);
    }

    // -1 if x has precedence over y, +1 if y has precedence over x, 0 if
    // neither. The height arguments exist for uniformity with the other
    // POSIX histories and are not written.
    template<typename ctx_t>
    int precedence(ctx_t &ctx, const conf_t &x, const conf_t &y, int32_t &, int32_t &);
};

// Fills `list` with the subhistory of closing tag `t` on the path that ends
// at node `v`: a BOUNDARY, then newest first the occurrences of t in each
// segment of the path, segments separated by a BOUNDARY where the path
// crossed a tag of an earlier pair (index below t's opening tag).
void subhistory_list(const khistory_t &history, std::vector<int32_t> &list,
                     int32_t v, size_t t);

template<typename ctx_t>
int khistory_t::precedence(ctx_t &ctx, const conf_t &x, const conf_t &y,
                           int32_t &, int32_t &)
{
    const size_t ntags = ctx.nfa.tags.size();
    if (ntags < 2) return 0;

    const int32_t *ranks = ctx.old_prectable;
    const size_t dim = ctx.old_prectable_dim;

    for (size_t t = 1; t < ntags; t += 2) {
        // Ranks of the previous step: a higher rank has precedence.
        const int32_t rx = ranks[t * dim + x.origin];
        const int32_t ry = ranks[t * dim + y.origin];
        if (rx > ry) return -1;
        if (rx < ry) return 1;

        if (x.hidx == y.hidx) continue;

        // Subhistories of this step, compared from the oldest entry on.
        subhistory_list(*this, xlist, x.hidx, t);
        subhistory_list(*this, ylist, y.hidx, t);
        // Both lists begin with a boundary, so they can only run out
        // together or on two boundaries; in the latter case the shorter
        // list has no older segment to set against the other's, and the
        // group does not decide: the next one is asked.
        for (size_t i = xlist.size(), j = ylist.size(); i > 0 && j > 0; ) {
            const int32_t a = xlist[--i], b = ylist[--j];
            if (a > b) return -1;
            if (a < b) return 1;
        }
    }
    return 0;
}

} // namespace tarvo

#endif // TARVO_SRC_NFA_KHISTORY_H
