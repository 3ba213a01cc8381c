// Tag commands, the command pool, the version-vector table, staDFA command
// order and the hash-consing index.

#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/tcmd.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/phistory.h"
#include "src/re/tag.h"
#include "src/util/lookup.h"

namespace {

using namespace tarvo;

// "2=1 3=C 4=1+BC" : copy, set (C cursor, B bottom) and add commands.
std::string show(const tcmd_t *p)
{
    std::string s;
    for (; p; p = p->next) {
        if (!s.empty()) s += ' ';
        s += std::to_string(p->lhs) + "=";
        if (p->rhs != 0) s += std::to_string(p->rhs);
        if (p->rhs != 0 && p->history[0] != 0) s += "+";
        for (const tagver_t *h = p->history; *h; ++h) {
            s += *h == TAGVER_CURSOR ? "C" : *h == TAGVER_BOTTOM ? "B" : "?";
        }
    }
    return s;
}

// Shift-add-xor over 32-bit units, from the definition.
uint32_t sax(const std::vector<uint32_t> &units)
{
    uint32_t h = 0;
    for (uint32_t u : units) h ^= (h << 5) + (h >> 2) + u;
    return h;
}

TEST(Hash32, AlignedWordsAreOneUnitEach)
{
    alignas(4) const uint32_t words[] = {1, 0x80000000u, 0x7FFFFFFFu, 42};
    EXPECT_EQ(hash32(0, words, sizeof(words)), sax({1, 0x80000000u, 0x7FFFFFFFu, 42}));
    EXPECT_EQ(hash32(0, words, 0), 0u);
    EXPECT_EQ(hash32(7, words, 0), 7u);
}

TEST(Hash32, UnalignedEdgesAreFedByteByByte)
{
    alignas(4) const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t w0, w1;
    memcpy(&w0, bytes, 4);
    memcpy(&w1, bytes + 4, 4);
    // From offset 1: three bytes up to the aligned address, then one word.
    EXPECT_EQ(hash32(0, bytes + 1, 7), sax({2, 3, 4, w1}));
    // Aligned start, 6 bytes: one word and two trailing bytes.
    EXPECT_EQ(hash32(0, bytes, 6), sax({w0, 5, 6}));
    // Within one word and unaligned: bytes only.
    EXPECT_EQ(hash32(0, bytes + 1, 2), sax({2, 3}));
}

TEST(Lookup, ChainsRunFromNewestToOldest)
{
    lookup_t<int> l;
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(l.find(5, 1), lookup_t<int>::NIL);
    EXPECT_EQ(lookup_t<int>::NIL, 0xFFFFFFFFu);

    EXPECT_EQ(l.push(5, 10), 0u);
    EXPECT_EQ(l.push(6, 10), 1u);
    EXPECT_EQ(l.push(5, 10), 2u);  // duplicates are the caller's business
    EXPECT_EQ(l.push(5, 11), 3u);
    EXPECT_EQ(l.size(), 4u);

    EXPECT_EQ(l.find(5, 10), 2u);  // the newest of the chain
    EXPECT_EQ(l.find(6, 10), 1u);
    EXPECT_EQ(l.find(5, 11), 3u);
    EXPECT_EQ(l.find(7, 10), lookup_t<int>::NIL);
    EXPECT_EQ(l.find(6, 11), lookup_t<int>::NIL);
    EXPECT_EQ(l[0], 10);
    EXPECT_EQ(l[3], 11);

    // The predicate sees the stored element first, newest first.
    std::vector<int> seen;
    auto pred = [&](int x, int y) { seen.push_back(x); return x + y == 21; };
    EXPECT_EQ(l.find_with(5, 10, pred), 3u);
    EXPECT_EQ(seen, std::vector<int>({11}));
    seen.clear();
    auto never = [&](int x, int) { seen.push_back(x); return false; };
    EXPECT_EQ(l.find_with(5, 0, never), lookup_t<int>::NIL);
    EXPECT_EQ(seen, std::vector<int>({11, 10, 10}));
}

// Many hashes, some colliding in the index's slots and all surviving its
// regrowth: every chain still lists exactly the elements of its hash, newest
// first. Hashes 0 and 0xFFFFFFFF are ordinary values.
TEST(Lookup, ChainsSurviveGrowth)
{
    lookup_t<uint32_t> l;
    const uint32_t NHASH = 3001, NELEM = 20000;
    auto hash_of = [](uint32_t i) {
        const uint32_t k = i % NHASH;
        return k == 1 ? 0xFFFFFFFFu : k * 0x10000u;  // equal low bits
    };
    for (uint32_t i = 0; i < NELEM; ++i) ASSERT_EQ(l.push(hash_of(i), i), i);

    for (uint32_t k = 0; k < NHASH; ++k) {
        std::vector<uint32_t> seen, expect;
        auto never = [&](uint32_t x, uint32_t) { seen.push_back(x); return false; };
        EXPECT_EQ(l.find_with(hash_of(k), 0, never), lookup_t<uint32_t>::NIL);
        for (uint32_t i = NELEM; i > 0; --i) {
            if (hash_of(i - 1) == hash_of(k)) expect.push_back(i - 1);
        }
        ASSERT_EQ(seen, expect) << "hash " << hash_of(k);
    }
    EXPECT_EQ(l.find(12345, 0), lookup_t<uint32_t>::NIL);
}

TEST(Tcpool, EmptyListIsZero)
{
    tcpool_t pool;
    EXPECT_EQ(pool.insert(nullptr), 0u);
    EXPECT_EQ(pool[0], nullptr);
    EXPECT_EQ(pool.insert(nullptr), 0u);
}

TEST(Tcpool, CommandKinds)
{
    tcpool_t pool;
    tcmd_t *c = pool.make_copy(nullptr, 3, 2);
    EXPECT_TRUE(tcmd_t::is_copy(c));
    EXPECT_FALSE(tcmd_t::is_set(c) || tcmd_t::is_add(c));
    tcmd_t *s = pool.make_set(c, 4, TAGVER_BOTTOM);
    EXPECT_TRUE(tcmd_t::is_set(s));
    EXPECT_EQ(s->next, c);
    EXPECT_EQ(s->history[0], TAGVER_BOTTOM);
    EXPECT_EQ(s->history[1], 0);
    const tagver_t h[] = {TAGVER_CURSOR, TAGVER_BOTTOM, TAGVER_CURSOR, 0};
    tcmd_t *a = pool.copy_add(s, 5, 1, h);
    EXPECT_TRUE(tcmd_t::is_add(a));
    EXPECT_TRUE(tcmd_t::equal_history(a->history, h));
    EXPECT_EQ(show(a), "5=1+CBC 4=B 3=2");
    // A list reads in the reverse order of the constructor calls.
}

TEST(Tcpool, EqualListsShareAnIdentifier)
{
    tcpool_t pool;
    tcmd_t *x = pool.make_set(pool.make_copy(nullptr, 3, 2), 4, TAGVER_CURSOR);
    tcmd_t *y = pool.make_set(pool.make_copy(nullptr, 3, 2), 4, TAGVER_CURSOR);
    const uint32_t ix = pool.insert(x);
    EXPECT_EQ(ix, 1u);
    EXPECT_EQ(pool.insert(y), ix);  // another chain of records, same contents
    EXPECT_EQ(pool[ix], x);

    // Same hash (only the first history element is hashed), other contents.
    const tagver_t h1[] = {TAGVER_CURSOR, TAGVER_CURSOR, 0};
    const tagver_t h2[] = {TAGVER_CURSOR, TAGVER_BOTTOM, 0};
    const uint32_t i1 = pool.insert(pool.copy_add(nullptr, 5, 1, h1));
    const uint32_t i2 = pool.insert(pool.copy_add(nullptr, 5, 1, h2));
    EXPECT_NE(i1, i2);
    EXPECT_EQ(pool.insert(pool.copy_add(nullptr, 5, 1, h2)), i2);

    // A prefix of a stored list is another list.
    EXPECT_NE(pool.insert(pool.make_set(nullptr, 4, TAGVER_CURSOR)), ix);
    EXPECT_NE(pool.insert(pool.make_copy(nullptr, 3, 2)), ix);
}

// Transitions that share a target get lists of their own, which later
// passes rewrite in place: a copy must hold every command, histories
// included, in order, and share no record with the original.
TEST(Tcpool, CopiedListsAreEqualAndDisjoint)
{
    tcpool_t pool;
    EXPECT_EQ(pool.copy_list(nullptr), nullptr);

    const tagver_t h[] = {TAGVER_CURSOR, TAGVER_BOTTOM, TAGVER_CURSOR, 0};
    tcmd_t *x = pool.copy_add(pool.make_set(pool.make_copy(nullptr, 3, 2), 4, TAGVER_BOTTOM),
        5, 1, h);
    const size_t before = pool.bytes();
    tcmd_t *y = pool.copy_list(x);
    EXPECT_EQ(show(y), "5=1+CBC 4=B 3=2");
    EXPECT_EQ(pool.bytes(), 2 * before);
    for (const tcmd_t *p = x, *q = y; p || q; p = p->next, q = q->next) {
        ASSERT_TRUE(p && q);
        EXPECT_NE(p, q);
        EXPECT_TRUE(tcmd_t::equal(*p, *q));
    }
    EXPECT_EQ(pool.insert(y), pool.insert(x));
}

// staDFA states make their sets and copies as one block of records: the
// pool must count the bytes that make_set and make_copy count (the DFA
// budget reads them), and a filled record must be the same command, the
// set's terminator included, without overlapping its neighbour.
TEST(Tcpool, BlockRecordsCountAndHoldLikeSingleCommands)
{
    tcpool_t single, blocked;
    tcmd_t *x = single.make_copy(single.make_set(single.make_set(nullptr, 4, TAGVER_CURSOR),
        5, TAGVER_BOTTOM), 6, 4);
    x = single.make_copy(x, 7, 5);

    tcmd_t *b = blocked.make_block(2, 2);
    EXPECT_EQ(blocked.bytes(), single.bytes());
    const tagver_t sets[][2] = {{4, TAGVER_CURSOR}, {5, TAGVER_BOTTOM}};
    for (size_t i = 0; i < 2; ++i) {
        b[i].next = i == 0 ? nullptr : &b[i - 1];
        b[i].lhs = sets[i][0];
        b[i].rhs = 0;
        b[i].history[0] = sets[i][1];
        b[i].history[1] = 0;
    }
    const tagver_t copies[][2] = {{6, 4}, {7, 5}};
    for (size_t i = 2; i < 4; ++i) {
        b[i].next = &b[i - 1];
        b[i].lhs = copies[i - 2][0];
        b[i].rhs = copies[i - 2][1];
        b[i].history[0] = 0;
    }
    EXPECT_EQ(show(&b[3]), "7=5 6=4 5=B 4=C");
    EXPECT_EQ(show(&b[3]), show(x));
    EXPECT_TRUE(tcmd_t::is_set(&b[1]));
    EXPECT_TRUE(tcmd_t::is_copy(&b[2]));
}

TEST(Tcpool, AddCommandsTakeTheTagsEntriesNewestFirst)
{
    tcpool_t pool;
    lhistory_t lh;
    // root <- 0 <- 1(neg) <- 0 <- 1 : for tag 0: [C, C], for tag 1: [C, B]
    int32_t h = HIST_ROOT;
    h = lh.link(h, tag_info_t{0, 0});
    h = lh.link(h, tag_info_t{1, 1});
    h = lh.link(h, tag_info_t{0, 0});
    h = lh.link(h, tag_info_t{1, 0});
    EXPECT_EQ(show(pool.make_add(nullptr, 7, 2, lh, h, 0)), "7=2+CC");
    EXPECT_EQ(show(pool.make_add(nullptr, 7, 2, lh, h, 1)), "7=2+CB");
    // No entry for the tag, or the root: a copy.
    tcmd_t *c = pool.make_add(nullptr, 7, 2, lh, h, 2);
    EXPECT_TRUE(tcmd_t::is_copy(c));
    EXPECT_TRUE(tcmd_t::is_copy(pool.make_add(nullptr, 7, 2, lh, HIST_ROOT, 0)));

    phistory_t ph;
    EXPECT_TRUE(tcmd_t::is_copy(pool.make_add(nullptr, 7, 2, ph, HIST_ROOT, 0)));
}

struct topsort_case_t {
    const char *name;
    std::vector<std::pair<tagver_t, tagver_t>> cmds;  // (lhs, rhs); rhs 0: set
    const char *expect;  // the list afterwards
    int cycle_at;        // position of the returned link, -1 for null
};

TEST(Tcmd, TopsortOrdersReadsBeforeWrites)
{
    const topsort_case_t rows[] = {
        {"chain", {{2, 1}, {3, 2}}, "3=2 2=1", -1},
        {"swap", {{1, 2}, {2, 1}}, "1=2 2=1", 0},
        {"self copy", {{1, 1}}, "1=1", -1},
        {"long chain", {{2, 1}, {3, 2}, {4, 3}}, "4=3 3=2 2=1", -1},
        {"sets do not block", {{2, 0}, {3, 2}, {4, 0}}, "3=2 4=C 2=C", -1},
        {"cycle after a free command", {{5, 4}, {1, 2}, {2, 1}}, "5=4 1=2 2=1", 1},
        {"self copy and a cycle", {{3, 3}, {1, 2}, {2, 1}}, "3=3 1=2 2=1", 1},
        {"three-cycle", {{1, 2}, {2, 3}, {3, 1}}, "1=2 2=3 3=1", 0},
        {"independent", {{1, 5}, {2, 6}}, "1=5 2=6", -1},
    };
    for (const topsort_case_t &c : rows) {
        SCOPED_TRACE(c.name);
        tcpool_t pool;
        tcmd_t *head = nullptr;
        for (size_t i = c.cmds.size(); i > 0; --i) {
            const auto &p = c.cmds[i - 1];
            head = p.second == 0 ? pool.make_set(head, p.first, TAGVER_CURSOR)
                                 : pool.make_copy(head, p.first, p.second);
        }
        std::vector<uint32_t> indegree(16, 12345);
        tcmd_t **link = tcmd_t::topsort(&head, nullptr, indegree.data());
        EXPECT_EQ(show(head), c.expect);
        if (c.cycle_at < 0) {
            EXPECT_EQ(link, nullptr);
        } else {
            tcmd_t **expect = &head;
            for (int i = 0; i < c.cycle_at; ++i) expect = &(*expect)->next;
            EXPECT_EQ(link, expect);
        }
    }
}

TEST(Tcmd, TopsortKeepsTheEndOfASegment)
{
    tcpool_t pool;
    tcmd_t *tail = pool.make_copy(nullptr, 9, 8);
    tcmd_t *head = pool.make_copy(pool.make_copy(tail, 3, 2), 2, 1);
    std::vector<uint32_t> indegree(16, 0);
    EXPECT_EQ(tcmd_t::topsort(&head, tail, indegree.data()), nullptr);
    EXPECT_EQ(show(head), "3=2 2=1 9=8");

    tcmd_t *empty = tail;
    EXPECT_EQ(tcmd_t::topsort(&empty, tail, indegree.data()), nullptr);
    EXPECT_EQ(empty, tail);
}

TEST(TagverTable, VectorsAreHashConsed)
{
    tagver_table_t t(3);
    EXPECT_EQ(t.insert_const(0), 0u);
    EXPECT_EQ(t.insert_succ(1), 1u);
    EXPECT_EQ(t.insert_succ(1), 1u);
    const tagver_t *v = t[1];
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);

