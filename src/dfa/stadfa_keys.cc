// staDFA state keys and commands of determinization.
//
// A staDFA closure is described by commands per (tag, NFA state): for each
// item, a STORE of each tag its history sets (or marks absent) and a
// TRANSFER of each other tag its origin item keeps, and for the final item
// an ACCEPT per tag. The state lookup compares instead a key per item
// (sta_item_t: origin state, store class of the history, set of tags), from
// which those commands follow; the commands are made only for the initial
// closure and for a closure that becomes a new state.
//
// Tag sets and store classes are hash-consed, so keys compare as words.
// Cost: per closure item, one union of two sets (memoised by the pair) and
// the store class of its history (computed once per history node); per new
// state, a command per (item, tag) that it keeps.
#include "src/dfa/determinization.h"

#include <assert.h>
#include <string.h>
#include <algorithm>

#include "src/dfa/budget.h"
#include "src/nfa/nfa.h"
#include "src/re/tag.h"

namespace tarvo {

namespace {

template<typename ctx_t>
int32_t state_index(const ctx_t &ctx, const nfa_state_t *s)
{
    return static_cast<int32_t>(s - ctx.nfa.states);
}

// The store class of history h (see determ_context_t::sta_store): its
// entries for the non-fixed tags it meets, grouped by tag, newest first
// within a tag, all of them for a tag that keeps a history and the newest
// for any other. Those are what two STORE commands of a tag compare
// (compare_tag_histories, or the newest entry), so two histories get the
// same class exactly when every STORE made from one equals that made from
// the other. Computed once per history node.
template<typename ctx_t>
uint32_t store_class(ctx_t &ctx, int32_t h)
{
    typedef lookup_t<uint32_t> index_t;
    if (h == HIST_ROOT) return 0;
    std::vector<uint32_t> &ids = ctx.sta_store;
    if (static_cast<size_t>(h) >= ids.size()) ids.resize(ctx.history.nodes.size(), index_t::NIL);
    if (ids[static_cast<size_t>(h)] != index_t::NIL) return ids[static_cast<size_t>(h)];

    const std::vector<Tag> &tags = ctx.nfa.tags;
    const auto &history = ctx.history;
    std::vector<int32_t> &newest = ctx.newest;
    std::vector<size_t> &met = ctx.met;
    std::vector<tag_info_t> &v = ctx.look_tags_x;
    std::vector<uint64_t> &words = ctx.sta_words;
    std::fill(words.begin(), words.end(), 0);
    v.clear();
    met.clear();
    for (int32_t g = h; g != HIST_ROOT; g = history.node(g).pred) {
        const auto &n = history.node(g);
        const size_t hi = neg_block_hi(n.idx, n.neg);
        for (size_t t = neg_block_lo(n.idx, n.neg); t < hi; ++t) {
            if (fixed(tags[t])) continue;
            if (newest[t] == HIST_ROOT) {
                newest[t] = g;
                met.push_back(t);
                words[t / 64] |= uint64_t(1) << (t % 64);
            } else if (!tags[t].history) {
                continue;
            }
            tag_info_t ti;
            ti.idx = static_cast<uint32_t>(t) & 0x7FFFFFFFu;
            ti.neg = n.neg ? 1u : 0u;
            v.push_back(ti);
        }
    }
    for (size_t t : met) newest[t] = HIST_ROOT;
    group_by_tag(v, ctx.look_tags_tmp, ctx.tag_counts);

    bool added;
    const uint32_t id = intern_tag_seq(ctx.sta_store_index, ctx.sta_store_seqs,
                                       ctx.sta_store_first, v, added);
    if (added) ctx.sta_store_tags.push_back(ctx.sta_sets.insert(words.data()));
    ids[static_cast<size_t>(h)] = id;
    return id;
}

// The union of tag sets x and y, memoised by the pair.
template<typename ctx_t>
uint32_t tagset_union(ctx_t &ctx, uint32_t x, uint32_t y)
{
    if (x == y || y == 0) return x;
    if (x == 0) return y;
    const uint64_t key = (static_cast<uint64_t>(x) << 32) | y;
    const auto i = ctx.sta_unions.find(key);
    if (i != ctx.sta_unions.end()) return i->second;

    tagset_table_t &sets = ctx.sta_sets;
    const size_t nw = sets.words_per_set();
    std::vector<uint64_t> &w = ctx.sta_words;
    const uint64_t *a = sets[x], *b = sets[y];
    for (size_t k = 0; k < nw; ++k) w[k] = a[k] | b[k];
    const uint32_t u = sets.insert(w.data());
    ctx.sta_unions.insert(std::make_pair(key, u));
    return u;
}

// staDFA: the key of every closure item (sta_item_t), which the state
// lookup compares instead of command lists: a few words per item, where
// the commands are one per (item, tag). The budget is checked as if the
// commands of all but the last item were made (which is what checks along
// the making of the commands would reach); the tag sets and store classes
// that the keys add count too. One check at the end does for a check
// before each item: the tables only grow, so no earlier count exceeds the
// last one.
} // namespace

template<typename ctx_t>
void stadfa_keys(ctx_t &ctx)
{
    const std::vector<clos_t> &closure = ctx.closure;
    const size_t n = closure.size();
    std::vector<sta_item_t> &items = ctx.sta_items;
    items.resize(n);

    if (ctx.origin == dfa_t::NIL) {
        // Every non-fixed tag of every item moves from no state.
        for (size_t i = 0; i < n; ++i) items[i] = sta_item_t{-1, 0, ctx.sta_all};
        return;
    }

    const kernel_t *K = ctx.kernels[ctx.origin];
    const tagset_table_t &sets = ctx.sta_sets;
    const size_t nkernels = ctx.kernels.size();
    // The keys' own tables grow only when an item brings a new set, class
    // or union: their size is counted again only then.
    size_t base = determ_bytes(ctx);
    uint32_t nsets = sets.size(), nclasses = ctx.sta_store_index.size();
    size_t nunions = ctx.sta_unions.size(), total = 0, nlast = 0;
    // An item's key is a function of the origin item it came from (its
    // transition history is that item's lookahead): it is kept per origin
    // item for the closures of this origin state.
    std::vector<uint32_t> &owner = ctx.sta_key_owner;
    std::vector<sta_item_t> &memo = ctx.sta_key_memo;
    if (owner.size() < K->size) {
        owner.resize(2 * K->size, 0);
        memo.resize(2 * K->size);
    }
    const uint32_t stamp = ctx.origin + 1;
    for (size_t i = 0; i < n; ++i) {
        const clos_t &x = closure[i];
        assert(x.trans_hidx == K->look_hidx[x.origin]);
        if (owner[x.origin] == stamp) {
            items[i] = memo[x.origin];
            nlast = sets.count(items[i].tags);
            total += nlast;
            continue;
        }
        const uint32_t c = store_class(ctx, static_cast<int32_t>(x.trans_hidx));
        const uint32_t t = tagset_union(ctx, K->staitems[x.origin].tags, ctx.sta_store_tags[c]);
        const int32_t o = t == 0 ? -1 : state_index(ctx, K->state[x.origin]);
        items[i] = memo[x.origin] = sta_item_t{o, c, t};
        owner[x.origin] = stamp;
        nlast = sets.count(t);
        total += nlast;
        if (sets.size() != nsets || ctx.sta_store_index.size() != nclasses
            || ctx.sta_unions.size() != nunions) {
            nsets = sets.size();
            nclasses = ctx.sta_store_index.size();
            nunions = ctx.sta_unions.size();
            const size_t b = sets.bytes() + ctx.sta_store.size() * sizeof(uint32_t)
                + ctx.sta_store_seqs.size() * sizeof(tag_info_t)
                + ctx.sta_store_first.size() * 2 * sizeof(uint32_t)
                + ctx.sta_unions.size() * 48;
            base += b - ctx.sta_bytes;
            ctx.sta_bytes = b;
        }
    }
    if (n > 0) check_dfa_budget(nkernels, base + (total - nlast) * sizeof(stacmd_t));
}

// staDFA: the commands of the current closure, per (tag, NFA state) instead
// of versions, made from the items' keys (stadfa_keys): item i gets a STORE
// for each tag of its store class and a TRANSFER for each other tag of its
// set; the final item gives an ACCEPT per tag that it keeps or that the
// lookahead sets. Their order is (kind, tag, lhs, rhs, hist): a closure has
// at most one command per (kind, tag, lhs), so that is the order of (kind,
// tag) and then of lhs. The items are ranked by NFA state, and each (kind,
// tag) gets a bit set of the ranks of the items that have a command for it
// (the transpose of the items' tag sets): reading the sets of the tags in
// order, and their bits in order, gives the commands in list order
// (stadfa_visit), never sorted.
template<typename ctx_t>
void stadfa_ranks(ctx_t &ctx, bool self_transfers)
{
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size();
    const auto &history = ctx.history;
    const std::vector<clos_t> &closure = ctx.closure;
    const std::vector<sta_item_t> &items = ctx.sta_items;
    const tagset_table_t &sets = ctx.sta_sets;
    const size_t nw = sets.words_per_set();
    const size_t n = closure.size();
    std::vector<uint32_t> &order = ctx.sta_order;
    assert(items.size() == n);

    // Items by NFA state (POSIX closures are sorted so already, unless
    // several rules interleave).
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    auto by_state = [&closure](uint32_t i, uint32_t j) {
        return closure[i].state < closure[j].state;
    };
    if (!std::is_sorted(order.begin(), order.end(), by_state)) {
        std::sort(order.begin(), order.end(), by_state);
    }

    const clos_t *F = nullptr;
    for (const clos_t &x : closure) {
        if (x.state->kind == nfa_state_t::FIN) {
            F = &x;
            break;
        }
    }

    // The rank sets (see determ_context_t::sta_cols) are all zero here:
    // stadfa_visit clears each word it reads.
    const size_t nr = (n + 63) / 64;
    std::vector<uint64_t> &cols = ctx.sta_cols;
    if (cols.size() < 2 * ntags * nr) cols.resize(2 * ntags * nr, 0);
    std::vector<uint64_t> &used = ctx.sta_used;
    if (used.size() != 4 * nw) used.resize(4 * nw);
    std::fill(used.begin(), used.end(), 0);
    uint64_t *const C = cols.data();
    uint64_t *const U = used.data();
    std::vector<sta_rank_t> &ranks = ctx.sta_ranks;
    ranks.resize(n);

    size_t total = 0, nstores = 0, ntransfers = 0;
    for (size_t r = 0; r < n; ++r) {
        const uint32_t i = order[r];
        const clos_t &x = closure[i];
        const sta_item_t &key = items[i];
        const int32_t state = state_index(ctx, x.state);
        ranks[r] = sta_rank_t{state, key.origin, static_cast<int32_t>(x.trans_hidx)};
        // The item's set holds its store class's tags (stadfa_keys joins
        // them in), so it counts the item's commands.
        const uint64_t *M = sets[ctx.sta_store_tags[key.store]];
        const uint64_t *T = sets[key.tags];
        total += sets.count(key.tags);
        // A TRANSFER from the item's own state moves nothing.
        const uint64_t keep = self_transfers || state != key.origin ? ~uint64_t(0) : 0;
        const uint64_t rb = uint64_t(1) << (r % 64);
        for (size_t k = 0; k < nw; ++k) {
            const uint64_t m = M[k], tr = T[k] & ~m & keep;
            assert((m & ~T[k]) == 0);
            U[k] |= m;
            U[nw + k] |= tr;
            // The sets of tags 64k, 64k + 1, ... of this rank's word.
            uint64_t *const CS = C + (64 * k * nr + r / 64);
            uint64_t *const CT = CS + ntags * nr;
            for (uint64_t bits = m; bits != 0; bits &= bits - 1) {
                CS[static_cast<size_t>(__builtin_ctzll(bits)) * nr] |= rb;
                ++nstores;
            }
            if (nr == 1) {
                for (uint64_t bits = tr; bits != 0; bits &= bits - 1) {
                    CT[__builtin_ctzll(bits)] |= rb;
                    ++ntransfers;
                }
                continue;
            }
            for (uint64_t bits = tr; bits != 0; bits &= bits - 1) {
                CT[static_cast<size_t>(__builtin_ctzll(bits)) * nr] |= rb;
                ++ntransfers;
            }
        }
    }
    ctx.sta_nstores = nstores;
    ctx.sta_ntransfers = ntransfers;

    ctx.sta_final = -1;
    if (F) {
        // The final value of a tag that the lookahead sets comes from the
        // lookahead history; that of another tag is the one kept for the
        // final item's state.
        ctx.sta_final = state_index(ctx, F->state);
        ctx.sta_final_hist = static_cast<int32_t>(F->look_hidx);
        // L: the non-fixed tags that the lookahead meets (a node that
        // marks a block absent meets every tag of the block).
        uint64_t *const A = U + 2 * nw, *const L = U + 3 * nw;
        const uint64_t *T = sets[items[static_cast<size_t>(F - closure.data())].tags];
        for (int32_t h = ctx.sta_final_hist; h != HIST_ROOT; h = history.node(h).pred) {
            const auto &x = history.node(h);
            const size_t hi = neg_block_hi(x.idx, x.neg);
            for (size_t t = neg_block_lo(x.idx, x.neg); t < hi; ++t) {
                L[t / 64] |= uint64_t(1) << (t % 64);
            }
        }
        const uint64_t *const all = sets[ctx.sta_all];
        for (size_t k = 0; k < nw; ++k) {
            L[k] &= all[k];
            A[k] = T[k] | L[k];
            total += static_cast<size_t>(__builtin_popcountll(A[k]));
        }
    }
    ctx.sta_ncommands = total;
}

namespace {

// Writes the visited commands into a contiguous list.
struct stacmd_writer_t {
    stacmd_t *c;

