// Leftmost-greedy submatches by NFA simulation.
//
// One step per input byte over the live configurations, anchored at offset 0;
// the run goes on until the input ends or no configuration is left, and the
// last position at which the final state was reached is the end of the match.
// Each configuration rests in a kernel state (range or final) and owns an
// offset row of ntags entries; configurations are kept in leftmost-greedy
// priority order.
//
// The closure of a step is the depth-first walk from each moving
// configuration's successor state, in priority order, out1 before out2: the
// first arrival at a state comes by the path of highest priority and later
// arrivals are dropped. A configuration reaching a kernel state takes its
// origin's row with the tags of its path folded in (the newest occurrence of
// a tag wins).
//
// Two ways to run the walk give the same result:
//
// - Precomputed closures (lclosure.h), the usual way. At regcomp, the walk
//   from each start state alone is recorded as the list of kernel states it
//   reaches, in order, with the net tag operations of each path. A step goes
//   through the configurations in priority order and through each one's list:
//   a kernel state already taken in this step (by a stamp per kernel state) is
//   skipped, otherwise the configuration takes it with its row and tag slice.
//   No ALT or TAG state is visited and no history is built at match time;
//   folding a row is a memcpy (none if every row continues in place) and one
//   store per tag of the slice.
//
// - The dynamic walk, for records whose tables would exceed their budget
//   (for instance '(a?){1000}', whose thousand start states each reach up to
//   a thousand range states): `reach` is the stack of the walk, states are
//   marked through closure_pos, tags are linked into the one-step history and
//   folded into rows by move_offsets.
//
// Why marking kernel states alone is enough. Let M be the set of states the
// dynamic walk has visited when it starts the closure of configuration i.
// Each earlier walk runs to completion before the next one starts (the
// alternatives it stacks lie above the remaining configurations), so M is
// closed under epsilon arcs: a visited ALT or TAG state has its successors
// visited too. Hence if the lone walk from i's start state reaches state Y
// by its first-arrival path P and Y is not in M, no state of P is in M, and
// the dynamic walk from the same start, which differs from the lone walk
// only by stopping at states of M (whose reachable states are all in M
// again), reaches Y by the same P, in the same relative order. If Y is in M,
// the dynamic walk does not take it. For a kernel state Y, being in M means
// being taken by a configuration of higher priority in this step. So the
// configuration takes exactly the entries of its list whose kernel states no
// earlier configuration took, by the same paths, hence with the same tags.
//
// Invariant: between steps no NFA state is marked as being in the closure;
// between matches every kernel stamp is below the next step's stamp.
// Cost: precomputed closures: O(bytes * (list entries + tag operations of the
// movers)) time plus O(ntags) per moving configuration whose row does not
// continue in place; dynamic walk: O(bytes * (states + tag transitions)) plus
// O(ntags) per moving configuration. All scratch memory is sized at regcomp.

#include "lib/nfa/simctx.h"

#include <assert.h>
#include <string.h>
#include <algorithm>
#include <utility>

#include "lib/nfa/fold_path.h"
#include "src/nfa/lhistory.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

