// Dead-code elimination of tag commands.
//
// With the live-out rows of the liveness analysis, each list of a root, state
// or transition block is walked from its last command to its first, keeping
// the row of versions live after the current command: a command whose result
// is not live there is unlinked (its record stays in the pool); a kept
// command kills its result and makes its source live.  Final and fallback
// lists produce the match's result and are never pruned.
//
// Cost: linear in the number of commands and the sizes of the live sets.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <memory>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

tcmd_t *cfg_t::dce_for_bblock(tcmd_t *cmd, bool *live)
{
    // Reverse the list in place, then relink the kept commands back to
    // front (no scratch: this runs once per list).
    tcmd_t *rev = nullptr;
    for (tcmd_t *p = cmd, *next; p; p = next) {
        next = p->next;
        p->next = rev;
        rev = p;
    }
    tcmd_t *head = nullptr;
    for (tcmd_t *p = rev, *next; p; p = next) {
        next = p->next;
        if (!live[p->lhs]) continue;
        live[p->lhs] = false;
        if (p->rhs != 0) live[p->rhs] = true;
        p->next = head;
        head = p;
    }
    return head;
}

void cfg_t::dce_sets(cfg_t &cfg, const cfg_rows_t &live)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    std::unique_ptr<bool[]> row_buf(new bool[nver]());
    bool *row = row_buf.get();
    std::vector<int32_t> touched;
    for (uint32_t i = 0; i < cfg.nbb_arc; ++i) {
        tcmd_t **cmd = cfg.bblocks[i].cmd;
        // Only the row's own versions and those the list names can be set.
        touched.clear();
        for (const tcmd_t *p = *cmd; p; p = p->next) {
            touched.push_back(p->lhs);
            touched.push_back(p->rhs);
        }
        for (int32_t v : live[i]) row[v] = true;
        *cmd = dce_for_bblock(*cmd, row);
        for (int32_t v : live[i]) row[v] = false;
        for (int32_t v : touched) row[v] = false;
    }
}

void cfg_t::dead_code_elimination(cfg_t &cfg, const bool *live)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    cfg_rows_t rows(cfg.nbb_arc);
    for (uint32_t i = 0; i < cfg.nbb_arc; ++i) {
        for (size_t v = 0; v < nver; ++v) {
            if (live[i * nver + v]) rows[i].push_back(static_cast<int32_t>(v));
        }
    }
    dce_sets(cfg, rows);
}

} // namespace tarvo
