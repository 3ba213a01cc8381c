// POSIX submatches by NFA simulation.
//
// One step per input byte over the live configurations, anchored at offset
// 0; the run goes on until the input ends or no configuration is left, and
// the last position at which the final state was reached ends the match.
//
// Among the paths that reach one NFA state at one position the closure keeps
// the one the POSIX rules prefer (each subexpression, outer before inner and
// left to right, as long as it can be). Each configuration carries the tags
// met in the current closure as a path in the one-step history tree; two
// configurations that meet are compared by the minimum tag height on each
// path since the paths part, then by the first tags after the parting
// point. Comparisons across steps need no old histories: after every step a
// precedence table records, for every pair of surviving configurations,
// the result of their comparison and the minimum height on each side, and
// the next step's comparisons start from it. The closure is GOR1 (default)
// or GTOP (REG_GTOP); the table is filled by one walk over the history tree
// (default) or by pairwise comparison (REG_NAIVEPREC).
//
// Precomputed closures (pclosure_t). A closure starts from the moving
// configurations, one per origin (the row of the previous step it
// continues), each in the successor state of its range state. The closure of
// each such start state alone, from one configuration, is run at regcomp by
// the same GOR1 or GTOP closure and reduced to its kernel states, each with
// its winning path's tag operations and minimum tag height, plus the table of
// those entries filled by the record's table method. A step then combines
// the closures of its start states, and this gives what the closure of all
// of them at once gives:
//
// - Paths of one origin are compared by their histories alone, which the
//   closure of the start state alone compares in the same way; its winner
//   at each kernel state is the origin's winner in the joint closure. (Two
//   configurations of one start state are dropped but the first in the
//   seeding order, as the joint closure's seeding drops them.)
// - Paths of two origins part before this step, at the root of the history
//   tree, which has no height: phistory_t::precedence reads the old table
//   entry of the two origins and the minimum tag height of each whole path
//   in this step, nothing else. That comparison is monotone in a path's
//   minimum height, and an origin's winner has the greatest minimum height
//   among its paths to the state (the comparison of one origin's paths is
//   decided by the heights since the parting point, the parting node
//   included, and the common prefix lowers both sides alike). So a path
//   that loses to its own origin's winner loses to whatever that winner
//   loses to: the joint winner is the best of the origins' winners, offered
//   in the seeding order (the previous table's order, ties kept in closure
//   order) with a later offer taking the state only if it compares strictly
//   better, as a relaxation does.
// - The joint closure keeps a path at a state only if it wins there, and a
//   path through a state where it lost is never continued; both closures
//   rely on the POSIX comparison being preserved by a common continuation
//   (a path that wins at a state keeps winning, or ties, when both go on
//   along the same arcs), which is what makes GOR1 and GTOP compute the
//   POSIX closure at all. Under it the best path to a kernel state is
//   continued from best paths, whichever closure finds it.
// - The next table: for two configurations of one origin, the entry of the
//   start state's table (the entries depend on the two paths only, from
//   their parting node on); for two origins, what both table methods give
//   for histories that part at the root: the old entries lowered to each
//   path's minimum height, the greater height winning and a tie inheriting
//   the old result (the walk copies the old entries when neither path has a
//   tag).
// - Offsets: a moving configuration's row is its origin's row with its
//   path's tag operations applied (the fold of update_offsets), in place
//   when every origin is its own index, as move_offsets does.
//
// The exhaustive tests hold both ways (and every flag set) to a
// brute-force reference from the definition of POSIX disambiguation.
//
// Invariant: between steps no NFA state is marked as being in the closure,
// and every GOR1 and GTOP mark is clear (the precomputed path marks none).
// Cost per step: precomputed, the kernel entries of the start states'
// closures, a comparison of two table entries where two origins reach one
// state, O(n^2) table lookups and O(ops) per moving configuration; run at
// match time (records over the tables' budget), the closure (each
// comparison walks the step's history) plus the table, O(n^2 + history) by
// the walk or O(n^2 * depth) pairwise, n the number of surviving
// configurations, and O(ntags) per moving configuration for its offset row.
// All tables are sized at regcomp.

#include "lib/nfa/regexec_nfa_posix.h"

#include <string.h>
#include <algorithm>
#include <utility>
#include <vector>

