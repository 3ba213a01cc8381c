// Tag-register optimisation of a tagged DFA.
//
// Determinization gives every new tag value a new version, so the DFA names
// many more registers than it needs and carries commands that nobody reads.
// This is classic register allocation over the graph of command lists:
// versions are first numbered densely, then twice over: liveness analysis,
// dead-code elimination, interference, coalescing allocation, renaming and
// normalisation of the lists.  The second round finds what the first one
// uncovers: copies that became self-copies and vanished change liveness, and
// normalised lists coalesce better.
//
// Invariant: afterwards every command, final register and history register
// names a register in 1 to `maxtagver`, and the matcher needs
// `maxtagver` + 1 registers.
// Cost: dominated by the V x V interference matrix and the allocation.

#include "src/dfa/cfg/cfg.h"

#include <memory>

#include "src/dfa/dfa.h"
#include "src/options/opt.h"

namespace tarvo {

void compact_and_optimize_tags(const opt_t *opts, dfa_t &dfa)
{
    if (dfa.maxtagver < 1) return;

    cfg_t cfg(dfa);
    std::unique_ptr<int32_t[]> ver2new(new int32_t[static_cast<size_t>(dfa.maxtagver) + 1]);

    const int32_t n = cfg_t::compact(cfg, ver2new.get());
    cfg_t::renaming(cfg, ver2new.get(), n);

    if (n < 1 || !opts->optimize_tags) return;

    // Rows and matrix are sized for the largest count; later rounds use the
    // leading part, indexed with the current maxtagver + 1 as stride.
    const size_t nver = static_cast<size_t>(n) + 1;
    std::unique_ptr<bool[]> live(new bool[nver * cfg.nbb_all]);
    std::unique_ptr<bool[]> interf(new bool[nver * nver]);

    for (int round = 0; round < 2; ++round) {
        cfg_t::liveness_analysis(cfg, live.get());
        cfg_t::dead_code_elimination(cfg, live.get());
        cfg_t::interference(cfg, live.get(), interf.get());
        const int32_t m = cfg_t::variable_allocation(cfg, interf.get(), ver2new.get());
        cfg_t::renaming(cfg, ver2new.get(), m);
        cfg_t::normalization(cfg, opts);
    }
}

} // namespace tarvo
