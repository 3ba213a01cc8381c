// Tag commands, their pool, version-vector table and staDFA commands.
//
// Commands are carved from the pool's slabs with their history inline, and
// command lists are hash-consed by content: the hash feeds lhs, rhs and the
// first history element of every command, and a chain hit is confirmed by a
// full element-wise comparison. Version vectors are hash-consed the same way
// over their N versions.
//
// topsort orders a list of commands so that no command overwrites a version
// before every command that reads it has run (Kahn's algorithm over the
// read-before-write relation, in passes that keep the list order).
#include "src/dfa/tcmd.h"

#include <assert.h>
#include <string.h>
#include <algorithm>
#include <new>
#include <vector>

#include "src/nfa/conf.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/phistory.h"
#include "src/util/insertion_sort.h"

namespace tarvo {

bool tcmd_t::equal_history(const tagver_t *h, const tagver_t *g)
{
    for (;;) {
        if (*h != *g) return false;
        if (*h == 0) return true;
        ++h;
        ++g;
    }
}

bool tcmd_t::equal(const tcmd_t &x, const tcmd_t &y)
{
    return x.lhs == y.lhs && x.rhs == y.rhs && equal_history(x.history, y.history);
}

tcmd_t **tcmd_t::topsort(tcmd_t **phead, tcmd_t *end, uint32_t *indegree)
{
    tcmd_t *head = *phead;
    if (head == end) return nullptr;

    for (tcmd_t *x = head; x != end; x = x->next) {
        indegree[x->lhs] = 0;
        indegree[x->rhs] = 0;
    }
    for (tcmd_t *x = head; x != end; x = x->next) {
        ++indegree[x->rhs];
    }

    // `pdone` is the link after the last emitted command; the remaining
    // commands are kept in their order from `rest`.
    tcmd_t **pdone = phead;
    tcmd_t *rest = head;
    for (;;) {
        bool emitted = false;
        tcmd_t *keep = nullptr, **pkeep = &keep;
        for (tcmd_t *x = rest, *next; x != end; x = next) {
            next = x->next;
            if (indegree[x->lhs] == 0) {
                --indegree[x->rhs];
                *pdone = x;
                pdone = &x->next;
                emitted = true;
            } else {
                *pkeep = x;
                pkeep = &x->next;
            }
        }
        *pkeep = end;
        rest = keep ? keep : end;

        if (rest == end) {
            *pdone = end;
            return nullptr;
        }
        if (!emitted) {
            *pdone = rest;
            for (tcmd_t **p = pdone; *p != end; p = &(*p)->next) {
                if ((*p)->lhs != (*p)->rhs) return p;
            }
            return nullptr;
        }
    }
}

tcpool_t::tcpool_t() : alc(), index(), nbytes(0)
{
    const uint32_t id = insert(nullptr);
    assert(id == 0);
    (void)id;
}

tcmd_t *tcpool_t::make_set(tcmd_t *next, tagver_t lhs, tagver_t v)
{
    tcmd_t *p = make(next, lhs, 0, 2);
    p->history[0] = v;
    p->history[1] = 0;
    return p;
}

template<typename history_t>
tcmd_t *tcpool_t::make_add(tcmd_t *next, tagver_t lhs, tagver_t rhs,
                           const history_t &history, int32_t hidx, size_t tag)
{
    size_t n = 0;
    for (int32_t i = hidx; i != HIST_ROOT; i = history.node(i).pred) {
        const auto &node = history.node(i);
        if (has_entry(node.idx, node.neg, tag)) ++n;
    }

    tcmd_t *p = make(next, lhs, rhs, n + 1);
    tagver_t *h = p->history;
    for (int32_t i = hidx; i != HIST_ROOT; i = history.node(i).pred) {
        const auto &node = history.node(i);
        if (has_entry(node.idx, node.neg, tag)) *h++ = node.neg ? TAGVER_BOTTOM : TAGVER_CURSOR;
    }
    *h = 0;
    return p;
}

tcmd_t *tcpool_t::copy_add(tcmd_t *next, tagver_t lhs, tagver_t rhs, const tagver_t *history)
{
    size_t n = 0;
    while (history[n] != 0) ++n;
    tcmd_t *p = make(next, lhs, rhs, n + 1);
    memcpy(p->history, history, (n + 1) * sizeof(tagver_t));
    return p;
}

tcmd_t *tcpool_t::copy_nonempty(const tcmd_t *list)
{
    // Most commands are copies, whose history is the terminator alone.
    tcmd_t *head = nullptr, **tail = &head;
    for (const tcmd_t *p = list; p; p = p->next) {
        tcmd_t *q = p->history[0] == 0
            ? make_copy(nullptr, p->lhs, p->rhs)
            : copy_add(nullptr, p->lhs, p->rhs, p->history);
        *tail = q;
        tail = &q->next;
    }
    return head;
}

namespace {

uint32_t hash_tcmd(const tcmd_t *cmd)
{
    uint32_t h = 0;
    for (const tcmd_t *p = cmd; p; p = p->next) {
        h = hash32(h, &p->lhs, sizeof(p->lhs));
        h = hash32(h, &p->rhs, sizeof(p->rhs));
        h = hash32(h, &p->history[0], sizeof(p->history[0]));
    }
    return h;
}

struct eq_tcmd_t {
    bool operator()(const tcmd_t *x, const tcmd_t *y) const
    {
        for (; x && y; x = x->next, y = y->next) {
            if (!tcmd_t::equal(*x, *y)) return false;
        }
        return !x && !y;
    }
};

} // namespace

uint32_t tcpool_t::insert(const tcmd_t *cmd)
{
    const uint32_t h = hash_tcmd(cmd);
    eq_tcmd_t eq;
    const uint32_t id = index.find_with(h, cmd, eq);
    return id != lookup_t<const tcmd_t *>::NIL ? id : index.push(h, cmd);
}

tagver_table_t::tagver_table_t(size_t ntags)
    : lookup(), alc(), hashes(), ntags(ntags), buffer(new tagver_t[ntags]) {}

tagver_table_t::~tagver_table_t()
{
    delete[] buffer;
}

namespace {

struct eq_tagver_t {
    size_t size;
    bool operator()(const tagver_t *x, const tagver_t *y) const
    {
        return memcmp(x, y, size) == 0;
    }
};

} // namespace

uint32_t tagver_table_t::insert(const tagver_t *ver)
{
    uint32_t h = 0;
    for (size_t t = 0; t < ntags; ++t) h += entry_hash(t, ver[t]);
    return insert_hashed(ver, h);
}

uint32_t tagver_table_t::insert_hashed(const tagver_t *ver, uint32_t h)
{
    const size_t size = ntags * sizeof(tagver_t);
    eq_tagver_t eq{size};
    const uint32_t id = lookup.find_with(h, ver, eq);
    if (id != lookup_t<const tagver_t *>::NIL) return id;

    tagver_t *copy = alc.alloct<tagver_t>(ntags);
    if (size > 0) memcpy(copy, ver, size);
    hashes.push_back(h);
    return lookup.push(h, copy);
}

uint32_t tagver_table_t::insert_const(tagver_t v)
{
    for (size_t i = 0; i < ntags; ++i) buffer[i] = v;
    return insert(buffer);
}

uint32_t tagver_table_t::insert_succ(tagver_t first)
{
    for (size_t i = 0; i < ntags; ++i) buffer[i] = first + static_cast<tagver_t>(i);
    return insert(buffer);
}

stacmd_t *make_stacmd(slab_allocator_t<1048576, 8> &alc, stacmd_t::kind_t kind,
                      stacmd_t *next, size_t tag, int32_t lhs, int32_t rhs, int32_t hist)
{
    stacmd_t *p = alc.alloct<stacmd_t>(1);
    p->next = next;
    p->tag = tag;
    p->kind = kind;
    p->lhs = lhs;
    p->rhs = rhs;
    p->hist = hist;
    return p;
}

namespace {

// A command's payload as two words whose lexicographic order is the order of
// (kind, tag, lhs, rhs, hist), the signed fields biased to keep their order:
// a sort compares two integers instead of five fields.
struct stacmd_key_t {
    uint64_t hi;  // kind (2 bits), tag (30 bits), lhs
    uint64_t lo;  // rhs, hist

