#ifndef TARVO_LIB_NFA_PCLOSURE_H
#define TARVO_LIB_NFA_PCLOSURE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace tarvo {
namespace libtarvo {

// POSIX closures computed once at regcomp, one per state from which a
// closure of the simulation starts: the root, and the successor `ran.out` of
// every reachable range state. Closure c is the POSIX closure (GOR1, or GTOP
// under REG_GTOP) of its start state alone, reduced to the kernel states it
// keeps (range and final states), in the order the closure keeps them. Each
// entry carries what the simulation needs of the path that won the state:
// - the net effect of its tags on an offset row (as in lclosure_t: a set of
//   distinct tags, each set to the step or marked absent);
// - the minimum tag height on the path (PREC_NO_HEIGHT without tags),
//   which is all that a comparison with a path of another origin reads;
// and each closure carries the precedence table of its kernel entries (m x m
// for m entries, filled by the record's table method), which is what a
// comparison of two paths of one origin yields.
//
// The arrays are bounded by a work budget (see build_pclosures); a record
// whose closures exceed it has no tables (`built` false) and the simulation
// runs its closures at match time.
struct pclosure_t {
    // `byte_set` of a final state's entry.
    static constexpr uint32_t FINAL = 0xFFFFFFFFu;
    // Bit of a tag operation that marks the tag absent instead of setting it.
    static constexpr uint32_t NEG = 0x80000000u;

    struct entry_t {
        uint32_t kernel;    // number of the kernel state, dense in [0, nkernel)
        uint32_t byte_set;  // range state: its byte set (simctx_t::byte_sets); final: FINAL
        uint32_t next;      // range state: the closure that starts at its successor
        uint32_t ops;       // first tag operation; the slice ends at the next entry's
        int32_t height;     // minimum tag height on the path, PREC_NO_HEIGHT if none
    };

    std::vector<uint32_t> first;   // closure c is entries [first[c], first[c + 1])
    std::vector<uint32_t> table;   // closure c's m x m table starts at tables[table[c]]
    std::vector<int32_t> tables;
    std::vector<entry_t> entries;  // all closures, then the sentinel
    std::vector<uint32_t> ops;     // tag index, | NEG if marked absent
    uint32_t nkernel;              // kernel states reachable from the root
    bool built;

    // Match-time scratch, sized here. A pick is a kernel state's
    // configuration in the step being built: the entry that reached it,
    // the origin (row of the previous step) and the closure of the entry.
    // A kernel state holds one pick, and an origin starts one closure, so
    // nkernel entries suffice for each list.
    struct move_t {
        uint32_t closure;  // where its next closure starts
        uint32_t origin;   // offset row and table row it continues
    };
    struct pick_t {
        uint32_t entry;
        uint32_t origin;
        uint32_t closure;
    };
    std::vector<uint32_t> taken;  // per kernel state: stamp of the step that picked it
    std::vector<uint32_t> slot;   // per kernel state: its place in `picks`
    std::vector<uint32_t> seen;   // per closure: stamp of the step that ran it
    uint32_t stamp;
    std::vector<move_t> moves;
    std::vector<pick_t> picks, moved;

    pclosure_t()
        : first(), table(), tables(), entries(), ops(), nkernel(0), built(false)
        , taken(), slot(), seen(), stamp(0), moves(), picks(), moved() {}

    // Drops the tables (and their scratch); the simulation then runs its
    // closures at match time.
    void clear();
};

// Work budget of the tables of an NFA of `nstates` states: a fixed
// allowance plus a few units per state. A unit is one state kept by a
// closure, one history node, one tag operation or one table entry; an entry
// counts five. The tables then take at most 4 bytes per unit, and the match
// scratch 40 bytes per kernel state and 4 per closure, each of which keeps
// at least its start state.
size_t pclosure_budget(size_t nstates);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_PCLOSURE_H
