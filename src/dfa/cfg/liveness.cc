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
// Blocks that share a successor array (every transition into one DFA state
// continues in that state) share their live-out row, so the fixpoint runs
// over these groups, not over blocks: a DFA with many transitions per state
// does the work of its states.  Groups are first visited in post-order of a
// depth-first walk from the root, so that successors are mostly done before
// their predecessors; after that a group is visited again only when the
// live-in set of a successor grows (a worklist).  Rows only grow, so the
// iteration ends.
//
// Rows are sparse sorted sets, and each block keeps its live-in set (its
// live-out set passed back through its list), redone only when its live-out
// set grows.
//
// Cost: O(updates * (predecessors + live) * log live) with `live` the
// number of versions live at a block, and memory O(blocks * live): never
// versions x blocks, since both grow with the DFA.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <algorithm>
#include <iterator>
#include <unordered_map>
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
    if (touched.empty()) return;

    // When the entries set lie close together, a scan of their range of
    // marks gives them in order without sorting; otherwise sort the list.
    int32_t lo = touched[0], hi = touched[0];
    for (int32_t v : touched) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const size_t span = static_cast<size_t>(hi - lo) + 1;
    if (span <= 4 * touched.size()) {
        for (int32_t v = lo; v <= hi; ++v) {
            if (mark[static_cast<size_t>(v)]) row.push_back(v);
        }
        return;
    }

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

// dst := src for rows that only grow: the capacity at least doubles when it
// must grow, so a row that grows by a few versions at a time is not
// reallocated at every step, and scratch rows keep their own buffers.
void assign_row(std::vector<int32_t> &dst, const std::vector<int32_t> &src)
{
    if (dst.capacity() < src.size()) dst.reserve(std::max(2 * dst.capacity(), src.size()));
    dst.assign(src.begin(), src.end());
}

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

    // Blocks below nbb_arc with the same successor array (the root and the
    // transitions into one state) have the same live-out row: they form one
    // group, and the fixpoint runs over groups; `leader` holds a block of
    // each group, whose successor list is the group's.
    std::vector<uint32_t> group(cfg.nbb_arc);
    std::vector<const cfg_bb_t *> leader;
    {
        std::unordered_map<const uint32_t *, uint32_t> ids;
        for (uint32_t b = 0; b < cfg.nbb_arc; ++b) {
            const auto r = ids.insert(std::make_pair(cfg.bblocks[b].succ_begin,
                static_cast<uint32_t>(leader.size())));
            if (r.second) leader.push_back(&cfg.bblocks[b]);
            group[b] = r.first->second;
        }
    }
    const uint32_t ngroups = static_cast<uint32_t>(leader.size());

    // Members of each group, and the groups that have each block as a
    // successor (its predecessors), both by counting sort:
    // members[mfirst[g] .. mfirst[g + 1]) and gpreds[pfirst[c] .. pfirst[c + 1]).
    std::vector<uint32_t> mfirst(ngroups + 2, 0), members(cfg.nbb_arc);
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) ++mfirst[group[b] + 2];
    for (size_t g = 2; g < mfirst.size(); ++g) mfirst[g] += mfirst[g - 1];
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) members[mfirst[group[b] + 1]++] = b;

    std::vector<uint32_t> pfirst(nbb + 2, 0), gpreds;
    for (uint32_t g = 0; g < ngroups; ++g) {
        for (const uint32_t *s = leader[g]->succ_begin; s != leader[g]->succ_end; ++s) {
            ++pfirst[*s + 2];
        }
    }
    for (size_t c = 2; c < pfirst.size(); ++c) pfirst[c] += pfirst[c - 1];
    gpreds.resize(pfirst.back());
    for (uint32_t g = 0; g < ngroups; ++g) {
        for (const uint32_t *s = leader[g]->succ_begin; s != leader[g]->succ_end; ++s) {
            gpreds[pfirst[*s + 1]++] = g;
        }
    }

    // Live-in sets: the live-out set passed back through the list.
    cfg_rows_t in(nbb);
    cfg_rows_t glive(ngroups);
    std::vector<int32_t> row, merged;
    auto update_in = [&](const std::vector<int32_t> &out, uint32_t b) {
        marks.set_all(out);
        marks.through(*cfg.bblocks[b].cmd, scratch);
        marks.gather(row);
        marks.clear();
        assign_row(in[b], row);
    };
    for (uint32_t f = cfg.nbb_arc; f < cfg.nbb_final; ++f) update_in(live[f], f);

    // Post-order of the groups by an explicit depth-first walk from the
    // root's group along successor lists, so that successors are mostly done
    // before their predecessors; each group is pushed once, so the stack
    // holds at most ngroups entries.
    std::vector<uint32_t> order;
    order.reserve(ngroups);
    {
        std::vector<bool> seen(ngroups, false);
        struct frame_t { uint32_t g; const uint32_t *succ; };
        std::vector<frame_t> stack;
        stack.reserve(ngroups);
        seen[group[0]] = true;
        stack.push_back({group[0], leader[group[0]]->succ_begin});
        while (!stack.empty()) {
            frame_t &f = stack.back();
            if (f.succ == leader[f.g]->succ_end) {
                order.push_back(f.g);
                stack.pop_back();
                continue;
            }
            const uint32_t c = *f.succ++;
            if (c >= cfg.nbb_arc || seen[group[c]]) continue;
            seen[group[c]] = true;
            stack.push_back({group[c], leader[group[c]]->succ_begin});
        }
    }

    // Fixpoint by a worklist of groups, seeded with every group in
    // post-order: a group is queued again only when the live-in set of one
    // of its successors grows, so a pass costs what changed, not the whole
    // graph. The least fixpoint is unique, so the rows are those of a
    // round-robin iteration. Each group is queued at most once at a time,
    // so the ring of ngroups slots never overflows.
    std::vector<uint32_t> queue(order.begin(), order.end());
    queue.resize(std::max<size_t>(ngroups, 1));
    std::vector<bool> queued(ngroups, false);
    for (uint32_t g : order) queued[g] = true;
    size_t head = 0, count = order.size();
    while (count > 0) {
        const uint32_t g = queue[head];
        head = (head + 1) % queue.size();
        --count;
        queued[g] = false;

        // The rows are sorted sets: their union is a merge.
        row = glive[g];
        for (const uint32_t *s = leader[g]->succ_begin; s != leader[g]->succ_end; ++s) {
            const std::vector<int32_t> &x = in[*s];
            if (std::includes(row.begin(), row.end(), x.begin(), x.end())) continue;
            merged.clear();
            std::set_union(row.begin(), row.end(), x.begin(), x.end(),
                std::back_inserter(merged));
            row.swap(merged);
        }
        if (row.size() == glive[g].size()) continue;
        assign_row(glive[g], row);

        for (uint32_t j = mfirst[g]; j < mfirst[g + 1]; ++j) {
            const uint32_t b = members[j];
            const size_t nin = in[b].size();
            update_in(glive[g], b);
            // Sets only grow, so an unchanged size is an unchanged set.
            if (in[b].size() == nin) continue;
            for (uint32_t i = pfirst[b]; i < pfirst[b + 1]; ++i) {
                const uint32_t p = gpreds[i];
                if (queued[p]) continue;
                queued[p] = true;
                queue[(head + count) % queue.size()] = p;
                ++count;
            }
        }
    }
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) live[b] = glive[group[b]];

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
