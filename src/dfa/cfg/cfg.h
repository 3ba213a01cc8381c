#ifndef TARVO_SRC_DFA_CFG_CFG_H
#define TARVO_SRC_DFA_CFG_CFG_H

#include <stddef.h>
#include <stdint.h>

namespace tarvo {

struct dfa_t;
struct opt_t;
struct tcmd_t;
struct Rule;

// One basic block: one command list of the DFA, rewritten in place through
// `cmd`, which points at the list head inside the DFA record.
struct cfg_bb_t {
    uint32_t *succ_begin;  // owned array of successor block numbers
    uint32_t *succ_end;
    tcmd_t **cmd;
    const Rule *rule;      // final and fallback blocks only, else null

    cfg_bb_t(const uint32_t *succb, const uint32_t *succe, tcmd_t **cmd, const Rule *rule);
    cfg_bb_t(const cfg_bb_t &) = delete;
    cfg_bb_t &operator=(const cfg_bb_t &) = delete;
};

// The control-flow graph of a tagged DFA's command lists.
//
// Blocks are numbered: 0 the root (the initial commands), then one block per
// state with state commands, per transition with commands (state-major, then
// symbol class), per final state with final commands, and per state that
// needs fallback commands.  An edge b -> c says that list c can be the next
// list to run after list b: walking the DFA from where b leaves it, along
// transitions that carry no commands, c is the first list met.
//
// Invariant: every block below `nbb_arc` (root, state and transition blocks)
// is reachable from the root along successor edges.  Final blocks end a match
// and have no successors; a fallback block's successors are the lists that
// can run after the DFA falls back to the state's rule.
//
// Versions are numbered 1 to `dfa.maxtagver`; 0 is no register.  The passes
// take working arrays indexed by version, V = `dfa.maxtagver` + 1 entries per
// row: `live` has one row per block (the versions live after the block's
// list), `interf` is a V x V matrix, `ver2new` maps old versions to new ones.
struct cfg_t {
    dfa_t &dfa;
    cfg_bb_t *bblocks;
    uint32_t nbb_arc;    // root, state and transition blocks
    uint32_t nbb_final;  // nbb_arc plus final blocks
    uint32_t nbb_all;    // all blocks

    explicit cfg_t(dfa_t &dfa);
    ~cfg_t();
    cfg_t(const cfg_t &) = delete;
    cfg_t &operator=(const cfg_t &) = delete;

    // Numbers the versions that any list or final register mentions densely
    // from 1 in their old order; the others map to 0.  Returns the count.
    static int32_t compact(const cfg_t &cfg, int32_t *ver2new);
    // Rewrites every version through `ver2new` and sets `maxtagver` to
    // `nver`; self-copies that result are unlinked.
    static void renaming(cfg_t &cfg, const int32_t *ver2new, int32_t nver);
    static void liveness_analysis(const cfg_t &cfg, bool *live);
    static void dead_code_elimination(cfg_t &cfg, const bool *live);
    static void interference(const cfg_t &cfg, const bool *live, bool *interf);
    static int32_t variable_allocation(const cfg_t &cfg, const bool *interf, int32_t *ver2new);
    static void normalization(cfg_t &cfg, const opt_t *opts);

    // Turns the versions live after the list into those live before it.
    static void live_through_bblock(const tcmd_t *cmd, bool *live);
    // Unlinks the commands of the list whose result nobody reads, given the
    // versions live after it; `live` ends as the versions live before it.
    // Returns the new head.
    static tcmd_t *dce_for_bblock(tcmd_t *cmd, bool *live);
};

// Removes dead tag commands of a register DFA, merges versions whose values
// never coexist into one register, numbers the registers densely from 1 and
// brings every command list into canonical order.  Afterwards the DFA needs
// `maxtagver` + 1 registers.
void compact_and_optimize_tags(const opt_t *opts, dfa_t &dfa);

} // namespace tarvo

#endif // TARVO_SRC_DFA_CFG_CFG_H
