#ifndef TARVO_SRC_ENCODING_RANGE_SUFFIX_H
#define TARVO_SRC_ENCODING_RANGE_SUFFIX_H

#include <stdint.h>

#include "src/util/free_list.h"

namespace tarvo {

struct RE;
struct RESpec;

// A trie of code-unit ranges that shares common suffixes of multi-unit
// sequences. It is built from the last unit of a sequence towards the first:
// a top-level node is a range of last units, and its `child` list holds the
// ranges of the unit before it. Siblings are chained through `next`.
//
// Ownership: every node registers itself on RangeSuffix::freeList of the
// thread that makes it and is deleted only by clearing that list.
struct RangeSuffix {
    static thread_local free_list<RangeSuffix*> freeList;

    uint32_t first;  // inclusive range of unit values [first, last]
    uint32_t last;
    RangeSuffix *next;
    RangeSuffix *child;

    RangeSuffix(uint32_t lo, uint32_t hi)
        : first(lo), last(hi), next(nullptr), child(nullptr)
    {
        freeList.insert(this);
    }

    ~RangeSuffix() { freeList.erase(this); }

    RangeSuffix(const RangeSuffix &) = delete;
    RangeSuffix &operator=(const RangeSuffix &) = delete;
};

// The trie as alternatives of concatenations of SYM nodes (one unit each),
// earlier units first unless the option `backward` reverses every
// concatenation. Adjacent SYM alternatives are merged into one SYM. A null
// root gives a SYM of the empty set.
RE *to_regexp(RESpec &respec, RangeSuffix *root);

} // namespace tarvo

#endif // TARVO_SRC_ENCODING_RANGE_SUFFIX_H
