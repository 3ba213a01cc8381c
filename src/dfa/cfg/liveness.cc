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
// does the work of its states.  It propagates differences: when the live-in
// set of a block grows, only the new versions go to the groups that precede
// it, and a group whose row grows redoes the live-in sets of its members.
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

    // Live-in sets (the live-out set passed back through the list), and per
    // block the part of it not yet passed on to the predecessors.
    cfg_rows_t in(nbb), pending(nbb);
    cfg_rows_t glive(ngroups);
    auto live_in = [&](const std::vector<int32_t> &out, uint32_t b, std::vector<int32_t> &row) {
        marks.set_all(out);
        marks.through(*cfg.bblocks[b].cmd, scratch);
        marks.gather(row);
        marks.clear();
    };

    // Fixpoint by propagation of differences: only final rows are non-empty
    // at first (the live-in set of an empty row is empty: a dead result makes
    // nothing live). When the live-in set of block c grows, the new versions
    // are added to the row of every group that has c as a successor; when a
    // group's row grows, the live-in sets of its members are redone. Rows
    // only grow, so this ends, at the least fixpoint: the rows of a
    // round-robin iteration. Each block is queued at most once at a time, so
    // the ring of nbb slots never overflows.
    std::vector<uint32_t> queue(std::max<uint32_t>(nbb, 1));
    std::vector<bool> queued(nbb, false);
    size_t head = 0, count = 0;
    for (uint32_t f = cfg.nbb_arc; f < cfg.nbb_final; ++f) {
        live_in(live[f], f, in[f]);
        if (in[f].empty()) continue;
        pending[f] = in[f];
        queued[f] = true;
        queue[(head + count++) % queue.size()] = f;
    }
    std::vector<int32_t> delta, row, merged, diff;
    while (count > 0) {
        const uint32_t c = queue[head];
        head = (head + 1) % queue.size();
        --count;
        queued[c] = false;
        delta.swap(pending[c]);
        pending[c].clear();

        for (uint32_t i = pfirst[c]; i < pfirst[c + 1]; ++i) {
            const uint32_t g = gpreds[i];
            std::vector<int32_t> &gl = glive[g];
            if (std::includes(gl.begin(), gl.end(), delta.begin(), delta.end())) continue;
            merged.clear();
            std::set_union(gl.begin(), gl.end(), delta.begin(), delta.end(),
                std::back_inserter(merged));
            gl.swap(merged);

            for (uint32_t j = mfirst[g]; j < mfirst[g + 1]; ++j) {
                const uint32_t b = members[j];
                live_in(gl, b, row);
                // Live-in sets only grow: an unchanged size is an unchanged set.
                if (row.size() == in[b].size()) continue;
                diff.clear();
                std::set_difference(row.begin(), row.end(), in[b].begin(), in[b].end(),
                    std::back_inserter(diff));
                in[b].swap(row);
                merged.clear();
                std::set_union(pending[b].begin(), pending[b].end(), diff.begin(), diff.end(),
                    std::back_inserter(merged));
                pending[b].swap(merged);
                if (queued[b]) continue;
                queued[b] = true;
                queue[(head + count++) % queue.size()] = b;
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
