#include "src/dfa/control_flow.h"

// Undefined control flow: inputs on which the DFA stops without a rule.
//
// A depth-first enumeration of the simple paths from node 0 through
// non-accepting nodes, arcs in increasing order of target.  A path ends well
// at an accepting node and badly at a node without arcs (the sink, or a
// state that goes nowhere) or, when an end-of-input symbol is configured, at
// any non-accepting node.  A node is flagged while it is on the current path
// and unflagged when left, so it can take part in other paths.  The summed
// length of the bad paths is capped at 1024: that bounds the report, and the
// search stops when the cap is reached.  The stack holds one entry per node
// of the current path, at most nodes_count.

#include <algorithm>
#include <map>
#include <vector>

#include "src/dfa/skeleton.h"
#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/re/rule.h"

namespace tarvo {

void warn_undefined_control_flow(const Skeleton &skel)
{
    typedef std::map<size_t, Node::range_t *>::const_iterator arc_t;
    std::vector<uint8_t> visited(skel.nodes_count, 0);
    std::vector<std::pair<size_t, arc_t>> stack;
    std::vector<path_t> paths;
    size_t total = 0;
    const bool eof = skel.opts->eof != NOEOF;

    // Enters node i; false when the enumeration must stop.
    auto enter = [&](size_t i) {
        const Node &node = skel.nodes[i];
        if (node.rule != Rule::NONE && node.rule != skel.eof_rule) return true;

        if (node.end() || (eof && node.rule == Rule::NONE)) {
            path_t p;
            for (const auto &e : stack) p.push(e.first);
            p.push(i);
            total += std::min(p.len() - 1, MAX_UNDEFINED_PATHS_LENGTH);
            total = std::min(total, MAX_UNDEFINED_PATHS_LENGTH);
            paths.push_back(p);
            return total < MAX_UNDEFINED_PATHS_LENGTH;
        }

        if (visited[i]) return true;
        visited[i] = 1;
        stack.push_back({i, node.arcs.begin()});
        return true;
    };

    bool go = enter(0);
    while (go && !stack.empty()) {
        const size_t i = stack.back().first;
        arc_t &a = stack.back().second;
        if (a != skel.nodes[i].arcs.end()) {
            const size_t t = (a++)->first;
            go = enter(t);
            continue;
        }
        visited[i] = 0;
        stack.pop_back();
    }

    if (!paths.empty()) {
        skel.msg.warn.undefined_control_flow(skel, paths,
                                             total == MAX_UNDEFINED_PATHS_LENGTH);
    }
}

} // namespace tarvo
