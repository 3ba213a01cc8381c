#include "src/msg/warn.h"

// The undefined-control-flow warning, apart from the other emitters: it
// prints the paths of a skeleton with the skeleton's path printer, so it
// lives with the skeleton, and the message module needs nothing of the DFA
// stages.

#include <stdio.h>
#include <algorithm>

#include "src/dfa/skeleton.h"
#include "src/msg/msg.h"

namespace tarvo {

void Warn::undefined_control_flow(const Skeleton &skel, std::vector<path_t> &paths, bool more)
{
    bool e;
    if (!start(UNDEFINED_CONTROL_FLOW, e)) return;

    std::sort(paths.begin(), paths.end());

    msg.warning_start(skel.loc, e);
    fprintf(stderr, "control flow %sis undefined for strings that match ",
            incond(skel.cond).c_str());
    if (paths.empty()) {
        fprintf(stderr, "\n");
    } else if (paths.size() == 1) {
        fprint_default_path(stderr, skel, paths[0]);
    } else {
        for (const path_t &p : paths) {
            fprintf(stderr, "\n\t");
            fprint_default_path(stderr, skel, p);
        }
        fprintf(stderr, "\n");
    }
    if (more) fprintf(stderr, " ... and a few more");
    fprintf(stderr, ", use default rule '*'");
    msg.warning_end(names[UNDEFINED_CONTROL_FLOW], e);
}

} // namespace tarvo
