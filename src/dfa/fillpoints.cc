#include "src/dfa/fillpoints.h"

// Fill points of a DFA.
//
// First Tarjan's algorithm (R. Tarjan, "Depth-first search and linear graph
// algorithms", 1972), in iterative form from state 0, finds the states that
// lie on no cycle: a component of one state without a transition to itself.
// The visit number of a state is the depth of the component stack at its
// first visit.  Then a second depth-first walk gives each state the longest
// run of transitions through acyclic states, where a transition into a state
// on a cycle counts 1 and ends the run.  A state outside every cycle is
// never its own descendant, so its value is final whenever a predecessor
// reads it.  Last, the acyclic states other than state 0 are reset to 0:
// only the initial state and the states on cycles are fill points.
//
// Both walks use explicit stacks: an entry per state on the current path
// (at most nstates), and each transition is examined once per walk.

#include <algorithm>
#include <deque>
#include <vector>

#include "src/dfa/dfa.h"

namespace tarvo {

void fillpoints(const dfa_t &dfa, std::vector<size_t> &fill)
{
    const size_t nstates = dfa.states.size();
    const size_t nchars = dfa.nchars;
    if (nstates == 0) return;

    std::vector<bool> acyclic(nstates, false);
    std::vector<size_t> lowlink(nstates, SCC_UND);
    std::deque<size_t> scc_stack;

    // Strongly connected components.
    struct scc_entry_t { size_t state, next, visit; };
    std::vector<scc_entry_t> stack;
    stack.push_back({0, 0, 0});
    while (!stack.empty()) {
        const size_t i = stack.back().state;
        size_t k = stack.back().next, v = stack.back().visit;
        stack.pop_back();

        const size_t *arcs = dfa.states[i]->arcs;
        if (k == 0) {
            v = scc_stack.size();
            lowlink[i] = v;
            scc_stack.push_back(i);
        } else {
            lowlink[i] = std::min(lowlink[i], lowlink[arcs[k - 1]]);
        }

        bool descended = false;
        for (; k < nchars; ++k) {
            const size_t t = arcs[k];
            if (t == dfa_t::NIL) continue;
            if (lowlink[t] == SCC_UND) {
                stack.push_back({i, k + 1, v});
                stack.push_back({t, 0, 0});
                descended = true;
                break;
            }
            lowlink[i] = std::min(lowlink[i], lowlink[t]);
        }
        if (descended || lowlink[i] != v) continue;

        // i is the root of a component.
        if (scc_stack.back() != i) {
            acyclic[i] = false;
        } else if (nchars == 0) {
            acyclic[i] = true;
        } else {
            acyclic[i] = std::find(arcs, arcs + nchars, i) == arcs + nchars;
        }
        for (;;) {
            const size_t j = scc_stack.back();
            scc_stack.pop_back();
            lowlink[j] = SCC_DONE;
            if (j == i) break;
        }
    }

    // Fill lengths.
    fill.resize(nstates, SCC_UND);
    std::vector<std::pair<size_t, size_t>> walk;
    walk.push_back({0, 0});
    while (!walk.empty()) {
        const size_t i = walk.back().first;
        size_t k = walk.back().second;
        walk.pop_back();

        const size_t *arcs = dfa.states[i]->arcs;
        if (k == 0) {
            if (fill[i] != SCC_UND) continue;
            fill[i] = 0;
        } else {
            const size_t t = arcs[k - 1];
            fill[i] = std::max(fill[i], (acyclic[t] ? fill[t] : 0) + 1);
        }
        for (; k < nchars; ++k) {
            const size_t u = arcs[k];
            if (u == dfa_t::NIL) continue;
            walk.push_back({i, k + 1});
            walk.push_back({u, 0});
            break;
        }
    }

    // Only the initial state and the states on cycles are fill points.
    if (nstates < 2) return;
    for (size_t i = 1; i < nstates; ++i) {
        if (acyclic[i]) fill[i] = 0;
    }
}

} // namespace tarvo
