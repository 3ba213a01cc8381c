#ifndef TARVO_SRC_DFA_TCMD_H
#define TARVO_SRC_DFA_TCMD_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "src/util/lookup.h"
#include "src/util/slab_allocator.h"

namespace tarvo {

// A tag version names one register of a tagged DFA. For N tags, versions 1
// to N are the initial ones (tag i starts in version i + 1); determinization
// allocates more upwards. 0 is no version. Inside version vectors a version
// may be stored negated: -v is register v when the tag's last assignment
// gave it no value. Commands always name registers by positive numbers.
typedef int32_t tagver_t;

// History elements: the tag takes the current position, or has no value.
constexpr tagver_t TAGVER_CURSOR = 0x7FFFFFFF;
constexpr tagver_t TAGVER_BOTTOM = INT32_MIN;

// One tag command. The kind is told by the fields:
//   copy  rhs != 0, history = [0]             lhs := rhs
//   set   rhs == 0, history = [v, 0]          lhs := position (v is
//                                             TAGVER_CURSOR) or no value
//                                             (v is TAGVER_BOTTOM)
//   add   rhs != 0, history = [h1 .. hk, 0]   lhs := rhs extended by hk .. h1
//                                             (h1 is the newest)
// The history is stored inline past the end of the record, so a command is
// always made by a pool and never copied by value. Lists are singly linked
// through `next` and built by prepending.
struct tcmd_t {
    tcmd_t *next;
    tagver_t lhs;
    tagver_t rhs;
    tagver_t history[1];

    static bool is_copy(const tcmd_t *x) { return x->rhs != 0 && x->history[0] == 0; }
    static bool is_set(const tcmd_t *x) { return x->rhs == 0; }
    static bool is_add(const tcmd_t *x) { return x->rhs != 0 && x->history[0] != 0; }

    // Same lhs, rhs and history (`next` is not compared).
    static bool equal(const tcmd_t &x, const tcmd_t &y);
    // The zero-terminated arrays hold the same elements.
    static bool equal_history(const tagver_t *h, const tagver_t *g);

    // Orders the segment from *phead up to (not including) `end` so that a
    // command reading version v runs before any command that overwrites v.
    // `indegree` is scratch indexed by version, large enough for every lhs
    // and rhs of the segment. Returns null when the whole segment is
    // ordered, or the link that points to the first command on a cycle of
    // copies (the rest of the segment is then linked after the ordered
    // part, in its old order); self-copies alone are not a cycle.
    static tcmd_t **topsort(tcmd_t **phead, tcmd_t *end, uint32_t *indegree);
};

// Allocator and hash-consing table of tag commands of one DFA.
//
// Commands live as long as the pool: nothing is freed one by one, so
// candidate lists can be built and dropped freely. Inserted lists are
// identified by their index; the empty list is always identifier 0.
// Identifiers are hash-consed: equal lists have equal identifiers.
class tcpool_t {
    slab_allocator_t<4096, 8> alc;
    lookup_t<const tcmd_t *> index;
    size_t nbytes;  // bytes of the commands made so far

    // Inline: determinization makes a command for most (tag, state) pairs
    // of every new state, mostly copies.
    tcmd_t *make(tcmd_t *next, tagver_t lhs, tagver_t rhs, size_t nhist)
    {
        // The record holds one history element; nhist counts the terminator.
        const size_t size = sizeof(tcmd_t) + (nhist - 1) * sizeof(tagver_t);
        tcmd_t *p = static_cast<tcmd_t *>(alc.alloc(size));
        nbytes += size;
        p->next = next;
        p->lhs = lhs;
        p->rhs = rhs;
        return p;
    }

public:
    tcpool_t();
    tcpool_t(const tcpool_t &) = delete;
    tcpool_t &operator=(const tcpool_t &) = delete;

