#include "src/dfa/maxpath.h"

// The longest path of a skeleton.
//
// A depth-first walk from node 0 gives every node a distance: 0 for a node
// without arcs, else 1 + the largest distance of its targets.  Cycles are
// cut by a loop counter per node: a node already on the current chain may
// be entered once more, and on its third entry it counts as a leaf with
// distance 0 (stored until a walk of it in progress finishes and overwrites
// it).  Computed distances are kept, so a finished node is never walked
// again; each node is walked at most twice.
//
// The walk runs on an explicit stack of (node, running maximum, next arc);
// a node is on it at most twice, so 2 * nodes_count entries suffice.

#include <stdlib.h>
#include <map>
#include <vector>

#include "src/dfa/skeleton.h"
#include "src/msg/msg.h"

namespace tarvo {

namespace {

constexpr uint32_t UNKNOWN = 0xFFFFFFFFu;

struct frame_t {
    size_t node;
    uint32_t max;
    std::map<size_t, Node::range_t *>::const_iterator arc;
};

} // namespace

uint32_t maxpath_bounded(const Skeleton &skel, uint32_t too_long)
{
    const size_t n = skel.nodes_count;
    std::vector<uint8_t> loops(n, 0);
    std::vector<uint32_t> dist(n, UNKNOWN);
    std::vector<frame_t> stack;

    // Enters a node: the result when it is known at once, else a new frame.
    auto enter = [&](size_t i, uint32_t &result) {
        if (dist[i] != UNKNOWN) {
            result = dist[i];
            return true;
        }
        const Node &node = skel.nodes[i];
        if (node.end() || loops[i] >= 2) {
            result = dist[i] = 0;
            return true;
        }
        ++loops[i];
        stack.push_back({i, 0, node.arcs.begin()});
        return false;
    };

    uint32_t result = 0;
    if (enter(0, result)) return result;
    while (!stack.empty()) {
        frame_t &f = stack.back();
        const Node &node = skel.nodes[f.node];
        if (f.arc != node.arcs.end()) {
            const size_t t = (f.arc++)->first;
            uint32_t r;
            if (enter(t, r) && r > f.max) f.max = r;
            continue;
        }

        const size_t i = f.node;
        const uint32_t d = dist[i] = f.max + 1;
        --loops[i];
        if (d == too_long) {
            error("DFA path %sis too long", incond(skel.cond).c_str());
            fail_compile();
        }
        stack.pop_back();
        if (stack.empty()) return d;
        if (d > stack.back().max) stack.back().max = d;
    }
    return result;
}

uint32_t maxpath(const Skeleton &skel)
{
    return maxpath_bounded(skel, MAXPATH_TOO_LONG);
}

} // namespace tarvo