    const tagver_t w[] = {1, 2, 3};
    EXPECT_EQ(t.insert(w), 1u);
    const tagver_t u[] = {1, -2, 3};
    EXPECT_EQ(t.insert(u), 2u);
    EXPECT_EQ(t[2][1], -2);
    EXPECT_NE(t[2], u);  // a private copy

    // The scratch buffer can be passed back in.
    t.buffer[0] = 1; t.buffer[1] = -2; t.buffer[2] = 3;
    EXPECT_EQ(t.insert(t.buffer), 2u);
    EXPECT_EQ(t.size(), 3u);
}

TEST(TagverTable, NoTagsMeansOneEmptyVector)
{
    tagver_table_t t(0);
    EXPECT_EQ(t.insert_const(0), 0u);
    EXPECT_EQ(t.insert_succ(1), 0u);
    EXPECT_EQ(t.insert_const(5), 0u);
    EXPECT_EQ(t.size(), 1u);
}

std::string show(const stacmd_t *p)
{
    std::string s;
    for (; p; p = p->next) {
        s += "(" + std::to_string(p->kind) + " " + std::to_string(p->tag) + " "
            + std::to_string(p->lhs) + " " + std::to_string(p->rhs) + " "
            + std::to_string(p->hist) + ")";
    }
    return s;
}