    tcmd_t *make_copy(tcmd_t *next, tagver_t lhs, tagver_t rhs)
    {
        tcmd_t *p = make(next, lhs, rhs, 1);
        p->history[0] = 0;
        return p;
    }
    // Room for ncopies copy and nsets set commands in one block of records
    // p[0], p[1], ... (a set's terminator history[1] takes the padding at
    // the end of its record): the caller fills in every field. The pool
    // counts the same bytes as make_copy and make_set would.
    tcmd_t *make_block(size_t ncopies, size_t nsets)
    {
        static_assert(sizeof(tcmd_t) % 8 == 0, "records are packed in an array");
        static_assert(offsetof(tcmd_t, history) + 2 * sizeof(tagver_t) <= sizeof(tcmd_t),
                      "a set command fits one record");
        tcmd_t *p = alc.alloct<tcmd_t>(ncopies + nsets);
        nbytes += ncopies * sizeof(tcmd_t) + nsets * (sizeof(tcmd_t) + sizeof(tagver_t));
        return p;
    }
    tcmd_t *make_set(tcmd_t *next, tagver_t lhs, tagver_t v);
    // An add command whose history holds, newest first, the entries for
    // `tag` on the path from node `hidx` of `history` back to the root:
    // TAGVER_BOTTOM for a negative entry, TAGVER_CURSOR otherwise. Without
    // such entries the result is a copy command.
    template<typename history_t>
    tcmd_t *make_add(tcmd_t *next, tagver_t lhs, tagver_t rhs,
                     const history_t &history, int32_t hidx, size_t tag);
    // A command with a copy of the zero-terminated `history`.
    tcmd_t *copy_add(tcmd_t *next, tagver_t lhs, tagver_t rhs, const tagver_t *history);
    // New records with the commands of `list`, in the same order. Inline
    // for the empty list, which most transitions have.
    tcmd_t *copy_list(const tcmd_t *list) { return list ? copy_nonempty(list) : nullptr; }
    tcmd_t *copy_nonempty(const tcmd_t *list);

    // Identifier of the list (stored by pointer: never change it afterwards).
    uint32_t insert(const tcmd_t *cmd);
    const tcmd_t *operator[](uint32_t id) const { return index[id]; }
    size_t bytes() const { return nbytes; }
};

// Hash-consing table of version vectors (one version per tag).
//
// Vectors are private copies, never modified after insertion, so two
// closure items have the same tag-to-version assignment exactly when their
// identifiers are equal. They are carved from the table's own slabs and
// released with it, not one by one.
//
// A vector's hash is the sum of one mixed word per (tag, version) entry, so
// a vector that differs from a stored one in a few tags is hashed from the
// stored hash in as many steps (`insert_hashed`), not in ntags.
class tagver_table_t {
    lookup_t<const tagver_t *> lookup;
    slab_allocator_t<1048576, 4> alc;
    std::vector<uint32_t> hashes;  // per identifier

public:
    const size_t ntags;
    tagver_t *buffer;  // scratch of ntags versions for callers

    explicit tagver_table_t(size_t ntags);
    ~tagver_table_t();
    tagver_table_t(const tagver_table_t &) = delete;
    tagver_table_t &operator=(const tagver_table_t &) = delete;

    // Identifier of the vector of ntags versions at `ver` (copied if new).
    uint32_t insert(const tagver_t *ver);
    // The same, given the vector's hash (the sum of entry_hash over it).
    uint32_t insert_hashed(const tagver_t *ver, uint32_t hash);
    // A vector's hash is the sum of entry_hash(t, ver[t]) over its tags.
    static uint32_t entry_hash(size_t t, tagver_t v)
    {
        uint64_t k = (static_cast<uint64_t>(t) << 32) | static_cast<uint32_t>(v);
        k *= 0x9E3779B97F4A7C15ULL;
        k ^= k >> 29;
        k *= 0xBF58476D1CE4E5B9ULL;
        return static_cast<uint32_t>(k >> 32);
    }
    uint32_t hash_of(uint32_t id) const { return hashes[id]; }
    // Identifier of [v, v, ..., v].
    uint32_t insert_const(tagver_t v);
    // Identifier of [first, first + 1, ..., first + ntags - 1].
    uint32_t insert_succ(tagver_t first);
    const tagver_t *operator[](uint32_t id) const { return lookup[id]; }
    uint32_t size() const { return lookup.size(); }
};

// One staDFA command: what happens to tag `tag` of NFA state `lhs` (or, for
// ACCEPT, to the final value of the tag).
//   STORE     on this transition, tag of state lhs := history `hist` applied
//             to the value kept for state rhs (the state the path came from)
//   ACCEPT    the final value of the tag is the value kept for state rhs,
//             with `hist` applied on top when not 0; lhs is -1
//   TRANSFER  the value of the tag kept for state rhs moves to state lhs
// NFA states are numbered by their index in the NFA's state array; -1 is
// none. `hist` 0 is the empty history.
struct stacmd_t {
    enum kind_t : uint32_t { STORE = 0, ACCEPT = 1, TRANSFER = 2 };

