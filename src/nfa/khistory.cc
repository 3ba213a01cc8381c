// Subhistories of a closing tag in the one-step Kuklewicz tag history.
//
// The walk goes from a configuration's newest node to the root, so the
// list comes out newest first. A node of an earlier pair (tag index below
// the opening tag of t's pair) ends the current segment: a boundary is
// appended and the walk jumps back to the previous occurrence of t, since
// nothing in between can add to t's subhistory.
//
// Cost: O(path length) per list; the list reuses its storage.

#include "src/nfa/khistory.h"

namespace tarvo {

void subhistory_list(const khistory_t &history, std::vector<int32_t> &list,
                     int32_t v, size_t t)
{
    const uint32_t tag = static_cast<uint32_t>(t);
    const uint32_t open = tag & ~1u;

    list.clear();
    list.push_back(khistory_t::BOUNDARY);

    for (int32_t i = v; i != HIST_ROOT; ) {
        const khistory_t::node_t &n = history.node(i);
        if (n.idx < open) {
            list.push_back(khistory_t::BOUNDARY);
            // Back to the previous occurrence of t, which the next round
            // appends; the root ends the walk.
            for (i = n.pred; i != HIST_ROOT && history.node(i).idx != tag; ) {
                i = history.node(i).pred;
            }
            continue;
        }
        if (n.idx == tag) {
            list.push_back(n.neg ? -1 : 1);
        }
        i = n.pred;
    }
}

} // namespace tarvo
