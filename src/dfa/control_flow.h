#ifndef TARVO_SRC_DFA_CONTROL_FLOW_H
#define TARVO_SRC_DFA_CONTROL_FLOW_H

#include <stddef.h>

namespace tarvo {

struct Skeleton;

// The summed length of reported paths at which the search stops.
constexpr size_t MAX_UNDEFINED_PATHS_LENGTH = 1024;

// Finds inputs on which the DFA stops without any rule (paths from node 0
// that end at a node without arcs, or, with an end-of-input symbol, at any
// non-accepting node) and reports them through the undefined-control-flow
// warning.  Paths through accepting nodes stop there; the eof rule counts
// as no rule.  The report is cut short once the reported paths total
// MAX_UNDEFINED_PATHS_LENGTH arcs.
void warn_undefined_control_flow(const Skeleton &skel);

} // namespace tarvo

#endif // TARVO_SRC_DFA_CONTROL_FLOW_H
