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
// Blocks are first visited in post-order of a depth-first walk from the
// root, so that successors are mostly done before their predecessors; after
// that a block is visited again only when the live-in set of a successor
// grows (a worklist).  Rows only grow, so the iteration ends.
//
// Rows are sparse sorted sets, and each block keeps its live-in set (its
// live-out set passed back through its list), redone only when its live-out
// set grows.
//
// Cost: O(updates * (degree + live) * log live) with `live` the number of
// versions live at a block, and memory O(blocks * live): never versions x
// blocks, since both grow with the DFA.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <algorithm>
#include <iterator>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {

void cfg_marks_t::clear()
{
    for (int32_t v : touched) mark[static_cast<size_t>(v)] = false;
    touched.clear();
}

void cfg_marks_t::gather(std::vector<int32_t> &row)
{
    row.clear();
    row.reserve(touched.size());
    for (int32_t v : touched) {
        if (mark[static_cast<size_t>(v)]) row.push_back(v);
    }
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
}

void cfg_marks_t::through(const tcmd_t *cmd, std::vector<const tcmd_t *> &cmds)
{
    cmds.clear();
    for (const tcmd_t *p = cmd; p; p = p->next) cmds.push_back(p);
    for (size_t i = cmds.size(); i > 0; --i) {
        const tcmd_t *p = cmds[i - 1];
        if (!mark[static_cast<size_t>(p->lhs)]) continue;
        mark[static_cast<size_t>(p->lhs)] = false;
        if (p->rhs != 0) set(p->rhs);
    }
}

namespace {

// The final register of every variable tag of the rule.
void set_final_versions(const dfa_t &dfa, const Rule &rule, cfg_marks_t &row)
{
    for (size_t t = rule.ltag; t < rule.htag; ++t) {
        if (!fixed(dfa.tags[t])) row.set(dfa.final_versions[t]);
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

void cfg_t::liveness_sets(const cfg_t &cfg, cfg_rows_t &live)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;
    const uint32_t nbb = cfg.nbb_all;
    cfg_marks_t marks(nver);
    std::vector<const tcmd_t *> scratch;

    live.assign(nbb, std::vector<int32_t>());
    for (uint32_t i = cfg.nbb_arc; i < cfg.nbb_final; ++i) {
        set_final_versions(dfa, *cfg.bblocks[i].rule, marks);
        marks.gather(live[i]);
        marks.clear();
    }

    // Live-in sets, kept equal to the live-out set passed through the list.
    cfg_rows_t in(nbb);
    auto update_in = [&](uint32_t b) {
        marks.set_all(live[b]);
        marks.through(*cfg.bblocks[b].cmd, scratch);
        marks.gather(in[b]);
        marks.clear();
    };
    for (uint32_t b = 0; b < nbb; ++b) update_in(b);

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

    // Fixpoint by a worklist, seeded with every block in post-order: a block
    // is queued again only when the live-in set of one of its successors
    // grows, so a pass costs what changed, not the whole graph. The least
    // fixpoint is unique, so the rows are those of a round-robin iteration.
    // Predecessors in one array by a counting sort: those of block c are
    // preds[pfirst[c] .. pfirst[c + 1]).
    std::vector<uint32_t> pfirst(cfg.nbb_arc + 2, 0), preds;
    for (uint32_t b : order) {
        const cfg_bb_t &bb = cfg.bblocks[b];
        for (const uint32_t *s = bb.succ_begin; s != bb.succ_end; ++s) {
            if (*s < cfg.nbb_arc) ++pfirst[*s + 2];
        }
    }
    for (size_t c = 2; c < pfirst.size(); ++c) pfirst[c] += pfirst[c - 1];
    preds.resize(pfirst.back());
    for (uint32_t b : order) {
        const cfg_bb_t &bb = cfg.bblocks[b];
        for (const uint32_t *s = bb.succ_begin; s != bb.succ_end; ++s) {
            if (*s < cfg.nbb_arc) preds[pfirst[*s + 1]++] = b;
        }
    }
    // Each block is queued at most once at a time, so the ring of nbb_arc
    // slots never overflows.
    std::vector<uint32_t> queue(order.begin(), order.end());
    queue.resize(std::max<size_t>(cfg.nbb_arc, 1));
    std::vector<bool> queued(cfg.nbb_arc, false);
    for (uint32_t b : order) queued[b] = true;
    size_t head = 0, count = order.size();
    std::vector<int32_t> row, merged;
    while (count > 0) {
        const uint32_t b = queue[head];
        head = (head + 1) % queue.size();
        --count;
        queued[b] = false;

        // The rows are sorted sets: their union is a merge.
        const cfg_bb_t &bb = cfg.bblocks[b];
        row = live[b];
        for (const uint32_t *s = bb.succ_begin; s != bb.succ_end; ++s) {
            const std::vector<int32_t> &x = in[*s];
            if (std::includes(row.begin(), row.end(), x.begin(), x.end())) continue;
            merged.clear();
            std::set_union(row.begin(), row.end(), x.begin(), x.end(),
                std::back_inserter(merged));
            row.swap(merged);
        }
        if (row.size() == live[b].size()) continue;
        live[b].swap(row);
        const size_t nin = in[b].size();
        update_in(b);
        // Sets only grow, so an unchanged size is an unchanged set.
        if (in[b].size() == nin) continue;
        for (uint32_t i = pfirst[b]; i < pfirst[b + 1]; ++i) {
            const uint32_t p = preds[i];
            if (queued[p]) continue;
            queued[p] = true;
            queue[(head + count) % queue.size()] = p;
            ++count;
        }
    }

    // Fallback commands run when the matcher falls back to the rule of their
    // state, and the lists after them may read what they wrote or read.
    for (uint32_t i = cfg.nbb_final; i < nbb; ++i) {
        const cfg_bb_t &bb = cfg.bblocks[i];
        marks.set_all(live[i]);
        if (bb.rule) set_final_versions(dfa, *bb.rule, marks);
        for (const tcmd_t *p = *bb.cmd; p; p = p->next) {
            marks.mark[static_cast<size_t>(p->lhs)] = false;
        }
        for (const tcmd_t *p = *bb.cmd; p; p = p->next) {
            if (p->rhs != 0) marks.set(p->rhs);
        }
        std::vector<int32_t> fb;
        marks.gather(fb);
        marks.clear();
        for (const uint32_t *s = bb.succ_begin; s != bb.succ_end; ++s) {
            marks.set_all(live[*s]);
            marks.set_all(fb);
            marks.gather(live[*s]);
            marks.clear();
        }
    }
}

void cfg_t::liveness_analysis(const cfg_t &cfg, bool *live)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    cfg_rows_t rows;
    liveness_sets(cfg, rows);
    memset(live, 0, cfg.nbb_all * nver * sizeof(bool));
    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        for (int32_t v : rows[b]) live[b * nver + static_cast<size_t>(v)] = true;
    }
}

} // namespace tarvo
