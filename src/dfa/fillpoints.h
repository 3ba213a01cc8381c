#ifndef TARVO_SRC_DFA_FILLPOINTS_H
#define TARVO_SRC_DFA_FILLPOINTS_H

#include <stddef.h>
#include <vector>

namespace tarvo {

struct dfa_t;

// Not yet visited, and a finished strongly connected component.
constexpr size_t SCC_UND = ~size_t(0) - 1;
constexpr size_t SCC_DONE = ~size_t(0);

// Fill lengths: for every state, how many transitions a matcher can take
// from it before it reaches a state on a cycle or runs out of transitions.
// Only the initial state and the states on cycles (the fill points) keep a
// non-zero value.  `fill` is resized to the number of states, new entries
// SCC_UND; states not reachable from state 0 keep SCC_UND.
void fillpoints(const dfa_t &dfa, std::vector<size_t> &fill);

} // namespace tarvo

#endif // TARVO_SRC_DFA_FILLPOINTS_H
