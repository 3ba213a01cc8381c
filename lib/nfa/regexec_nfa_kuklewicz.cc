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
// Precomputed closures (kclosure_t). A step whose closure starts from a
// single configuration (the common case: one configuration moved on) has one
// origin, so every comparison of ranks in it is a tie and the closure
// depends on the start state alone. Such steps replay the closure of that
// state, run at regcomp by the same GOR1 or GTOP closure with the same
// comparison: its kernel entries in closure order, each with the tag
// operations of its path (the fold of update_offsets) and a rank per closing
// tag, its position among the closure's entries in the order of their
// occurrences (as cmp_posix_t orders them), so that the ranks of the
// configurations that move on keep that order; ranks are only ever compared,
// so they need not be dense. Steps that start from several configurations run the closure at match
// time, from the same offset rows and rank table.
//
// Invariant: between steps no NFA state is marked as being in the closure,
// and every state's `status`, `next_arc` and `active` are 0.
// Cost per step, replayed: the kernel entries of the start state's closure,
// and O(ops + ntags) per moving configuration. At match time: the closure,
// where a meeting of paths costs up to ntags / 2 rank comparisons and as
// many pairs of history walks; then ntags / 2 sorts of the n surviving
// configurations, O(n log n) comparisons each, with one history walk per
// configuration and tag where origin ranks tie; and O(ntags) per moving
// configuration for its offset row. Expressions with many groups whose tags
// all fall into one step are the expensive case.

#include "lib/nfa/regexec_nfa_kuklewicz.h"

#include <assert.h>
#include <string.h>
#include <algorithm>
#include <utility>
#include <vector>

#include "lib/nfa/fold_path.h"
#include "src/dfa/posix_closure.h"
#include "src/re/rule.h"
#include "src/util/insertion_sort.h"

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

// Writes into `ranks` the dense positions of the n items in the strict weak
// order `less` (equal items sharing one, the rank growing by one at each
// step up the order), sorting the item numbers in `order`: by insertion for
// the few items of a typical step, otherwise by std::sort.
template<typename less_t>
void dense_ranks(size_t n, std::vector<uint32_t> &order, int32_t *ranks, const less_t &less)
{
    order.resize(n);
    for (size_t k = 0; k < n; ++k) order[k] = static_cast<uint32_t>(k);
    if (n <= 16) {
        insertion_sort(order.begin(), order.end(), less);
    } else {
        std::sort(order.begin(), order.end(), less);
    }
    int32_t rank = 0;
    for (size_t j = 0; j < n; ++j) {
        if (j > 0 && less(order[j - 1], order[j])) ++rank;
        ranks[order[j]] = rank;
    }
}

// Ranks of the configurations of `closure` for every closing tag, written
// into new_prectable with row length n = closure size. The order is that of
// cmp_posix_t: by the origin's rank, then by the occurrences of the tag in
// this step, which are read at most once per configuration as a key
// (kclosure_key); a list that outgrows a key is compared by cmp_posix_t
// itself, which orders the lists as the keys do.
void compute_ranks(kctx_t &ctx)
{
    std::vector<conf_t> &closure = ctx.closure;
    const size_t n = closure.size();
    const size_t ntags = ctx.nfa.tags.size();

    if (ntags < 2) return;

    // One configuration has rank 0 for every tag; no sort needed.
    if (n == 1) {
        for (size_t t = 1; t < ntags; t += 2) ctx.new_prectable[t] = 0;
        return;
    }

    // Keys are read when two origins' ranks tie, once per configuration
    // and tag; a list too long for a key is compared by cmp_posix_t.
    constexpr uint64_t UNREAD = ~uint64_t(0), TOO_LONG = ~uint64_t(0) - 1;
    std::vector<uint64_t> &keys = ctx.rank_keys;
    std::vector<int32_t> &list = ctx.history.ylist;
    keys.resize(n);
    for (size_t t = 1; t < ntags; t += 2) {
        const int32_t *old = ctx.old_prectable + t * ctx.old_prectable_dim;
        const cmp_posix_t cmp = {ctx, t};
        std::fill(keys.begin(), keys.end(), UNREAD);
        auto key = [&](uint32_t k) {
            if (keys[k] == UNREAD) {
                occurrences(ctx.history, list, closure[k].hidx, t);
                keys[k] = list.size() <= KCLOSURE_MAX_OCCURRENCES
                    ? kclosure_key(list.data(), list.size()) : TOO_LONG;
            }
            return keys[k];
        };
        dense_ranks(n, ctx.rank_order, ctx.new_prectable + t * n, [&](uint32_t a, uint32_t b) {
            const int32_t ra = old[closure[a].origin], rb = old[closure[b].origin];
            if (ra != rb) return ra < rb;
            if (closure[a].hidx == closure[b].hidx) return false;
            const uint64_t ka = key(a), kb = key(b);
            if (ka == TOO_LONG || kb == TOO_LONG) return cmp(&closure[a], &closure[b]);
            return ka < kb;
        });
    }
}


