// Tagged DFAs built by hand, matched with the register DFA matcher.
//
// A hand DFA runs over the symbol classes and the tag table of a pattern
// compiled for the tagged DFA, so that the matcher's loop, its command
// execution and the reading of tag values can be tested apart from
// determinization and tag optimisation. Compiled without GoogleTest, whose
// headers collide with the library's public header.
#ifndef TARVO_TESTS_DFA_EXEC_DFA_PROBE_H
#define TARVO_TESTS_DFA_EXEC_DFA_PROBE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace tarvo {
namespace test {

// One command: lhs := rhs, lhs := the position, or lhs := no value.
struct hand_cmd_t {
    enum kind_t { COPY, SET, UNSET } kind;
    int32_t lhs;
    int32_t rhs;
};

struct hand_arc_t {
    char byte;        // any byte of the target class
    uint32_t target;
    std::vector<hand_cmd_t> commands;
};

struct hand_state_t {
    bool final;
    std::vector<hand_arc_t> arcs;         // other classes: no transition
    std::vector<hand_cmd_t> final_commands;
    std::vector<hand_cmd_t> state_commands;  // staDFA only
};

// How a tag's value is read: from its final register, or at a fixed
// distance from another tag or (base -1) from the end of the match.
struct hand_tag_t {
    bool fixed;
    int32_t final_version;  // not fixed
    int32_t base;           // fixed: tag index, or -1 for the end of the match
    uint32_t dist;          // fixed
    bool fictive;           // the pair this opening tag starts is not reported
};

struct hand_dfa_t {
    const char *pattern;    // gives the symbol classes and the tag table
    int32_t maxtagver;
    std::vector<hand_cmd_t> init_commands;
    std::vector<hand_state_t> states;
    std::vector<hand_tag_t> tags;  // one per tag of the pattern
};

// Compiles `dfa.pattern` for the tagged DFA, replaces its DFA by the hand
// one and matches `subject` with the plain or the staDFA matcher. `pmatch`
// gets `nmatch` entries, each preset to {-7, -7} so that entries left
// unwritten show. Returns the matcher's result.
int run_hand_dfa(const hand_dfa_t &dfa, bool stadfa, const char *subject, size_t nmatch,
                 std::vector<std::pair<int64_t, int64_t>> &pmatch);

// Number of tags of the pattern compiled for the tagged DFA.
size_t pattern_tags(const char *pattern);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_DFA_EXEC_DFA_PROBE_H
