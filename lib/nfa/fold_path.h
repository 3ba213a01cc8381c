#ifndef TARVO_LIB_NFA_FOLD_PATH_H
#define TARVO_LIB_NFA_FOLD_PATH_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <vector>

#include "src/nfa/conf.h"
#include "tarvo/regex.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

// Bit of a folded tag operation that marks the tag absent instead of
// setting it to the step.
constexpr uint32_t FOLD_NEG = 0x80000000u;

// Applies folded tag operations [op, end) to an offset row: a set tag gets
// `step`, a tag marked absent (FOLD_NEG) gets -1. The match-time half of
// fold_path, shared by the simulations that replay precomputed closures.
inline void apply_folded(regoff_t *row, const uint32_t *op, const uint32_t *end, regoff_t step)
{
    for (; op != end; ++op) {
        const uint32_t o = *op;
        row[o & ~FOLD_NEG] = (o & FOLD_NEG) ? -1 : step;
    }
}

// Appends the net effect of history path `hidx` to `ops`, by the rules of
// update_offsets: walking from the newest node, the first node that speaks
// for a tag decides it; a negative node is skipped whole if its own tag is
// decided, and otherwise decides the undecided tags of its range as absent
// (FOLD_NEG). `done` holds per tag the stamp of the fold that decided it.
// With `height`, also lowers *height to the minimum tag height on the path.
// Returns the work done. Shared by the precomputed leftmost and POSIX
// closures (lhistory_t and phistory_t).
template<typename history_t>
size_t fold_path(const history_t &hist, int32_t hidx, const std::vector<Tag> &tags,
                 std::vector<uint32_t> &done, uint32_t stamp, std::vector<uint32_t> &ops,
                 int32_t *height)
{
    size_t work = 0;
    for (int32_t i = hidx; i != HIST_ROOT; ) {
        const auto &n = hist.node(i);
        const uint32_t t = n.idx;
        i = n.pred;
        ++work;
        assert(t < tags.size());
        if (height) *height = std::min(*height, tags[t].height);

        if (done[t] == stamp) continue;
        if (!n.neg) {
            done[t] = stamp;
            ops.push_back(t);
        } else {
            for (size_t u = tags[t].neg_lo; u < tags[t].neg_hi; ++u) {
                ++work;
                if (done[u] == stamp) continue;
                done[u] = stamp;
                ops.push_back(static_cast<uint32_t>(u) | FOLD_NEG);
            }
        }
    }
    return work;
}

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_FOLD_PATH_H
