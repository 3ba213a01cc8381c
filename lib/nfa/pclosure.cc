// Construction of the precomputed POSIX closures.
//
// The closures are found breadth first over their start states: closure 0
// starts at the root, and each range state kept for the first time gives its
// successor a closure number if it has none. Each closure is run by the
// simulation's own closure (closure_posix_gor1 seeded from the table, or
// closure_posix_gtop) over the simulation context, from one configuration
// of origin 0; its precedence table by the simulation's own filler. The
// context's buffers are sized for any closure of the NFA, and everything it
// is left with (marks of the states, history, lists) is reset as a match
// resets it.
//
// Work is counted against the budget after each closure is run and after
// each of its entries is folded, so construction stops after O(budget)
// units plus one closure's epsilon walk and one entry's tag operations.

#include "lib/nfa/pclosure.h"

#include <assert.h>
#include <string.h>
#include <algorithm>

#include "lib/nfa/closure_kernel.h"
#include "lib/nfa/simctx.h"
#include "src/dfa/posix_closure.h"
#include "src/dfa/posix_precedence.h"
#include "lib/nfa/fold_path.h"
#include "src/nfa/conf.h"
#include "src/nfa/phistory.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

namespace {

constexpr uint32_t NONE = 0xFFFFFFFFu;
static_assert(pclosure_t::NEG == FOLD_NEG, "the tables read folded operations");

// Back to the state between matches.
void reset_context(simctx_t<phistory_t> &ctx)
{
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
}

} // namespace

void pclosure_t::clear()
{
    std::vector<uint32_t>().swap(first);
    std::vector<uint32_t>().swap(table);
    std::vector<int32_t>().swap(tables);
    std::vector<entry_t>().swap(entries);
    std::vector<uint32_t>().swap(ops);
    std::vector<uint32_t>().swap(taken);
    std::vector<uint32_t>().swap(slot);
    std::vector<uint32_t>().swap(seen);
    std::vector<move_t>().swap(moves);
    std::vector<pick_t>().swap(picks);
    std::vector<pick_t>().swap(moved);
    nkernel = 0;
    stamp = 0;
    built = false;
}

size_t pclosure_budget(size_t nstates)
{
    return 8192 + 32 * nstates;
}

bool build_pclosures(simctx_t<phistory_t> &ctx, size_t budget)
{
    pclosure_t &t = ctx.pclosures;
    const nfa_t &nfa = ctx.nfa;
    t.clear();
    if (!nfa.root) return false;

    const size_t nstates = nfa.size;
    const std::vector<Tag> &tags = nfa.tags;
    const bool gtop = (ctx.flags & REG_GTOP) != 0;
    const bool naive = (ctx.flags & REG_NAIVEPREC) != 0;
    std::vector<uint32_t> closure_of(nstates, NONE);  // start state -> closure
    std::vector<uint32_t> kernel_of(nstates, NONE);   // kernel state -> number
    std::vector<uint32_t> done(tags.size(), 0);
    std::vector<nfa_state_t*> starts;
    std::vector<conf_t> kept;
    size_t work = 0;
    uint32_t nkernel = 0;

    auto index = [&nfa](const nfa_state_t *s) { return static_cast<size_t>(s - nfa.states); };
    auto fail = [&]() {
        reset_context(ctx);
        t.clear();
        return false;
    };

    closure_of[index(nfa.root)] = 0;
    starts.push_back(nfa.root);
    for (size_t c = 0; c < starts.size(); ++c) {
        t.first.push_back(static_cast<uint32_t>(t.entries.size()));

        // One configuration of origin 0: no comparison reads the table.
        reset_context(ctx);
        ctx.old_prectable_dim = 1;
        ctx.reach.push_back({starts[c], 0, HIST_ROOT});
        run_kernel_closure(ctx, gtop, gor1_seed_t::BY_PRECTABLE, kept);
        work += ctx.closure.size() + ctx.history.nodes.size();

        // Only now: the marks must be clear whichever way this returns.
        if (work > budget) return fail();

        for (const conf_t &x : kept) {
            nfa_state_t *s = x.state;
            const size_t i = index(s);
            pclosure_t::entry_t e;
            if (kernel_of[i] == NONE) kernel_of[i] = nkernel++;
            e.kernel = kernel_of[i];
            e.byte_set = pclosure_t::FINAL;
            e.next = NONE;
            if (s->kind == nfa_state_t::RAN) {
                e.byte_set = s->byte_set;
                const size_t j = index(s->ran.out);
                if (closure_of[j] == NONE) {
                    closure_of[j] = static_cast<uint32_t>(starts.size());
                    starts.push_back(s->ran.out);
                }
                e.next = closure_of[j];
            }
            e.ops = static_cast<uint32_t>(t.ops.size());
            // A fold stamp per entry: entries are fewer than the budget.
            e.height = PREC_NO_HEIGHT;
            work += 5 + fold_path(ctx.history, x.hidx, tags, done,
                                  static_cast<uint32_t>(t.entries.size() + 1), t.ops,
                                  &e.height);
            t.entries.push_back(e);
            // Checked per entry: one closure may keep many entries, each
            // with up to a tag operation per tag (an alternative marks the
            // groups of all the others absent).
            if (work > budget) return fail();
        }

        const size_t m = kept.size();
        work += m * m;
        if (work > budget) return fail();

        t.table.push_back(static_cast<uint32_t>(t.tables.size()));
        if (m > 1) {
            ctx.closure.assign(kept.begin(), kept.end());
            if (naive) {
                compute_prectable_naive(ctx);
            } else {
                compute_prectable_complex(ctx);
            }
            t.tables.insert(t.tables.end(), ctx.new_prectable, ctx.new_prectable + m * m);
        } else if (m == 1) {
            t.tables.push_back(PREC_NO_HEIGHT);
        }
    }
    t.first.push_back(static_cast<uint32_t>(t.entries.size()));
    reset_context(ctx);

    // Configurations rest in kernel states only, one per state, so the
    // simulation's offset rows and tables (ncores of each) cover every step.
    if (nkernel > nfa.ncores) return fail();

    t.entries.push_back({0, pclosure_t::FINAL, NONE, static_cast<uint32_t>(t.ops.size()),
                         PREC_NO_HEIGHT});
    t.nkernel = nkernel;
    t.taken.assign(nkernel, 0);
    t.slot.assign(nkernel, 0);
    t.seen.assign(starts.size(), 0);
    t.stamp = 0;
    t.moves.reserve(nkernel);
    t.picks.reserve(nkernel);
    t.moved.reserve(nkernel);
    t.built = true;
    return true;
}

} // namespace libtarvo
} // namespace tarvo
