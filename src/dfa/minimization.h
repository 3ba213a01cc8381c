#ifndef TARVO_SRC_DFA_MINIMIZATION_H
#define TARVO_SRC_DFA_MINIMIZATION_H

#include <stdint.h>

namespace tarvo {

struct dfa_t;

typedef uint32_t dfa_minimization_t;
constexpr dfa_minimization_t MINIMIZATION_TABLE = 0;  // distinguishability table
constexpr dfa_minimization_t MINIMIZATION_MOORE = 1;  // Moore's partition refinement

// Merges equivalent states of a frozen DFA (one whose command lists are
// identifiers, see freeze_tags) in place: two states merge when they accept
// the same rule, have the same final and state commands, and for every
// symbol class the same transition commands into equivalent targets.  The
// survivors keep their order and state 0 stays initial.  Both methods give
// the same partition.  Any other method prints "tarvo: error: unknown DFA
// minimization method <n>" and exits with status 1.
void minimization(dfa_t &dfa, dfa_minimization_t method);

} // namespace tarvo

#endif // TARVO_SRC_DFA_MINIMIZATION_H
