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
// Cost: O(V^2) membership tests over the V x V matrix per merge attempt,
// O(V^3) in the worst case.

#include "src/dfa/cfg/cfg.h"

#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

namespace {

constexpr tagver_t NONE = -1;

struct classes_t {
    const bool *interf;
    size_t nver;
    std::vector<tagver_t> repr;
    std::vector<tagver_t> next;

    classes_t(const bool *interf, size_t nver)
        : interf(interf), nver(nver), repr(nver, NONE), next(nver, NONE) {}

    bool conflict(tagver_t x, tagver_t y) const
    {
        return interf[static_cast<size_t>(x) * nver + static_cast<size_t>(y)];
    }

    // Does v interfere with some member of the class headed by r?
    bool conflicts_with_class(tagver_t v, tagver_t r) const
    {
        for (tagver_t m = r; m != NONE; m = next[m]) {
            if (conflict(v, m)) return true;
        }
        return false;
    }

    void insert_after_repr(tagver_t v, tagver_t r)
    {
        repr[v] = r;
        next[v] = next[r];
        next[r] = v;
    }
};

} // namespace

int32_t cfg_t::variable_allocation(const cfg_t &cfg, const bool *interf, int32_t *ver2new)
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
                if (!c.conflict(x, y)) {
                    repr[x] = repr[y] = x;
                    next[x] = y;
                }
            } else if (repr[x] == NONE) {
                if (!c.conflicts_with_class(x, repr[y])) c.insert_after_repr(x, repr[y]);
            } else if (repr[y] == NONE) {
                if (!c.conflicts_with_class(y, repr[x])) c.insert_after_repr(y, repr[x]);
            }
        }
    }

    // Merge whole classes that do not interfere.
    for (size_t i = 0; i < nver; ++i) {
        const tagver_t ri = static_cast<tagver_t>(i);
        if (repr[i] != ri) continue;
        for (size_t j = i + 1; j < nver; ++j) {
            const tagver_t rj = static_cast<tagver_t>(j);
            if (repr[j] != rj) continue;

            bool ok = true;
            for (tagver_t m = rj; ok && m != NONE; m = next[m]) {
                ok = !c.conflicts_with_class(m, ri);
            }
            if (!ok) continue;

            tagver_t last = rj;
            for (tagver_t m = rj; m != NONE; m = next[m]) {
                repr[m] = ri;
                last = m;
            }
            next[last] = next[ri];
            next[ri] = rj;
        }
    }

    // Place the versions that are in no class yet.
    for (size_t j = 0; j < nver; ++j) {
        const tagver_t v = static_cast<tagver_t>(j);
        if (repr[j] != NONE) continue;
        tagver_t target = NONE;
        for (size_t i = 0; i < nver; ++i) {
            const tagver_t r = static_cast<tagver_t>(i);
            if (repr[i] == r && !c.conflicts_with_class(v, r)) {
                target = r;
                break;
            }
        }
        if (target != NONE) {
            c.insert_after_repr(v, target);
        } else {
            repr[j] = v;
            next[j] = NONE;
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

} // namespace tarvo
