// Interference of tag versions.
//
// Two versions interfere when one is written at a point where the other is
// live and may hold a different value: then they need different registers.
// Within each block the commands are walked in order, tracking for every
// version a symbolic value: the register it was copied from on entry to the
// block, extended by the history elements added since (or the one element a
// set command stores).  A command's result interferes with every version
// live right after the command, except
//   - the source of a copy (after x := y both hold the same value), and
//   - a version written earlier in the same block that now holds exactly the
//     same symbolic value (two set commands storing the current position, or
//     two copies of one register).
// History registers hold whole lists of positions and are kept apart from
// ordinary registers altogether.
//
// Cost: O(blocks * L^2 * V) for lists of at most L commands, plus V^2 for
// the matrix.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <memory>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

void cfg_t::interference(const cfg_t &cfg, const bool *live, bool *interf)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;

    memset(interf, 0, nver * nver * sizeof(bool));
    std::vector<std::vector<uint32_t>> value(nver);
    std::unique_ptr<bool[]> row_buf(new bool[nver]);
    bool *row = row_buf.get();
    std::vector<const tcmd_t*> cmds;

    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        cmds.clear();
        for (const tcmd_t *p = *cfg.bblocks[b].cmd; p; p = p->next) cmds.push_back(p);
        if (cmds.empty()) continue;
        const size_t n = cmds.size();

        // Every source starts out holding its own register.
        for (const tcmd_t *p : cmds) {
            if (p->rhs != 0) value[p->rhs].assign(1, static_cast<uint32_t>(p->rhs));
        }

        for (size_t i = 0; i < n; ++i) {
            const tcmd_t *q = cmds[i];
            const tagver_t d = q->lhs;

            // Versions live right after q.
            memcpy(row, &live[b * nver], nver * sizeof(bool));
            for (size_t j = n; j > i + 1; --j) {
                const tcmd_t *p = cmds[j - 1];
                if (!row[p->lhs]) continue;
                row[p->lhs] = false;
                if (p->rhs != 0) row[p->rhs] = true;
            }

            if (tcmd_t::is_add(q)) {
                if (d != q->rhs) value[d] = value[q->rhs];
                size_t k = 0;
                while (q->history[k] != 0) ++k;
                for (; k > 0; --k) value[d].push_back(static_cast<uint32_t>(q->history[k - 1]));
            } else if (tcmd_t::is_copy(q)) {
                row[q->rhs] = false;
                if (d != q->rhs) value[d] = value[q->rhs];
            } else {
                value[d].assign(1, static_cast<uint32_t>(q->history[0]));
            }

            for (size_t j = 0; j < i; ++j) {
                const tagver_t e = cmds[j]->lhs;
                if (value[e] == value[d]) row[e] = false;
            }

            for (size_t j = 0; j < nver; ++j) {
                if (!row[j]) continue;
                interf[d * nver + j] = true;
                interf[j * nver + d] = true;
            }
        }
    }

    for (tagver_t h : dfa.history_versions) {
        for (size_t j = 0; j < nver; ++j) {
            if (dfa.history_versions.count(static_cast<tagver_t>(j)) != 0) continue;
            interf[static_cast<size_t>(h) * nver + j] = true;
            interf[j * nver + static_cast<size_t>(h)] = true;
        }
    }
}

} // namespace tarvo