    static constexpr uint32_t BIAS = 0x80000000u;
    static constexpr uint64_t TAG_MASK = (uint64_t(1) << 30) - 1;

    static uint32_t biased(int32_t x) { return static_cast<uint32_t>(x) ^ BIAS; }
    static int32_t unbiased(uint64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x) ^ BIAS); }

    stacmd_key_t() : hi(0), lo(0) {}
    explicit stacmd_key_t(const stacmd_t &x)
        : hi((static_cast<uint64_t>(x.kind) << 62) | (static_cast<uint64_t>(x.tag) << 32)
             | biased(x.lhs))
        , lo((static_cast<uint64_t>(biased(x.rhs)) << 32) | biased(x.hist))
    {
        assert(x.tag <= TAG_MASK && static_cast<uint32_t>(x.kind) < 4);
    }

    void store(stacmd_t &x) const
    {
        x.kind = static_cast<stacmd_t::kind_t>(hi >> 62);
        x.tag = static_cast<size_t>((hi >> 32) & TAG_MASK);
        x.lhs = unbiased(hi);
        x.rhs = unbiased(lo >> 32);
        x.hist = unbiased(lo);
    }

    bool operator<(const stacmd_key_t &y) const
    {
        return hi != y.hi ? hi < y.hi : lo < y.lo;
    }
};

} // namespace

