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
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

namespace {

// Reverses a command list in place and returns its new head.
tcmd_t *reversed(tcmd_t *cmd)
{
    tcmd_t *rev = nullptr;
    for (tcmd_t *p = cmd, *next; p; p = next) {
        next = p->next;
        p->next = rev;
        rev = p;
    }
    return rev;
}

} // namespace

tcmd_t *cfg_t::dce_for_bblock(tcmd_t *cmd, bool *live)
{
    // Reverse the list in place, then relink the kept commands back to
    // front (no scratch: this runs once per list).
    tcmd_t *rev = reversed(cmd);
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

void cfg_t::dce_sets(cfg_t &cfg, const cfg_live_t &live)
{
    // The row of live versions as stamps: v is live when live_at[v] is the
    // current list's number, so moving to the next list clears the row in
    // one step, whatever was set.  Numbers start at 1 and each list takes
    // one; blocks below nbb_arc are far fewer than 2^32 - 1.
    // The kept commands also mark their versions in the graph's scratch
    // (see cfg_scratch_t::mentioned), so that narrowing need not walk these
    // lists again.
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    std::vector<uint32_t> live_at(nver, 0);
    cfg_scratch_t &w = cfg.scratch;
    w.mentioned.assign(nver, 0);
    uint8_t *const mentioned = w.mentioned.data();
    const bool gathered = w.lists_valid && w.lists_first.size() > cfg.nbb_arc;
    w.lists_valid = false;
    for (uint32_t i = 0; i < cfg.nbb_arc; ++i) {
        tcmd_t **cmd = cfg.bblocks[i].cmd;
        if (!*cmd) continue;
        if (!(*cmd)->next) {
            // One command (most lists): it stays when its result is in the
            // sorted live-out set.
            const int32_t l = (*cmd)->lhs;
            bool keep = false;
            for (int32_t v : live[i]) {
                if (v < l) continue;
                keep = v == l;
                break;
            }
            if (!keep) {
                *cmd = nullptr;
            } else {
                mentioned[static_cast<size_t>(l)] = 1;
                mentioned[static_cast<size_t>((*cmd)->rhs)] = 1;
            }
            continue;
        }
        const uint32_t now = i + 1;
        for (int32_t v : live[i]) live_at[static_cast<size_t>(v)] = now;

        // Walk the list back to front, relinking the kept commands: in the
        // lists that liveness gathered when they are there, else after
        // reversing the list in place.
        tcmd_t *head = nullptr;
        auto visit = [&](tcmd_t *p, int32_t lhs, int32_t rhs) {
            uint32_t &l = live_at[static_cast<size_t>(lhs)];
            if (l != now) return;
            l = 0;
            if (rhs != 0) live_at[static_cast<size_t>(rhs)] = now;
            mentioned[static_cast<size_t>(lhs)] = 1;
            mentioned[static_cast<size_t>(rhs)] = 1;
            p->next = head;
            head = p;
        };
        const uint32_t f = gathered ? w.lists_first[i] : 0;
        if (gathered && f < w.lists_first[i + 1] && w.lists[f].cmd == *cmd) {
            const cfg_scratch_t::listed_t *const first = w.lists.data() + f;
            for (const cfg_scratch_t::listed_t *q = w.lists.data() + w.lists_first[i + 1]; q != first;) {
                --q;
                visit(q->cmd, q->lhs, q->rhs);
            }
        } else {
            for (tcmd_t *p = reversed(*cmd), *next; p; p = next) {
                next = p->next;
                visit(p, p->lhs, p->rhs);
            }
        }
        *cmd = head;
    }
    w.mentioned_for = nver;
}

void cfg_t::dead_code_elimination(cfg_t &cfg, const bool *live)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    cfg_live_t rows;
    rows.reset(cfg.nbb_arc);
    std::vector<int32_t> row;
    for (uint32_t i = 0; i < cfg.nbb_arc; ++i) {
        row.clear();
        for (size_t v = 0; v < nver; ++v) {
            if (live[i * nver + v]) row.push_back(static_cast<int32_t>(v));
        }
        rows.spans[i] = rows.append(row.begin(), row.end());
    }
    dce_sets(cfg, rows);
}

} // namespace tarvo
