// State lookup of determinization: which DFA state a closure stands for.
//
// Kernels that could be equal or mappable share a hash (item count, NFA
// states, precedence table: not the versions; staDFA item keys too, since
// staDFA kernels are only ever equal). A closure is first matched
// exactly (same version vectors, compared by identifier), then up to a
// one-to-one renaming of registers: the transition's commands are
// redirected into the stored kernel's registers and copies move the others
// (Laurikari's TDFA mapping, with the renaming kept a bijection so that no
// register is shared by two values). A mapping whose copies form a cycle is
// undone and rejected. A closure that neither matches nor maps becomes a new
// state, with the final commands that move the final item's registers into
// the final registers.
//
// In staDFA mode states merge only when identical: equal NFA states,
// precedence tables, lookahead and item keys (sta_item_t, which determine
// the staDFA commands). The staDFA commands of a new state are made then,
// and become tag commands over one register per (tag, NFA state) pair.
//
// Invariant: the kernel index is the DFA state number (registerless mode:
// the rldfa state number).
// Cost: one hash and a walk of one chain per closure; a mapping attempt
// costs O(items * tags) plus the sort of the registers it renames, never
// the number of versions allocated so far.
#include "src/dfa/determinization.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>

#include "src/options/opt.h"
#include "src/re/rule.h"
#include "src/util/insertion_sort.h"

