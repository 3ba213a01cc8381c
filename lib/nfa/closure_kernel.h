#ifndef TARVO_LIB_NFA_CLOSURE_KERNEL_H
#define TARVO_LIB_NFA_CLOSURE_KERNEL_H

#include <vector>

#include "src/dfa/posix_closure.h"
#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"

namespace tarvo {
namespace libtarvo {

// One closure of a precomputed table, run at regcomp by the matcher's own
// code over the configurations the caller put in ctx.reach: GTOP if `gtop`,
// else GOR1 seeded by `seed`. Its kernel states (range and final states) go
// to `kept` in closure order, and the marks of every state it reached are
// reset as a matcher's step resets them, so that the context is left as
// between steps whatever the caller does next (even give up over budget).
template<typename ctx_t>
void run_kernel_closure(ctx_t &ctx, bool gtop, gor1_seed_t seed, std::vector<conf_t> &kept)
{
    if (gtop) {
        closure_posix_gtop(ctx);
    } else {
        closure_posix_gor1(ctx, seed);
    }
    kept.clear();
    for (const conf_t &x : ctx.closure) {
        x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        x.state->next_arc = 0;
        if (x.state->kind == nfa_state_t::RAN || x.state->kind == nfa_state_t::FIN) {
            kept.push_back(x);
        }
    }
}

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_CLOSURE_KERNEL_H
