// A tagged DFA built from a pattern the way regcomp builds it (before the
// tag optimisation), a test-only interpreter of its commands, and a text
// dump of its states.
//
// The interpreter runs the DFA with one register per version, as determinized;
// registers start as -2, a value no command writes, so that a final value
// read from a register that nothing set shows up in the submatches. It runs
// the final commands of a state when the state is entered, not when the match
// ends: after the last final state the match may go on through states that
// reuse its registers before it falls back.
#ifndef TARVO_TESTS_DFA_HARNESS_H
#define TARVO_TESTS_DFA_HARNESS_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "src/dfa/determinization.h"
#include "src/encoding/range.h"
#include "src/msg/msg.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/re/re.h"

namespace tarvo {
namespace dfatest {

struct variant_t {
    bool posix;         // POSIX disambiguation, else leftmost-greedy
    bool stadfa;
    bool gtop;          // GTOP closure, else GOR1
    bool naiveprec;     // pairwise precedence tables
    bool lookahead;     // TDFA(1), else TDFA(0)
    const char *name;
};

// The variants that the tests run.
extern const variant_t VARIANTS[];
extern const size_t NVARIANTS;
// Indices of the variants that regcomp uses (GOR1, table walk, TDFA(1)).
extern const size_t LIBRARY_VARIANTS[];
extern const size_t NLIBRARY_VARIANTS;

struct built_dfa_t {
    conopt_t con;
    const opt_t *opts;
    Msg msg;
    RangeMgr rm;
    std::vector<ASTRule> rules;
    RESpec *respec;
    nfa_t *nfa;
    dfa_t *dfa;
    uint64_t char2class[256];

    // Without `determinize` the DFA record is created but left empty, for
    // tests that drive the construction step by step.
    built_dfa_t(const char *pattern, const variant_t &v, bool determinize = true);
    ~built_dfa_t();
    built_dfa_t(const built_dfa_t &) = delete;
    built_dfa_t &operator=(const built_dfa_t &) = delete;

    size_t nsub() const { return nfa->rules[0].ncap + 1; }
};

// "(0,2)(?,?)" per submatch for a match, "no match" otherwise.
std::string run(const built_dfa_t &b, const std::string &subject);

// The expected result of a table row (its submatch text, null for no
// match) in the form `run` gives: the last pair of every group.
std::string render_expect(const char *expect);

// Runs the commands of list `p` on the registers (one per version) at
// position `pos`: a set or add command writes `pos` or -1 (no value), a
// copy the value of its source.
void execute(std::vector<int64_t> &regs, const tcmd_t *p, int64_t pos);

// The `nsub` submatches of a match of length `len` as "(0,2)(?,?)", from
// the final registers of the DFA (and the fixed tags computed from them).
std::string submatches(const dfa_t &dfa, const std::vector<int64_t> &regs, int64_t len,
                       size_t nsub);

// States, arcs by symbol class and commands, one line each.
std::string dump(const built_dfa_t &b);

// "2=1 3=C 4=1+BC": copy, set (C position, B no value) and add commands.
std::string show_commands(const tcmd_t *p);

} // namespace dfatest
} // namespace tarvo

#endif // TARVO_TESTS_DFA_HARNESS_H
