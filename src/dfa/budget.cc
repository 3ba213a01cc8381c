// Limits of DFA construction: the check shared by every stage that builds
// or rewrites a DFA. The message follows the NFA's size-limit message; under
// a capture the compile ends by throwing, and the stages hold what they built
// in owners whose destructors release it.
#include "src/dfa/budget.h"

#include "src/msg/msg.h"

namespace tarvo {

void check_dfa_budget(size_t nstates, size_t nbytes)
{
    if (nstates > DFA_MAX_STATES) {
        error(fault_t::TOO_LARGE,
              "regular expression is too large: its DFA would need more than %zu states",
              DFA_MAX_STATES);
        fail_compile(fault_t::TOO_LARGE);
    }
    if (nbytes > DFA_MAX_BYTES) {
        error(fault_t::TOO_LARGE,
              "regular expression is too large: its DFA would need more than %zu bytes",
              DFA_MAX_BYTES);
        fail_compile(fault_t::TOO_LARGE);
    }
}

} // namespace tarvo
