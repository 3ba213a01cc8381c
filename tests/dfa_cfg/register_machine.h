#ifndef TARVO_TESTS_DFA_CFG_REGISTER_MACHINE_H
#define TARVO_TESTS_DFA_CFG_REGISTER_MACHINE_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/encoding/range.h"
#include "src/msg/msg.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/re/re.h"

namespace tarvo {
namespace test {

// The flag bits of the public header (which cannot be included next to
// GoogleTest's).
constexpr int LEFTMOST = 0x80;
constexpr int STADFA = 0x2000;

// The register-DFA half of regcomp, with the tag optimisation on or off.
struct compiled_t {
    const opt_t *opts;
    Msg msg;
    RangeMgr rm;
    std::vector<ASTRule> rules;
    RESpec *respec;
    nfa_t *nfa;
    dfa_t *dfa;
    size_t char2class[256];
    size_t nsub;
    tagver_t maxtagver_before;  // registers before the optimisation

    compiled_t(const char *re, int flags, bool optimise);
    ~compiled_t();
    compiled_t(const compiled_t &) = delete;
    compiled_t &operator=(const compiled_t &) = delete;
};

// Runs the DFA on `subject` as the register matcher does (commands on
// transitions, or on states for staDFA; the last final state wins; a
// register keeps the newest value).  Returns the match length, or -1 for no
// match; `tagval` gets every tag's value.
//
// Like the library's matcher, it keeps the tag values of the last final
// state as they were when the DFA left it: the register graph knows no path
// on which a match falls back, so the registers that a final state's
// commands read may be reused after it.
int64_t run(const compiled_t &c, const std::string &subject, bool stadfa,
            std::vector<int64_t> &tagval);

// Submatches from tag values, group 0 first: "(so,eo)" or "(?,?)" per group,
// separated by ','.
std::string submatches(const compiled_t &c, int64_t len, const std::vector<int64_t> &tagval);

// The state the optimisation leaves: every register a command, a final
// register or a history register names is in 1 to maxtagver, and (outside
// staDFA) in every run of copies no copy overwrites a register that a later
// copy of the run reads.  Describes the first violation in `why`.
bool registers_well_formed(const dfa_t &dfa, bool stadfa, std::string &why);

// An expected text of the conformance tables with only the last pair of
// every group, in the form of `submatches`.
std::string last_pairs(const char *expect);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_DFA_CFG_REGISTER_MACHINE_H