void sort_stacmd(stacmd_t *list)
{
    // The payloads are sorted apart from the links and written back in
    // order, so the links stay where they are. Payloads that compare equal
    // are equal in every field, so the result is the one order there is.
    //
    // First a counting sort on (kind, tag), the leading keys: few buckets.
    // Within a bucket the commands of a closure come in item order, which
    // for POSIX closures is already the order of their NFA states; the list
    // was built by prepending, so each bucket is filled from its end to
    // restore the order of construction, and sorted only if it is not in
    // order yet.
    size_t n = 0, maxtag = 0;
    for (const stacmd_t *p = list; p; p = p->next) {
        ++n;
        if (p->tag > maxtag) maxtag = p->tag;
    }
    if (n < 2) return;

    // A short list: its keys in order of construction (the reverse of the
    // list) on the stack, by insertion sort.
    constexpr size_t SHORT_LIST = 32;
    if (n <= SHORT_LIST) {
        stacmd_key_t w[SHORT_LIST];
        size_t k = n;
        for (const stacmd_t *p = list; p; p = p->next) w[--k] = stacmd_key_t(*p);
        insertion_sort(w, w + n,
            [](const stacmd_key_t &x, const stacmd_key_t &y) { return x < y; });
        k = 0;
        for (stacmd_t *p = list; p; p = p->next) w[k++].store(*p);
        return;
    }

    const size_t nbuckets = 3 * (maxtag + 1);
    auto bucket = [maxtag](const stacmd_t *p) {
        return static_cast<size_t>(p->kind) * (maxtag + 1) + p->tag;
    };
    // Bucket b is v[first[b] .. first[b + 1]).
    std::vector<uint32_t> first(nbuckets + 1, 0);
    for (const stacmd_t *p = list; p; p = p->next) ++first[bucket(p) + 1];
    for (size_t b = 1; b <= nbuckets; ++b) first[b] += first[b - 1];
    std::vector<uint32_t> fill(first.begin() + 1, first.end());
    std::vector<stacmd_key_t> v(n);
    for (const stacmd_t *p = list; p; p = p->next) v[--fill[bucket(p)]] = stacmd_key_t(*p);
    for (size_t b = 0; b < nbuckets; ++b) {
        const auto lo = v.begin() + first[b], hi = v.begin() + first[b + 1];
        if (!std::is_sorted(lo, hi)) std::sort(lo, hi);
    }

    size_t i = 0;
    for (stacmd_t *p = list; p; p = p->next) v[i++].store(*p);
}

size_t stadfa_vermap_t::probe(uint64_t key) const
{
    uint64_t k = key * 0x9E3779B97F4A7C15ULL;
    const size_t mask = slots.size() - 1;
    size_t i = static_cast<size_t>(k >> 32) & mask;
    while (slots[i].key != 0 && slots[i].key != key) i = (i + 1) & mask;
    return i;
}

void stadfa_vermap_t::grow()
{
    std::vector<slot_t> old(slots.empty() ? 64 : 2 * slots.size(), slot_t{0, 0});
    old.swap(slots);
    for (const slot_t &x : old) {
        if (x.key != 0) slots[probe(x.key)] = x;
    }
}

void stadfa_vermap_t::size_for(size_t ntags, size_t n)
{
    assert(count == 0);
    const size_t cols = n + 1;
    if (ntags == 0 || ntags > DENSE_MAX / cols) return;
    dense.assign(ntags * cols, 0);
    ncols = cols;
}

tagver_t stadfa_vermap_t::find_sparse(size_t tag, int32_t state) const
{
    if (slots.empty()) return 0;
    const slot_t &x = slots[probe(key_of(tag, state))];
    return x.key != 0 ? x.ver : 0;
}

void stadfa_vermap_t::insert_sparse(size_t tag, int32_t state, tagver_t v)
{
    if (2 * count > slots.size()) grow();
    slots[probe(key_of(tag, state))] = slot_t{key_of(tag, state), v};
}

template tcmd_t *tcpool_t::make_add<phistory_t>(tcmd_t *, tagver_t, tagver_t,
    const phistory_t &, int32_t, size_t);
template tcmd_t *tcpool_t::make_add<lhistory_t>(tcmd_t *, tagver_t, tagver_t,
    const lhistory_t &, int32_t, size_t);

} // namespace tarvo