TEST(Stacmd, SortedByKindTagStatesAndHistory)
{
    slab_allocator_t<1048576, 8> alc;
    sort_stacmd(nullptr);

    stacmd_t *l = nullptr;
    l = make_stacmd(alc, stacmd_t::STORE, l, 1, 3, 2, 5);
    l = make_stacmd(alc, stacmd_t::TRANSFER, l, 0, 1, -1, 0);
    l = make_stacmd(alc, stacmd_t::ACCEPT, l, 0, -1, 4, 0);
    l = make_stacmd(alc, stacmd_t::STORE, l, 1, 3, 2, 4);
    l = make_stacmd(alc, stacmd_t::STORE, l, 0, 7, 2, 4);
    l = make_stacmd(alc, stacmd_t::STORE, l, 1, -1, 2, 4);
    l = make_stacmd(alc, stacmd_t::STORE, l, 1, 3, 2, 4);  // equal payloads stay

    const stacmd_t *first = l;
    sort_stacmd(l);
    EXPECT_EQ(l, first);  // links stay; payloads move
    EXPECT_EQ(show(l),
        "(0 0 7 2 4)(0 1 -1 2 4)(0 1 3 2 4)(0 1 3 2 4)(0 1 3 2 5)(1 0 -1 4 0)(2 0 1 -1 0)");

    // Another order of the same commands sorts alike.
    stacmd_t *m = nullptr;
    m = make_stacmd(alc, stacmd_t::ACCEPT, m, 0, -1, 4, 0);
    m = make_stacmd(alc, stacmd_t::STORE, m, 1, 3, 2, 4);
    m = make_stacmd(alc, stacmd_t::STORE, m, 1, 3, 2, 5);
    m = make_stacmd(alc, stacmd_t::TRANSFER, m, 0, 1, -1, 0);
    m = make_stacmd(alc, stacmd_t::STORE, m, 1, -1, 2, 4);
    m = make_stacmd(alc, stacmd_t::STORE, m, 1, 3, 2, 4);
    m = make_stacmd(alc, stacmd_t::STORE, m, 0, 7, 2, 4);
    sort_stacmd(m);
    EXPECT_EQ(show(m), show(l));
}

