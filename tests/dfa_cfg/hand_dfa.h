#ifndef TARVO_TESTS_DFA_CFG_HAND_DFA_H
#define TARVO_TESTS_DFA_CFG_HAND_DFA_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "tests/re/re_test_util.h"

namespace tarvo {
namespace test {

// Command lists in a compact text form, commands in execution order,
// separated by blanks:
//   "x=c"      set x to the current position
//   "x=b"      set x to no value
//   "x=y"      copy y into x
//   "x=y+cb"   add: x := y extended by the history, newest element first
//              ("c" for the position, "b" for no value)
// The empty list is "".
std::string dump(const tcmd_t *list);

// A tagged DFA made by hand: `nstates` states over `nchars` classes, every
// arc NIL and every list empty, one rule owning tags [0, ntags), all of them
// variable, with final registers 0.  The tables come from a lowered dummy
// pattern and are replaced; the record is released like the library does.
struct hand_dfa_t {
    lowered_t low;
    nfa_t *nfa;
    dfa_t *dfa;
    const opt_t *opts;  // optimize_tags on; stadfa as asked

    hand_dfa_t(size_t nstates, size_t nchars, size_t ntags, tagver_t maxtagver,
               bool stadfa = false);
    ~hand_dfa_t();

    // Parses a list in the text form into pool commands.
    tcmd_t *list(const std::string &text);
    dfa_state_t &state(size_t i) { return *dfa->states[i]; }
    void arc(size_t from, size_t k, size_t to, const std::string &cmds = "");
    void final(size_t s, const std::string &cmds = "");
    void set_final_versions(const std::vector<tagver_t> &vers);
    std::vector<tagver_t> final_versions() const;
};

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_DFA_CFG_HAND_DFA_H
