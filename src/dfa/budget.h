#ifndef TARVO_SRC_DFA_BUDGET_H
#define TARVO_SRC_DFA_BUDGET_H

#include <stddef.h>

namespace tarvo {

// Limits of DFA construction.
//
// A DFA can need exponentially many states in the size of its pattern
// ((a|b)*a(a|b){n} needs 2^(n+1)), and a POSIX kernel of n items keeps an
// n x n precedence table. Determinization, the registerless DFA and the tag
// optimisation therefore count the states they make and the bytes they hold
// (kernels, version vectors, tag histories, commands, states and arcs, the
// optimisation's tables) and end the compile once either passes its limit,
// long before time or memory run out.
//
// The limits leave room for every realistic pattern: DFAs of real-world
// expressions have hundreds of states and take a few megabytes, and
// (a|b)*a(a|b){13} (16385 states) still compiles. At the limits a compile
// ends within seconds and a few hundred megabytes.
//
// A build may lower them (TARVO_DFA_MAX_STATES, TARVO_DFA_MAX_BYTES): the
// fuzz build does, so that every input runs in milliseconds under the
// sanitizers and the run explores many small automata rather than a few
// near the limits.
#ifndef TARVO_DFA_MAX_STATES
#define TARVO_DFA_MAX_STATES 20000
#endif
#ifndef TARVO_DFA_MAX_BYTES
#define TARVO_DFA_MAX_BYTES (size_t(256) << 20)
#endif
constexpr size_t DFA_MAX_STATES = TARVO_DFA_MAX_STATES;
constexpr size_t DFA_MAX_BYTES = TARVO_DFA_MAX_BYTES;

// Ends the compile with the size-limit error (fault TOO_LARGE) when
// `nstates` or `nbytes` exceeds its limit.
void check_dfa_budget(size_t nstates, size_t nbytes);

} // namespace tarvo

#endif // TARVO_SRC_DFA_BUDGET_H