// Lists long and short, with many kinds, tags, states and repeated payloads,
// against the lexicographic order of the payload tuples taken from the
// definition (kind, tag unsigned, then lhs, rhs, hist signed).
TEST(Stacmd, LongListsSortLikeTheirTuples)
{
    typedef std::tuple<uint32_t, size_t, int32_t, int32_t, int32_t> tuple_t;
    slab_allocator_t<1048576, 8> alc;
    uint32_t seed = 12345;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (size_t n : {0, 1, 2, 31, 32, 33, 100, 1000}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::to_string(n) + " commands, round " + std::to_string(round));
            // Round 0 builds the commands in sorted order of states, as a
            // POSIX closure does; the others at random.
            stacmd_t *l = nullptr;
            std::vector<tuple_t> expect;
            for (size_t i = 0; i < n; ++i) {
                const auto kind = static_cast<stacmd_t::kind_t>(rnd(3));
                const size_t tag = rnd(round == 3 ? 1 : 40);
                const int32_t lhs = round == 0 ? static_cast<int32_t>(i) : static_cast<int32_t>(rnd(9)) - 1;
                const int32_t rhs = static_cast<int32_t>(rnd(5)) - 1;
                const int32_t hist = static_cast<int32_t>(rnd(3));
                l = make_stacmd(alc, kind, l, tag, lhs, rhs, hist);
                expect.emplace_back(kind, tag, lhs, rhs, hist);
            }
            std::sort(expect.begin(), expect.end());
            sort_stacmd(l);
            std::vector<tuple_t> got;
            for (const stacmd_t *p = l; p; p = p->next) {
                got.emplace_back(p->kind, p->tag, p->lhs, p->rhs, p->hist);
            }
            EXPECT_EQ(got, expect);
        }
    }
}

} // namespace
