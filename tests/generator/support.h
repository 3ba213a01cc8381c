// Test support for the generator passes: a multi-rule rule set lowered
// and determinized the way a generator front end would, the walk of a DFA on
// an input, and an interpreter of frozen DFAs.
//
// The interpreter runs a DFA the way generated code does: it remembers the
// last accepting state, and when the input stops in a state without a rule
// it returns there and runs that state's fallback commands; a match that
// ends in an accepting state runs its final commands.  Command lists are
// read through their identifiers (the DFA must be frozen).  Registers start
// as -2, a value no command writes, so that a value read from a register
// nothing set shows up in the submatches.
#ifndef TARVO_TESTS_GENERATOR_SUPPORT_H
#define TARVO_TESTS_GENERATOR_SUPPORT_H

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
namespace gentest {

// Rule i is reported at RULES_FILE:(FIRST_LINE + i):1.
extern const char *const RULES_FILE;
constexpr uint32_t FIRST_LINE = 10;

struct rules_options_t {
    bool posix = true;
    bool stadfa = false;
    uint32_t eof = NOEOF;
    uint32_t sentinel = NOSENTINEL;
    bool fill_use = true;
    size_t default_rule = Rule::NONE;
    size_t eof_rule = Rule::NONE;
    // Determinization records the rules that shadow each other only while
    // the unreachable-rules warning is on.
    bool record_shadows = false;
};

// A DFA of several rules, every warning off (tests enable what they check).
struct rules_dfa_t {
    conopt_t con;
    const opt_t *opts;
    Msg msg;
    RangeMgr rm;
    std::vector<ASTRule> rules;
    RESpec *respec;
    nfa_t *nfa;
    dfa_t *dfa;
    uint64_t char2class[256];

    rules_dfa_t(const std::vector<std::string> &patterns, const rules_options_t &o = rules_options_t());
    ~rules_dfa_t();
    rules_dfa_t(const rules_dfa_t &) = delete;
    rules_dfa_t &operator=(const rules_dfa_t &) = delete;

    // The state reached from state 0 on `input`, or dfa_t::NIL.
    size_t after(const std::string &input) const;
};

// Frees what a DFA record's owner frees besides the record.
void delete_dfa(dfa_t *dfa);

// Submatches "(0,2)(?,?)" of the frozen DFA on `subject` (up to its NUL),
// `nsub` groups including the whole match; "no match" when none.  With
// `stadfa` the state commands run in each state before it is left.
// `*fell_back` (if given) tells whether the match came from fallback commands.
std::string run_frozen(const dfa_t &dfa, const uint64_t *char2class, bool stadfa,
                       size_t nsub, const std::string &subject, bool *fell_back = nullptr);

} // namespace gentest
} // namespace tarvo

#endif // TARVO_TESTS_GENERATOR_SUPPORT_H
