#ifndef TARVO_LIB_NFA_REGEXEC_NFA_POSIX_H
#define TARVO_LIB_NFA_REGEXEC_NFA_POSIX_H

#include <stddef.h>
#include <stdint.h>
#include <utility>
#include <vector>

#include "lib/nfa/simctx.h"
#include "src/dfa/posix_closure.h"
#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "src/re/rule.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace libtarvo {

// POSIX submatches by NFA simulation (REG_NFA without REG_LEFTMOST,
// REG_TRIE, REG_KUKLEWICZ, REG_BACKWARD); REG_GTOP selects the GTOP closure,
// REG_NAIVEPREC the pairwise precedence table.
int regexec_nfa_posix(const regex_t *preg, const char *string, size_t nmatch,
                      regmatch_t pmatch[], int eflags);

typedef simctx_t<phistory_t> pctx_t;

// The simulation loop of regexec_nfa_posix over context `ctx`, with the
// precedence table of each step filled by `fill_prectable(ctx)`. The table
// filler is a parameter so that a checker can observe every table the
// matcher computes; the matcher itself passes one of the two fillers.
template<typename fill_t>
int simulate_posix(pctx_t &ctx, const char *string, size_t nmatch,
                   regmatch_t pmatch[], fill_t fill_prectable)
{
    const nfa_t &nfa = ctx.nfa;
    const bool gtop = (ctx.flags & REG_GTOP) != 0;
    std::vector<conf_t> &reach = ctx.reach, &closure = ctx.closure;

    // Reset the per-match state. The precedence tables are not: in the
    // first step every configuration has origin 0, so no entry is read
    // before this match has written it.
    reach.clear();
    closure.clear();
    ctx.history.init();
    ctx.hidx = 0;
    ctx.step = 0;
    ctx.rule = Rule::NONE;
    ctx.cursor = ctx.marker = string;
    ctx.sorted_confs.clear();
    if (!nfa.root) return REG_NOMATCH;
    reach.push_back({nfa.root, 0, HIST_ROOT});

    // The history is back at its root here and after every step.
    for (;;) {
        if (gtop) {
            closure_posix_gtop(ctx);
        } else {
            closure_posix_gor1(ctx, gor1_seed_t::BY_PRECTABLE);
        }

        const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
        if (c == 0 || closure.empty()) break;

        // Step: the configurations that move on `c` keep their places in
        // order, compacted to the front of the closure, so that position i
        // of the closure is the origin of the i-th new configuration; the
        // final state records the match that ends before `c`.
        reach.clear();
        uint32_t i = 0;
        for (size_t k = 0; k < closure.size(); ++k) {
            const conf_t x = closure[k];
            nfa_state_t *s = x.state;
            s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
            s->next_arc = 0;

            if (s->kind == nfa_state_t::FIN) {
                update_offsets(ctx, x, 0xFFFFFFFFu);
            } else if (s->kind == nfa_state_t::RAN) {
                if (!ctx.accepts(s, c)) continue;
                reach.push_back({s->ran.out, i, HIST_ROOT});
                closure[i] = x;
                ++i;
            }
        }
        closure.resize(i);
        move_offsets(ctx, closure.data(), i);

        // A table of one configuration holds only its diagonal entry, which
        // no comparison reads (configurations of one origin are compared by
        // their histories alone): there is nothing to fill.
        if (i > 1) {
            fill_prectable(ctx);
            std::swap(ctx.new_prectable, ctx.old_prectable);
        }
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

#endif // TARVO_LIB_NFA_REGEXEC_NFA_POSIX_H
