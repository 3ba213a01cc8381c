#ifndef TARVO_LIB_NFA_REGEXEC_NFA_BACKWARD_H
#define TARVO_LIB_NFA_REGEXEC_NFA_BACKWARD_H

#include <stddef.h>

#include "tarvo/regex.h"

namespace tarvo {
namespace libtarvo {

// POSIX submatches by a forward pass that finds the end of the longest match
// and a backward pass over the reversed NFA that keeps tag positions per
// state (REG_NFA | REG_BACKWARD, optionally REG_GTOP). The record's context
// holds the forward NFA and the position-pair arrays.
int regexec_nfa_posix_backward(const regex_t *preg, const char *string,
                               size_t nmatch, regmatch_t pmatch[], int eflags);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_REGEXEC_NFA_BACKWARD_H
