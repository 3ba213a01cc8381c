// What the compiler builds for one pattern, for tarvo-match: the figures of
// --explain and the Graphviz drawings of --dot.
//
// These routines run the library's compile stages directly, the way regcomp
// does, so they see the intermediate automata that a compiled record no
// longer holds (the DFA before tag optimisation, for one). They report bad
// patterns the way regcomp does, so the caller first makes sure that the
// pattern compiles through the public interface.
#ifndef TARVO_CLI_TARVO_MATCH_AUTOMATA_H
#define TARVO_CLI_TARVO_MATCH_AUTOMATA_H

#include <stdio.h>

namespace tarvo {
namespace cli {

// Figures of the NFA and the tagged DFA that regcomp builds under `flags`
// (the tagged DFA of the flags' policy, staDFA if REG_STADFA is set), one
// "name: value" line each.
void explain(FILE *out, const char *pattern, int flags);

// The tagged NFA: alternatives with their preferred arc first, ranges of
// code units, tags (negative ones marked "!"), final states doubled.
void dot_nfa(FILE *out, const char *pattern, int flags);

// The optimised tagged DFA: arcs labelled with their byte classes and tag
// commands, final states doubled with their final commands, staDFA state
// commands in the state, initial commands on the entry arrow.
void dot_dfa(FILE *out, const char *pattern, int flags);

} // namespace cli
} // namespace tarvo

#endif // TARVO_CLI_TARVO_MATCH_AUTOMATA_H
