// Construction of the precomputed closures of the Kuklewicz matcher.
//
// The closures are found breadth first over their start states: closure 0
// starts at the root, and each range state kept gives its successor a
// closure number if it has none. Each closure is run by the matcher's own
// closure (closure_posix_gor1 seeded by relaxation, or closure_posix_gtop)
// over the matcher's context, from one configuration of origin 0 with a
// one-entry rank table, exactly as a step that starts from one
// configuration runs it. Everything the context is left with (marks of the
// states, history, lists) is reset as a match resets it.
//
// Work is counted against the budget after each closure is run and after
// each of its entries is folded, so construction stops after O(budget)
// units plus one closure's epsilon walk and one entry's history.

#include "lib/nfa/kclosure.h"

#include <assert.h>
#include <algorithm>

#include "lib/nfa/closure_kernel.h"
#include "lib/nfa/fold_path.h"
#include "lib/nfa/simctx.h"
#include "src/dfa/posix_closure.h"
#include "src/nfa/conf.h"
#include "src/nfa/khistory.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

namespace {

static_assert(kclosure_t::NEG == FOLD_NEG, "the tables hold folded operations");

void reset_context(simctx_t<khistory_t> &ctx)
{
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
    ctx.old_prectable_dim = 0;
}

} // namespace

void kclosure_t::clear()
{
    std::vector<uint32_t>().swap(first);
    std::vector<entry_t>().swap(entries);
    std::vector<uint32_t>().swap(ops);
    std::vector<int32_t>().swap(ranks);
    std::vector<uint32_t>().swap(closure_of);
    std::vector<uint32_t>().swap(picks);
    nkeys = 0;
    built = false;
}

size_t kclosure_budget(size_t nstates)
{
    return 8192 + 32 * nstates;
}

uint64_t kclosure_key(const int32_t *list, size_t n)
{
    assert(n <= KCLOSURE_MAX_OCCURRENCES);
    uint64_t key = 0;
    size_t digits = 0;
    for (size_t i = n; i > 0; --i, ++digits) key = 3 * key + (list[i - 1] > 0 ? 1 : 0);
    key = 3 * key + 2;
    for (++digits; digits < KCLOSURE_MAX_OCCURRENCES + 1; ++digits) key *= 3;
    return key;
}

bool build_kclosures(simctx_t<khistory_t> &ctx, size_t budget)
{
    kclosure_t &t = ctx.kclosures;
    const nfa_t &nfa = ctx.nfa;
    t.clear();
    if (!nfa.root || nfa.ncores == 0) return false;

    const size_t nstates = nfa.size;
    const std::vector<Tag> &tags = nfa.tags;
    const size_t ntags = tags.size();
    const size_t nkeys = ntags / 2;
    const bool gtop = (ctx.flags & REG_GTOP) != 0;
    std::vector<uint32_t> done(ntags, 0);
    std::vector<int32_t> list;
    std::vector<nfa_state_t*> starts;
    std::vector<conf_t> kept;
    std::vector<uint64_t> keys;     // entry e, closing tag t: keys[e * nkeys + t / 2]
    std::vector<uint32_t> order;
    size_t work = 0;

    auto index = [&nfa](const nfa_state_t *s) { return static_cast<size_t>(s - nfa.states); };
    auto fail = [&]() {
        reset_context(ctx);
        t.clear();
        return false;
    };

    t.closure_of.assign(nstates, kclosure_t::NONE);
    t.closure_of[index(nfa.root)] = 0;
    starts.push_back(nfa.root);
    for (size_t c = 0; c < starts.size(); ++c) {
        t.first.push_back(static_cast<uint32_t>(t.entries.size()));

        // One configuration of origin 0: every rank comparison reads the
        // same entry on both sides.
        reset_context(ctx);
        ctx.old_prectable_dim = 1;
        for (size_t i = 0; i < ntags; ++i) ctx.old_prectable[i] = 0;
        ctx.reach.push_back({starts[c], 0, HIST_ROOT});
        run_kernel_closure(ctx, gtop, gor1_seed_t::BY_RELAX, kept);
        work += ctx.closure.size() + ctx.history.nodes.size();

        // Only now: the marks must be clear whichever way this returns.
        if (work > budget) return fail();

        for (const conf_t &x : kept) {
            nfa_state_t *s = x.state;
            kclosure_t::entry_t e;
            e.byte_set = kclosure_t::FINAL;
            e.out = kclosure_t::NONE;
            if (s->kind == nfa_state_t::RAN) {
                e.byte_set = s->byte_set;
                const size_t j = index(s->ran.out);
                if (t.closure_of[j] == kclosure_t::NONE) {
                    t.closure_of[j] = static_cast<uint32_t>(starts.size());
                    starts.push_back(s->ran.out);
                }
                e.out = static_cast<uint32_t>(j);
            }
            e.ops = static_cast<uint32_t>(t.ops.size());
            // A fold stamp per entry: entries are fewer than the budget.
            work += 3 + nkeys + fold_path(ctx.history, x.hidx, tags, done,
                                          static_cast<uint32_t>(t.entries.size() + 1),
                                          t.ops, nullptr);
            t.entries.push_back(e);

            // The occurrences of each closing tag, as cmp_posix_t reads them.
            for (size_t tag = 1; tag < ntags; tag += 2) {
                const uint32_t open = static_cast<uint32_t>(tag) & ~1u;
                list.clear();
                for (int32_t i = x.hidx; i != HIST_ROOT; ) {
                    const khistory_t::node_t &n = ctx.history.node(i);
                    if (n.idx < open) break;
                    if (n.idx == tag) list.push_back(n.neg ? -1 : 1);
                    i = n.pred;
                    ++work;
                }
                if (list.size() > KCLOSURE_MAX_OCCURRENCES) return fail();
                keys.push_back(kclosure_key(list.data(), list.size()));
            }
            // Checked per entry: one closure may keep many entries, each
            // with up to a tag operation per tag.
            if (work > budget) return fail();
        }
    }
    t.first.push_back(static_cast<uint32_t>(t.entries.size()));
    reset_context(ctx);

    // Ranks: dense positions of each closure's entries in key order.
    t.ranks.assign(keys.size(), 0);
    for (size_t c = 0; c + 1 < t.first.size(); ++c) {
        const uint32_t lo = t.first[c], hi = t.first[c + 1];
        for (size_t g = 0; g < nkeys; ++g) {
            auto key = [&](uint32_t e) { return keys[e * nkeys + g]; };
            order.clear();
            for (uint32_t e = lo; e < hi; ++e) order.push_back(e);
            std::sort(order.begin(), order.end(),
                      [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
            int32_t rank = 0;
            for (size_t j = 0; j < order.size(); ++j) {
                if (j > 0 && key(order[j - 1]) < key(order[j])) ++rank;
                t.ranks[order[j] * nkeys + g] = rank;
            }
        }
    }

    // Steps move at most one configuration per core state.
    if (t.entries.size() > 0xFFFFFFF0u) return fail();
    t.entries.push_back({kclosure_t::FINAL, kclosure_t::NONE, static_cast<uint32_t>(t.ops.size())});
    t.nkeys = nkeys;
    t.picks.reserve(nfa.ncores);
    t.built = true;
    return true;
}

} // namespace libtarvo
} // namespace tarvo
