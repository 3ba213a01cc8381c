#ifndef TARVO_LIB_RECORD_H
#define TARVO_LIB_RECORD_H

// Releasing the parts of a compiled record, shared by regfree and by a
// compile that fails half-way and unwinds what it has built.

#include <memory>

#include "src/nfa/nfa.h"

namespace tarvo {

struct dfa_t;

namespace libtarvo {

// The NFA with its charset, rule and tag tables.
struct nfa_delete_t {
    void operator()(nfa_t *nfa) const { delete_nfa(nfa); }
};
using nfa_ptr_t = std::unique_ptr<nfa_t, nfa_delete_t>;

// The DFA with what the record owns through it: the version set, the final
// registers and the command pool (the DFA's destructor deletes its states
// only). Null does nothing.
void free_dfa(dfa_t *dfa);

// The simulation context whose history kind `flags` selects, by the rule
// regcomp builds it with; with REG_BACKWARD it releases the forward NFA.
// Null does nothing.
void free_simctx(void *simctx, int flags);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_RECORD_H
