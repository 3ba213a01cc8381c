// regfree: release everything regcomp allocated, in a fixed order.
//
// The range manager, the primary NFA with its tables, the scratch submatch
// array, then the matcher's structures, whose kind is recomputed from the
// flags by the rule regcomp used to build them (never from null tests: the
// fields of the other kinds are left unset). Last, the global free lists are
// cleared: every syntax-tree node and every range-suffix node made by any
// regcomp since the last clear is deleted. No compiled record refers to
// them, so other records stay valid.

#include "tarvo/regex.h"

#include "lib/dfa/regexec_dfa.h"
#include "lib/dfa/rldfa.h"
#include "lib/nfa/simctx.h"
#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/encoding/range.h"
#include "src/encoding/range_suffix.h"
#include "src/nfa/khistory.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "src/nfa/zhistory.h"
#include "src/parse/ast.h"
#include "src/re/rule.h"

void regfree(regex_t *preg)
{
    using namespace tarvo;
    using namespace tarvo::libtarvo;

    delete preg->rmgr;
    // The rule's semantic action was made for this record alone (a forward
    // NFA shares it but never reads it); releasing it here keeps a series
    // of compilations from growing SemAct::flist until the process exits.
    for (const Rule &rule : preg->nfa->rules) delete rule.semact;
    delete_nfa(preg->nfa);
    delete[] preg->pmatch;

    const int flags = preg->flags;
    if (flags & REG_NFA) {
        if (flags & REG_TRIE) {
            delete static_cast<simctx_t<zhistory_t>*>(preg->simctx);
        } else if (flags & REG_LEFTMOST) {
            delete static_cast<simctx_t<lhistory_t>*>(preg->simctx);
        } else if (flags & REG_KUKLEWICZ) {
            delete static_cast<simctx_t<khistory_t>*>(preg->simctx);
        } else if (!(flags & REG_KUKLEWICZ)) {
            delete static_cast<simctx_t<phistory_t>*>(preg->simctx);
        }
    } else {
        delete[] preg->regs;
        delete[] preg->char2class;
        // The DFA's destructor deletes its states; the version set, the
        // final registers and the command pool belong to the record.
        dfa_matcher_t *dfa = static_cast<dfa_matcher_t *>(preg->dfa);
        delete &dfa->history_versions;
        delete[] dfa->final_versions;
        delete &dfa->tcpool;
        delete dfa;
        // The registerless DFA's context, snapshot, states and scratch.
        if (flags & REG_REGLESS) delete preg->rldfa;
    }

    AST::flist.clear();
    RangeSuffix::freeList.clear();
}
