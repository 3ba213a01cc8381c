#ifndef TARVO_LIB_NFA_ZCLOSURE_H
#define TARVO_LIB_NFA_ZCLOSURE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "src/nfa/zhistory.h"

namespace tarvo {
namespace libtarvo {

// Closures of the POSIX trie matcher computed once at regcomp, for the steps
// that start from a single configuration.
//
// Such a step starts from one configuration (state s, origin 0, newest
// history node H), and every configuration of its closure has H or a node
// made in this step as its newest node. zprecedence1 compares two of them
// from the nodes of this step alone: a configuration still at H against one
// with new nodes is decided by heights that do not include H's (the one at H
// wins), and two with new nodes have one origin and step, so their walk
// meets at their last common node; only if that is H does H's tag height
// count, on both sides alike: with minimum heights hi and hj since the
// parting point, the comparison reads min(hi, hH) and min(hj, hH), which is
// what it reads without H (as at the root) unless hH <= min(hi, hj).
//
// So closure c is run at regcomp from the start state alone with the root
// as H, by the matcher's own closure, recording `limit`: the greatest
// min(hi, hj) over the comparisons whose walk met at the root. A step whose
// H is the root or has a tag height above the limit makes every comparison
// the same way, hence the same closure, and replays it; any other step runs
// its closure at match time. The closure is reduced to
// - its kernel states (range and final states) in closure order, each with
//   the node its path ends at;
// - the nodes of this step on those paths, in the order they were made,
//   each with its tag, its sign and its predecessor (H or an earlier node of
//   the list).
// Replaying the closure appends to the trie after H the nodes of the paths
// that the step keeps (those of the final state and of the range states that
// take the byte): the same tree, less the branches that nothing reads.
//
// The arrays are bounded by a work budget (see build_zclosures); a record
// whose closures exceed it has no tables (`built` false) and every step runs
// its closure at match time.
struct zclosure_t {
    // `byte_set` of a final state's entry.
    static constexpr uint32_t FINAL = 0xFFFFFFFFu;
    // Start states without a closure.
    static constexpr uint32_t NONE = 0xFFFFFFFFu;
    // `pred` or `node` that stands for H, the start configuration's node.
    static constexpr int32_t START = -1;

    struct entry_t {
        uint32_t byte_set;  // range state: its byte set (simctx_t::byte_sets); final: FINAL
        uint32_t out;       // range state: index of its successor state (which starts a closure)
        int32_t node;       // the path's newest node, in the closure's slice, or START
    };
    struct node_t {
        uint32_t idx;       // tag index
        uint32_t neg;       // nonzero: marked absent
        int32_t pred;       // earlier node of the closure's slice, or START
    };

    std::vector<uint32_t> first;     // closure c is entries [first[c], first[c + 1])
    std::vector<uint32_t> nfirst;    // and nodes [nfirst[c], nfirst[c + 1])
    std::vector<int32_t> limit;      // closure c replays for H of a tag height above limit[c]
    std::vector<entry_t> entries;
    std::vector<node_t> nodes;
    std::vector<uint32_t> closure_of;  // per NFA state: start number, or NONE
    bool built;

    // Match-time scratch, sized here for the longest slice: per slice node,
    // its trie node in the step being replayed, -1 between steps; the slice
    // nodes placed in that step; and room for the trie nodes of one path
    // being placed.
    std::vector<int32_t> placed;
    std::vector<uint32_t> touched;
    std::vector<zhistory_t::node_t> fresh;

    // While a closure is run at regcomp: whether zprecedence1 records in
    // `meet` the greatest minimum height of the two sides of a comparison
    // whose walk met at the root.
    bool recording;
    int32_t meet;

    zclosure_t()
        : first(), nfirst(), limit(), entries(), nodes(), closure_of(), built(false)
        , placed(), touched(), fresh(), recording(false), meet(0) {}

    // Drops the tables; every step then runs its closure at match time.
    void clear();
};

// Work budget of the tables of an NFA of `nstates` states: a fixed
// allowance plus a few units per state. A unit is one state kept by a
// closure or one history node; an entry counts three.
size_t zclosure_budget(size_t nstates);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_ZCLOSURE_H
