// Precedence tables of POSIX closures, over the one-step history tree.
//
// After a closure the surviving configurations cl[0..n) (the NFA
// simulation's moving configurations, or the items of a new DFA kernel) need
// a table for the next step: for every pair, which one has precedence and
// the minimum tag height of each side since their histories part (entry
// format with phistory_t). Two ways to fill `new_prectable`:
//
// - compute_prectable_naive compares every pair with phistory_t::precedence,
//   walking both histories each time: O(n^2 * depth).
//
// - compute_prectable_complex walks the history tree once, depth first, and
//   decides every pair at the node where the two histories part, in
//   O(n^2 + history size). Each configuration is a record on `leaf_stack`
//   carrying the minimum tag height of its path so far; the records of a
//   finished subtree are one contiguous block, described on a block stack
//   by its start, the subtree's top node and a height still to be applied
//   to all its records. At a finished node v the records of v's own
//   configurations are pushed, then each child's block (newest child first)
//   is lowered to v's height and compared with v's own records and with the
//   newer children's blocks: all of them part from it at v. The first tags
//   after v are the blocks' top nodes, or none for v's own records. A node
//   with neither configurations of its own nor a second child on a path
//   just hands its child's block up, so long tag chains cost O(1) a node.
//   A closure of one configuration needs only its diagonal entry.
//
// Both give every pair the same result. The stored heights differ in two
// places only, neither of which is read by a comparison: for two
// configurations whose histories end at the same non-root node with the
// same origin, the pairwise method stores PREC_NO_HEIGHT on both sides (equal
// histories compare at once) while the walk stores that node's tag height;
// and on the diagonal, PREC_NO_HEIGHT against the height of the
// configuration's own node.
//
// The context provides (as the simulation context and the determinization
// context do): `nfa` (tag heights), `history` (a phistory_t), `closure`,
// `old_prectable` with `old_prectable_dim` (read), `new_prectable` (written,
// row length n), and for the walk the scratch `sorted_confs`, `leaf_counts`,
// `dfs_stack` (the block stack) and `leaf_stack` (records with 32-bit
// fields k, origin and height; room for n).
#ifndef TARVO_SRC_DFA_POSIX_PRECEDENCE_H
#define TARVO_SRC_DFA_POSIX_PRECEDENCE_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <vector>

#include "src/nfa/conf.h"
#include "src/nfa/phistory.h"
#include "src/re/tag.h"