#include "lib/nfa/fold_path.h"
#include "src/dfa/posix_precedence.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

namespace {

// Applies the tag operations of entry e to an offset row.
inline void apply_ops(const pclosure_t &t, uint32_t e, regoff_t *offs, regoff_t step)
{
    const uint32_t *ops = t.ops.data();
    apply_folded(offs, ops + t.entries[e].ops, ops + t.entries[e + 1].ops, step);
}

// The simulation over the precomputed closures (see the header comment).
int simulate_precomputed(pctx_t &ctx, const char *string, size_t nmatch,
                         regmatch_t pmatch[], bool naive)
{
    pclosure_t &t = ctx.pclosures;
    const nfa_t &nfa = ctx.nfa;
    const size_t ntags = nfa.tags.size();
    const pclosure_t::entry_t *entries = t.entries.data();
    const uint64_t *sets = ctx.byte_sets.data();
    std::vector<pclosure_t::move_t> &moves = t.moves;
    std::vector<pclosure_t::pick_t> &picks = t.picks, &moved = t.moved;

    ctx.rule = Rule::NONE;
    ctx.marker = string;
    moves.clear();
    moves.push_back({0, 0});

    for (regoff_t step = 0;; ++step) {
        const int32_t *old = ctx.old_prectable;
        const size_t dim = ctx.old_prectable_dim;

        // The order in which GOR1 seeds its closure: by the previous
        // step's table (insertion sort, stable for ties).
        for (size_t i = 1; i < moves.size(); ++i) {
            const pclosure_t::move_t x = moves[i];
            size_t j = i;
            for (; j > 0 && old[x.origin * dim + moves[j - 1].origin] < 0; --j) {
                moves[j] = moves[j - 1];
            }
            moves[j] = x;
        }

        if (++t.stamp == 0) {
            std::fill(t.taken.begin(), t.taken.end(), 0);
            std::fill(t.seen.begin(), t.seen.end(), 0);
            t.stamp = 1;
        }
        const uint32_t stamp = t.stamp;

        const uint32_t c = static_cast<unsigned char>(string[step]);
        const uint64_t bit = uint64_t(1) << (c & 63);
        const uint32_t word = c >> 6;

        // The closure: each kernel state goes to the best of the paths that
        // the closures of the moves offer it. Two offers of one state come
        // from different origins (a start state seen again in this step is
        // skipped: its first move has precedence), and compare by the old
        // table and each path's minimum height. Kernel states do not
        // interact, so only those that matter now take part: the final
        // state, and the range states that accept `c` (none at the end).
        picks.clear();
        for (const pclosure_t::move_t &m : moves) {
            if (t.seen[m.closure] == stamp) continue;
            t.seen[m.closure] = stamp;
            const uint32_t o = m.origin;
            const uint32_t end = t.first[m.closure + 1];
            for (uint32_t e = t.first[m.closure]; e < end; ++e) {
                const pclosure_t::entry_t &x = entries[e];
                if (x.byte_set != pclosure_t::FINAL
                    && (c == 0 || !(sets[4 * x.byte_set + word] & bit))) continue;
                const uint32_t k = x.kernel;
                if (t.taken[k] != stamp) {
                    t.taken[k] = stamp;
                    t.slot[k] = static_cast<uint32_t>(picks.size());
                    picks.push_back({e, o, m.closure});
                    continue;
                }
                pclosure_t::pick_t &z = picks[t.slot[k]];
                const int32_t e1 = old[o * dim + z.origin];
                const int32_t e2 = old[z.origin * dim + o];
                const int32_t hy = std::min(prec_height(e1), x.height);
                const int32_t hz = std::min(prec_height(e2), entries[z.entry].height);
                if (hy > hz || (hy == hz && prec_result(e1) < 0)) {
                    z = {e, o, m.closure};
                }
            }
        }

        // Step: the final state records the match that ends before `c`;
        // the range states move on, in closure order.
        moved.clear();
        for (const pclosure_t::pick_t &p : picks) {
            if (entries[p.entry].byte_set == pclosure_t::FINAL) {
                ctx.marker = string + step + 1;
                ctx.rule = 0;
                if (ntags) {
                    memcpy(ctx.match_offsets, ctx.old_offsets + p.origin * ntags,
                           ntags * sizeof(regoff_t));
                    apply_ops(t, p.entry, ctx.match_offsets, step);
                }
            } else {
                moved.push_back(p);
            }
        }
        const size_t n = moved.size();
        if (n == 0) break;

        // Offset rows: row i continues its origin's row, with its path's
        // tags; in place when every origin is its own index.
        if (ntags) {
            size_t i = 0;
            while (i < n && moved[i].origin == i) ++i;
            if (i == n) {
                for (i = 0; i < n; ++i) {
                    apply_ops(t, moved[i].entry, ctx.old_offsets + i * ntags, step);
                }
            } else {
                for (i = 0; i < n; ++i) {
                    regoff_t *offs = ctx.new_offsets + i * ntags;
                    memcpy(offs, ctx.old_offsets + moved[i].origin * ntags,
                           ntags * sizeof(regoff_t));
                    apply_ops(t, moved[i].entry, offs, step);
                }
                std::swap(ctx.new_offsets, ctx.old_offsets);
            }
        }

        // The next table: pairs of one origin from that closure's table,
        // pairs of two origins from the old table and the paths' heights,
        // as the history walk (or the pairwise comparison) gives them.
        if (n > 1) {
            int32_t *tab = ctx.new_prectable;
            for (size_t a = 0; a < n; ++a) {
                const pclosure_t::pick_t &pa = moved[a];
                tab[a * n + a] = PREC_NO_HEIGHT;
                for (size_t b = a + 1; b < n; ++b) {
                    const pclosure_t::pick_t &pb = moved[b];
                    if (pa.origin == pb.origin) {
                        const uint32_t f = t.first[pa.closure];
                        const size_t mm = t.first[pa.closure + 1] - f;
                        const int32_t *ct = t.tables.data() + t.table[pa.closure];
                        const size_t ia = pa.entry - f, ib = pb.entry - f;
                        tab[a * n + b] = ct[ia * mm + ib];
                        tab[b * n + a] = ct[ib * mm + ia];
                        continue;
                    }
                    const int32_t eq = old[pa.origin * dim + pb.origin];
                    const int32_t ep = old[pb.origin * dim + pa.origin];
                    const int32_t ha = entries[pa.entry].height;
                    const int32_t hb = entries[pb.entry].height;
                    if (!naive && ha == PREC_NO_HEIGHT && hb == PREC_NO_HEIGHT) {
                        tab[a * n + b] = eq;
                        tab[b * n + a] = ep;
                        continue;
                    }
                    const int32_t hq = std::min(ha, prec_height(eq));
                    const int32_t hp = std::min(hb, prec_height(ep));
                    const int32_t r = hq > hp ? -1 : hq < hp ? 1 : prec_result(eq);
                    tab[a * n + b] = prec_entry(r, hq);
                    tab[b * n + a] = prec_entry(-r, hp);
                }
            }
            std::swap(ctx.new_prectable, ctx.old_prectable);
        }
        ctx.old_prectable_dim = n;

        moves.clear();
        for (size_t i = 0; i < n; ++i) {
            moves.push_back({entries[moved[i].entry].next, static_cast<uint32_t>(i)});
        }
    }

    if (ctx.rule == Rule::NONE) return REG_NOMATCH;
    write_pmatch(nfa, ctx.match_offsets, string, ctx.marker, nmatch, pmatch);
    return 0;
}

} // namespace

int regexec_nfa_posix(const regex_t *preg, const char *string, size_t nmatch,
                      regmatch_t pmatch[], int /* eflags */)
{
    pctx_t &ctx = *static_cast<pctx_t*>(preg->simctx);
    const bool naive = (ctx.flags & REG_NAIVEPREC) != 0;

    if (ctx.pclosures.built) {
        return simulate_precomputed(ctx, string, nmatch, pmatch, naive);
    }
    if (naive) {
        return simulate_posix(ctx, string, nmatch, pmatch,
            [](pctx_t &c) { compute_prectable_naive(c); });
    }
    return simulate_posix(ctx, string, nmatch, pmatch,
        [](pctx_t &c) { compute_prectable_complex(c); });
}

} // namespace libtarvo
} // namespace tarvo
