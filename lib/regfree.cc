// regfree: release everything regcomp allocated, in a fixed order.
//
// The range manager, the primary NFA with its tables, the scratch submatch
// array, then the matcher's structures and what regparse and regtstring
// keep, whose kinds are recomputed from the flags by the rule regcomp used to
// build them (never from null tests: the fields of the other kinds are left
// unset). Last, the calling thread's node free lists are cleared. No compiled
// record refers to their nodes, so other records stay valid.

#include "tarvo/regex.h"

#include "lib/dfa/histories.h"
#include "lib/dfa/rldfa.h"
#include "lib/record.h"
#include "src/encoding/range.h"
#include "src/encoding/range_suffix.h"
#include "src/nfa/nfa.h"
#include "src/parse/ast.h"
#include "src/re/rule.h"

void regfree(regex_t *preg)
{
    using namespace tarvo;
    using namespace tarvo::libtarvo;

    // A record that a failed regcompmsg zeroed holds nothing.
    if (!preg->nfa) return;

    delete preg->rmgr;
    // The rule's semantic action was made for this record alone (a forward
    // NFA shares it but never reads it).
    for (const Rule &rule : preg->nfa->rules) delete rule.semact;
    delete_nfa(preg->nfa);
    delete[] preg->pmatch;

    const int flags = preg->flags;
    if (flags & REG_NFA) {
        free_simctx(preg->simctx, flags);
    } else {
        delete[] preg->regs;
        delete[] preg->char2class;
        free_dfa(preg->dfa);
        // The registerless DFA's context, snapshot, states and scratch.
        if (flags & REG_REGLESS) delete preg->rldfa;
    }

    // The automaton, forward NFA and scratch of regparse and regtstring.
    if (owns_histories(flags)) delete preg->hist;

    // The calling thread's node lists; a compile clears them when it ends,
    // so they are normally empty here already.
    AST::flist.clear();
    RangeSuffix::freeList.clear();
}
