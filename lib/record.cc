/*
 * Releases a record's matcher structures: a DFA with the tables it holds, or a simulation context
 * cast back to the history type its flags chose.
 */
#include "lib/record.h"

#include <set>

#include "lib/dfa/regexec_dfa.h"
#include "lib/nfa/simctx.h"
#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/nfa/khistory.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/phistory.h"
#include "src/nfa/zhistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace libtarvo {

void free_dfa(dfa_t *dfa)
{
    if (!dfa) return;
    // Members are freed before the DFA itself, whose deletion ends access to them.
    delete &dfa->history_versions;
    delete[] dfa->final_versions;
    delete &dfa->tcpool;
    // regcomp makes every record's DFA with its matcher's tables.
    delete static_cast<dfa_matcher_t *>(dfa);
}

void free_simctx(void *simctx, int flags)
{
    if (!simctx) return;
    // Same test order as regcomp, so REG_TRIE wins over the other flags.
    if (flags & REG_TRIE) {
        delete static_cast<simctx_t<zhistory_t>*>(simctx);
    } else if (flags & REG_LEFTMOST) {
        delete static_cast<simctx_t<lhistory_t>*>(simctx);
    } else if (flags & REG_KUKLEWICZ) {
        delete static_cast<simctx_t<khistory_t>*>(simctx);
    } else {
        delete static_cast<simctx_t<phistory_t>*>(simctx);
    }
}

} // namespace libtarvo
} // namespace tarvo
