#ifndef TARVO_SRC_NFA_PHISTORY_H
#define TARVO_SRC_NFA_PHISTORY_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <vector>

#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/re/tag.h"

namespace tarvo {

// Precedence tables.
//
// A square matrix of 32-bit entries, row-major, over the n configurations
// that survived the previous step (or the items of a DFA kernel), indexed by
// their `origin`. Entry [i][j] packs two values:
//   bits 30-31  the comparison of i with j as a signed 2-bit value: -1 = i
//               has precedence, +1 = j has, 0 = equal;
//   bits 0-29   a signed 30-bit value, the minimum tag height on i's path
//               since the node where the histories of i and j part
//               (PREC_NO_HEIGHT when there is no tag).
// Entry [j][i] holds the opposite result and j's height. Diagonal entries
// are never read.

// Height of a path without tags: greater than the height of any tag.
constexpr int32_t PREC_NO_HEIGHT = 0x1fffffff;

inline int32_t prec_entry(int32_t result, int32_t height)
{
    const uint32_t e = (static_cast<uint32_t>(result) << 30)
        | (static_cast<uint32_t>(height) & 0x3fffffffu);
    return static_cast<int32_t>(e);
}

// Arithmetic shift: the two top bits as a signed value.
inline int32_t prec_result(int32_t entry) { return entry >> 30; }

// The low 30 bits, sign-extended.
inline int32_t prec_height(int32_t entry)
{
    return static_cast<int32_t>(static_cast<uint32_t>(entry) << 2) >> 2;
}

// The history index that a closure follows in a configuration, and the
// configuration that continues one into another state with another history
// index. Closure items of other kinds provide their own overloads, so that
// the closure and precedence routines serve them unchanged.
inline int32_t conf_hidx(const conf_t &x) { return x.hidx; }

inline conf_t conf_successor(const conf_t &x, nfa_state_t *state, int32_t hidx)
{
    return {state, x.origin, hidx};
}

// Tag history of POSIX closures.
//
// A tree of the tag transitions taken in one closure: each node names the
// tag a transition recorded (or, when negative, marked absent) and points to
// its parent, the previous tag on the same path. Besides the parent links the
// tree keeps child lists (`arcs`, oldest child first), which the precedence
// table walk follows downwards. A configuration's tags are found by following
// `pred` from its node to the root.
//
// Node indices grow in creation order and a child is always created after
// its parent, so of two nodes the one with the larger index is never an
// ancestor of the other: walking back from two nodes, always stepping the
// larger index, meets at their nearest common ancestor.
//
// Two configurations that meet in one NFA state are compared by the tags on
// their paths since the parting point: the path whose tags there stay higher
// (nearer the top of the expression) wins; ties go to the result inherited
// from the previous step's precedence table, or, within one step, to the
// first tags after the parting point.
struct phistory_t {
    // Tag index of the root, which stands for no tag.
    static constexpr uint32_t NO_TAG = 0xFFFFFFFFu;

    // `leaf` values of the precedence table walk.
    static constexpr int32_t NOT_ON_PATH = -1;
    static constexpr int32_t INNER = -2;

    struct node_t {
        uint32_t idx;       // tag index
        uint32_t neg;       // negative code: nonzero when the tag (or a range) is absent
        int32_t pred;       // parent, -1 for the root
        int32_t last_arc;   // newest child arc, -1 if none
        int32_t first_arc;  // oldest child arc the table walk has not visited
        int32_t leaf;       // table walk scratch: NOT_ON_PATH, INNER or a leaf number
    };

    // One per node except the root: its place in its parent's child list.
    struct arc_t {
        int32_t node;  // the child
        int32_t prev;  // older sibling arc, -1 for the oldest
        int32_t next;  // newer sibling arc, -1 for the newest
    };

    std::vector<node_t> nodes;
    std::vector<arc_t> arcs;

    phistory_t() : nodes(), arcs() { init(); }

    // Back to the single root node, with no arcs.
    void init()
    {
        nodes.clear();
        arcs.clear();
        nodes.push_back({NO_TAG, 0, -1, -1, -1, NOT_ON_PATH});
    }

