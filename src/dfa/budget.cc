// Limits of DFA construction: the check shared by every stage that builds
// or rewrites a DFA. The message follows the NFA's size-limit message.
#include "src/dfa/budget.h"

#include <stdlib.h>

#include "src/msg/msg.h"

namespace tarvo {

void check_dfa_budget(size_t nstates, size_t nbytes)
{
    if (nstates > DFA_MAX_STATES) {
        error("regular expression is too large: its DFA would need more than %zu states",
              DFA_MAX_STATES);
        exit(1);
    }
    if (nbytes > DFA_MAX_BYTES) {
        error("regular expression is too large: its DFA would need more than %zu bytes",
              DFA_MAX_BYTES);
        exit(1);
    }
}

} // namespace tarvo
