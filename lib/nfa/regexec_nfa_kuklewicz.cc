// POSIX submatches by NFA simulation, with Kuklewicz-style comparison of
// tag histories.
//
// One step per input byte over the live configurations, anchored at offset
// 0, until the input ends or no configuration is left; the last position at
// which the final state was reached ends the match. Each configuration
// carries one row of tag offsets; the tags met in a closure are kept in a
// one-step history and folded into the rows of the configurations that move
// on.
//
// The closure follows the GOR1 schedule (Goldberg and Radzik, "A heuristic
// improvement of the Bellman-Ford algorithm", 1993) or, with REG_GTOP, the
// topological-order queue. Where two paths meet in one state, the groups are
// compared one by one in the order of their closing tags, as Kuklewicz
// proposed for POSIX submatching (C. Kuklewicz, "Regex Posix", 2007): first
// by the rank of each path's origin from the previous step, then by the
// occurrences of the closing tag in this step (khistory_t::precedence).
//
// After each step the surviving configurations are sorted once per closing
// tag with cmp_posix_t, and their positions in that order, equal
// configurations sharing one, become the ranks that the next step reads.
// The rank table is stored in the precedence buffers of the context: the
// rank of configuration k for closing tag t is entry t * n + k, n being the
// number of configurations that survived the step. Even rows are unused.
//
// Invariant: between steps no NFA state is marked as being in the closure,
// and every state's `status`, `next_arc` and `active` are 0.
// Cost per step: the closure, where a meeting of paths costs up to
// ntags / 2 rank comparisons and as many pairs of history walks; then
// ntags / 2 sorts of the n surviving configurations, O(n log n) comparisons
// each, every one walking the step's history; and O(ntags) per moving
// configuration for its offset row. Expressions with many groups whose tags
// all fall into one step are the expensive case.

#include "lib/nfa/regexec_nfa_kuklewicz.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "src/dfa/posix_closure.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

namespace {

// Occurrences of closing tag `t` on the path that ends at node `v`, newest
// first, back to the root or to the newest tag of an earlier pair.
void occurrences(const khistory_t &history, std::vector<int32_t> &list,
                 int32_t v, size_t t)
{
    const uint32_t open = static_cast<uint32_t>(t) & ~1u;
    list.clear();
    for (int32_t i = v; i != HIST_ROOT; ) {
        const khistory_t::node_t &n = history.node(i);
        if (n.idx < open) break;
        if (n.idx == t) list.push_back(n.neg ? -1 : 1);
        i = n.pred;
    }
}

// Ranks of the configurations of `closure` for every closing tag, written
// into new_prectable with row length n = closure size.
void compute_ranks(kctx_t &ctx)
{
    std::vector<conf_t> &closure = ctx.closure;
    std::vector<conf_t*> &order = ctx.conf_order;
    const size_t n = closure.size();
    const size_t ntags = ctx.nfa.tags.size();

    if (ntags < 2) return;

    // One configuration has rank 0 for every tag; no sort needed.
    if (n == 1) {
        for (size_t t = 1; t < ntags; t += 2) ctx.new_prectable[t] = 0;
        return;
    }

    order.resize(n);
    for (size_t k = 0; k < n; ++k) order[k] = &closure[k];

    for (size_t t = 1; t < ntags; t += 2) {
        const cmp_posix_t less = {ctx, t};
        std::sort(order.begin(), order.end(), less);

        // Equal neighbours share a rank; the rank grows by one at each step
        // up the order.
        int32_t *ranks = ctx.new_prectable + t * n;
        int32_t rank = 0;
        for (size_t j = 0; j < n; ++j) {
            if (j > 0 && less(order[j - 1], order[j])) ++rank;
            ranks[order[j] - closure.data()] = rank;
        }
    }
}

} // namespace

bool cmp_posix_t::operator()(const conf_t *lhs, const conf_t *rhs) const
{
    const int32_t *ranks = ctx.old_prectable + tag * ctx.old_prectable_dim;
    const int32_t rl = ranks[lhs->origin], rr = ranks[rhs->origin];
    if (rl != rr) return rl < rr;

    if (lhs->hidx == rhs->hidx) return false;

    std::vector<int32_t> &l = ctx.history.xlist, &r = ctx.history.ylist;
    occurrences(ctx.history, l, lhs->hidx, tag);
    occurrences(ctx.history, r, rhs->hidx, tag);

    // From the oldest occurrence on; a list that is a prefix of the other
    // (in that order) is the greater one.
    for (size_t i = l.size(), j = r.size(); ; ) {
        if (i == 0) return false;
        if (j == 0) return true;
        const int32_t a = l[--i], b = r[--j];
        if (a != b) return a < b;
    }
}

int regexec_nfa_posix_kuklewicz(const regex_t *preg, const char *string,
                                size_t nmatch, regmatch_t pmatch[], int /* eflags */)
{
    kctx_t &ctx = *static_cast<kctx_t*>(preg->simctx);
    const nfa_t &nfa = ctx.nfa;
    std::vector<conf_t> &reach = ctx.reach, &closure = ctx.closure;

    // Reset the per-match state. The rank table is not: in the first
    // closure every configuration has origin 0, so a comparison of ranks
    // reads one entry against itself, and the entry it reads is either
    // entry 0 (a fresh context) or one the previous match wrote.
    reach.clear();
    closure.clear();
    ctx.history.init();
    ctx.hidx = 0;
    ctx.step = 0;
    ctx.cursor = ctx.marker = string;
    ctx.rule = Rule::NONE;
    if (!nfa.tags.empty()) ctx.old_prectable[0] = 0;
    if (!nfa.root) return REG_NOMATCH;
    reach.push_back({nfa.root, 0, HIST_ROOT});

    for (;;) {
        closure.clear();
        if (ctx.flags & REG_GTOP) {
            closure_posix_gtop(ctx);
        } else {
            closure_posix_gor1(ctx, gor1_seed_t::BY_RELAX);
        }

        const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
        if (c == 0 || closure.empty()) break;

        // Step: restore the marks, record a match that ends before this
        // byte, and move the configurations that accept it. Those keep
        // their closure order and are compacted to the front of the
        // closure, where the ranks of this step are computed for them.
        reach.clear();
        uint32_t i = 0;
        for (size_t k = 0; k < closure.size(); ++k) {
            const conf_t x = closure[k];
            nfa_state_t *s = x.state;
            s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
            s->next_arc = 0;

            if (s->kind == nfa_state_t::FIN) {
                update_offsets(ctx, x, 0xFFFFFFFFu);
            } else if (s->kind == nfa_state_t::RAN && ctx.accepts(s, c)) {
                reach.push_back({s->ran.out, i, HIST_ROOT});
                closure[i] = x;
                ++i;
            }
        }
        closure.resize(i);
        move_offsets(ctx, closure.data(), i);

        // Ranks for the next step, then forget this step's history.
        if (i > 0) compute_ranks(ctx);
        std::swap(ctx.new_prectable, ctx.old_prectable);
        ctx.old_prectable_dim = i;
        ctx.history.init();
        ++ctx.step;
    }

    // End: restore the marks, and record a match that reaches the end.
    for (const conf_t &x : closure) {
        x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        x.state->next_arc = 0;
        if (x.state->kind == nfa_state_t::FIN) {
            update_offsets(ctx, x, 0xFFFFFFFFu);
        }
    }

    if (ctx.rule == Rule::NONE) return REG_NOMATCH;
    write_pmatch(nfa, ctx.match_offsets, string, ctx.marker, nmatch, pmatch);
    return 0;
}

} // namespace libtarvo
} // namespace tarvo
