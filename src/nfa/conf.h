#ifndef TARVO_SRC_NFA_CONF_H
#define TARVO_SRC_NFA_CONF_H

#include <stdint.h>

namespace tarvo {

struct nfa_state_t;

// Index of the root node of every tag history: no tag yet.
constexpr int32_t HIST_ROOT = 0;

// A configuration of an NFA simulation or of a determinization closure: an
// NFA state, the offset row (or precedence-table row) of the configuration it
// continues from the previous step, and the newest node of its tag history.
struct conf_t {
    nfa_state_t *state;
    uint32_t origin;
    int32_t hidx;
};

} // namespace tarvo

#endif // TARVO_SRC_NFA_CONF_H
