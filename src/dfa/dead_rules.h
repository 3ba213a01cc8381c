#ifndef TARVO_SRC_DFA_DEAD_RULES_H
#define TARVO_SRC_DFA_DEAD_RULES_H

#include <stddef.h>
#include <string>

namespace tarvo {

struct dfa_t;
struct opt_t;
class Msg;

// The DFA with its transitions reversed: for every state the list of
// transitions that lead into it, one reverse arc per (source, class) pair.
struct rdfa_t {
    struct reverse_arc_t {
        size_t dest;           // source state of the DFA transition
        reverse_arc_t *next;   // next reverse arc into the same state
    };
    struct reverse_state_t {
        reverse_arc_t *arcs;   // first arc into this state, null if none
        size_t rule;           // the DFA state's rule, or nrules for none
        bool has_missing_arc;  // some transition of the DFA state is dfa_t::NIL
    };

    size_t nstates;
    size_t nrules;
    reverse_state_t *states;
    reverse_arc_t *arcs;  // room for nstates * nchars arcs

    explicit rdfa_t(const dfa_t &dfa);
    ~rdfa_t();
    rdfa_t(const rdfa_t &) = delete;
    rdfa_t &operator=(const rdfa_t &) = delete;
};

// Marks live[state + nstates * rule] and every predecessor that reaches it,
// carrying the rule backwards; rule nrules (none yet) takes the rule of the
// state it meets.  `live` has nstates * (nrules + 1) entries.
void backprop(const rdfa_t &rdfa, bool *live, size_t rule, size_t state);

// Finds the rule each state can still end with: records which rules shadow
// which, warns about unreachable rules and about the sentinel symbol inside
// rules, drops accepting marks that no input can use, and sets the
// `falls_through` and `needs_fallback` marks of the states.
void cutoff_dead_rules(dfa_t &dfa, const opt_t *opts, const std::string &condname, Msg &msg);

} // namespace tarvo

#endif // TARVO_SRC_DFA_DEAD_RULES_H