namespace {

typedef simctx_t<lhistory_t> lctx_t;

// The epsilon closure of `reach`, in leftmost-greedy order. A configuration
// popped from the stack is followed down its preferred arcs at once: an
// alternative stacks out2 and goes on with out1, a tag goes on with its
// successor, which visits the states in the order in which pushing both
// arcs and popping out1 would. The positions of the range and final states
// in the closure go to `kernel`, in closure order, so that a step reads
// those alone.
void closure_leftmost(lctx_t &ctx)
{
    std::vector<conf_t> &reach = ctx.reach, &closure = ctx.closure;
    std::vector<uint32_t> &kernel = ctx.kernel;

    closure.clear();
    kernel.clear();
    while (!reach.empty()) {
        conf_t x = reach.back();
        reach.pop_back();

        for (;;) {
            nfa_state_t *s = x.state;

            // Reached before by a path of higher priority.
            if (s->closure_pos != nfa_state_t::NOT_IN_CLOSURE) break;

            s->closure_pos = static_cast<uint32_t>(closure.size());
            closure.push_back(x);

            if (s->kind == nfa_state_t::ALT) {
                reach.push_back({s->alt.out2, x.origin, x.hidx});
                x.state = s->alt.out1;
            } else if (s->kind == nfa_state_t::TAG) {
                x.hidx = ctx.history.link(x.hidx, s->tag.info);
                x.state = s->tag.out;
            } else {
                kernel.push_back(s->closure_pos);
                break;
            }
        }
    }
}

// The simulation with the closures walked at match time.
int match_walking(lctx_t &ctx, const char *string, size_t nmatch, regmatch_t pmatch[])
{
    const nfa_t &nfa = ctx.nfa;

    // Reset the per-match state.
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
    ctx.hidx = 0;
    ctx.step = 0;
    ctx.rule = Rule::NONE;
    ctx.cursor = ctx.marker = string;
    if (!nfa.root) return REG_NOMATCH;
    ctx.reach.push_back({nfa.root, 0, HIST_ROOT});

    for (;;) {
        closure_leftmost(ctx);

        const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
        if (c == 0 || ctx.closure.empty()) break;

        // Step: walk the range and final states backwards so that the
        // configuration of highest priority is pushed last and popped first.
        for (const conf_t &x : ctx.closure) {
            x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        }
        std::vector<conf_t> &moved = ctx.moved;
        moved.clear();
        for (size_t i = ctx.kernel.size(); i > 0; --i) {
            const conf_t &x = ctx.closure[ctx.kernel[i - 1]];
            nfa_state_t *s = x.state;

            if (s->kind == nfa_state_t::FIN) {
                update_offsets(ctx, x, 0xFFFFFFFFu);
            } else if (s->kind == nfa_state_t::RAN && ctx.accepts(s, c)) {
                const uint32_t k = static_cast<uint32_t>(moved.size());
                ctx.reach.push_back({s->ran.out, k, HIST_ROOT});
                moved.push_back(x);
            }
        }
        move_offsets(ctx, moved.data(), moved.size());
        ctx.history.init();
        ++ctx.step;
    }

    // End: restore the marks, and record a match that reaches the end.
    for (const conf_t &x : ctx.closure) {
        x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        if (x.state->kind == nfa_state_t::FIN) {
            update_offsets(ctx, x, 0xFFFFFFFFu);
        }
    }

    if (ctx.rule == Rule::NONE) return REG_NOMATCH;
    write_pmatch(nfa, ctx.match_offsets, string, ctx.marker, nmatch, pmatch);
    return 0;
}

// The simulation over precomputed closures. `cur` holds the configurations
// of the step in priority order, configuration i in row i of old_offsets;
// `next` collects the movers, each with its origin row and tag slice, and
// their rows are built once the step has read every origin row.
int match_precomputed(lctx_t &ctx, const char *string, size_t nmatch, regmatch_t pmatch[])
{
    lclosure_t &t = ctx.lclosures;
    const size_t ntags = ctx.nfa.tags.size();
    const uint32_t *first = t.first.data();
    const lclosure_t::entry_t *entries = t.entries.data();
    const uint32_t *ops = t.ops.data();
    const uint64_t *byte_sets = ctx.byte_sets.data();
    uint32_t *taken = t.taken.data();
    lclosure_t::move_t *cur = t.cur.data(), *next = t.next.data();
    uint32_t stamp = t.stamp;

    const char *marker = nullptr;  // just past the byte read when the final state was last taken
    const char *p = string;
    size_t ncur = 1;
    cur[0] = {0, 0, 0, 0};  // the root closure, row 0

    for (regoff_t step = 0;; ++step) {
        const uint32_t c = static_cast<unsigned char>(*p++);

        // A fresh stamp marks no kernel state as taken.
        if (++stamp == 0) {
            std::fill(t.taken.begin(), t.taken.end(), 0u);
            stamp = 1;
        }

        size_t n = 0;
        bool final_taken = false;
        for (size_t i = 0; i < ncur; ++i) {
            const uint32_t cl = cur[i].closure;
            const lclosure_t::entry_t *e = entries + first[cl];
            const lclosure_t::entry_t *const end = entries + first[cl + 1];
            for (; e != end; ++e) {
                if (taken[e->kernel] == stamp) continue;
                taken[e->kernel] = stamp;

                const uint32_t b = e->byte_set;
                if (b == lclosure_t::FINAL) {
                    // The configuration of highest priority that reaches a
                    // final state gives the match ending before byte c.
                    if (final_taken) continue;
                    final_taken = true;
                    marker = p;
                    if (ntags == 0) continue;
                    memcpy(ctx.match_offsets, ctx.old_offsets + i * ntags, ntags * sizeof(regoff_t));
                    apply_folded(ctx.match_offsets, ops + e->ops, ops + e[1].ops, step);
                } else if (c != 0 && ((byte_sets[4 * b + (c >> 6)] >> (c & 63)) & 1u)) {
                    next[n++] = {e->next, static_cast<uint32_t>(i), e->ops, e[1].ops - e->ops};
                }
            }
        }
        if (n == 0) break;

        // Rows of the movers: in place if each continues the row of its own
        // index, otherwise built in new_offsets, which then becomes old.
        if (ntags != 0) {
            size_t k = 0;
            while (k < n && next[k].origin == k) ++k;
            if (k == n) {
                for (k = 0; k < n; ++k) {
                    const lclosure_t::move_t &m = next[k];
                    apply_folded(ctx.old_offsets + k * ntags, ops + m.ops, ops + m.ops + m.nops, step);
                }
            } else {
                for (k = 0; k < n; ++k) {
                    const lclosure_t::move_t &m = next[k];
                    regoff_t *row = ctx.new_offsets + k * ntags;
                    memcpy(row, ctx.old_offsets + m.origin * ntags, ntags * sizeof(regoff_t));
                    apply_folded(row, ops + m.ops, ops + m.ops + m.nops, step);
                }
                std::swap(ctx.new_offsets, ctx.old_offsets);
            }
        }
        std::swap(cur, next);
        ncur = n;
    }

    t.stamp = stamp;
    if (!marker) return REG_NOMATCH;
    write_pmatch(ctx.nfa, ctx.match_offsets, string, marker, nmatch, pmatch);
    return 0;
}

} // namespace

int regexec_nfa_leftmost(const regex_t *preg, const char *string, size_t nmatch,
                         regmatch_t pmatch[], int /* eflags */)
{
    lctx_t &ctx = *static_cast<lctx_t*>(preg->simctx);
    if (ctx.lclosures.built) return match_precomputed(ctx, string, nmatch, pmatch);
    return match_walking(ctx, string, nmatch, pmatch);
}

} // namespace libtarvo
} // namespace tarvo
