// Simulation context of the NFA matchers, and the bookkeeping they share.
//
// The context is made once per compiled expression and reused by every match
// on it. Construction sizes every buffer from the NFA: nstates configurations
// for the closure and its work list (each state enters a closure at most
// once), ncores offset rows of ntags entries (configurations rest only in
// core states between steps), and for the POSIX kinds the precedence tables
// and the scratch of their computation; under REG_BACKWARD the three
// position-pair arrays of the backward pass (nstates x ntags pairs each).
// Nothing is initialised that a match writes before reading.
//
// update_offsets folds one configuration's tag history (the tags met in the
// current closure) into an offset row. The history is walked from the newest
// node back, so the last occurrence of a tag on the path wins; a negative
// node marks absent the tags of its range that no newer node has set.
// Cost: O(ntags + history length) per configuration.

#include "lib/nfa/simctx.h"

#include <assert.h>
#include <string.h>
#include <utility>

#include "src/encoding/range.h"
#include "src/nfa/khistory.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/phistory.h"
#include "src/nfa/zhistory.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

// Releases the scratch arrays; those a context of this kind does not use
// are null.
template<typename history_t>
static void free_scratch(simctx_t<history_t> &ctx)
{
    delete[] ctx.tag_done;
    delete[] ctx.match_offsets;
    delete[] ctx.new_offsets;
    delete[] ctx.old_offsets;
    delete[] ctx.new_prectable;
    delete[] ctx.old_prectable;
    delete[] ctx.leaf_stack;
    delete[] ctx.pair_rows;
    delete[] ctx.row_refs;
    delete[] ctx.free_rows;
}

static size_t count_ranges(const nfa_t &nfa)
{
    size_t n = 0;
    for (size_t i = 0; i < nfa.size; ++i) n += nfa.states[i].kind == nfa_state_t::RAN;
    return n;
}

// Numbers the range states of `nfa` after the sets already in `sets` and
// appends their byte sets (the part of each range below 256: a step reads
// bytes).
static void number_byte_sets(const nfa_t &nfa, std::vector<uint64_t> &sets)
{
    for (size_t i = 0; i < nfa.size; ++i) {
        nfa_state_t &s = nfa.states[i];
        if (s.kind != nfa_state_t::RAN) continue;

        const size_t k = sets.size();
        s.byte_set = static_cast<uint32_t>(k / 4);
        sets.resize(k + 4, 0);
        for (const Range *r = s.ran.ranges; r; r = r->next) {
            for (uint32_t c = r->low; c < r->high && c < 256; ++c) {
                sets[k + c / 64] |= uint64_t(1) << (c % 64);
            }
        }
    }
}

// The precomputed POSIX closures, for the forward POSIX simulation only.
template<typename history_t>
static void build_posix_tables(simctx_t<history_t> &) {}

static void build_posix_tables(simctx_t<phistory_t> &ctx)
{
    if (ctx.flags & REG_BACKWARD) {
        // Needs the range sets of both NFAs numbered.
        build_closure_sets(ctx);
        build_backward_cache(ctx);
        return;
    }
    if (ctx.flags & (REG_LEFTMOST | REG_TRIE | REG_KUKLEWICZ)) return;
    // Without tables (over budget) the simulation runs its closures at
    // match time.
    build_pclosures(ctx, pclosure_budget(ctx.nfa.size));
}

// The precomputed closures of the Kuklewicz matcher.
static void build_posix_tables(simctx_t<khistory_t> &ctx)
{
    if (ctx.flags & REG_BACKWARD) return;
    // Without tables (over budget) every step runs its closure at match
    // time.
    build_kclosures(ctx, kclosure_budget(ctx.nfa.size));
}

// The precomputed closures of the POSIX trie matcher.
static void build_posix_tables(simctx_t<zhistory_t> &ctx)
{
    if (ctx.flags & (REG_LEFTMOST | REG_KUKLEWICZ | REG_BACKWARD)) return;
    // Without tables (over budget) every step runs its closure at match
    // time.
    build_zclosures(ctx, zclosure_budget(ctx.nfa.size));
}