    const node_t &node(int32_t i) const
    {
        assert(i >= 0 && static_cast<size_t>(i) < nodes.size());
        return nodes[static_cast<size_t>(i)];
    }

    // Appends a node for the tag transition out of x's state, as the newest
    // child of x's node, and returns its index.
    template<typename ctx_t, typename conf_type>
    int32_t link(ctx_t &ctx, const conf_type &x);

    // Compares configurations x and y: -1 if x has precedence, +1 if y has,
    // 0 if neither. hx and hy receive the minimum tag heights on each side
    // since the parting point (PREC_NO_HEIGHT if there is no tag). Reads
    // the previous step's table through the context for configurations of
    // different origins.
    template<typename ctx_t, typename conf_type>
    int32_t precedence(ctx_t &ctx, const conf_type &x, const conf_type &y,
                       int32_t &hx, int32_t &hy) const;
};

template<typename ctx_t, typename conf_type>
inline int32_t phistory_t::link(ctx_t & /* ctx */, const conf_type &x)
{
    const nfa_state_t *s = x.state;
    assert(s->kind == nfa_state_t::TAG);

    const int32_t p = conf_hidx(x);
    const int32_t i = static_cast<int32_t>(nodes.size());

    if (p != -1) {
        node_t &pn = nodes[static_cast<size_t>(p)];
        const int32_t a = static_cast<int32_t>(arcs.size());
        arcs.push_back({i, pn.last_arc, -1});
        if (pn.first_arc == -1) {
            pn.first_arc = a;
        } else {
            arcs[static_cast<size_t>(pn.last_arc)].next = a;
        }
        pn.last_arc = a;
    }
    nodes.push_back({s->tag.info.idx, s->tag.neg_code, p, -1, -1, NOT_ON_PATH});
    return i;
}

template<typename ctx_t, typename conf_type>
int32_t phistory_t::precedence(ctx_t &ctx, const conf_type &x, const conf_type &y,
                               int32_t &hx, int32_t &hy) const
{
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const int32_t xh = conf_hidx(x), yh = conf_hidx(y);
    const uint32_t xo = x.origin, yo = y.origin;

    hx = hy = PREC_NO_HEIGHT;
    if (xh == yh && xo == yo) return 0;

    // Different origins: the comparison before this step is inherited, and
    // so are the heights since the parting point in an earlier step.
    int32_t r = 0;
    if (xo != yo) {
        const size_t dim = ctx.old_prectable_dim;
        const int32_t e1 = ctx.old_prectable[xo * dim + yo];
        const int32_t e2 = ctx.old_prectable[yo * dim + xo];
        hx = prec_height(e1);
        hy = prec_height(e2);
        r = prec_result(e1);
    }

    // Walk both paths back to the nearest common node, lowering each side's
    // height over the nodes it leaves; remember the first node after the
    // parting point on each side.
    int32_t i = xh, j = yh, fx = -1, fy = -1;
    while (i != j) {
        if (i > j) {
            const node_t &n = node(i);
            hx = std::min(hx, tags[n.idx].height);
            fx = i;
            i = n.pred;
        } else {
            const node_t &n = node(j);
            hy = std::min(hy, tags[n.idx].height);
            fy = j;
            j = n.pred;
        }
    }

    const int32_t f = i;
    if (f != HIST_ROOT) {
        const int32_t h = tags[node(f).idx].height;
        hx = std::min(hx, h);
        hy = std::min(hy, h);
    }

    if (hx > hy) return -1;
    if (hx < hy) return 1;
    if (xo != yo) return r;

    // Same origin, equal heights: the first tags after the parting point
    // decide. A path that ends at the parting point has no more tags and
    // wins; then a negative tag loses, a closing (odd) tag beats an opening
    // one, and of two opening tags the smaller index wins.
    if (f == xh) return -1;
    if (f == yh) return 1;

    const node_t &nx = node(fx), &ny = node(fy);
    if (nx.neg) return 1;
    if ((nx.idx & 1) || ny.neg) return -1;
    if (ny.idx & 1) return 1;
    if (nx.idx < ny.idx) return -1;
    if (nx.idx > ny.idx) return 1;
    return 0;
}

} // namespace tarvo

#endif // TARVO_SRC_NFA_PHISTORY_H
