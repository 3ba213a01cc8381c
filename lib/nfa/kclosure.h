#ifndef TARVO_LIB_NFA_KCLOSURE_H
#define TARVO_LIB_NFA_KCLOSURE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace tarvo {
namespace libtarvo {

// Closures of the Kuklewicz matcher computed once at regcomp, for the steps
// that start from a single configuration. One closure per state from which
// a closure of the simulation starts: the root, and the successor `ran.out`
// of every reachable range state. Closure c is the closure (GOR1, or GTOP
// under REG_GTOP) of its start state alone, from one configuration of
// origin 0, run with the matcher's own comparison, reduced to the kernel
// states it keeps (range and final states) in closure order. Each entry
// carries what the step reads of the path that won the state:
// - the net effect of its tags on an offset row (a set of distinct tags,
//   each set to the step or marked absent, as update_offsets folds them);
// - per closing tag, a rank: the entry's position among the entries of its
//   closure in the order in which cmp_posix_t puts configurations of one
//   origin, that of the tag's occurrences in the step (see kclosure_key).
//   Equal occurrences share a rank. The entries that move on in a step are
//   a subset of one closure's, so their ranks keep their order, which is all
//   that the next step reads of ranks.
//
// A step whose closure starts from one configuration compares no two
// origins: every rank comparison is of that origin with itself, so the
// closure is a function of the start state alone and the entries replay it.
// Steps that start from several configurations run the closure at match
// time.
//
// The arrays are bounded by a work budget (see build_kclosures); a record
// whose closures exceed it has no tables (`built` false) and every step runs
// its closure at match time.
struct kclosure_t {
    // `byte_set` of a final state's entry.
    static constexpr uint32_t FINAL = 0xFFFFFFFFu;
    // Bit of a tag operation that marks the tag absent instead of setting it.
    static constexpr uint32_t NEG = 0x80000000u;
    // Start states without a closure.
    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    struct entry_t {
        uint32_t byte_set;  // range state: its byte set (simctx_t::byte_sets); final: FINAL
        uint32_t out;       // range state: index of its successor state (which starts a closure)
        uint32_t ops;       // first tag operation; the slice ends at the next entry's
    };

    std::vector<uint32_t> first;    // closure c is entries [first[c], first[c + 1])
    std::vector<entry_t> entries;   // all closures, then the sentinel
    std::vector<uint32_t> ops;      // tag index, | NEG if marked absent
    std::vector<int32_t> ranks;     // entry e, closing tag t: ranks[e * nkeys + t / 2]
    std::vector<uint32_t> closure_of;  // per NFA state: the closure it starts, or NONE
    size_t nkeys;                   // closing tags: ntags / 2
    bool built;

    // Match-time scratch, sized here: the entries that move on in a step
    // (one per kernel state at most).
    std::vector<uint32_t> picks;

    kclosure_t()
        : first(), entries(), ops(), ranks(), closure_of(), nkeys(0), built(false)
        , picks() {}

    // Drops the tables; every step then runs its closure at match time.
    void clear();
};

// Work budget of the tables of an NFA of `nstates` states: a fixed
// allowance plus a few units per state. A unit is one state kept by a
// closure, one history node, one tag operation or one rank; an entry counts
// three.
size_t kclosure_budget(size_t nstates);

// Longest occurrence list that a key holds (see kclosure_key).
constexpr size_t KCLOSURE_MAX_OCCURRENCES = 38;

// The key of an occurrence list: `list` holds the occurrences of a closing
// tag in one step, newest first, +1 for a positive one and -1 for a negative
// one. cmp_posix_t compares two lists from the oldest entry on, and where
// one list runs out first it is the greater; that is the lexicographic
// order of the lists read oldest first with an end mark above both entries.
// The key is that sequence (-1 -> 0, +1 -> 1, end -> 2) as a base-3 number
// of KCLOSURE_MAX_OCCURRENCES + 1 digits, padded with zeros after the end
// mark, so keys compare as the lists do. Lists longer than
// KCLOSURE_MAX_OCCURRENCES have no key.
uint64_t kclosure_key(const int32_t *list, size_t n);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_KCLOSURE_H