template<typename history_t>
simctx_t<history_t>::simctx_t(const nfa_t &nfa, const nfa_t *forward_nfa,
                              size_t /* nsub */, int flags)
    : nfa(nfa), forward_nfa(forward_nfa), flags(flags), history(), hidx(0)
    , step(0), rule(Rule::NONE), cursor(nullptr), marker(nullptr)
    , new_offsets(nullptr), old_offsets(nullptr), match_offsets(nullptr)
    , tag_done(nullptr), new_prectable(nullptr), old_prectable(nullptr)
    , old_prectable_dim(0), leaf_stack(nullptr), sorted_confs(), leaf_counts()
    , dfs_stack(), rank_keys(), rank_order(), moved(), kernel(), lclosures(), pclosures(), zclosures(), kclosures(), byte_sets(), reach(), closure(), topsort_stack()
    , linear_stack(), gtop_queue(), pair_rows(nullptr), row_refs(nullptr)
    , free_rows(nullptr), npair_rows(0), nfree_rows(0)
{
    // Every scratch pointer starts null, so a failed allocation can release
    // what was made so far; the forward NFA stays with the caller until the
    // context exists.
    try {
        const size_t nstates = nfa.size;
        const size_t ncores = nfa.ncores;
        const size_t ntags = nfa.tags.size();

        closure.reserve(nstates);
        reach.reserve(nstates);

        byte_sets.reserve(4 * (count_ranges(nfa) + (forward_nfa ? count_ranges(*forward_nfa) : 0)));
        number_byte_sets(nfa, byte_sets);
        if (forward_nfa) number_byte_sets(*forward_nfa, byte_sets);

        tag_done = new bool[ntags];
        match_offsets = new regoff_t[ntags];

        if (!(flags & REG_TRIE)) {
            new_offsets = new regoff_t[ncores * ntags];
            old_offsets = new regoff_t[ncores * ntags];
        }

        if (!(flags & (REG_LEFTMOST | REG_TRIE))) {
            const size_t dim = (flags & REG_KUKLEWICZ) ? ntags : ncores;
            new_prectable = new int32_t[ncores * dim];
            old_prectable = new int32_t[ncores * dim];
            leaf_stack = new histleaf_t[ncores];
            sorted_confs.reserve(ncores);
            leaf_counts.resize(ncores + 1);
            dfs_stack.reserve(nstates);
        }

        if (flags & REG_KUKLEWICZ) {
            rank_keys.reserve(ncores);
            rank_order.reserve(ncores);
        }

        if ((flags & REG_LEFTMOST) && !(flags & REG_TRIE)) {
            moved.reserve(ncores);
            kernel.reserve(ncores);
            // Needs the byte sets numbered; without tables (over budget)
            // the simulation walks its closures at match time.
            build_lclosures(nfa, lclosure_budget(nstates), lclosures);
        }

        if (flags & REG_GTOP) {
            gtop_queue.reserve(nstates);
        } else {
            topsort_stack.reserve(nstates);
            linear_stack.reserve(nstates);
        }

        if (flags & REG_BACKWARD) {
            // Left uninitialised: the matcher writes every row it takes
            // (a copy of its source, or filled) before reading it, so the
            // pages of rows that no match uses are never touched. The pool
            // is sized for the worst case, 2 * nstates + 1 rows of ntags
            // pairs, which for a pattern of many groups is far more than
            // its matches use.
            npair_rows = 2 * nstates + 1;
            pair_rows = new uint32_t[npair_rows * ntags * 2];
            row_refs = new uint32_t[npair_rows];
            free_rows = new int32_t[npair_rows];
        }

        // Last: runs closures over the buffers sized above.
        build_posix_tables(*this);
    } catch (...) {
        free_scratch(*this);
        throw;
    }
}

template<typename history_t>
simctx_t<history_t>::~simctx_t()
{
    free_scratch(*this);
    if (flags & REG_BACKWARD) delete_nfa(const_cast<nfa_t*>(forward_nfa));
}

