#ifndef TARVO_LIB_NFA_LCLOSURE_H
#define TARVO_LIB_NFA_LCLOSURE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "src/nfa/nfa.h"

namespace tarvo {
namespace libtarvo {

// Leftmost-greedy closures computed once at regcomp, one per state from
// which a closure of the simulation starts: the root, and the successor
// `ran.out` of every reachable range state. Closure c lists the kernel
// states (range and final states) that the depth-first walk from its start
// state alone reaches (out1 before out2, first arrival only) in the order it
// reaches them, each with the net effect of the tags on its path.
//
// The effect of a path is what folding its one-step history into an offset
// row does (update_offsets): the newest node of each tag wins, and a negative
// node whose own tag no newer node has set marks absent the tags of its range
// that no newer node has set. Since every tag of one closure gets the same
// offset, the effect is a set of distinct tags, each either set to the step
// or marked absent, and folding it is a loop of stores in any order.
//
// Everything lives in flat arrays; `entries` ends with a sentinel whose `ops`
// closes the last tag slice. The arrays are bounded by a work budget (see
// build_lclosures); a record whose closures exceed it has no tables (`built`
// is false) and the simulation walks the closures at match time instead.
struct lclosure_t {
    // `byte_set` of a final state's entry.
    static constexpr uint32_t FINAL = 0xFFFFFFFFu;
    // Bit of a tag operation that marks the tag absent instead of setting it.
    static constexpr uint32_t NEG = 0x80000000u;

    struct entry_t {
        uint32_t kernel;    // number of the kernel state, dense in [0, nkernel)
        uint32_t byte_set;  // range state: its byte set (simctx_t::byte_sets); final: FINAL
        uint32_t next;      // range state: the closure that starts at its successor
        uint32_t ops;       // first tag operation; the slice ends at the next entry's
    };

    std::vector<uint32_t> first;   // closure c is entries [first[c], first[c + 1])
    std::vector<entry_t> entries;  // all closures, then the sentinel
    std::vector<uint32_t> ops;     // tag index, | NEG if marked absent
    uint32_t nkernel;              // kernel states reachable from the root
    bool built;

    // Match-time scratch of the simulation, sized here: for each kernel
    // state the step stamp of the configuration that took it last, and
    // two lists of moving configurations (a configuration never rests in
    // more than one of the nkernel states, so nkernel entries each suffice).
    struct move_t {
        uint32_t closure;  // where its next closure starts
        uint32_t origin;   // offset row it continues
        uint32_t ops;      // its tag slice in the current step
        uint32_t nops;
    };
    std::vector<uint32_t> taken;
    uint32_t stamp;
    std::vector<move_t> cur, next;

    lclosure_t()
        : first(), entries(), ops(), nkernel(0), built(false)
        , taken(), stamp(0), cur(), next() {}

    // Drops the tables (and their scratch); the simulation then walks its
    // closures at match time.
    void clear();
};

// Work budget of the tables of an NFA of `nstates` states: a fixed allowance
// plus a few units per state. A unit is one state visit of a walk, one tag
// node folded or marked absent, or one tag operation stored; an entry counts
// four. The tables then take at most 4 bytes per unit (16 per entry, 4 per
// operation, 4 per closure, each of which visits a state), and the match
// scratch 36 bytes per kernel state, each of which has an entry.
size_t lclosure_budget(size_t nstates);

// Fills `t` with the closures of `nfa`, whose range states already have
// their byte sets numbered, and returns true; or, if the work exceeds
// `budget` units or the NFA has no root, leaves `t` empty and returns false.
// Time O(budget); no NFA state's working marks are touched.
bool build_lclosures(const nfa_t &nfa, size_t budget, lclosure_t &t);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_LCLOSURE_H