    void put(stacmd_t::kind_t kind, size_t t, int32_t lhs, int32_t rhs, int32_t hist)
    {
        c->next = c + 1;
        c->tag = t;
        c->kind = kind;
        c->lhs = lhs;
        c->rhs = rhs;
        c->hist = hist;
        ++c;
    }
    void store(size_t t, const sta_rank_t &y) { put(stacmd_t::STORE, t, y.state, y.origin, y.hist); }
    void stores(uint64_t *C, const uint64_t *used, size_t nw, size_t nr, const sta_rank_t *R)
    {
        stadfa_visit_kind(C, used, nw, nr, R,
            [this](size_t t, const sta_rank_t &y) { store(t, y); });
    }
    void accept(size_t t, int32_t f, int32_t hist) { put(stacmd_t::ACCEPT, t, -1, f, hist); }
    void transfer(size_t t, const sta_rank_t &y) { put(stacmd_t::TRANSFER, t, y.state, y.origin, 0); }
    void transfers(uint64_t *C, const uint64_t *used, size_t nw, size_t nr, const sta_rank_t *R)
    {
        stadfa_visit_kind(C, used, nw, nr, R,
            [this](size_t t, const sta_rank_t &y) { transfer(t, y); });
    }
};

} // namespace

template<typename ctx_t>
void stadfa_commands(ctx_t &ctx)
{
    // A closure makes up to one command per (item, tag): with many
    // alternatives, many items times many tags. The budget is checked before
    // the initial closure's commands are made (their number is known); that
    // of the others was checked with their keys, so that they never outgrow
    // it.
    if (ctx.origin == dfa_t::NIL) {
        check_dfa_budget(ctx.kernels.size(),
            determ_bytes(ctx) + ctx.closure.size() * ctx.sta_sets.count(ctx.sta_all) * sizeof(stacmd_t));
    }

    stadfa_ranks(ctx, true);
    std::vector<stacmd_t> &cmds = ctx.sta_cmds;
    if (cmds.size() < ctx.sta_ncommands) cmds.resize(ctx.sta_ncommands);
    stacmd_t *const base = cmds.data();
    stacmd_writer_t w{base};
    stadfa_visit(ctx, w);
    assert(static_cast<size_t>(w.c - base) == ctx.sta_ncommands);

    // The list stays in the scratch array until the next closure's.
    if (w.c == base) {
        ctx.sta_commands = nullptr;
    } else {
        w.c[-1].next = nullptr;
        ctx.sta_commands = base;
    }
}

template void stadfa_keys(pdetctx_t &);
template void stadfa_keys(ldetctx_t &);
template void stadfa_ranks(pdetctx_t &, bool);
template void stadfa_ranks(ldetctx_t &, bool);
template void stadfa_commands(pdetctx_t &);
template void stadfa_commands(ldetctx_t &);

} // namespace tarvo
