// Liveness of tag versions over the command-list graph.
//
// A version is live at a point when some path from there reads it (as the
// right-hand side of a command, or as the final register of a variable tag of
// the rule matched) before any command overwrites it.  The analysis is the
// classic backward data-flow fixpoint: the live-out row of a block is the
// union, over its successors, of the successor's live-out row passed back
// through the successor's list.  Final blocks are the sinks: their rows hold
// the final registers of their rule's variable tags.
//
// Blocks are visited in post-order of a depth-first walk from the root, so
// that successors are mostly done before their predecessors and few passes
// are needed.  Rows only grow, so the iteration ends.
//
// Cost: O(passes * (blocks + edges) * V) with V the number of versions.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <memory>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {

namespace {

// Sets the final register of every variable tag of the rule.
void set_final_versions(const dfa_t &dfa, const Rule &rule, bool *row)
{
    for (size_t t = rule.ltag; t < rule.htag; ++t) {
        if (!fixed(dfa.tags[t])) row[dfa.final_versions[t]] = true;
    }
}

} // namespace

void cfg_t::live_through_bblock(const tcmd_t *cmd, bool *live)
{
    // Commands run first to last, so liveness flows last to first.
    std::vector<const tcmd_t*> cmds;
    for (const tcmd_t *p = cmd; p; p = p->next) cmds.push_back(p);

    for (size_t i = cmds.size(); i > 0; --i) {
        const tcmd_t *p = cmds[i - 1];
        // A dead result does not make its source live.
        if (!live[p->lhs]) continue;
        live[p->lhs] = false;
        if (p->rhs != 0) live[p->rhs] = true;
    }
}

void cfg_t::liveness_analysis(const cfg_t &cfg, bool *live)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;
    const uint32_t nbb = cfg.nbb_all;

    memset(live, 0, nbb * nver * sizeof(bool));
    for (uint32_t i = cfg.nbb_arc; i < cfg.nbb_final; ++i) {
        set_final_versions(dfa, *cfg.bblocks[i].rule, &live[i * nver]);
    }

    // Post-order of the blocks below nbb_arc, by an explicit depth-first
    // walk from the root; each block is pushed once, so the stack holds at
    // most nbb_arc entries.
    std::vector<uint32_t> order;
    order.reserve(cfg.nbb_arc);
    std::vector<bool> seen(cfg.nbb_arc, false);
    struct frame_t { uint32_t bb; const uint32_t *succ; };
    std::vector<frame_t> stack;
    stack.reserve(cfg.nbb_arc);
    seen[0] = true;
    stack.push_back({0, cfg.bblocks[0].succ_begin});
    while (!stack.empty()) {
        frame_t &f = stack.back();
        const cfg_bb_t &b = cfg.bblocks[f.bb];
        if (f.succ == b.succ_end) {
            order.push_back(f.bb);
            stack.pop_back();
            continue;
        }
        const uint32_t s = *f.succ++;
        if (s < cfg.nbb_arc && !seen[s]) {
            seen[s] = true;
            stack.push_back({s, cfg.bblocks[s].succ_begin});
        }
    }

    // Fixpoint over the post-order.
    std::unique_ptr<bool[]> row_buf(new bool[nver]);
    bool *row = row_buf.get();
    std::unique_ptr<bool[]> tmp_buf(new bool[nver]);
    bool *tmp = tmp_buf.get();
    for (bool changed = true; changed;) {
        changed = false;
        for (uint32_t b : order) {
            bool *live_b = &live[b * nver];
            memcpy(row, live_b, nver * sizeof(bool));
            const cfg_bb_t &bb = cfg.bblocks[b];
            for (const uint32_t *s = bb.succ_begin; s != bb.succ_end; ++s) {
                memcpy(tmp, &live[*s * nver], nver * sizeof(bool));
                live_through_bblock(*cfg.bblocks[*s].cmd, tmp);
                for (size_t v = 0; v < nver; ++v) row[v] = row[v] || tmp[v];
            }
            if (memcmp(row, live_b, nver * sizeof(bool)) != 0) {
                memcpy(live_b, row, nver * sizeof(bool));
                changed = true;
            }
        }
    }

    // Fallback commands run when the matcher falls back to the rule of their
    // state, and the lists after them may read what they wrote or read.
    for (uint32_t i = cfg.nbb_final; i < cfg.nbb_all; ++i) {
        const cfg_bb_t &bb = cfg.bblocks[i];
        memcpy(row, &live[i * nver], nver * sizeof(bool));
        if (bb.rule) set_final_versions(dfa, *bb.rule, row);
        for (const tcmd_t *p = *bb.cmd; p; p = p->next) row[p->lhs] = false;
        for (const tcmd_t *p = *bb.cmd; p; p = p->next) {
            if (p->rhs != 0) row[p->rhs] = true;
        }
        for (const uint32_t *s = bb.succ_begin; s != bb.succ_end; ++s) {
            bool *live_s = &live[*s * nver];
            for (size_t v = 0; v < nver; ++v) live_s[v] = live_s[v] || row[v];
        }
    }
}

} // namespace tarvo
