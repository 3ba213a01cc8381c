// regexec: dispatch to the matcher that the compiled record was made for.
//
// The flags are tested in a fixed order; the same order decides in regcomp
// which context kind is built, so the matcher always finds the structures it
// expects. regcomp builds no record for a combination whose branch is absent
// here.

#include "tarvo/regex.h"

#include "lib/dfa/regexec_dfa.h"
#include "lib/dfa/rldfa.h"
#include "lib/nfa/regexec_nfa_backward.h"
#include "lib/nfa/regexec_nfa_kuklewicz.h"
#include "lib/nfa/regexec_nfa_posix.h"
#include "lib/nfa/regexec_nfa_trie.h"
#include "lib/nfa/simctx.h"
#include "src/dfa/determinization.h"

int regexec(const regex_t *preg, const char *string, size_t nmatch,
            regmatch_t pmatch[], int eflags)
{
    using namespace tarvo::libtarvo;

    const int flags = preg->flags;
    if (flags & REG_NFA) {
        if (flags & REG_LEFTMOST) {
            if (flags & REG_TRIE) {
                return regexec_nfa_leftmost_trie(preg, string, nmatch, pmatch, eflags);
            }
            return regexec_nfa_leftmost(preg, string, nmatch, pmatch, eflags);
        }
        if (flags & REG_BACKWARD) {
            return regexec_nfa_posix_backward(preg, string, nmatch, pmatch, eflags);
        }
        if (!(flags & REG_BACKWARD) && (flags & REG_KUKLEWICZ)) {
            return regexec_nfa_posix_kuklewicz(preg, string, nmatch, pmatch, eflags);
        }
        if (!(flags & (REG_BACKWARD | REG_KUKLEWICZ)) && (flags & REG_TRIE)) {
            return regexec_nfa_posix_trie(preg, string, nmatch, pmatch, eflags);
        }
        if (!(flags & (REG_BACKWARD | REG_KUKLEWICZ | REG_TRIE))) {
            return regexec_nfa_posix(preg, string, nmatch, pmatch, eflags);
        }
        return REG_NOMATCH;
    }
    if (flags & REG_REGLESS) {
        if (flags & REG_LEFTMOST) {
            return regexec_dfa_regless<tarvo::ldetctx_t>(preg, string, nmatch, pmatch, eflags);
        }
        return regexec_dfa_regless<tarvo::pdetctx_t>(preg, string, nmatch, pmatch, eflags);
    }
    if (flags & REG_STADFA) {
        return regexec_dfa<true>(preg, string, nmatch, pmatch, eflags);
    }
    return regexec_dfa<false>(preg, string, nmatch, pmatch, eflags);
}
