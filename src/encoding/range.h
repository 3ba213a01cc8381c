#ifndef TARVO_SRC_ENCODING_RANGE_H
#define TARVO_SRC_ENCODING_RANGE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace tarvo {

// A code-point set as a chain of half-open intervals [low, high).
// Invariant: every node has low < high, and the chain is ascending, disjoint
// and non-adjacent (prev.high < next.low), so equal sets have equal chains
// and comparison is a walk.  The empty set is the null chain.  Chains are
// immutable once built: set operations make new chains and never share
// nodes, so an operand stays valid and unchanged after an operation.
struct Range {
    Range *next;
    uint32_t low;
    uint32_t high;
};

// True if the chain satisfies the invariant above.
bool well_formed(const Range *r);

// Allocator of Range nodes and the set operations over chains.
//
// Nodes are carved from blocks and never freed one by one: every chain made
// through the manager lives until the manager is cleared or destroyed.  NFA
// range states point straight into these chains, so the manager lives as
// long as the compiled expression.  Blocks grow geometrically, from
// FIRST_BLOCK nodes (a typical expression needs fewer) doubling up to
// BLOCK_SIZE, so a small expression keeps a small block and a large one
// still needs few blocks.
struct RangeMgr {
    static constexpr size_t FIRST_BLOCK = 256;
    static constexpr size_t BLOCK_SIZE = 4096;

    std::vector<Range *> blocks;
    // Nodes taken from the last block, and its size; both are 0 before the
    // first block, so that the first allocation opens one.
    uint64_t used;
    uint64_t capacity;

    // The size of the block that follows `nblocks` blocks.
    // Four doublings lead from the first size to the last.
    static size_t block_nodes(size_t nblocks)
    {
        static_assert(FIRST_BLOCK << 4 == BLOCK_SIZE, "block sizes double four times");
        return nblocks >= 4 ? BLOCK_SIZE : FIRST_BLOCK << nblocks;
    }

    RangeMgr() : blocks(), used(0), capacity(0) {}
    ~RangeMgr() { clear(); }
    RangeMgr(const RangeMgr &) = delete;
    RangeMgr &operator=(const RangeMgr &) = delete;

    // Frees every block; the manager is empty again and every chain it made
    // is gone.
    void clear();

    // One new node [low, high) followed by next.
    Range *make(Range *next, uint32_t low, uint32_t high);
    // One new node [low, high) with no successor.
    Range *ran(uint32_t low, uint32_t high) { return make(nullptr, low, high); }
    // One new node for the single code point u.
    Range *sym(uint32_t u) { return make(nullptr, u, u + 1); }

    // Union of two well-formed chains, as a new chain (null if both are empty).
    Range *add(const Range *x, const Range *y);
    // Difference x minus y of two well-formed chains, as a new chain.
    Range *sub(const Range *x, const Range *y);

    // Stores a new node [low, high) into *link and moves link to its next
    // field, for building a chain front to back.
    void append(Range **&link, uint32_t low, uint32_t high);

    // Appends a copy of r to the chain head..tail that is being built in
    // ascending order of low, merging it into the tail when they touch or
    // overlap.  head and tail are both null for an empty chain.
    void append_overlapping(Range *&head, Range *&tail, const Range *r);
};

} // namespace tarvo

#endif // TARVO_SRC_ENCODING_RANGE_H
