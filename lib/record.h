#ifndef TARVO_LIB_RECORD_H
#define TARVO_LIB_RECORD_H

// Releasing the parts of a compiled record, shared by regfree and by a
// compile that fails half-way and unwinds what it has built.

#include <memory>

#include "src/nfa/nfa.h"
#include "src/re/re.h"

namespace tarvo {

struct dfa_t;

namespace libtarvo {

// The NFA with its charset, rule and tag tables.
struct nfa_delete_t {
    void operator()(nfa_t *nfa) const { delete_nfa(nfa); }
};
using nfa_ptr_t = std::unique_ptr<nfa_t, nfa_delete_t>;

// The three tables that a RESpec creates (charset, rules, tags) belong to
// no one until an NFA takes them over; this holds them meanwhile, from the
// lowering through the tag passes, and releases them unless disarmed.
// Inline, so that the matchers' directory may use them too.
struct respec_tables_t {
    const RESpec *respec;

    ~respec_tables_t() {
        if (!respec) return;
        delete &respec->charset;
        delete &respec->rules;
        delete &respec->tags;
    }
};

// The NFA of a lowered expression; it takes over the RESpec's tables, which
// are released if it cannot be built.
inline nfa_ptr_t build_nfa(const RESpec &respec)
{
    respec_tables_t tables = {&respec};
    nfa_ptr_t nfa(new nfa_t(respec));
    tables.respec = nullptr;
    return nfa;
}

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
