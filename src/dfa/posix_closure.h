// POSIX epsilon closures: GOR1 and GTOP.
//
// A closure takes the configurations in `reach` (one NFA state each, just
// after a symbol) and follows every epsilon path from them, keeping for each
// NFA state the one configuration whose path the POSIX rules prefer. Paths
// that meet in a state are compared by the history, which the context
// carries:
//
//   ctx.history.link(ctx, x)                    new history node for the tag
//                                               transition out of x's state
//   ctx.history.precedence(ctx, x, y, hx, hy)   -1: x wins, +1: y wins, 0: tie
//
// so that every POSIX history (the one-step tree with precedence tables, the
// trie, the Kuklewicz history) and both the NFA simulation and the
// determinization use the same two schedules. Besides `history`, a context
// provides `nfa`, `reach`, `closure`, and `topsort_stack` and `linear_stack`
// (GOR1) or `gtop_queue` (GTOP); GOR1 seeded from the precedence table also
// reads `old_prectable` and `old_prectable_dim`.
//
// The comparison is a shortest-path problem over the epsilon graph with a
// non-numeric order, and the graph has loops (repetitions), so a state may
// have to be improved after it was first reached:
//
// - GOR1 (Goldberg and Radzik, "A heuristic improvement of the Bellman-Ford
//   algorithm", 1993): a depth-first pass orders the states topologically
//   (states reached again through a loop while on the depth-first stack are
//   not entered), then a linear pass in that order rescans the states whose
//   configuration improved after they were scanned; new states found by the
//   rescans start another round.
// - GTOP: states are processed from a max-queue by post-order number, which
//   is a topological order of the epsilon graph apart from loop arcs; a
//   state whose configuration improves is queued again.
//
// A state with a single incoming arc is overwritten without comparison: only
// one path can reach it.
//
// Working marks (in nfa_state_t): `closure_pos` points into `closure`;
// GOR1 uses `status`, `next_arc` and `active`, GTOP uses `active`. After a
// closure every `status` and `active` is 0 again (the linear pass resets
// `status`, the queue clears `active`); `closure_pos` and `next_arc` of the
// states in `closure` are left for the caller to reset when it walks the
// closure.
//
// Cost: GOR1 scans each state once per round and the rounds are few in
// practice; GTOP costs O(log n) per queue operation. Every comparison costs
// what the history's `precedence` costs.
#ifndef TARVO_SRC_DFA_POSIX_CLOSURE_H
#define TARVO_SRC_DFA_POSIX_CLOSURE_H

#include <stddef.h>
#include <stdint.h>

#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"

namespace tarvo {

// `status` of a state during a GOR1 closure.
constexpr uint32_t GOR1_NEW = 0;      // not scanned in this round
constexpr uint32_t GOR1_TOPSORT = 1;  // on the depth-first (top-sort) stack
constexpr uint32_t GOR1_LINEAR = 2;   // finished, on the linear stack

// How a GOR1 closure takes its start configurations from `reach`.
enum class gor1_seed_t {
    // Ordered by the previous step's precedence table (cmp_gor1_t); of
    // several configurations for one state the first in that order stays.
    // For histories that keep a table of the previous step.
    BY_PRECTABLE,
    // Each one relaxed in order, compared through the history.
    BY_RELAX
};

// Order of the start configurations of a GOR1 closure: x before y when
// their origins differ and the previous step's table gives x's origin
// precedence over y's.
template<typename ctx_t>
struct cmp_gor1_t {
    const ctx_t &ctx;

    explicit cmp_gor1_t(const ctx_t &ctx) : ctx(ctx) {}