namespace tarvo {

// The table by pairwise comparison of the closure's configurations.
template<typename ctx_t>
void compute_prectable_naive(ctx_t &ctx)
{
    const auto &cl = ctx.closure;
    const size_t n = cl.size();
    int32_t *table = ctx.new_prectable;

    for (size_t i = 0; i < n; ++i) {
        table[i * n + i] = PREC_NO_HEIGHT;
        for (size_t j = i + 1; j < n; ++j) {
            int32_t hi, hj;
            const int32_t r = ctx.history.precedence(ctx, cl[i], cl[j], hi, hj);
            table[i * n + j] = prec_entry(r, hi);
            table[j * n + i] = prec_entry(-r, hj);
        }
    }
}

// The same table by one depth-first walk over the history tree. Consumes
// the `first_arc` and `leaf` fields of the history nodes: the history must
// be cleared (or its root reset) before the next walk.
template<typename ctx_t>
void compute_prectable_complex(ctx_t &ctx)
{
    typedef phistory_t::node_t node_t;
    typedef phistory_t::arc_t arc_t;

    const std::vector<Tag> &tags = ctx.nfa.tags;
    std::vector<node_t> &nodes = ctx.history.nodes;
    const std::vector<arc_t> &arcs = ctx.history.arcs;
    const auto &cl = ctx.closure;
    const size_t n = cl.size();
    const int32_t *oldtab = ctx.old_prectable;
    const size_t olddim = ctx.old_prectable_dim;
    int32_t *newtab = ctx.new_prectable;
    std::vector<uint32_t> &sorted = ctx.sorted_confs;
    std::vector<uint32_t> &count = ctx.leaf_counts;
    std::vector<int32_t> &stack = ctx.dfs_stack;
    auto *leaves = ctx.leaf_stack;

    sorted.resize(n);
    // One bucket per leaf, plus the end of the last one; the closure's
    // configurations rest in core states, so the context sized this for
    // every closure, and the check costs nothing in the normal case.
    if (count.size() < n + 1) count.resize(n + 1);

    if (n == 0) {
        count[0] = 0;
        return;
    }
    if (n == 1) {
        // Only the diagonal entry: what the walk would store for a
        // configuration alone at its node.
        const int32_t hi = conf_hidx(cl[0]);
        const int32_t h = hi == HIST_ROOT ? PREC_NO_HEIGHT
            : tags[nodes[static_cast<size_t>(hi)].idx].height;
        newtab[0] = prec_entry(0, h);
        sorted[0] = 0;
        count[0] = 0;
        count[1] = 1;
        return;
    }

    // Number the nodes at which configurations' histories end (leaves), and
    // mark the nodes on their paths as inner nodes; the walk skips the rest.
    uint32_t nleaves = 0;
    for (size_t k = 0; k < n; ++k) {
        node_t &v = nodes[static_cast<size_t>(conf_hidx(cl[k]))];
        if (v.leaf < 0) {
            v.leaf = static_cast<int32_t>(nleaves);
            count[nleaves++] = 0;
            for (int32_t u = v.pred; u >= 0; ) {
                node_t &w = nodes[static_cast<size_t>(u)];
                if (w.leaf != phistory_t::NOT_ON_PATH) break;
                w.leaf = phistory_t::INNER;
                u = w.pred;
            }
        }
        ++count[static_cast<size_t>(v.leaf)];
    }
    count[nleaves] = 0;
    for (size_t l = 1; l <= nleaves; ++l) count[l] += count[l - 1];

    // Counting sort by leaf: the configurations of leaf l are
    // sorted[count[l] .. count[l + 1]), in increasing k.
    for (size_t k = n; k > 0; --k) {
        const node_t &v = nodes[static_cast<size_t>(conf_hidx(cl[k - 1]))];
        sorted[--count[static_cast<size_t>(v.leaf)]] = static_cast<uint32_t>(k - 1);
    }

    // Depth-first walk from the root, children oldest first, by the parent
    // links (no stack of nodes): each node is finished when all its
    // children are. Children on no path are skipped when met.
    //
    // Every finished node w other than the root leaves a block on `blocks`
    // (dfs_stack, one entry each: w, the first tag after the parent on the
    // block's histories). The block is the records of w's subtree,
    // leaves[start, start of the next block or of the parent's own
    // records), and every record's height is still to be lowered to a
    // pending height L; a finished node's walk fields are free, so w keeps
    // start in `leaf` and L in `first_arc`. A block holds one record at
    // least, so there are at most n of them. Blocks of v's children lie on
    // top of the stack when v finishes, in child order. A node with no configurations of its own and a single
    // child on a path only hands the child's block up (renamed to itself,
    // with L lowered to its own height), so a chain of such nodes costs
    // O(1) per node; elsewhere the blocks are merged and their records'
    // heights brought down to date.
    std::vector<int32_t> &blocks = stack;
    blocks.clear();
    size_t top = 0;  // records on leaf_stack
    int32_t vi = HIST_ROOT;
    for (;;) {
        node_t &v = nodes[static_cast<size_t>(vi)];

        // Descend into the next child on a path, if any.
        int32_t next = -1;
        while (v.first_arc != -1) {
            const arc_t &a = arcs[static_cast<size_t>(v.first_arc)];
            v.first_arc = a.next;
            if (nodes[static_cast<size_t>(a.node)].leaf != phistory_t::NOT_ON_PATH) {
                next = a.node;
                break;
            }
        }
        if (next != -1) {
            vi = next;
            continue;
        }

        const bool root = vi == HIST_ROOT;
        const int32_t h = root ? PREC_NO_HEIGHT : tags[v.idx].height;

        // The blocks of v's children: the topmost ones whose node is a
        // child of v.
        size_t nb = blocks.size(), fb = nb;
        while (fb > 0 && nodes[static_cast<size_t>(blocks[fb - 1])].pred == vi) --fb;

        if (!root && v.leaf < 0 && nb - fb == 1) {
            // An inner node with a single child on a path: hand its block up.
            const node_t &w = nodes[static_cast<size_t>(blocks[fb])];
            v.leaf = w.leaf;
            v.first_arc = std::min(w.first_arc, h);
            blocks[fb] = vi;
            vi = v.pred;
            continue;
        }

        const size_t own = top;
        const size_t start = fb < nb
            ? static_cast<size_t>(nodes[static_cast<size_t>(blocks[fb])].leaf) : own;

        // Configurations whose histories end here: they part from each
        // other nowhere. Only at the root can their origins differ (a node's
        // subtree descends from one configuration of the previous step), and
        // then the previous step decides.
        if (v.leaf >= 0) {
            const size_t l = static_cast<size_t>(v.leaf);
            for (uint32_t p = count[l]; p < count[l + 1]; ++p) {
                const uint32_t k = sorted[p];
                assert(top < n && "a configuration pushed twice");
                leaves[top].k = k;
                leaves[top].origin = cl[k].origin;
                leaves[top].height = h;
                ++top;
            }
            for (size_t i = own; i < top; ++i) {
                for (size_t j = i; j < top; ++j) {
                    const size_t ki = leaves[i].k, kj = leaves[j].k;
                    const size_t oi = leaves[i].origin, oj = leaves[j].origin;
                    if (!root || oi == oj) {
                        newtab[ki * n + kj] = newtab[kj * n + ki] = prec_entry(0, h);
                    } else {
                        newtab[ki * n + kj] = oldtab[oi * olddim + oj];
                        newtab[kj * n + ki] = oldtab[oj * olddim + oi];
                    }
                }
            }
        }

        // Merge the children's blocks, newest child first: each block's
        // records against v's own records and those of the newer children's
        // blocks, all of which part from them at v.
        // The entries of records q and p that part at v: the lower height
        // loses; records of different origins at the root inherit the
        // old table's heights and, on equal heights, its result; otherwise
        // `tie` decides.
        auto compare = [&](const auto &q, const auto &p, int32_t tie) {
            int32_t hq = q.height, hp = p.height, a;
            const bool inherit = root && q.origin != p.origin;
            int32_t eq = 0;
            if (inherit) {
                eq = oldtab[q.origin * olddim + p.origin];
                const int32_t ep = oldtab[p.origin * olddim + q.origin];
                hq = std::min(hq, prec_height(eq));
                hp = std::min(hp, prec_height(ep));
            }
            if (hq > hp) a = -1;
            else if (hq < hp) a = 1;
            else if (inherit) a = prec_result(eq);
            else a = tie;
            newtab[q.k * n + p.k] = prec_entry(a, hq);
            newtab[p.k * n + q.k] = prec_entry(-a, hp);
        };
        size_t bend = own;  // end of the block being merged
        for (size_t b = nb; b > fb; --b) {
            const node_t &qn = nodes[static_cast<size_t>(blocks[b - 1])];
            const size_t bstart = static_cast<size_t>(qn.leaf);
            const int32_t lower = std::min(qn.first_arc, h);

            for (size_t qi = bstart; qi < bend; ++qi) {
                auto &q = leaves[qi];
                q.height = std::min(q.height, lower);

                if (!root) {
                    // v's own records end at v: a prefix of q's history,
                    // with height h >= q's, so q always loses.
                    const int32_t hq = q.height;
                    for (size_t pi = own; pi < top; ++pi) {
                        const auto &p = leaves[pi];
                        newtab[q.k * n + p.k] = prec_entry(1, hq);
                        newtab[p.k * n + q.k] = prec_entry(-1, h);
                    }
                } else {
                    // p's history ends at v: a prefix of q's.
                    for (size_t pi = own; pi < top; ++pi) compare(q, leaves[pi], 1);
                }
            }

            // Against the newer children's blocks, whose records are
            // already brought down to h.
            size_t pend = own;
            for (size_t c = nb; c > b; --c) {
                const node_t &pn = nodes[static_cast<size_t>(blocks[c - 1])];
                const size_t pstart = static_cast<size_t>(pn.leaf);

                // The first tags after v on each side decide a tie of
                // heights within one origin.
                int32_t tie;
                if (qn.neg) tie = 1;
                else if (pn.neg) tie = -1;
                else if (qn.idx & 1) tie = -1;
                else if (pn.idx & 1) tie = 1;
                else if (qn.idx < pn.idx) tie = -1;
                else if (qn.idx > pn.idx) tie = 1;
                else tie = 0;

                for (size_t qi = bstart; qi < bend; ++qi) {
                    const auto &q = leaves[qi];
                    for (size_t pi = pstart; pi < pend; ++pi) compare(q, leaves[pi], tie);
                }
                pend = pstart;
            }
            bend = bstart;
        }

        if (root) break;

        // v's whole subtree now comes up through v as one block.
        blocks.resize(fb);
        blocks.push_back(vi);
        v.leaf = static_cast<int32_t>(start);
        v.first_arc = PREC_NO_HEIGHT;
        vi = v.pred;
    }
}

} // namespace tarvo

#endif // TARVO_SRC_DFA_POSIX_PRECEDENCE_H