// Applies the tag operations of entry e to an offset row.
inline void apply_ops(const kclosure_t &kc, uint32_t e, regoff_t *offs, regoff_t step)
{
    const uint32_t *ops = kc.ops.data();
    apply_folded(offs, ops + kc.entries[e].ops, ops + kc.entries[e + 1].ops, step);
}

// One step from a single configuration (origin 0) by precomputed closure
// `cl`, which is what the closure of that configuration keeps: a match
// ending before the byte is recorded from the final state's entry, the
// entries whose range states accept the byte move on in closure order, each
// with row 0 and its path's tags as its row, and their ranks for the next
// step are their ranks in the closure (one origin: every comparison of
// origin ranks in cmp_posix_t is a tie, and the occurrences decide). Leaves `reach` as the step of the closure at
// match time leaves it. Returns false where that loop ends: at the end of
// the input (after recording a match there).
bool replay_step(kctx_t &ctx, uint32_t cl)
{
    kclosure_t &kc = ctx.kclosures;
    const kclosure_t::entry_t *entries = kc.entries.data();
    const uint64_t *sets = ctx.byte_sets.data();
    const size_t ntags = ctx.nfa.tags.size();
    std::vector<uint32_t> &picks = kc.picks;
    assert(cl != kclosure_t::NONE);

    const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
    const uint64_t bit = uint64_t(1) << (c & 63);
    const uint32_t word = c >> 6;
    const regoff_t step = static_cast<regoff_t>(ctx.step);

    ctx.closure.clear();
    picks.clear();
    const uint32_t end = kc.first[cl + 1];
    for (uint32_t e = kc.first[cl]; e < end; ++e) {
        const kclosure_t::entry_t &x = entries[e];
        if (x.byte_set == kclosure_t::FINAL) {
            ctx.marker = ctx.cursor;
            ctx.rule = 0;
            if (ntags) {
                memcpy(ctx.match_offsets, ctx.old_offsets, ntags * sizeof(regoff_t));
                apply_ops(kc, e, ctx.match_offsets, step);
            }
        } else if (c != 0 && (sets[4 * x.byte_set + word] & bit)) {
            picks.push_back(e);
        }
    }
    ctx.reach.clear();
    if (c == 0) return false;

    const size_t n = picks.size();
    if (ntags) {
        if (n == 1) {
            apply_ops(kc, picks[0], ctx.old_offsets, step);
        } else if (n > 1) {
            for (size_t k = 0; k < n; ++k) {
                regoff_t *offs = ctx.new_offsets + k * ntags;
                memcpy(offs, ctx.old_offsets, ntags * sizeof(regoff_t));
                apply_ops(kc, picks[k], offs, step);
            }
            std::swap(ctx.new_offsets, ctx.old_offsets);
        }
    }

    // Ranks: those of the entries in their closure, which order the
    // entries that move on as their occurrences do. A single configuration
    // is compared with none: its table is one entry, which every lookup of
    // origin 0 reads (row length 0), as at the start of a match.
    if (n > 1 && ntags >= 2) {
        const int32_t *ranks = kc.ranks.data();
        const size_t nkeys = kc.nkeys;
        int32_t *tab = ctx.new_prectable;
        for (size_t t = 1; t < ntags; t += 2) {
            const size_t g = t / 2;
            for (size_t k = 0; k < n; ++k) tab[t * n + k] = ranks[picks[k] * nkeys + g];
        }
    } else if (ntags > 0) {
        ctx.new_prectable[0] = 0;
    }
    std::swap(ctx.new_prectable, ctx.old_prectable);
    ctx.old_prectable_dim = n > 1 ? n : 0;
    ++ctx.step;

    for (size_t k = 0; k < n; ++k) {
        ctx.reach.push_back({ctx.nfa.states + entries[picks[k]].out, static_cast<uint32_t>(k),
                             HIST_ROOT});
    }
    return true;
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
    const kclosure_t &kc = ctx.kclosures;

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
        if (kc.built && reach.size() == 1) {
            // One configuration starts the closure: replay the precomputed
            // closure of its state (see kclosure_t). Its origin is row 0.
            if (!replay_step(ctx, kc.closure_of[reach[0].state - nfa.states])) break;
            continue;
        }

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
