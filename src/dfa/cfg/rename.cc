// Dense renumbering of tag versions.
//
// `compact` keeps the versions that some command list or final register
// mentions and numbers them 1, 2, ... in their old order; `renaming` applies
// any old-to-new map to every list, to the final registers and to the set of
// history registers.  After renaming two versions into one register a copy
// between them becomes a self-copy, which does nothing and is unlinked.
//
// Invariant: version 0 (no register) always maps to itself, whatever
// `ver2new` says of it.
// Cost: linear in the number of commands and versions.

#include "src/dfa/cfg/cfg.h"

#include <set>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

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

    for (uint32_t i = 0; i < cfg.nbb_all; ++i) {
        for (tcmd_t **pp = cfg.bblocks[i].cmd; *pp;) {
            tcmd_t *p = *pp;
            p->lhs = ver2new[p->lhs];
            if (p->rhs != 0) p->rhs = ver2new[p->rhs];
            if (tcmd_t::is_copy(p) && p->lhs == p->rhs) {
                *pp = p->next;
            } else {
                pp = &p->next;
            }
        }
    }

    const size_t ntags = dfa.tags.size();
    for (size_t t = 0; t < ntags; ++t) {
        tagver_t &v = dfa.final_versions[t];
        if (v != 0) v = ver2new[v];
    }

    std::set<tagver_t> hist;
    for (tagver_t v : dfa.history_versions) hist.insert(v == 0 ? 0 : ver2new[v]);
    dfa.history_versions.swap(hist);
}

} // namespace tarvo
