#ifndef TARVO_SRC_DFA_MAXPATH_H
#define TARVO_SRC_DFA_MAXPATH_H

#include <stdint.h>

namespace tarvo {

struct Skeleton;

// Length in arcs of the longest counted path from node 0 of the skeleton:
// a node already being walked may be entered once more on the same chain,
// and a third time counts as a leaf.  A distance that reaches 0xFFFFFFFE
// prints "tarvo: error: DFA path <in condition 'c' >is too long" and exits
// with status 1.
uint32_t maxpath(const Skeleton &skel);

// The same walk with the distance that counts as too long given: maxpath is
// maxpath_bounded(skel, MAXPATH_TOO_LONG).  For tests of the overflow, which
// no real DFA reaches.
constexpr uint32_t MAXPATH_TOO_LONG = 0xFFFFFFFEu;
uint32_t maxpath_bounded(const Skeleton &skel, uint32_t too_long);

} // namespace tarvo

#endif // TARVO_SRC_DFA_MAXPATH_H
