// Tag-register optimisation of a tagged DFA.
//
// Determinization gives every new tag value a new version, so the DFA names
// many more registers than it needs and carries commands that nobody reads.
// This is classic register allocation over the graph of command lists:
// versions are first numbered densely, then twice over: liveness analysis,
// dead-code elimination, dense numbering of the versions left, interference,
// coalescing allocation, renaming and normalisation of the lists.  The
// second round finds what the first one uncovers: copies that became
// self-copies and vanished change liveness, and normalised lists coalesce
// better.
//
// Invariant: afterwards every command, final register and history register
// names a register in 1 to `maxtagver`, and the matcher needs
// `maxtagver` + 1 registers.
// Cost: linear in blocks, commands and interfering pairs, times the number
// of versions live at a block.

#include "src/dfa/cfg/cfg.h"

#include <assert.h>
#include <memory>
#include <vector>

#include "src/dfa/budget.h"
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

    // Liveness leaves per-block sets and interference a bit matrix (few
    // versions) or adjacency lists, so the tables grow with what is live and
    // interferes, not versions x blocks. Interference and allocation run
    // over the versions that dead-code elimination left (see `narrow`),
    // about half of those of a staDFA, and give the same classes.
    cfg_live_t live;
    cfg_interf_t interf;
    std::vector<int32_t> new2old;
    for (int round = 0; round < 2; ++round) {
        cfg_t::liveness_sets(cfg, live);
        check_dfa_budget(0, live.bytes());
        cfg_t::dce_sets(cfg, live);
        const int32_t nold = dfa.maxtagver;
        const bool narrowed = cfg_t::narrow(cfg, live, new2old);
        cfg_t::interference_sets(cfg, live, interf);
        check_dfa_budget(0, live.bytes() + interf.bytes());
        const int32_t m = cfg_t::allocation_sets(cfg, interf, ver2new.get());
        // Renaming compares the count with the versions before narrowing;
        // narrowing dropped some, and the versions dropped start no class,
        // so it cannot find them equal.
        assert(!narrowed || m < nold);
        static_cast<void>(narrowed);
        dfa.maxtagver = nold;
        cfg_t::renaming(cfg, ver2new.get(), m);
        cfg_t::normalization(cfg, opts);
    }
}

} // namespace tarvo