namespace tarvo {

namespace {

// Feeds n 64-bit words into h by multiply and rotate: a few instructions
// per word, since every closure hashes its kernel's whole precedence table.
uint64_t hash_words(uint64_t h, const void *data, size_t n)
{
    const char *p = static_cast<const char *>(data);
    for (size_t i = 0; i < n; ++i) {
        uint64_t w;
        memcpy(&w, p + 8 * i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return h;
}

// A hash of the item count, the NFA states and the precedence table: all
// kernels that could be equal or mappable share it (versions and lookahead
// are not hashed). Any function of these serves, since a chain is searched
// for equal states and tables anyway, newest first.
uint32_t hash_kernel(const kernel_t *k)
{
    uint64_t h = hash_words(k->size, k->state, k->size);
    if (k->prectable) {
        const size_t n = k->size * k->size;
        h = hash_words(h, k->prectable, n / 2);
        if (n % 2) h = (h ^ static_cast<uint32_t>(k->prectable[n - 1])) * 0x9E3779B97F4A7C15ULL;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// hash_kernel with the staDFA item keys: kernels that differ only in
// their commands are many, and would otherwise share a chain. The keys are
// fed as words (three items of 12 bytes make four and a half words).
uint32_t hash_stadfa_kernel(const kernel_t *k)
{
    static_assert(sizeof(sta_item_t) == 12, "sta_item_t is hashed as bytes");
    const size_t bytes = k->size * sizeof(sta_item_t);
    uint64_t h = hash_kernel(k);
    h = hash_words(h, k->staitems, bytes / 8);
    if (bytes % 8) {
        uint32_t w;
        memcpy(&w, reinterpret_cast<const char *>(k->staitems) + bytes - 4, 4);
        h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

bool same_states_and_prectable(const kernel_t *x, const kernel_t *y)
{
    const size_t n = x->size;
    if (n != y->size) return false;
    if (memcmp(x->state, y->state, n * sizeof(nfa_state_t *)) != 0) return false;
    if (x->prectable && memcmp(x->prectable, y->prectable, n * n * sizeof(int32_t)) != 0) {
        return false;
    }
    return true;
}

// TAGVER_BOTTOM or TAGVER_CURSOR by the newest entry for t in h, 0 if none.
template<typename history_t>
tagver_t newest_value(const history_t &history, int32_t h, size_t t)
{
    for (; h != HIST_ROOT; h = history.node(h).pred) {
        const auto &n = history.node(h);
        if (has_entry(n.idx, n.neg, t)) return n.neg ? TAGVER_BOTTOM : TAGVER_CURSOR;
    }
    return 0;
}

// The entries of history h, newest first, one per tag (a node that marks a
// block absent gives one entry per tag of the block).
template<typename history_t>
void collect_tags(const history_t &history, int32_t h, std::vector<tag_info_t> &v)
{
    v.clear();
    for (; h != HIST_ROOT; h = history.node(h).pred) {
        const auto &n = history.node(h);
        const size_t hi = neg_block_hi(n.idx, n.neg);
        for (size_t t = neg_block_lo(n.idx, n.neg); t < hi; ++t) {
            tag_info_t ti;
            ti.idx = static_cast<uint32_t>(t) & 0x7FFFFFFFu;
            ti.neg = n.neg ? 1u : 0u;
            v.push_back(ti);
        }
    }
}

// Histories h and g hold the same entries in the same order, node by node:
// then they have the same lookahead identifier, which is a function of that
// sequence. A walk of both paths, far cheaper than the identifiers when
// they are not known yet.
template<typename history_t>
bool same_entries(const history_t &history, int32_t h, int32_t g)
{
    while (h != HIST_ROOT && g != HIST_ROOT) {
        const auto &m = history.node(h), &n = history.node(g);
        if (m.idx != n.idx || m.neg != n.neg) return false;
        h = m.pred;
        g = n.pred;
    }
    return h == g;
}

const clos_t *final_item(const std::vector<clos_t> &closure)
{
    for (const clos_t &x : closure) {
        if (x.state->kind == nfa_state_t::FIN) return &x;
    }
    return nullptr;
}

template<typename ctx_t>
dfa_state_t *add_state(ctx_t &ctx)
{
    dfa_t &dfa = ctx.dfa;
    void *block = dfa.state_blocks.alloc(dfa_state_t::block_size(dfa.nchars));
    dfa_state_t *s = new dfa_state_t(dfa.nchars, block);
    dfa.states.push_back(s);
    assert(dfa.states.size() == ctx.kernels.size());
    return s;
}

template<typename ctx_t>
void record_transition(ctx_t &ctx)
{
    dfa_t &dfa = ctx.dfa;
    if (ctx.origin == dfa_t::NIL) {
        dfa.init_commands = ctx.actions;
    } else {
        dfa_state_t *s = dfa.states[ctx.origin];
        s->arcs[ctx.symbol] = ctx.target;
        s->commands[ctx.symbol] = ctx.actions;
    }
}

template<typename ctx_t>
void find_state_ordinary(ctx_t &ctx)
{
    dfa_t &dfa = ctx.dfa;
    const std::vector<Tag> &tags = ctx.nfa.tags;

    if (do_find_state<ctx_t, false, false>(ctx)) {
        dfa_state_t *s = add_state(ctx);
        const clos_t *F = final_item(ctx.closure);
        if (F) {
            const Rule &rule = ctx.nfa.rules[F->state->rule];
            const tagver_t *X = ctx.version_table[F->versions];
            const int32_t lh = static_cast<int32_t>(F->look_hidx);
            tcpool_t &pool = dfa.tcpool;
            tcmd_t *A = nullptr, *B = nullptr;

            s->rule = F->state->rule;
            for (size_t t = rule.ltag; t < rule.htag; ++t) {
                if (fixed(tags[t])) continue;
                const tagver_t v = std::abs(X[t]), f = dfa.final_versions[t];
                const tagver_t w = newest_value(ctx.history, lh, t);
                if (w == 0) {
                    B = pool.make_copy(B, f, v);
                } else if (tags[t].history) {
                    A = pool.make_add(A, f, v, ctx.history, lh, t);
                } else {
                    A = pool.make_set(A, f, w);
                }
            }

            // Copies first: they read registers that the lookahead
            // commands do not write (final registers are never read).
            tcmd_t *list = A;
            if (B) {
                tcmd_t *last = B;
                while (last->next) last = last->next;
                last->next = A;
                list = B;
            }
            s->commands[dfa.nchars] = list;
        }
    }

    record_transition(ctx);
}

// Turns the staDFA commands of a new state (stadfa_visit) into tag
// commands over one register per (tag, NFA state): the state commands S
// (built by prepending, so in the reverse of the visit) and the final
// commands F. Registers are made in order of their first use.
//
// It also tells whether S, as built, is already in the order that topsort
// gives: that is so when every command of S comes after all the commands
// that read its lhs and does not read its own lhs (then topsort's first
// pass takes all of S in place). In order of making, that is: no command
// made earlier reads the lhs of a command made later, and no command reads
// its own lhs. A version is marked read (`read[v]` equal to `stamp`) when a
// command reading it is made.
//
// STOREs and TRANSFERs are most of the commands (a TRANSFER per tag that
// an item keeps from its origin, a STORE per tag its history meets), so
// they have loops of their own when they can be made as one block (see
// `block`), each visiting a tag's column of the register array directly.
template<typename ctx_t>
struct stadfa_translator_t {
    ctx_t &ctx;
    tcpool_t &pool;
    const Tag *tags;
    const tagver_t *final_versions;
    tcmd_t *S;
    tcmd_t *F;
    // Raw pointers, read once: the commands' stores could otherwise alias
    // the vectors' own pointers, which would be loaded again for each
    // command. `dense` is the register array (null for the hash table).
    // `read` has room for the marks of every register the state can make,
    // two per command at most.
    tagver_t *dense;
    size_t ncols;
    uint32_t *read;
    uint32_t stamp;
    bool sorted;
    // With the register array and no tag that keeps a history (the usual
    // case), the STOREs (all set commands) and the TRANSFERs are records
    // of one block, made in the order of the visit, and their registers
    // are made in the loops themselves, which call nothing. Null otherwise.
    tcmd_t *block;

    explicit stadfa_translator_t(ctx_t &c)
        : ctx(c), pool(c.dfa.tcpool), tags(c.nfa.tags.data())
        , final_versions(c.dfa.final_versions), S(nullptr), F(nullptr)
        , dense(c.sta_versions.dense_data()), ncols(c.sta_versions.columns())
        , read(nullptr), stamp(++c.sta_read_stamp), sorted(true), block(nullptr)
    {
        const size_t nrec = c.sta_nstores + c.sta_ntransfers;
        if (dense && !c.sta_history && nrec != 0) {
            block = pool.make_block(c.sta_ntransfers, c.sta_nstores);
        }
        std::vector<uint32_t> &r = c.sta_read;
        const size_t need = static_cast<size_t>(c.dfa.maxtagver) + 2 * c.sta_ncommands + 1;
        if (r.size() < need) r.resize(2 * need, 0);
        if (stamp == 0) {
            std::fill(r.begin(), r.end(), 0);
            stamp = c.sta_read_stamp = 1;
        }
        read = r.data();
    }

    // A new register for the (tag, NFA state) pair, which has none yet:
    // the rare case of ver, kept out of line so that the lookup stays
    // small.
    [[gnu::noinline]] tagver_t fresh(size_t tag, int32_t state)
    {
        const tagver_t v = ++ctx.dfa.maxtagver;
        ctx.sta_versions.insert(tag, state, v);
        if (tags[tag].history) ctx.dfa.history_versions.insert(v);
        return v;
    }

    // The register of the (tag, NFA state) pair, made if it has none yet;
    // the lookup in the array is inline.
    tagver_t ver(size_t tag, int32_t state)
    {
        if (dense) {
            const tagver_t u = dense[tag * ncols + static_cast<size_t>(static_cast<int64_t>(state) + 1)];
            if (u != 0) return u;
        } else {
            const tagver_t u = ctx.sta_versions.find_sparse(tag, state);
            if (u != 0) return u;
        }
        return fresh(tag, state);
    }

    // Checks that l is not read yet, then marks r read. Both are 0 or
    // registers of ver.
    void order(tagver_t l, tagver_t r)
    {
        if (read[l] == stamp || l == r) sorted = false;
        read[r] = stamp;
    }

    void store(size_t t, const sta_rank_t &y)
    {
        const tagver_t l = ver(t, y.state);
        if (tags[t].history) {
            const tagver_t r = ver(t, y.origin);
            order(l, r);
            S = pool.make_add(S, l, r, ctx.history, y.hist, t);
        } else {
            order(l, 0);
            S = pool.make_set(S, l, newest_value(ctx.history, y.hist, t));
        }
    }

    void accept(size_t t, int32_t f, int32_t hist)
    {
        const tagver_t v = final_versions[t];
        const tagver_t r = ver(t, f);
        if (hist == HIST_ROOT) {
            F = pool.make_copy(F, v, r);
        } else if (tags[t].history) {
            F = pool.make_add(F, v, r, ctx.history, hist, t);
        } else {
            F = pool.make_set(F, v, newest_value(ctx.history, hist, t));
        }
    }

    // The ranks in the sets have an origin in another NFA state (see
    // stadfa_ranks): every TRANSFER is a copy.
    void transfer(size_t t, const sta_rank_t &y)
    {
        const tagver_t l = ver(t, y.state);
        const tagver_t r = ver(t, y.origin);
        order(l, r);
        S = pool.make_copy(S, l, r);
    }

    void transfers(uint64_t *C, const uint64_t *used, size_t nw, size_t nr, const sta_rank_t *R)
    {
        if (!block) {
            stadfa_visit_kind(C, used, nw, nr, R,
                [this](size_t t, const sta_rank_t &y) { transfer(t, y); });
            return;
        }
        uint32_t *const rd = read;
        const uint32_t st = stamp;
        into_block(C, used, nw, nr, R, S ? S + 1 : block,
            [rd, st](size_t t, tagver_t *col, const sta_rank_t &y, tcmd_t &c, tagver_t &maxv) {
                // Distinct pairs of one tag: l and r differ.
                assert(y.state >= 0 && y.state != y.origin);
                tagver_t l = col[y.state];
                if (l == 0) col[y.state] = l = ++maxv;
                tagver_t r = col[y.origin];
                if (r == 0) {
                    r = ++maxv;
                    if (t != 0 || y.origin >= 0) col[y.origin] = r;
                }
                const bool unsorted = rd[l] == st;
                rd[r] = st;
                c.lhs = l;
                c.rhs = r;
                c.history[0] = 0;
                return unsorted;
            });
    }

    // STOREs with the block: each a set command (no tag keeps a history).
    void stores(uint64_t *C, const uint64_t *used, size_t nw, size_t nr, const sta_rank_t *R)
    {
        if (!block) {
            stadfa_visit_kind(C, used, nw, nr, R,
                [this](size_t t, const sta_rank_t &y) { store(t, y); });
            return;
        }
        uint32_t *const rd = read;
        const uint32_t st = stamp;
        const auto &history = ctx.history;
        into_block(C, used, nw, nr, R, block,
            [rd, st, &history](size_t t, tagver_t *col, const sta_rank_t &y, tcmd_t &c, tagver_t &maxv) {
                assert(y.state >= 0);
                tagver_t l = col[y.state];
                if (l == 0) col[y.state] = l = ++maxv;
                const bool unsorted = rd[l] == st;
                rd[0] = st;
                c.lhs = l;
                c.rhs = 0;
                c.history[0] = newest_value(history, y.hist, t);
                c.history[1] = 0;
                return unsorted;
            });
    }

    // The commands of one kind (stadfa_visit_kind) as records of the block
    // from p on, each linked to the one before: make(t, the tag's registers
    // by NFA state with state -1 at index -1, rank, record, maxv) fills in
    // the record, makes new registers above maxv in the array, and tells
    // whether the record is out of topsort's order. Then the list ends at
    // the block's first record.
    template<typename make_t>
    void into_block(uint64_t *C, const uint64_t *used, size_t nw, size_t nr,
                    const sta_rank_t *R, tcmd_t *p, make_t make)
    {
        bool unsorted = false;
        tagver_t maxv = ctx.dfa.maxtagver;
        const tagver_t maxv0 = maxv;
        tagver_t *const regs = dense + 1;
        const size_t cols = ncols;
        stadfa_visit_kind(C, used, nw, nr, R, [&](size_t t, const sta_rank_t &y) {
            p->next = p - 1;
            unsorted |= make(t, regs + t * cols, y, *p, maxv);
            ++p;
        });
        if (p != block) {
            block->next = nullptr;
            S = p - 1;
        }
        if (unsorted) sorted = false;
        ctx.dfa.maxtagver = maxv;
        ctx.sta_versions.added(static_cast<size_t>(maxv - maxv0));
    }
};

template<typename ctx_t>
void find_state_stadfa(ctx_t &ctx)
{
    dfa_t &dfa = ctx.dfa;
    tcpool_t &pool = dfa.tcpool;

    if (do_find_state<ctx_t, true, false>(ctx)) {
        // A new state is charged its staDFA commands, as if it kept them.
        stadfa_ranks(ctx, false);
        ctx.nbytes += ctx.sta_ncommands * sizeof(stacmd_t);
        dfa_state_t *s = add_state(ctx);
        const clos_t *F0 = final_item(ctx.closure);
        if (F0) s->rule = F0->state->rule;

        stadfa_translator_t<ctx_t> tr(ctx);
        stadfa_visit(ctx, tr);
        tcmd_t *S = tr.S, *F = tr.F;

        // Break copy cycles. The commands of S are parallel assignments,
        // and topsort sequences them; it stops at a cycle, having placed
        // in front every command that can run first. On the cycle, before
        // the command c that overwrites f, a copy e := f (e a new register)
        // saves f, and the rest of the list reads e instead of f. The copy
        // itself joins the sequenced prefix: sorting it again with its
        // readers would only close the cycle anew, since a parallel reader
        // of e sees e's old value. So only the part after the copy is
        // sorted again, and each round leaves one register fewer on
        // cycles (f is no longer read there).
        reserve_buffers(ctx);
        for (tcmd_t **seg = &S; !tr.sorted;) {
            tcmd_t **link = tcmd_t::topsort(seg, nullptr, ctx.buffers.indegree);
            if (!link) break;
            tcmd_t *c = *link;
            const tagver_t f = c->lhs;
            const tagver_t e = ++dfa.maxtagver;
            if (dfa.history_versions.count(f)) dfa.history_versions.insert(e);
            for (tcmd_t *q = c->next; q; q = q->next) {
                if (q->rhs == f) q->rhs = e;
            }
            tcmd_t *copy = pool.make_copy(c, e, f);
            *link = copy;
            seg = &copy->next;
            reserve_buffers(ctx);
        }

        s->state_commands = S;
        s->commands[dfa.nchars] = F;
    }

    ctx.actions = nullptr;
    record_transition(ctx);
}

} // namespace

template<typename ctx_t>
void reserve_buffers(ctx_t &ctx)
{
    kernel_buffers_t &b = ctx.buffers;
    auto &alc = ctx.allocator;
    const size_t n = ctx.closure.size();
    const tagver_t maxv = ctx.dfa.maxtagver;

    if (n > b.maxsize) {
        b.maxsize = 2 * n;
        b.kernel = alc.template alloct<kernel_t>(1);
        b.kernel->size = 0;
        b.kernel->state = alc.template alloct<nfa_state_t *>(b.maxsize);
        b.kernel->look_hidx = alc.template alloct<uint32_t>(b.maxsize);
        b.kernel->prectable = nullptr;
        b.kernel->versions = alc.template alloct<uint32_t>(b.maxsize);
        ctx.nbytes += sizeof(kernel_t) + b.maxsize * (sizeof(nfa_state_t *) + 2 * sizeof(uint32_t));
    }

    if (maxv >= b.cap) {
        b.cap = 2 * (maxv + 1);
        const size_t m = 2 * static_cast<size_t>(b.cap) + 1;
        b.indegree = alc.template alloct<uint32_t>(static_cast<size_t>(b.cap));
        // The budget charges the mapping arrays in both modes; staDFA
        // leaves them out, since it merges only identical states and never
        // maps registers (it needs the topsort scratch alone).
        ctx.nbytes += m * (3 * sizeof(tagver_t) + sizeof(size_t))
            + static_cast<size_t>(b.cap) * (sizeof(uint32_t) + sizeof(tcmd_t));
        if (!ctx.opts->stadfa) {
            b.x2y = alc.template alloct<tagver_t>(m) + b.cap;
            b.y2x = alc.template alloct<tagver_t>(m) + b.cap;
            b.backup = alc.template alloct<tcmd_t>(static_cast<size_t>(b.cap));
            // Each stored version is listed at most once, so m entries suffice.
            b.mapped = alc.template alloct<tagver_t>(m);
            b.nmapped = 0;
            b.mapcap = m;
            b.copyable = alc.template alloct<tagver_t>(m);
            b.ncopyable = 0;
            b.zeroed = 0;
        }
    }
    b.max = maxv + 1;

    // Mapping reads x2y and y2x at versions of magnitude up to maxv only:
    // the arrays are cleared that far, and then twice as far at least each
    // time the versions outgrow the cleared part (a few clears per growth
    // of the arrays, not one per new version).
    if (!ctx.opts->stadfa && b.zeroed <= maxv) {
        const int32_t w = b.zeroed;
        const int32_t z = std::min(std::max(maxv, 2 * w), b.cap);
        if (w == 0) {
            std::fill(b.x2y - z, b.x2y + z + 1, 0);
            std::fill(b.y2x - z, b.y2x + z + 1, 0);
        } else {
            std::fill(b.x2y - z, b.x2y - w + 1, 0);
            std::fill(b.x2y + w, b.x2y + z + 1, 0);
            std::fill(b.y2x - z, b.y2x - w + 1, 0);
            std::fill(b.y2x + w, b.y2x + z + 1, 0);
        }
        b.zeroed = z + 1;
    }
}

template<typename ctx_t, bool stadfa, bool regless>
bool do_find_state(ctx_t &ctx)
{
    static_assert(!(stadfa && regless), "no staDFA in registerless mode");
    const std::vector<clos_t> &closure = ctx.closure;
    const size_t n = closure.size();

    if (n == 0) {
        ctx.actions = nullptr;
        ctx.target = dfa_t::NIL;
        return false;
    }

    reserve_buffers(ctx);
    kernel_t *k = ctx.buffers.kernel;
    k->size = n;
    for (size_t i = 0; i < n; ++i) {
        k->state[i] = closure[i].state;
        k->look_hidx[i] = closure[i].look_hidx;
    }
    k->prectable = ctx.new_prectable;
    uint32_t *versions = k->versions;
    if (stadfa) {
        k->staitems = ctx.sta_items.data();
    } else {
        for (size_t i = 0; i < n; ++i) k->versions[i] = closure[i].versions;
    }

    const uint32_t h = stadfa ? hash_stadfa_kernel(k) : hash_kernel(k);
    const kernel_t *const key = k;

    kernel_eq_t<ctx_t, stadfa> eq(ctx);
    uint32_t idx = ctx.kernels.find_with(h, key, eq);
    if (idx == lookup_t<const kernel_t *>::NIL && !stadfa) {
        kernel_map_t<ctx_t, regless> map(ctx);
        idx = ctx.kernels.find_with(h, key, map);
    }
    if (idx != lookup_t<const kernel_t *>::NIL) {
        if (stadfa) k->versions = versions;
        ctx.target = idx;
        return false;
    }

    // A new kernel: an exact-size copy.
    auto &alc = ctx.allocator;
    kernel_t *c = alc.template alloct<kernel_t>(1);
    c->size = n;
    c->state = alc.template alloct<nfa_state_t *>(n);
    memcpy(c->state, k->state, n * sizeof(nfa_state_t *));
    c->look_hidx = alc.template alloct<uint32_t>(n);
    memcpy(c->look_hidx, k->look_hidx, n * sizeof(uint32_t));
    c->prectable = nullptr;
    if (k->prectable) {
        c->prectable = alc.template alloct<int32_t>(n * n);
        memcpy(c->prectable, k->prectable, n * n * sizeof(int32_t));
    }
    if (stadfa) {
        c->staitems = alc.template alloct<sta_item_t>(n);
        memcpy(c->staitems, k->staitems, n * sizeof(sta_item_t));
        k->versions = versions;
    } else {
        c->versions = alc.template alloct<uint32_t>(n);
        memcpy(c->versions, k->versions, n * sizeof(uint32_t));
    }

    ctx.nbytes += sizeof(kernel_t) + n * (sizeof(nfa_state_t *) + 2 * sizeof(uint32_t))
        + (c->prectable ? n * n * sizeof(int32_t) : 0);
    ctx.target = ctx.kernels.push(h, c);
    return true;
}

template<typename ctx_t, bool stadfa>
bool kernel_eq_t<ctx_t, stadfa>::operator()(const kernel_t *x, const kernel_t *y) const
{
    if (!same_states_and_prectable(x, y)) return false;

    if (stadfa) {
        if (memcmp(x->staitems, y->staitems, x->size * sizeof(sta_item_t)) != 0) return false;
    } else if (memcmp(x->versions, y->versions, x->size * sizeof(uint32_t)) != 0) {
        return false;
    }
    return equal_lookahead_tags(ctx, x, y);
}

template<typename ctx_t>
uint32_t lookahead_id(ctx_t &ctx, uint32_t h)
{
    typedef lookup_t<uint32_t> index_t;
    std::vector<uint32_t> &ids = ctx.look_ids;
    if (h >= ids.size()) ids.resize(ctx.history.nodes.size(), index_t::NIL);
    if (ids[h] != index_t::NIL) return ids[h];

    // The entries of h, newest first, grouped by tag: the same sequence
    // for every history that holds the same entries per tag.
    std::vector<tag_info_t> &v = ctx.look_tags_x;
    collect_tags(ctx.history, static_cast<int32_t>(h), v);
    group_by_tag(v, ctx.look_tags_tmp, ctx.tag_counts);

    bool added;
    const uint32_t id = intern_tag_seq(ctx.look_index, ctx.look_seqs, ctx.look_first, v, added);
    ids[h] = id;
    return id;
}

template<typename ctx_t>
bool equal_lookahead_tags(ctx_t &ctx, const kernel_t *x, const kernel_t *y)
{
    const size_t n = x->size;
    if (memcmp(x->look_hidx, y->look_hidx, n * sizeof(uint32_t)) == 0) return true;

    for (size_t i = 0; i < n; ++i) {
        if (x->look_hidx[i] == y->look_hidx[i]) continue;
        if (same_entries(ctx.history, static_cast<int32_t>(x->look_hidx[i]),
                         static_cast<int32_t>(y->look_hidx[i]))) {
            continue;
        }
        if (lookahead_id(ctx, x->look_hidx[i]) != lookahead_id(ctx, y->look_hidx[i])) {
            return false;
        }
    }
    return true;
}

void group_by_tag(std::vector<tag_info_t> &v, std::vector<tag_info_t> &scratch,
                  std::vector<uint32_t> &counts)
{
    // A short list (the usual lookahead) by insertion sort, which is stable
    // too; the counting sort costs the number of tags.
    if (v.size() <= 32) {
        insertion_sort(v.begin(), v.end(),
            [](const tag_info_t &x, const tag_info_t &y) { return x.idx < y.idx; });
        return;
    }
    std::fill(counts.begin(), counts.end(), 0);
    scratch.resize(v.size());
    for (const tag_info_t &x : v) ++counts[x.idx];
    for (size_t k = 1; k < counts.size(); ++k) counts[k] += counts[k - 1];
    for (size_t i = v.size(); i > 0; --i) {
        const tag_info_t &x = v[i - 1];
        scratch[--counts[x.idx]] = x;
    }
    v.swap(scratch);
}

template<typename ctx_t, bool regless>
bool kernel_map_t<ctx_t, regless>::operator()(const kernel_t *x, const kernel_t *y) const
{
    if (!same_states_and_prectable(x, y) || !equal_lookahead_tags(ctx, x, y)) return false;

    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size();
    kernel_buffers_t &b = ctx.buffers;
    tagver_t *x2y = b.x2y, *y2x = b.y2x;

    // Undo the previous attempt's entries (see kernel_buffers_t).
    tagver_t *mapped = b.mapped;
    for (size_t i = 0; i < b.nmapped; ++i) {
        const tagver_t a = mapped[i], c = x2y[a];
        if (c != 0) y2x[c] = 0;
        x2y[a] = 0;
    }
    b.nmapped = 0;
    b.ncopyable = 0;
    tagver_t *copyable = b.copyable;

    // A one-to-one renaming of the registers of x onto those of y. The tags
    // of an item's lookahead that keep no history are marked in `look`
    // (HIST_ROOT elsewhere, as between closures) and unmarked before the
    // next item or a return: their registers are not read (see below).
    std::vector<int32_t> &look = ctx.look;
    std::vector<size_t> &lmet = ctx.look_met;
    auto unmark = [&look, &lmet]() {
        for (size_t t : lmet) look[t] = HIST_ROOT;
        lmet.clear();
    };
    // Items of one kernel often share their version vectors: an item whose
    // pair of vectors and lookahead history an earlier item of this attempt
    // had bound needs no second pass over its tags.
    if (b.seen_stamp.size() < ctx.version_table.size()) {
        const size_t m = 2 * static_cast<size_t>(ctx.version_table.size());
        b.seen_stamp.resize(m, 0);
        b.seen_versions.resize(m);
        b.seen_look.resize(m);
    }
    if (++b.stamp == 0) {
        std::fill(b.seen_stamp.begin(), b.seen_stamp.end(), 0);
        b.stamp = 1;
    }
    // Binds version a of x to version c of y for tag t, or fails when
    // either is bound to another.
    auto bind = [&](size_t t, tagver_t a, tagver_t c) {
        if (x2y[a] == 0 && y2x[c] == 0) {
            assert(b.nmapped < b.mapcap && "mapping list overflow");
            x2y[a] = c;
            y2x[c] = a;
            mapped[b.nmapped++] = a;
            // Fixed tags are computed from their base and keep no
            // register: they never need a copy.
            if (a != c && !fixed(tags[t])) copyable[b.ncopyable++] = a;
            return true;
        }
        return x2y[a] == c && y2x[c] == a;
    };
    for (size_t i = 0; i < x->size; ++i) {
        const uint32_t xv = x->versions[i], yv = y->versions[i];
        const int32_t lh = static_cast<int32_t>(x->look_hidx[i]);
        // An earlier item with the same pair of vectors bound every tag but
        // those of its own lookahead (l1): of those, this item binds the
        // ones its lookahead leaves. Whatever the order, the same pairs are
        // bound, so the outcome is the same as with a pass over all tags.
        int32_t l1 = HIST_ROOT;
        bool again = false;
        if (b.seen_stamp[xv] == b.stamp) {
            if (b.seen_versions[xv] == yv) {
                if (b.seen_look[xv] == x->look_hidx[i]) continue;
                l1 = static_cast<int32_t>(b.seen_look[xv]);
                again = true;
            }
        } else {
            b.seen_stamp[xv] = b.stamp;
            b.seen_versions[xv] = yv;
            b.seen_look[xv] = x->look_hidx[i];
        }
        const tagver_t *X = ctx.version_table[xv];
        const tagver_t *Y = ctx.version_table[yv];
        for (int32_t h = lh; h != HIST_ROOT; h = ctx.history.node(h).pred) {
            const auto &n = ctx.history.node(h);
            const size_t hi = neg_block_hi(n.idx, n.neg);
            for (size_t t = neg_block_lo(n.idx, n.neg); t < hi; ++t) {
                if (look[t] != HIST_ROOT || tags[t].history) continue;
                look[t] = h;
                lmet.push_back(t);
            }
        }
        if (again) {
            for (int32_t h = l1; h != HIST_ROOT; h = ctx.history.node(h).pred) {
                const auto &n = ctx.history.node(h);
                const size_t hi = neg_block_hi(n.idx, n.neg);
                for (size_t t = neg_block_lo(n.idx, n.neg); t < hi; ++t) {
                    if (look[t] != HIST_ROOT || tags[t].history) continue;
                    if (!bind(t, X[t], Y[t])) {
                        unmark();
                        return false;
                    }
                }
            }
            unmark();
            continue;
        }
        for (size_t t = 0; t < ntags; ++t) {
            // Overwritten by the lookahead commands before it is read.
            if (look[t] != HIST_ROOT) continue;
            if (!bind(t, X[t], Y[t])) {
                unmark();
                return false;
            }
        }
        unmark();
    }
    if (regless) return true;

    tcpool_t &pool = ctx.dfa.tcpool;
    tcmd_t *const head = ctx.actions;

    size_t nsaved = 0;
    for (tcmd_t *p = head; p; p = p->next) {
        assert(nsaved < static_cast<size_t>(b.cap) && "mapping backup overflow");
        tcmd_t &s = b.backup[nsaved++];
        s.next = p->next;
        s.lhs = p->lhs;
        s.rhs = p->rhs;
        s.history[0] = p->history[0];
    }

    // The transition writes straight into x's registers; those pairs need
    // no copy.
    for (tcmd_t *p = head; p; p = p->next) {
        const tagver_t c = p->history[0] == TAGVER_BOTTOM ? -p->lhs : p->lhs;
        const tagver_t a = y2x[c];
        assert(a != 0 && "command writes a register no item keeps");
        p->lhs = std::abs(a);
        x2y[a] = 0;
        y2x[c] = 0;
    }

    // Copies for the remaining registers that differ (those not written by
    // the transition, whose x2y entry is now zero), made in increasing order
    // of the stored version, which fixes the order of the copies. Only the
    // versions bound to another one are looked at: usually a few of the
    // items x tags pairs bound above.
    size_t ncopies = 0;
    for (size_t i = 0; i < b.ncopyable; ++i) {
        const tagver_t v = copyable[i];
        if (x2y[v] != 0) copyable[ncopies++] = v;
    }
    std::sort(copyable, copyable + ncopies);
    tcmd_t *copies = nullptr, *last = nullptr;
    for (size_t i = 0; i < ncopies; ++i) {
        const tagver_t v = copyable[i], u = x2y[v];
        copies = pool.make_copy(copies, std::abs(v), std::abs(u));
        if (!last) last = copies;
    }
    tcmd_t *list = head;
    if (copies) {
        last->next = head;
        list = copies;
    }

    if (tcmd_t::topsort(&list, nullptr, b.indegree)) {
        // A cycle of copies: restore the commands as they were.
        tcmd_t *p = head;
        for (size_t i = 0; i < nsaved; ++i) {
            const tcmd_t &s = b.backup[i];
            p->next = s.next;
            p->lhs = s.lhs;
            p->rhs = s.rhs;
            p->history[0] = s.history[0];
            p = s.next;
        }
        return false;
    }

    ctx.actions = list;
    return true;
}

template<typename ctx_t>
void find_state(ctx_t &ctx)
{
    if (ctx.opts->stadfa) {
        find_state_stadfa(ctx);
    } else {
        find_state_ordinary(ctx);
    }
}

template void reserve_buffers(pdetctx_t &);
template void reserve_buffers(ldetctx_t &);
template bool do_find_state<pdetctx_t, false, false>(pdetctx_t &);
template bool do_find_state<ldetctx_t, false, false>(ldetctx_t &);
template bool do_find_state<pdetctx_t, true, false>(pdetctx_t &);
template bool do_find_state<ldetctx_t, true, false>(ldetctx_t &);
template bool do_find_state<pdetctx_t, false, true>(pdetctx_t &);
template bool do_find_state<ldetctx_t, false, true>(ldetctx_t &);
template struct kernel_eq_t<pdetctx_t, false>;
template struct kernel_eq_t<ldetctx_t, false>;
template struct kernel_eq_t<pdetctx_t, true>;
template struct kernel_eq_t<ldetctx_t, true>;
template struct kernel_map_t<pdetctx_t, false>;
template struct kernel_map_t<ldetctx_t, false>;
template struct kernel_map_t<pdetctx_t, true>;
template struct kernel_map_t<ldetctx_t, true>;
template uint32_t lookahead_id(pdetctx_t &, uint32_t);
template uint32_t lookahead_id(ldetctx_t &, uint32_t);
template bool equal_lookahead_tags(pdetctx_t &, const kernel_t *, const kernel_t *);
template bool equal_lookahead_tags(ldetctx_t &, const kernel_t *, const kernel_t *);
template void find_state(pdetctx_t &);
template void find_state(ldetctx_t &);

} // namespace tarvo