    stacmd_t *next;
    size_t tag;
    kind_t kind;
    int32_t lhs;
    int32_t rhs;
    int32_t hist;
};

// A new command prepended to `next`, from the determinization context's
// allocator (it lives as long as the context).
stacmd_t *make_stacmd(slab_allocator_t<1048576, 8> &alc, stacmd_t::kind_t kind,
                      stacmd_t *next, size_t tag, int32_t lhs, int32_t rhs, int32_t hist);

// Sorts the list in place by (kind, tag, lhs, rhs, hist), swapping payloads
// and keeping links, so equal command sets give element-wise equal lists.
void sort_stacmd(stacmd_t *list);

// The registers of a staDFA, one per (tag, NFA state) pair met. When tags x
// states is small (at most DENSE_MAX pairs) the table is an array indexed
// by the pair; otherwise it is open addressing (linear probing, at most half
// full), so that the table grows with the pairs met, not with tags x states.
class stadfa_vermap_t {
    struct slot_t {
        uint64_t key;  // tag << 32 | state + 1; 0 for a free slot
        tagver_t ver;
    };
    std::vector<slot_t> slots;
    std::vector<tagver_t> dense;  // tag * ncols + state + 1, 0 for no register
    size_t ncols;                 // states + 1 (state -1 is none), 0 unless dense
    size_t count;

    static uint64_t key_of(size_t tag, int32_t state)
    {
        return (static_cast<uint64_t>(tag) << 32) | (static_cast<uint32_t>(state) + 1u);
    }
    size_t dense_index(size_t tag, int32_t state) const
    {
        const size_t col = static_cast<size_t>(static_cast<int64_t>(state) + 1);
        assert(col < ncols && tag < dense.size() / ncols);
        return tag * ncols + col;
    }
    size_t probe(uint64_t key) const;
    void grow();

public:
    static constexpr size_t DENSE_MAX = size_t(1) << 18;

    stadfa_vermap_t() : slots(), dense(), ncols(0), count(0) {}
    // Chooses the array for pairs of tags below `ntags` and states from -1
    // to `nstates` - 1 when there are few of them; only before the first
    // insert.
    void size_for(size_t ntags, size_t nstates);
    // The register of the pair, 0 if it has none yet.
    tagver_t find(size_t tag, int32_t state) const
    {
        // Tag 0 of state -1 (no state) keys 0, which the hash table takes
        // for a free slot: that pair is never kept, and each lookup makes a
        // new register. The array keeps the same numbering of registers:
        // its entry for the pair stays 0 (see insert).
        if (ncols != 0) return dense[dense_index(tag, state)];
        return find_sparse(tag, state);
    }
    tagver_t find_sparse(size_t tag, int32_t state) const;
    // The array, entry tag * columns() + state + 1 (null when the table is
    // a hash table).
    const tagver_t *dense_data() const { return ncols != 0 ? dense.data() : nullptr; }
    size_t columns() const { return ncols; }
    // The array for a caller that gives pairs registers itself, writing
    // their entries (never that of tag 0 of no state, see find) and then
    // telling how many with added(n).
    tagver_t *dense_data() { return ncols != 0 ? dense.data() : nullptr; }
    void added(size_t n) { count += n; }
    // Gives the pair (which has no register yet) register v. The array's
    // entry for tag 0 of no state stays 0 (see find).
    void insert(size_t tag, int32_t state, tagver_t v)
    {
        assert(v > 0 && find(tag, state) == 0);
        ++count;
        if (ncols == 0) {
            insert_sparse(tag, state, v);
        } else if (tag != 0 || state >= 0) {
            dense[dense_index(tag, state)] = v;
        }
    }
    void insert_sparse(size_t tag, int32_t state, tagver_t v);
    size_t size() const { return count; }
};

} // namespace tarvo

#endif // TARVO_SRC_DFA_TCMD_H
