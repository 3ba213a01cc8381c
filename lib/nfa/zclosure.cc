// Construction of the precomputed closures of the POSIX trie matcher.
//
// The closures are found breadth first over their start states: closure 0
// starts at the root, and each range state kept gives its successor a
// closure number if it has none. Each closure is run by the matcher's own
// closure (closure_posix_gor1 seeded by relaxation, or closure_posix_gtop)
// over the matcher's context, from one configuration of origin 0 at the root
// in step 1 (so that the root is older than every node of the closure, as H
// is at match time), with zprecedence1 recording the comparisons that meet at
// the root. Everything the context is left with (marks of the states, trie,
// memo, lists) is reset as a match resets it.
//
// Work is counted against the budget after each closure is run, so
// construction stops after O(budget) units plus one closure's epsilon walk.

#include "lib/nfa/zclosure.h"

#include <assert.h>
#include <stdint.h>
#include <algorithm>

#include "lib/nfa/closure_kernel.h"
#include "lib/nfa/regexec_nfa_trie.h"
#include "src/dfa/posix_closure.h"
#include "src/nfa/conf.h"
#include "src/nfa/zhistory.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {


void zclosure_t::clear()
{
    std::vector<uint32_t>().swap(first);
    std::vector<uint32_t>().swap(nfirst);
    std::vector<entry_t>().swap(entries);
    std::vector<node_t>().swap(nodes);
    std::vector<uint32_t>().swap(closure_of);
    std::vector<int32_t>().swap(limit);
    std::vector<int32_t>().swap(placed);
    std::vector<uint32_t>().swap(touched);
    std::vector<zhistory_t::node_t>().swap(fresh);
    built = false;
    recording = false;
}

size_t zclosure_budget(size_t nstates)
{
    return 8192 + 32 * nstates;
}

bool build_zclosures(zctx_t &ctx, size_t budget)
{
    zclosure_t &t = ctx.zclosures;
    const nfa_t &nfa = ctx.nfa;
    t.clear();
    if (!nfa.root || nfa.ncores == 0) return false;

    const size_t nstates = nfa.size;
    const bool gtop = (ctx.flags & REG_GTOP) != 0;

    std::vector<nfa_state_t*> starts;
    std::vector<conf_t> kept;
    std::vector<int32_t> slice;  // per trie node: its place in the closure's slice, or -1
    size_t work = 0;

    auto index = [&nfa](const nfa_state_t *s) { return static_cast<size_t>(s - nfa.states); };
    auto reset = [&ctx]() {
        init(ctx, "");
    };
    auto fail = [&]() {
        t.recording = false;
        reset();
        t.clear();
        return false;
    };

    t.closure_of.assign(nstates, zclosure_t::NONE);
    t.closure_of[index(nfa.root)] = 0;
    starts.push_back(nfa.root);
    for (size_t c = 0; c < starts.size(); ++c) {
        t.first.push_back(static_cast<uint32_t>(t.entries.size()));
        t.nfirst.push_back(static_cast<uint32_t>(t.nodes.size()));

        reset();
        const int32_t h = HIST_ROOT;
        ctx.step = 1;
        ctx.reach.push_back({starts[c], 0, h});
        t.recording = true;
        t.meet = INT32_MIN;
        run_kernel_closure(ctx, gtop, gor1_seed_t::BY_RELAX, kept);
        t.recording = false;
        t.limit.push_back(t.meet);
        work += ctx.closure.size() + ctx.history.nodes.size();

        // Only now: the marks must be clear whichever way this returns.
        if (work > budget) return fail();

        // The nodes of this step on the kept paths, in the order made.
        const std::vector<zhistory_t::node_t> &nodes = ctx.history.nodes;
        slice.assign(nodes.size(), -1);
        for (const conf_t &x : kept) {
            for (int32_t i = x.hidx; i != h && slice[static_cast<size_t>(i)] < 0; ) {
                slice[static_cast<size_t>(i)] = 0;
                i = nodes[static_cast<size_t>(i)].pred;
                assert(i >= 0);
            }
        }
        const uint32_t base = static_cast<uint32_t>(t.nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (slice[i] < 0) continue;
            const zhistory_t::node_t &n = nodes[i];
            const int32_t pred = n.pred == h ? zclosure_t::START : slice[static_cast<size_t>(n.pred)];
            slice[i] = static_cast<int32_t>(t.nodes.size() - base);
            t.nodes.push_back({n.idx, n.neg, pred});
        }
        work += t.nodes.size() - base;

        for (const conf_t &x : kept) {
            nfa_state_t *s = x.state;
            zclosure_t::entry_t e;
            e.byte_set = zclosure_t::FINAL;
            e.out = zclosure_t::NONE;
            e.node = x.hidx == h ? zclosure_t::START : slice[static_cast<size_t>(x.hidx)];
            if (s->kind == nfa_state_t::RAN) {
                e.byte_set = s->byte_set;
                const size_t j = index(s->ran.out);
                if (t.closure_of[j] == zclosure_t::NONE) {
                    t.closure_of[j] = static_cast<uint32_t>(starts.size());
                    starts.push_back(s->ran.out);
                }
                e.out = static_cast<uint32_t>(j);
            }
            t.entries.push_back(e);
            work += 3;
        }
        if (work > budget) return fail();
    }
    t.first.push_back(static_cast<uint32_t>(t.entries.size()));
    t.nfirst.push_back(static_cast<uint32_t>(t.nodes.size()));
    reset();
    size_t longest = 0;
    for (size_t c = 0; c + 1 < t.nfirst.size(); ++c) {
        longest = std::max(longest, static_cast<size_t>(t.nfirst[c + 1] - t.nfirst[c]));
    }
    t.placed.assign(longest, -1);
    t.touched.reserve(longest);
    t.fresh.resize(longest);
    t.built = true;
    return true;
}

} // namespace libtarvo
} // namespace tarvo
