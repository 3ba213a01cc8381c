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
// Invariant: between steps no NFA state is marked as being in the closure,
// and every GOR1 and GTOP mark is clear.
// Cost per step: the closure (each comparison walks the step's history)
// plus the table, O(n^2 + history) by the walk or O(n^2 * depth) pairwise,
// n the number of surviving configurations; O(ntags) per moving
// configuration for its offset row. All tables are sized at regcomp.

#include "lib/nfa/regexec_nfa_posix.h"

#include "src/dfa/posix_precedence.h"

namespace tarvo {
namespace libtarvo {

int regexec_nfa_posix(const regex_t *preg, const char *string, size_t nmatch,
                      regmatch_t pmatch[], int /* eflags */)
{
    pctx_t &ctx = *static_cast<pctx_t*>(preg->simctx);

    if (ctx.flags & REG_NAIVEPREC) {
        return simulate_posix(ctx, string, nmatch, pmatch,
            [](pctx_t &c) { compute_prectable_naive(c); });
    }
    return simulate_posix(ctx, string, nmatch, pmatch,
        [](pctx_t &c) { compute_prectable_complex(c); });
}

} // namespace libtarvo
} // namespace tarvo
