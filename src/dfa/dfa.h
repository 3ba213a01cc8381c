#ifndef TARVO_SRC_DFA_DFA_H
#define TARVO_SRC_DFA_DFA_H

#include <stddef.h>
#include <stdint.h>
#include <set>
#include <vector>

#include "src/dfa/tcmd.h"
#include "src/re/rule.h"
#include "src/re/tag.h"
#include "src/util/slab_allocator.h"

namespace tarvo {

struct nfa_t;

// One state of a tagged DFA.
//
// `commands` has nchars + 2 entries: one per symbol class (the commands of
// that transition), then the final commands (run when a match ends here),
// then the fallback commands (left empty by determinization).
struct dfa_state_t {
    size_t *arcs;              // target per symbol class, dfa_t::NIL for none
    tcmd_t **commands;         // nchars + 2 lists, in the block of `arcs`;
                               // null once the lists are frozen to ids
    uint32_t *command_ids;     // identifier slots, unused by the matchers
    tcmd_t *state_commands;    // staDFA: run while in this state
    uint32_t state_commands_id;
    size_t rule;               // rule matched when input ends here, or Rule::NONE
    bool falls_through;
    bool needs_fallback;
    bool owns_block;           // `arcs` is a block of its own, freed with the state

    // Made with no transitions: every arc dfa_t::NIL, every list empty. The
    // arcs and lists live in `block` (block_size(nchars) bytes that outlive
    // the state, such as the DFA's `state_blocks`) or, without one, in a
    // block of the state's own.
    explicit dfa_state_t(size_t nchars, void *block = nullptr);
    static size_t block_size(size_t nchars);

    // Records come from a per-thread pool of freed ones (see dfa.cc): a DFA
    // makes its states one by one and frees them all together, and the
    // next compilation makes as many again.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);
    ~dfa_state_t();
    dfa_state_t(const dfa_state_t &) = delete;
    dfa_state_t &operator=(const dfa_state_t &) = delete;
};

// A tagged DFA: states over symbol classes, whose transitions and final
// states carry tag commands on registers 1 to `maxtagver`.
//
// The symbol classes, rules and tags are the NFA's tables (referenced, not
// owned). The destructor deletes the states only: `history_versions`,
// `final_versions` and `tcpool` are freed by the record's owner.
struct dfa_t {
    static constexpr uint32_t NIL = 0xFFFFFFFFu;

    std::vector<dfa_state_t *> states;  // state 0 is the initial state
    size_t nchars;                      // number of symbol classes
    std::vector<uint32_t> &charset;     // class k is [charset[k], charset[k + 1])
    std::vector<Rule> &rules;
    std::vector<Tag> &tags;
    std::set<tagver_t> &history_versions;  // registers holding whole histories
    tagver_t *final_versions;           // per tag: register of its final value, 0 if fixed
    tcpool_t &tcpool;
    tagver_t maxtagver;                 // highest register in use
    tcmd_t *init_commands;              // run once before the first symbol
    uint32_t init_commands_id;
    size_t default_rule;
    size_t eof_rule;
    // Arcs and command lists of the states made by determinization: one
    // bump allocation per state instead of a heap block each.
    slab_allocator_t<262144, 8> state_blocks;

    dfa_t(const nfa_t &nfa, size_t default_rule, size_t eof_rule);
    ~dfa_t();
    dfa_t(const dfa_t &) = delete;
    dfa_t &operator=(const dfa_t &) = delete;
};

} // namespace tarvo

#endif // TARVO_SRC_DFA_DFA_H
