#ifndef TARVO_LIB_NFA_REGEXEC_NFA_KUKLEWICZ_H
#define TARVO_LIB_NFA_REGEXEC_NFA_KUKLEWICZ_H

#include <stddef.h>

#include "lib/nfa/simctx.h"
#include "src/nfa/conf.h"
#include "src/nfa/khistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace libtarvo {

typedef simctx_t<khistory_t> kctx_t;

// Strict weak order of the configurations of one closure for closing tag
// `tag`: by the rank of their origins in the previous step, then by the
// tag's occurrences since the path last crossed a tag of an earlier pair,
// compared from the oldest on. Greater means preferred; the ranks of the
// next step are positions in this order.
struct cmp_posix_t {
    kctx_t &ctx;
    size_t tag;

    bool operator()(const conf_t *lhs, const conf_t *rhs) const;
};

// POSIX submatches by NFA simulation with Kuklewicz-style history
// comparison (REG_NFA | REG_KUKLEWICZ, optionally REG_GTOP).
int regexec_nfa_posix_kuklewicz(const regex_t *preg, const char *string,
                                size_t nmatch, regmatch_t pmatch[], int eflags);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_REGEXEC_NFA_KUKLEWICZ_H