    template<typename conf_type>
    bool operator()(const conf_type &x, const conf_type &y) const
    {
        const uint32_t o1 = x.origin, o2 = y.origin;
        return o1 != o2
            && ctx.old_prectable[o1 * ctx.old_prectable_dim + o2] < 0;
    }
};

// (cmp_gtop_t, the order of the GTOP queue, lives with nfa_state_t.)

// Whether configuration y, arriving at a state that already holds z, is
// preferred to z. Kept apart from the relaxations so that they stay small
// enough to be inlined into the closure loops; the comparison itself costs
// what the history's `precedence` costs.
template<typename ctx_t, typename conf_type>
bool improves(ctx_t &ctx, const conf_type &y, const conf_type &z)
{
    int32_t hy, hz;
    return ctx.history.precedence(ctx, y, z, hy, hz) < 0;
}

// Offers configuration y to its state t in a GOR1 closure. Returns true if t
// was pushed onto the top-sort stack (it had not been scanned in this
// round); a finished state whose configuration improved is marked `active`
// for the linear pass instead.
template<typename ctx_t, typename conf_type>
inline bool relax_gor1(ctx_t &ctx, const conf_type &y)
{
    nfa_state_t *t = y.state;

    // Reached again through a loop while still on the top-sort stack.
    if (t->status == GOR1_TOPSORT) return false;

    const uint32_t pos = t->closure_pos;
    if (pos == nfa_state_t::NOT_IN_CLOSURE) {
        t->closure_pos = static_cast<uint32_t>(ctx.closure.size());
        ctx.closure.push_back(y);
    } else {
        conf_type &z = ctx.closure[pos];
        if (t->in_degree >= 2 && !improves(ctx, y, z)) return false;
        z = y;
    }

    // A state without epsilon arcs has nothing to scan: it goes on neither
    // stack, and an improvement needs no rescan.
    if (t->kind == nfa_state_t::RAN || t->kind == nfa_state_t::FIN) return false;

    if (t->status == GOR1_NEW) {
        ctx.topsort_stack.push_back(t);
        t->next_arc = 0;
        return true;
    }
    t->active = 1;
    return false;
}

// Relaxes the epsilon arcs of state s that `next_arc` says are not yet
// scanned, from s's configuration in the closure. With `all` false (the
// top-sort pass) it stops after the first arc that pushed a state, so that
// the depth-first walk descends at once. Returns whether any relaxation
// pushed a state.
template<typename ctx_t>
inline bool scan(ctx_t &ctx, nfa_state_t *s, bool all)
{
    bool pushed = false;

    switch (s->kind) {
    case nfa_state_t::ALT: {
        // A copy: relaxation may append to the closure and move its storage.
        const auto x = ctx.closure[s->closure_pos];
        if (s->next_arc == 0) {
            pushed = relax_gor1(ctx, conf_successor(x, s->alt.out1, conf_hidx(x)));
            s->next_arc = 1;
            if (pushed && !all) return true;
        }
        if (s->next_arc == 1) {
            pushed = relax_gor1(ctx, conf_successor(x, s->alt.out2, conf_hidx(x)))
                || pushed;
            s->next_arc = 2;
        }
        return pushed;
    }

    case nfa_state_t::TAG:
        if (s->next_arc == 0) {
            const auto x = ctx.closure[s->closure_pos];
            const int32_t h = ctx.history.link(ctx, x);
            pushed = relax_gor1(ctx, conf_successor(x, s->tag.out, h));
            s->next_arc = 1;
        }
        return pushed;

    case nfa_state_t::RAN:
    case nfa_state_t::FIN:
        break;
    }
    return false;
}

// The POSIX closure of `reach` into `closure` by GOR1.
template<typename ctx_t>
void closure_posix_gor1(ctx_t &ctx, gor1_seed_t seed)
{
    auto &reach = ctx.reach;
    auto &closure = ctx.closure;
    auto &topsort = ctx.topsort_stack;
    auto &linear = ctx.linear_stack;

    closure.clear();

    if (seed == gor1_seed_t::BY_PRECTABLE) {
        // Insertion sort: `reach` holds one configuration per surviving
        // configuration of the previous step, the table comparisons are
        // the cost that counts, and the sort stays well defined whatever
        // the comparator returns.
        const cmp_gor1_t<ctx_t> less(ctx);
        for (size_t i = 1; i < reach.size(); ++i) {
            const auto x = reach[i];
            size_t j = i;
            for (; j > 0 && less(x, reach[j - 1]); --j) {
                reach[j] = reach[j - 1];
            }
            reach[j] = x;
        }

        // From last to first, overwriting: of several configurations for
        // one state the one sorted first stays.
        for (size_t i = reach.size(); i > 0; --i) {
            const auto &x = reach[i - 1];
            nfa_state_t *s = x.state;
            if (s->closure_pos == nfa_state_t::NOT_IN_CLOSURE) {
                s->closure_pos = static_cast<uint32_t>(closure.size());
                closure.push_back(x);
            } else {
                closure[s->closure_pos] = x;
            }
            if (s->kind == nfa_state_t::ALT || s->kind == nfa_state_t::TAG) {
                topsort.push_back(s);
            }
        }
    } else {
        for (size_t i = 0; i < reach.size(); ++i) {
            relax_gor1(ctx, reach[i]);
        }
    }

    for (;;) {
        // Top-sort pass: depth first; a state is finished when none of its
        // arcs pushes a new state, and goes onto the linear stack, so that
        // the linear stack pops states in topological order.
        while (!topsort.empty()) {
            nfa_state_t *s = topsort.back();
            if (s->status == GOR1_LINEAR) {
                topsort.pop_back();
                continue;
            }
            s->status = GOR1_TOPSORT;
            if (!scan(ctx, s, false)) {
                s->status = GOR1_LINEAR;
                topsort.pop_back();
                linear.push_back(s);
            }
        }

        if (linear.empty()) break;

        // Linear pass: rescan the states whose configuration improved after
        // they were finished; their successors improve in turn, or, if not
        // scanned in this round, start the next one.
        while (!linear.empty()) {
            nfa_state_t *s = linear.back();
            linear.pop_back();
            if (s->active) {
                s->active = 0;
                s->next_arc = 0;
                scan(ctx, s, true);
            }
            s->status = GOR1_NEW;
        }

        if (topsort.empty()) break;
    }
}

// Offers configuration y to its state t in a GTOP closure; queues t unless
// it is already queued.
template<typename ctx_t, typename conf_type>
void relax_gtop(ctx_t &ctx, const conf_type &y)
{
    nfa_state_t *t = y.state;

    if (t->closure_pos == nfa_state_t::NOT_IN_CLOSURE) {
        t->closure_pos = static_cast<uint32_t>(ctx.closure.size());
        ctx.closure.push_back(y);
    } else {
        conf_type &z = ctx.closure[t->closure_pos];
        if (t->in_degree >= 2 && !improves(ctx, y, z)) return;
        z = y;
    }

    if (!t->active) {
        t->active = 1;
        ctx.gtop_queue.push(t);
    }
}

// The POSIX closure of `reach` into `closure` by GTOP: states in decreasing
// post-order number; a state improved through a loop is processed again.
template<typename ctx_t>
void closure_posix_gtop(ctx_t &ctx)
{
    auto &queue = ctx.gtop_queue;

    ctx.closure.clear();
    for (size_t i = 0; i < ctx.reach.size(); ++i) {
        relax_gtop(ctx, ctx.reach[i]);
    }

    while (!queue.empty()) {
        nfa_state_t *s = queue.top();
        queue.pop();
        s->active = 0;

        const auto x = ctx.closure[s->closure_pos];
        switch (s->kind) {
        case nfa_state_t::ALT:
            relax_gtop(ctx, conf_successor(x, s->alt.out1, conf_hidx(x)));
            relax_gtop(ctx, conf_successor(x, s->alt.out2, conf_hidx(x)));
            break;
        case nfa_state_t::TAG: {
            const int32_t h = ctx.history.link(ctx, x);
            relax_gtop(ctx, conf_successor(x, s->tag.out, h));
            break;
        }
        case nfa_state_t::RAN:
        case nfa_state_t::FIN:
            break;
        }
    }
}

} // namespace tarvo

#endif // TARVO_SRC_DFA_POSIX_CLOSURE_H
