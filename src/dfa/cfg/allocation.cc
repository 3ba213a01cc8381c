// Register allocation of tag versions by coalescing colouring.
//
// Versions are grouped into classes, one register each, so that no two
// members of a class interfere.  Classes are linked lists headed by their
// representative (`repr`), chained through `next`.
//   1. Copy-related versions (x := y, and additions x := y + history) are
//      put together first, so that renaming turns the copy into a self-copy
//      and removes it.
//   2. Whole classes are merged greedily, smallest representatives first.
//   3. Every version left over joins the first class it does not interfere
//      with, or starts its own.
// Classes are numbered from 1 in increasing order of their representatives;
// a class of version 0 alone is no register and gets no number.
//
// Conflicts are read from the adjacency lists: v conflicts with the class of
// r when a neighbour of v is in that class, or when the history rule parts
// them (each class knows whether it holds history and ordinary versions).
// Step 2 marks, for the class being grown, the classes its members' neighbours
// belong to, so a candidate class is accepted or refused in constant time.
//
// Cost: O(V + E) for E interfering pairs, plus O(classes) per refused
// candidate; never a V x V table.

#include "src/dfa/cfg/cfg.h"

#include <set>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

namespace {

constexpr tagver_t NONE = -1;

struct classes_t {
    const cfg_interf_t &interf;
    std::vector<tagver_t> repr;
    std::vector<tagver_t> next;
    // Per representative; bytes rather than bits, as they are read per
    // candidate.
    std::vector<uint8_t> has_history;
    std::vector<uint8_t> has_plain;

    classes_t(const cfg_interf_t &interf, size_t nver)
        : interf(interf), repr(nver, NONE), next(nver, NONE)
        , has_history(nver, 0), has_plain(nver, 0) {}

    void note_member(tagver_t v, tagver_t r)
    {
        if (interf.history[static_cast<size_t>(v)]) {
            has_history[static_cast<size_t>(r)] = 1;
        } else {
            has_plain[static_cast<size_t>(r)] = 1;
        }
    }

    // Does v interfere with some member of the class headed by r?
    bool conflicts_with_class(tagver_t v, tagver_t r) const
    {
        if (interf.history[static_cast<size_t>(v)] ? has_plain[r] : has_history[r]) return true;
        for (int32_t n : interf.adj[static_cast<size_t>(v)]) {
            if (repr[static_cast<size_t>(n)] == r) return true;
        }
        return false;
    }

    void insert_after_repr(tagver_t v, tagver_t r)
    {
        repr[v] = r;
        next[v] = next[r];
        next[r] = v;
        note_member(v, r);
    }
};

} // namespace

int32_t cfg_t::allocation_sets(const cfg_t &cfg, const cfg_interf_t &interf, int32_t *ver2new)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    classes_t c(interf, nver);
    std::vector<tagver_t> &repr = c.repr;
    std::vector<tagver_t> &next = c.next;

    // Coalesce the two sides of every copy and addition.
    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        for (const tcmd_t *p = *cfg.bblocks[b].cmd; p; p = p->next) {
            const tagver_t x = p->lhs, y = p->rhs;
            if (y == 0 || x == y) continue;
            if (repr[x] == NONE && repr[y] == NONE) {
                if (!interf.conflict(x, y)) {
                    repr[x] = repr[y] = x;
                    next[x] = y;
                    c.note_member(x, x);
                    c.note_member(y, x);
                }
            } else if (repr[x] == NONE) {
                if (!c.conflicts_with_class(x, repr[y])) c.insert_after_repr(x, repr[y]);
            } else if (repr[y] == NONE) {
                if (!c.conflicts_with_class(y, repr[x])) c.insert_after_repr(y, repr[x]);
            }
        }
    }

    // Merge whole classes that do not interfere: representatives in
    // increasing order, linked through `later` (NONE ends the chain).
    std::vector<tagver_t> later(nver, NONE);
    tagver_t first = NONE;
    for (size_t i = nver; i > 0; --i) {
        const tagver_t r = static_cast<tagver_t>(i - 1);
        if (repr[i - 1] != r) continue;
        later[i - 1] = first;
        first = r;
    }
    // mark[r] == stamp: the class of r conflicts with the growing class.
    std::vector<uint32_t> mark(nver, 0);
    uint32_t stamp = 0;
    auto mark_neighbours = [&](tagver_t m) {
        for (int32_t n : interf.adj[static_cast<size_t>(m)]) {
            const tagver_t r = repr[static_cast<size_t>(n)];
            if (r != NONE) mark[static_cast<size_t>(r)] = stamp;
        }
    };
    for (tagver_t ri = first; ri != NONE; ri = later[ri]) {
        ++stamp;
        for (tagver_t m = ri; m != NONE; m = next[m]) mark_neighbours(m);
        for (tagver_t prev = ri, rj = later[ri]; rj != NONE;) {
            const bool parted = (c.has_history[ri] && c.has_plain[rj])
                || (c.has_plain[ri] && c.has_history[rj]);
            if (mark[rj] == stamp || parted) {
                prev = rj;
                rj = later[rj];
                continue;
            }
            tagver_t last = rj;
            for (tagver_t m = rj; m != NONE; m = next[m]) {
                repr[m] = ri;
                last = m;
            }
            if (c.has_history[rj]) c.has_history[ri] = 1;
            if (c.has_plain[rj]) c.has_plain[ri] = 1;
            next[last] = next[ri];
            next[ri] = rj;
            for (tagver_t m = rj; m != last; m = next[m]) mark_neighbours(m);
            mark_neighbours(last);
            const tagver_t after = later[rj];
            later[prev] = after;
            rj = after;
        }
    }

    // Place the versions that are in no class yet: into the first class in
    // increasing order of representatives that they do not conflict with.
    std::set<tagver_t> reps;
    for (tagver_t r = first; r != NONE; r = later[r]) reps.insert(r);
    for (size_t j = 0; j < nver; ++j) {
        const tagver_t v = static_cast<tagver_t>(j);
        if (repr[j] != NONE) continue;
        ++stamp;
        mark_neighbours(v);
        const bool hist = interf.history[j];
        tagver_t target = NONE;
        for (tagver_t r : reps) {
            if (mark[static_cast<size_t>(r)] == stamp) continue;
            if (hist ? c.has_plain[r] : c.has_history[r]) continue;
            target = r;
            break;
        }
        if (target != NONE) {
            c.insert_after_repr(v, target);
        } else {
            repr[j] = v;
            next[j] = NONE;
            c.note_member(v, v);
            reps.insert(v);
        }
    }

    // Number the classes.
    int32_t n = 0;
    for (size_t i = 0; i < nver; ++i) {
        const tagver_t r = static_cast<tagver_t>(i);
        if (repr[i] != r) continue;
        if (r == 0 && next[0] == NONE) {
            ver2new[0] = 0;
            continue;
        }
        ++n;
        for (tagver_t m = r; m != NONE; m = next[m]) ver2new[m] = n;
    }
    return n;
}

int32_t cfg_t::variable_allocation(const cfg_t &cfg, const bool *interf, int32_t *ver2new)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    cfg_interf_t sets;
    sets.adj.first.assign(1, 0);
    sets.history.assign(nver, false);
    for (size_t x = 0; x < nver; ++x) {
        for (size_t y = 0; y < nver; ++y) {
            if (interf[x * nver + y]) sets.adj.items.push_back(static_cast<int32_t>(y));
        }
        sets.adj.first.push_back(sets.adj.items.size());
    }
    return allocation_sets(cfg, sets, ver2new);
}

} // namespace tarvo
