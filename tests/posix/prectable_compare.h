// The two ways of filling a POSIX precedence table, run on one context
// state and compared entry by entry.
//
// They must give every pair the same result. The heights they store may
// differ in two places only, and there they must be exactly these:
// - the diagonal: "no tag" pairwise, the height of the configuration's own
//   history node (or "no tag" at the root) by the walk;
// - two configurations whose histories end at the same non-root node with
//   the same origin: result 0 both ways, "no tag" pairwise and that node's
//   tag height by the walk.
// Everywhere else the heights agree.
#ifndef TARVO_TESTS_POSIX_PRECTABLE_COMPARE_H
#define TARVO_TESTS_POSIX_PRECTABLE_COMPARE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "src/dfa/posix_precedence.h"
#include "src/nfa/conf.h"
#include "src/nfa/phistory.h"

namespace tarvo {
namespace test {

struct prectable_tally_t {
    size_t tables = 0;     // closures whose tables were compared
    size_t pairs = 0;      // off-diagonal entries compared
    size_t same_node = 0;  // of those, pairs ending at one non-root node, one origin
    std::vector<std::string> faults;  // the first differences, described
};

// Keep a report readable when something goes badly wrong.
constexpr size_t MAX_FAULTS = 8;

inline void prectable_fault(prectable_tally_t &tally, size_t table, size_t i, size_t j,
                            int32_t naive, int32_t walk, const char *what)
{
    if (tally.faults.size() >= MAX_FAULTS) return;
    char buf[160];
    snprintf(buf, sizeof(buf), "table %zu, entry [%zu][%zu]: pairwise 0x%08x, walk 0x%08x (%s)",
             table, i, j, static_cast<unsigned>(naive), static_cast<unsigned>(walk), what);
    tally.faults.push_back(buf);
}

// Fills ctx.new_prectable pairwise, then by the walk, and compares. Leaves
// the walk's table in the context and the pairwise one in `naive`.
template<typename ctx_t>
void compare_prectables(ctx_t &ctx, std::vector<int32_t> &naive, prectable_tally_t &tally)
{
    const size_t n = ctx.closure.size();
    const size_t table = tally.tables++;

    // The pairwise method only reads the history; the walk consumes its
    // scratch fields, so it goes second.
    compute_prectable_naive(ctx);
    naive.assign(ctx.new_prectable, ctx.new_prectable + n * n);
    compute_prectable_complex(ctx);
    const int32_t *walk = ctx.new_prectable;

    for (size_t i = 0; i < n; ++i) {
        const int32_t hi = conf_hidx(ctx.closure[i]);
        const int32_t node_height = hi == HIST_ROOT ? PREC_NO_HEIGHT
            : ctx.nfa.tags[ctx.history.node(hi).idx].height;

        for (size_t j = 0; j < n; ++j) {
            const int32_t a = naive[i * n + j], b = walk[i * n + j];
            if (i == j) {
                if (a != PREC_NO_HEIGHT) {
                    prectable_fault(tally, table, i, j, a, b, "pairwise diagonal");
                }
                if (b != prec_entry(0, node_height)) {
                    prectable_fault(tally, table, i, j, a, b, "walk diagonal");
                }
                continue;
            }

            ++tally.pairs;
            if (prec_result(a) != prec_result(b)) {
                prectable_fault(tally, table, i, j, a, b, "result");
                continue;
            }

            const bool same_node = hi != HIST_ROOT
                && hi == conf_hidx(ctx.closure[j])
                && ctx.closure[i].origin == ctx.closure[j].origin;
            if (!same_node) {
                if (prec_height(a) != prec_height(b)) {
                    prectable_fault(tally, table, i, j, a, b, "height");
                }
                continue;
            }
            ++tally.same_node;
            if (a != prec_entry(0, PREC_NO_HEIGHT)) {
                prectable_fault(tally, table, i, j, a, b, "pairwise, same node");
            }
            if (b != prec_entry(0, node_height)) {
                prectable_fault(tally, table, i, j, a, b, "walk, same node");
            }
        }
    }
}

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_POSIX_PRECTABLE_COMPARE_H
