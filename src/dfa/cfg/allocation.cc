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
// Conflicts are read from the interference: v conflicts with the class of
// r when a neighbour of v is in that class, or when the history rule parts
// them (each class knows whether it holds history and ordinary versions).
// With interference as rows of bits each class is also a row of bits, and
// the test is an AND of the two rows; with adjacency lists it walks the
// neighbours of v.
// Step 2 marks, for the class being grown, the classes its members' neighbours
// belong to, so a candidate class is accepted or refused in constant time;
// with rows of bits it gathers the union of the members' rows instead, and
// a candidate is refused when its class row meets that union.
//
// Cost: O(V + E) for E interfering pairs, plus O(classes) per refused
// candidate, plus O(V / 64) word steps per neighbour walk and class test
// with rows of bits (at most 2048 versions); never a V x V table of bytes.

#include "src/dfa/cfg/cfg.h"

#include <algorithm>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

namespace {

constexpr tagver_t NONE = -1;

// The arrays are the graph's scratch, sized and cleared here, and used
// through plain pointers: byte stores through a vector would make the
// compiler reload its data pointer after each.
struct classes_t {
    const cfg_interf_t &interf;
    tagver_t *repr;
    tagver_t *next;
    // Per representative; bytes rather than bits, as they are read per
    // candidate.
    uint8_t *has_history;
    uint8_t *has_plain;
    // With interference as rows of bits: per representative, its class as a
    // row of bits, so that a version is tested against a class with a few
    // word operations. The table is as large as the interference matrix
    // (at most 2048 versions), and cleared once rather than row by row as
    // classes are made.
    uint64_t *member_bits;

    classes_t(const cfg_interf_t &interf, size_t nver, cfg_scratch_t &w)
        : interf(interf), repr(nullptr), next(nullptr)
        , has_history(nullptr), has_plain(nullptr), member_bits(nullptr)
    {
        w.repr.assign(nver, NONE);
        w.next.assign(nver, NONE);
        w.has_history.assign(nver, 0);
        w.has_plain.assign(nver, 0);
        w.member_bits.assign(nver * interf.width, 0);
        repr = w.repr.data();
        next = w.next.data();
        has_history = w.has_history.data();
        has_plain = w.has_plain.data();
        member_bits = w.member_bits.data();
    }

    // The row of the class of r.
    uint64_t *members_of(tagver_t r)
    {
        return member_bits + static_cast<size_t>(r) * interf.width;
    }

    void note_member(tagver_t v, tagver_t r)
    {
        if (interf.width != 0) {
            const size_t uv = static_cast<size_t>(v);
            members_of(r)[uv / 64] |= uint64_t(1) << (uv % 64);
        }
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
        if (interf.width != 0) {
            const size_t w = interf.width;
            const uint64_t *row = interf.bits.data() + static_cast<size_t>(v) * w;
            const uint64_t *cls = member_bits + static_cast<size_t>(r) * w;
            for (size_t k = 0; k < w; ++k) {
                if (row[k] & cls[k]) return true;
            }
            return false;
        }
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
    cfg_scratch_t &w = cfg.scratch;
    classes_t c(interf, nver, w);
    tagver_t *const repr = c.repr;
    tagver_t *const next = c.next;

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
    w.later.assign(nver, NONE);
    tagver_t *const later = w.later.data();
    tagver_t first = NONE;
    for (size_t i = nver; i > 0; --i) {
        const tagver_t r = static_cast<tagver_t>(i - 1);
        if (repr[i - 1] != r) continue;
        later[i - 1] = first;
        first = r;
    }
    // mark[r] == stamp: the class of r conflicts with the growing class.
    w.mark.assign(nver, 0);
    uint32_t *const mark = w.mark.data();
    uint32_t stamp = 0;
    auto mark_neighbours = [&](tagver_t m) {
        interf.for_each_neighbour(static_cast<size_t>(m), [&](int32_t n) {
            const tagver_t r = repr[static_cast<size_t>(n)];
            if (r != NONE) mark[static_cast<size_t>(r)] = stamp;
        });
    };
    // With rows of bits the growing class gathers instead the union of
    // its members' neighbours (`passed`, a row over versions), a few word
    // operations per member whatever its neighbours, and a candidate
    // conflicts when its class row meets that union. This is the marking
    // above: a class whose member is a neighbour is never merged while the
    // class grows, and the versions outside classes stay outside in this
    // step, so the classes met and those marked are the same.
    const size_t W = interf.width;
    w.passed.assign(W, 0);
    uint64_t *const passed = w.passed.data();
    auto mark_class_neighbours = [&](tagver_t m) {
        if (W == 0) {
            mark_neighbours(m);
            return;
        }
        const uint64_t *row = interf.bits.data() + static_cast<size_t>(m) * W;
        for (size_t k = 0; k < W; ++k) passed[k] |= row[k];
    };
    auto class_conflicts = [&](tagver_t r) {
        if (W == 0) return mark[r] == stamp;
        const uint64_t *cls = c.members_of(r);
        for (size_t k = 0; k < W; ++k) {
            if (cls[k] & passed[k]) return true;
        }
        return false;
    };
    for (tagver_t ri = first; ri != NONE; ri = later[ri]) {
        ++stamp;
        for (size_t k = 0; k < W; ++k) passed[k] = 0;
        for (tagver_t m = ri; m != NONE; m = next[m]) mark_class_neighbours(m);
        for (tagver_t prev = ri, rj = later[ri]; rj != NONE;) {
            const bool parted = (c.has_history[ri] && c.has_plain[rj])
                || (c.has_plain[ri] && c.has_history[rj]);
            if (parted || class_conflicts(rj)) {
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
            if (interf.width != 0) {
                const uint64_t *x = c.members_of(rj);
                uint64_t *d = c.members_of(ri);
                for (size_t k = 0; k < interf.width; ++k) d[k] |= x[k];
            }
            next[last] = next[ri];
            next[ri] = rj;
            for (tagver_t m = rj; m != last; m = next[m]) mark_class_neighbours(m);
            mark_class_neighbours(last);
            const tagver_t after = later[rj];
            later[prev] = after;
            rj = after;
        }
    }

    // Place the versions that are in no class yet: into the first class in
    // increasing order of representatives that they do not conflict with.
    // The representatives stay chained through `later` in increasing order;
    // a new class is linked in after `below`, the last representative less
    // than the version placed, which only moves forward as versions do.
    tagver_t below = NONE;
    for (size_t j = 0; j < nver; ++j) {
        const tagver_t v = static_cast<tagver_t>(j);
        if (repr[j] != NONE) continue;
        ++stamp;
        mark_neighbours(v);
        const bool hist = interf.history[j];
        tagver_t target = NONE;
        for (tagver_t r = first; r != NONE; r = later[r]) {
            if (mark[static_cast<size_t>(r)] == stamp) continue;
            if (hist ? c.has_plain[r] : c.has_history[r]) continue;
            target = r;
            break;
        }
        if (target != NONE) {
            c.insert_after_repr(v, target);
            continue;
        }
        repr[j] = v;
        next[j] = NONE;
        c.note_member(v, v);
        for (;;) {
            const tagver_t after = below == NONE ? first : later[below];
            if (after == NONE || after > v) break;
            below = after;
        }
        if (below == NONE) {
            later[j] = first;
            first = v;
        } else {
            later[j] = later[below];
            later[below] = v;
        }
        below = v;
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
