// Leftmost-greedy submatches by NFA simulation.
//
// One step per input byte over the live configurations, anchored at offset 0;
// the run goes on until the input ends or no configuration is left, and the
// last position at which the final state was reached is the end of the match.
//
// The closure is walked depth first with `reach` as its stack, out1 before
// out2, so the first arrival at a state comes by the path of highest
// leftmost-greedy priority and later arrivals are dropped. The closure lists
// the reached states in priority order; a step walks it backwards and pushes
// the successors onto `reach`, so the next closure pops them in the same
// order. Tags met in a closure go into the one-step history; each
// configuration that moves on folds its history into its own offset row.
//
// Invariant: between steps no NFA state is marked as being in the closure.
// Cost: O(bytes * (states + tag transitions)) time, plus O(ntags) per moving
// configuration for its offset row; all scratch memory is sized at regcomp.

#include "lib/nfa/simctx.h"

#include <assert.h>
#include <utility>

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

} // namespace

int regexec_nfa_leftmost(const regex_t *preg, const char *string, size_t nmatch,
                         regmatch_t pmatch[], int /* eflags */)
{
    lctx_t &ctx = *static_cast<lctx_t*>(preg->simctx);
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

} // namespace libtarvo
} // namespace tarvo