// Writes the tags of configuration x's history over the row `offs`: the
// newest occurrence of each tag on the path wins, and a negative node marks
// absent the tags of its range that no newer node has set.
template<typename history_t>
static void fold_history(simctx_t<history_t> &ctx, const conf_t &x, regoff_t *offs)
{
    if (x.hidx == HIST_ROOT) return;

    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size();
    bool *done = ctx.tag_done;
    memset(done, 0, ntags * sizeof(bool));

    for (int32_t i = x.hidx; i != HIST_ROOT; ) {
        const auto &n = ctx.history.node(i);
        const uint32_t t = n.idx;
        i = n.pred;
        assert(t < ntags);

        if (done[t]) continue;
        if (!n.neg) {
            done[t] = true;
            offs[t] = ctx.step;
        } else {
            for (size_t u = tags[t].neg_lo; u < tags[t].neg_hi; ++u) {
                if (done[u]) continue;
                done[u] = true;
                offs[u] = -1;
            }
        }
    }
}

template<typename history_t>
void update_offsets(simctx_t<history_t> &ctx, const conf_t &conf, uint32_t row)
{
    const size_t ntags = ctx.nfa.tags.size();
    regoff_t *offs;

    if (conf.state->kind == nfa_state_t::FIN) {
        ctx.marker = ctx.cursor;
        ctx.rule = 0;
        offs = ctx.match_offsets;
    } else {
        offs = ctx.new_offsets + row * ntags;
    }

    if (ntags == 0) return;

    memcpy(offs, ctx.old_offsets + conf.origin * ntags, ntags * sizeof(regoff_t));
    fold_history(ctx, conf, offs);
}

template<typename history_t>
void move_offsets(simctx_t<history_t> &ctx, const conf_t *moved, size_t n)
{
    const size_t ntags = ctx.nfa.tags.size();
    if (ntags == 0) return;

    // Each row read by its own configuration only: fold in place.
    size_t k = 0;
    while (k < n && moved[k].origin == k) ++k;
    if (k == n) {
        for (k = 0; k < n; ++k) fold_history(ctx, moved[k], ctx.old_offsets + k * ntags);
        return;
    }

    for (k = 0; k < n; ++k) {
        regoff_t *offs = ctx.new_offsets + k * ntags;
        memcpy(offs, ctx.old_offsets + moved[k].origin * ntags, ntags * sizeof(regoff_t));
        fold_history(ctx, moved[k], offs);
    }
    std::swap(ctx.new_offsets, ctx.old_offsets);
}

void write_pmatch(const nfa_t &nfa, const regoff_t *offsets, const char *string,
                  const char *marker, size_t nmatch, regmatch_t pmatch[])
{
    // Writing entry 0 into an array of no entries would corrupt the caller's
    // memory; with nmatch = 0 the caller asks whether there is a match only.
    if (nmatch == 0) return;

    pmatch[0].rm_so = 0;
    pmatch[0].rm_eo = marker - string - 1;

    const std::vector<Tag> &tags = nfa.tags;
    if (nmatch < 2 || tags.empty()) return;

    size_t i = 1;
    for (size_t t = 0; t + 1 < tags.size() && i < nmatch; t += 2) {
        const Tag &tag = tags[t];
        if (tag.lsub == Tag::FICTIVE) continue;

        const regmatch_t m = {offsets[t], offsets[t + 1]};
        const size_t ngroups = (tag.hsub - tag.lsub) / 2 + 1;
        for (size_t g = 0; g < ngroups && i < nmatch; ++g) {
            pmatch[i++] = m;
        }
    }
}

template struct simctx_t<lhistory_t>;
template struct simctx_t<zhistory_t>;
template void update_offsets(simctx_t<lhistory_t> &, const conf_t &, uint32_t);
template void move_offsets(simctx_t<lhistory_t> &, const conf_t *, size_t);
template struct simctx_t<khistory_t>;
template void update_offsets(simctx_t<khistory_t> &, const conf_t &, uint32_t);
template void move_offsets(simctx_t<khistory_t> &, const conf_t *, size_t);
template struct simctx_t<phistory_t>;
template void update_offsets(simctx_t<phistory_t> &, const conf_t &, uint32_t);
template void move_offsets(simctx_t<phistory_t> &, const conf_t *, size_t);

} // namespace libtarvo
} // namespace tarvo
