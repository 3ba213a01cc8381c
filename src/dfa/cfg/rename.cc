// Dense renumbering of tag versions.
//
// `compact` keeps the versions that some command list or final register
// mentions and numbers them 1, 2, ... in their old order; `renaming` applies
// any old-to-new map to every list, to the final registers and to the set of
// history registers.  After renaming two versions into one register a copy
// between them becomes a self-copy, which does nothing and is unlinked.
//
// `narrow` renumbers densely, between dead-code elimination and
// interference, the versions still mentioned, so that the interference
// rows and the allocation classes span what is left rather than every
// version determinization made (a staDFA loses about half of them). A
// version nobody mentions has no neighbours; allocation puts it into the
// first class without history registers, or starts a class with it when
// there is none, and once it has done so there is always such a class.
// So the lowest version nobody mentions stands for all of them: it is kept
// and numbered too, and the others change no class, no order of classes
// and no number.
//
// Invariant: version 0 (no register) always maps to itself, whatever
// `ver2new` says of it.
// Cost: linear in the number of commands and versions.

#include "src/dfa/cfg/cfg.h"

#include <assert.h>
#include <set>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

namespace {

// Rewrites every version that a list, a final register or the history set
// mentions through `map`. With `drop_self_copies`, a copy that reads the
// register it writes is unlinked (renaming merges versions and makes them);
// narrowing maps one-to-one and leaves the lists as they are.
void rewrite(cfg_t &cfg, const int32_t *map, bool drop_self_copies)
{
    dfa_t &dfa = cfg.dfa;
    cfg.scratch.mentioned_for = 0;  // the marks name the old versions
    for (uint32_t i = 0; i < cfg.nbb_all; ++i) {
        for (tcmd_t **pp = cfg.bblocks[i].cmd; *pp;) {
            tcmd_t *p = *pp;
            p->lhs = map[p->lhs];
            if (p->rhs != 0) p->rhs = map[p->rhs];
            if (drop_self_copies && tcmd_t::is_copy(p) && p->lhs == p->rhs) {
                *pp = p->next;
            } else {
                pp = &p->next;
            }
        }
    }
    const size_t ntags = dfa.tags.size();
    for (size_t t = 0; t < ntags; ++t) {
        tagver_t &v = dfa.final_versions[t];
        if (v != 0) v = map[v];
    }
    if (dfa.history_versions.empty()) return;
    std::set<tagver_t> hist;
    for (tagver_t v : dfa.history_versions) hist.insert(v == 0 ? 0 : map[v]);
    dfa.history_versions.swap(hist);
}

} // namespace

bool cfg_t::narrow(cfg_t &cfg, cfg_live_t &live, std::vector<int32_t> &new2old)
{
    dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;
    std::vector<uint8_t> used;  // bytes: set once per mention

    // Right after dead-code elimination, the versions that the lists
    // below nbb_arc mention are marked already.
    cfg_scratch_t &w = cfg.scratch;
    uint32_t first = 0;
    if (w.mentioned_for == nver) {
        used.swap(w.mentioned);
        first = cfg.nbb_arc;
    } else {
        used.assign(nver, 0);
    }
    w.mentioned_for = 0;

    used[0] = 1;
    const size_t ntags = dfa.tags.size();
    for (size_t t = 0; t < ntags; ++t) used[static_cast<size_t>(dfa.final_versions[t])] = 1;
    for (tagver_t v : dfa.history_versions) used[static_cast<size_t>(v)] = 1;
    for (uint32_t i = first; i < cfg.nbb_all; ++i) {
        for (const tcmd_t *p = *cfg.bblocks[i].cmd; p; p = p->next) {
            used[static_cast<size_t>(p->lhs)] = 1;
            used[static_cast<size_t>(p->rhs)] = 1;
        }
    }
    // The live sets add nothing: a version is live only where a kept
    // command reads it or it is a final register (liveness is the least
    // fixpoint, and dead-code elimination keeps exactly the commands whose
    // result is live), and those are marked already.
#ifndef NDEBUG
    for (int32_t v : live.items) assert(used[static_cast<size_t>(v)]);
#endif

    // The lowest version nobody mentions stands for the others; with at
    // most one such version there is nothing to gain.
    size_t spare = 1;
    while (spare < nver && used[spare]) ++spare;
    if (spare + 1 >= nver) return false;
    used[spare] = 1;
    size_t nused = 0;
    for (size_t v = 0; v < nver; ++v) nused += used[v];
    if (nused == nver) return false;

    std::vector<int32_t> old2new(nver, 0);
    new2old.clear();
    for (size_t v = 0; v < nver; ++v) {
        if (!used[v]) continue;
        old2new[v] = static_cast<int32_t>(new2old.size());
        new2old.push_back(static_cast<int32_t>(v));
    }
    rewrite(cfg, old2new.data(), false);
    // The numbering keeps the order, so the sets stay sorted.
    for (int32_t &v : live.items) v = old2new[static_cast<size_t>(v)];
    dfa.maxtagver = static_cast<tagver_t>(new2old.size() - 1);
    return true;
}

int32_t cfg_t::compact(const cfg_t &cfg, int32_t *ver2new)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;
    std::vector<uint8_t> used(nver, 0);  // bytes: set once per command side

    const size_t ntags = dfa.tags.size();
    for (size_t t = 0; t < ntags; ++t) {
        const tagver_t v = dfa.final_versions[t];
        if (v != 0) used[static_cast<size_t>(v)] = 1;
    }
    for (uint32_t i = 0; i < cfg.nbb_all; ++i) {
        for (const tcmd_t *p = *cfg.bblocks[i].cmd; p; p = p->next) {
            used[static_cast<size_t>(p->lhs)] = 1;
            if (p->rhs != 0) used[static_cast<size_t>(p->rhs)] = 1;
        }
    }

    int32_t n = 0;
    ver2new[0] = 0;
    for (size_t v = 1; v < nver; ++v) {
        ver2new[v] = used[v] ? ++n : 0;
    }
    return n;
}

void cfg_t::renaming(cfg_t &cfg, const int32_t *ver2new, int32_t nver)
{
    dfa_t &dfa = cfg.dfa;
    // The same count means that no two versions were merged: the new numbers
    // at most permute the old ones, and the old numbering serves as well.
    if (nver == dfa.maxtagver) return;
    dfa.maxtagver = nver;
    rewrite(cfg, ver2new, true);
}

} // namespace tarvo
