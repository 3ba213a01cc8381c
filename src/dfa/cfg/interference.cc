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
// The pairs are kept as adjacency lists, each pair listed once (a hash set
// of the pairs seen), and the history rule as a mark per version, so the
// table grows with the pairs that interfere, not with V^2 nor with how many
// blocks repeat a pair.
//
// Cost: O(blocks * L * (L + live)) for lists of at most L commands and
// `live` versions live after a block, plus sorting the adjacency lists.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <algorithm>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

namespace {

// A set of unordered version pairs by open addressing (linear probing, at
// most half full). The same pairs interfere in many blocks; the set lets
// each reach the adjacency lists once, so the lists never hold repeats and
// their final sort costs what interferes, not how often.
class pair_set_t {
    static constexpr uint64_t EMPTY = ~uint64_t(0);
    std::vector<uint64_t> slots;
    size_t count;

    static size_t hash(uint64_t k)
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<size_t>(k);
    }

    void grow()
    {
        std::vector<uint64_t> old(2 * slots.size(), EMPTY);
        old.swap(slots);
        count = 0;
        for (uint64_t k : old) {
            if (k != EMPTY) insert_key(k);
        }
    }

    bool insert_key(uint64_t k)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(k) & mask;; i = (i + 1) & mask) {
            if (slots[i] == k) return false;
            if (slots[i] == EMPTY) {
                slots[i] = k;
                ++count;
                return true;
            }
        }
    }

public:
    pair_set_t() : slots(1024, EMPTY), count(0) {}

    // Adds {x, y}; true when it was not in the set.
    bool insert(int32_t x, int32_t y)
    {
        if (x > y) std::swap(x, y);
        if (2 * (count + 1) > slots.size()) grow();
        return insert_key((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32)
            | static_cast<uint32_t>(y));
    }
};

} // namespace

bool cfg_interf_t::conflict(int32_t x, int32_t y) const
{
    if (history[static_cast<size_t>(x)] != history[static_cast<size_t>(y)]) return true;
    const std::vector<int32_t> &a = adj[static_cast<size_t>(x)];
    return std::binary_search(a.begin(), a.end(), y);
}

void cfg_t::interference_sets(const cfg_t &cfg, const cfg_rows_t &live, cfg_interf_t &interf)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;

    interf.adj.assign(nver, std::vector<int32_t>());
    interf.history.assign(nver, false);
    for (tagver_t h : dfa.history_versions) interf.history[static_cast<size_t>(h)] = true;

    std::vector<std::vector<uint32_t>> value(nver);
    cfg_marks_t row(nver);
    pair_set_t pairs;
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
            row.set_all(live[b]);
            for (size_t j = n; j > i + 1; --j) {
                const tcmd_t *p = cmds[j - 1];
                if (!row.mark[p->lhs]) continue;
                row.mark[p->lhs] = false;
                if (p->rhs != 0) row.set(p->rhs);
            }

            if (tcmd_t::is_add(q)) {
                if (d != q->rhs) value[d] = value[q->rhs];
                size_t k = 0;
                while (q->history[k] != 0) ++k;
                for (; k > 0; --k) value[d].push_back(static_cast<uint32_t>(q->history[k - 1]));
            } else if (tcmd_t::is_copy(q)) {
                row.mark[q->rhs] = false;
                if (d != q->rhs) value[d] = value[q->rhs];
            } else {
                value[d].assign(1, static_cast<uint32_t>(q->history[0]));
            }

            for (size_t j = 0; j < i; ++j) {
                const tagver_t e = cmds[j]->lhs;
                if (value[e] == value[d]) row.mark[e] = false;
            }

            for (int32_t j : row.touched) {
                if (!row.mark[static_cast<size_t>(j)]) continue;
                row.mark[static_cast<size_t>(j)] = false;  // listed once below
                if (!pairs.insert(d, j)) continue;
                interf.adj[d].push_back(j);
                if (j != d) interf.adj[j].push_back(d);
            }
            row.clear();
        }
    }

    // Each pair was listed once, so sorting leaves no repeats.
    for (std::vector<int32_t> &a : interf.adj) std::sort(a.begin(), a.end());
}

void cfg_t::interference(const cfg_t &cfg, const bool *live, bool *interf)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;

    cfg_rows_t rows(cfg.nbb_all);
    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        for (size_t v = 0; v < nver; ++v) {
            if (live[b * nver + v]) rows[b].push_back(static_cast<int32_t>(v));
        }
    }
    cfg_interf_t sets;
    interference_sets(cfg, rows, sets);

    memset(interf, 0, nver * nver * sizeof(bool));
    for (size_t x = 0; x < nver; ++x) {
        for (int32_t y : sets.adj[x]) interf[x * nver + static_cast<size_t>(y)] = true;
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
