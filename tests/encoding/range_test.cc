/*
 * Tests Range chains and RangeMgr, which hands out their nodes. A Range is a singly linked list of
 * half-open [low, high) intervals, and well_formed accepts only non-empty intervals in ascending
 * order with a gap between neighbours, so touching intervals must be merged. Helpers build chains
 * through RangeMgr::append and flatten them back into pairs. The tests cover block allocation, the
 * node makers, append and append_overlapping, then union (add) and difference (sub), both by
 * hand-written rows and exhaustively against bit masks.
 */
#include "src/encoding/range.h"

#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

typedef std::vector<std::pair<uint32_t, uint32_t>> ivs_t; // half-open intervals

// Passes each pair as given through the moving link, so head stays the first node and an empty
// list gives null; the caller's pairs must already be in canonical order.
Range *build(RangeMgr &rm, const ivs_t &ivs)
{
    Range *head = nullptr, **link = &head;
    for (const auto &iv : ivs) rm.append(link, iv.first, iv.second);
    return head;
}

ivs_t flatten(const Range *r)
{
    ivs_t ivs;
    for (; r; r = r->next) ivs.emplace_back(r->low, r->high);
    return ivs;
}

std::string show(const ivs_t &ivs)
{
    // Formats as "{ [a,b) [c,d) }" with decimal bounds, for failure messages.
    std::string s = "{";
    for (const auto &iv : ivs) {
        s += " [" + std::to_string(iv.first) + "," + std::to_string(iv.second) + ")";
    }
    return s + " }";
}

TEST(Range, WellFormedRejectsEveryBrokenInvariant)
{
    struct row_t { const char *name; ivs_t ivs; bool ok; };
    // The smallest allowed gap is one point ([0,3) then [4,8)); touching, overlapping, empty,
    // inverted or descending intervals are all rejected, including one broken only at the tail.
    const row_t rows[] = {
        {"empty list", {}, true},
        {"one point", {{5, 6}}, true},
        {"gap of one", {{0, 3}, {4, 8}}, true},
        {"top of the 32-bit space", {{0, 1}, {0xFFFFFFFEu, 0xFFFFFFFFu}}, true},
        {"empty interval", {{3, 3}}, false},
        {"inverted interval", {{4, 3}}, false},
        {"adjacent neighbours", {{0, 3}, {3, 5}}, false},
        {"overlapping neighbours", {{0, 4}, {3, 5}}, false},
        {"descending", {{10, 12}, {0, 2}}, false},
        {"broken at the end", {{0, 1}, {2, 3}, {5, 4}}, false},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        // Built by hand: make() refuses empty intervals.
        std::vector<Range> nodes(r.ivs.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            // Each node links to the next vector element and the last to null, so the vector's
            // storage forms the chain.
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
            nodes[i].low = r.ivs[i].first;
            nodes[i].high = r.ivs[i].second;
        }
        // An empty vector has no first element, so the empty list is passed as null.
        EXPECT_EQ(r.ok, well_formed(nodes.empty() ? nullptr : &nodes[0]));
    }
}

TEST(RangeMgr, AllocatesNodesInDoublingBlocks)
{
    RangeMgr rm;
    EXPECT_TRUE(rm.blocks.empty());

    // Blocks of 256, 512, 1024, 2048 nodes, then 4096 each: the nodes of
    // the first six blocks and one node of the seventh.
    const std::vector<size_t> sizes = {256, 512, 1024, 2048, 4096, 4096};
    // 1 + 256 + 512 + 1024 + 2048 + 4096 + 4096 = 12033 calls, one past the sixth block.
    size_t total = 1;
    for (size_t n : sizes) total += n;
    std::vector<Range *> nodes;
    // sym(i) makes the one-point interval [i, i + 1) with no successor, which the loop below
    // relies on.
    for (uint32_t i = 0; i < total; ++i) nodes.push_back(rm.sym(i));

    // Seven blocks exist, and used counts the nodes taken so far from the current one, 1 here.
    ASSERT_EQ(sizes.size() + 1, rm.blocks.size());
    EXPECT_EQ(1u, rm.used);
    size_t first = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        // A block's nodes are consecutive, and the next block starts anew.
        EXPECT_EQ(rm.blocks[b], nodes[first]);
        // The last node of block b sits sizes[b] − 1 slots after its start, so each block held
        // exactly its planned count.
        EXPECT_EQ(rm.blocks[b] + sizes[b] - 1, nodes[first + sizes[b] - 1]);
        first += sizes[b];
    }
    EXPECT_EQ(rm.blocks[sizes.size()], nodes[first]);
    // Every node keeps its own value: no slot was handed out twice.
    for (uint32_t i = 0; i < total; ++i) {
        ASSERT_EQ(i, nodes[i]->low);
        ASSERT_EQ(i + 1, nodes[i]->high);
        ASSERT_EQ(nullptr, nodes[i]->next);
    }

    // Cleared, the manager starts again from a small block.
    rm.clear();
    EXPECT_TRUE(rm.blocks.empty());
    Range *r = rm.ran(7, 9);
    ASSERT_EQ(1u, rm.blocks.size());
    EXPECT_EQ(rm.blocks[0], r);
    // After clear the first block again holds 256 nodes.
    EXPECT_EQ(256u, rm.capacity);
}

TEST(RangeMgr, MakeRanSymFillTheNode)
{
    RangeMgr rm;
    // make(a, lo, hi) puts the new node in front of a, so b's chain is [0x30,0x3A) then
    // [0x61,0x7B).
    Range *a = rm.ran(0x61, 0x7B);
    Range *b = rm.make(a, 0x30, 0x3A);
    // One point at the top of Unicode: high is 0x110000.
    Range *c = rm.sym(0x10FFFF);
    EXPECT_EQ(ivs_t({{0x30, 0x3A}, {0x61, 0x7B}}), flatten(b));
    EXPECT_EQ(ivs_t({{0x10FFFF, 0x110000}}), flatten(c));
}

TEST(RangeMgr, AppendMovesTheLinkToTheNewNode)
{
    RangeMgr rm;
    Range *head = nullptr, **link = &head;
    // append writes the new node through *link and moves link to that node's next field, so each
    // call adds at the tail in constant time.
    rm.append(link, 1, 2);
    EXPECT_EQ(&head->next, link);
    rm.append(link, 4, 6);
    EXPECT_EQ(&head->next->next, link);
    EXPECT_EQ(nullptr, *link);
    EXPECT_EQ(ivs_t({{1, 2}, {4, 6}}), flatten(head));
}

TEST(RangeMgr, AppendOverlappingMergesTouchingAndOverlapping)
{
    struct row_t { const char *name; ivs_t start; std::pair<uint32_t, uint32_t> r; ivs_t expect; };
    // Each row has r.low at or above the tail's low. r is merged into the tail when it touches or
    // overlaps it, else added after it, and tail moves to the last node.
    const row_t rows[] = {
        {"into an empty list", {}, {3, 5}, {{3, 5}}},
        {"after a gap", {{0, 2}}, {3, 5}, {{0, 2}, {3, 5}}},
        {"touching the tail", {{0, 3}}, {3, 5}, {{0, 5}}},
        {"overlapping the tail", {{0, 4}}, {3, 5}, {{0, 5}}},
        {"covered by the tail", {{0, 9}}, {3, 5}, {{0, 9}}},
        {"same low, longer", {{0, 2}, {3, 4}}, {3, 8}, {{0, 2}, {3, 8}}},
        {"top of the space", {{0, 1}}, {0xFFFFFFF0u, 0xFFFFFFFFu}, {{0, 1}, {0xFFFFFFF0u, 0xFFFFFFFFu}}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.name);
        RangeMgr rm;
        Range *head = build(rm, row.start), *tail = head;
        while (tail && tail->next) tail = tail->next;
        // Aggregate order is next, low, high.
        Range r = {nullptr, row.r.first, row.r.second};

        rm.append_overlapping(head, tail, &r);

        EXPECT_EQ(row.expect, flatten(head));
        ASSERT_NE(nullptr, tail);
        EXPECT_EQ(nullptr, tail->next);
        // tail must end on the chain's last node with the merged high, e.g. [0,4) and [3,5) give
        // high 5.
        EXPECT_EQ(row.expect.back().second, tail->high);
        // The appended node is copied, never linked in.
        EXPECT_NE(&r, tail);
    }
}

TEST(RangeMgr, UnionAndDifferenceCases)
{
    struct row_t { const char *name; ivs_t x, y, sum, diff; };
    const ivs_t all = {{0, 256}};
    // sum is x ∪ y and diff is x minus y. Touching results merge, e.g. [0x61,0x62) ∪ [0x62,0x63) =
    // [0x61,0x63), while the diff of the same pair keeps [0x61,0x62).
    const row_t rows[] = {
        {"both empty", {}, {}, {}, {}},
        {"empty second", {{1, 3}, {5, 7}}, {}, {{1, 3}, {5, 7}}, {{1, 3}, {5, 7}}},
        {"empty first", {}, {{1, 3}, {5, 7}}, {{1, 3}, {5, 7}}, {}},
        {"touching", {{0x61, 0x62}}, {{0x62, 0x63}}, {{0x61, 0x63}}, {{0x61, 0x62}}},
        {"touching reversed", {{0x62, 0x63}}, {{0x61, 0x62}}, {{0x61, 0x63}}, {{0x62, 0x63}}},
        {"overlapping", {{0, 10}}, {{5, 20}}, {{0, 20}}, {{0, 5}}},
        {"hole", all, {{0x0A, 0x0B}}, all, {{0, 0x0A}, {0x0B, 256}}},
        {"superset removed", {{3, 5}, {8, 9}}, all, all, {}},
        {"disjoint", {{0, 2}, {10, 12}}, {{4, 6}}, {{0, 2}, {4, 6}, {10, 12}}, {{0, 2}, {10, 12}}},
        {"one cut spans two", {{0, 10}, {20, 30}}, {{5, 25}}, {{0, 30}}, {{0, 5}, {25, 30}}},
        {"many cuts in one", {{0, 20}}, {{2, 4}, {6, 8}, {18, 25}},
            {{0, 25}}, {{0, 2}, {4, 6}, {8, 18}}},
        {"cut at both ends", {{5, 10}}, {{0, 6}, {9, 12}}, {{0, 12}}, {{6, 9}}},
        {"equal sets", {{1, 4}, {6, 9}}, {{1, 4}, {6, 9}}, {{1, 4}, {6, 9}}, {}},
        {"equal lows", {{1, 4}, {6, 7}}, {{1, 2}, {6, 9}}, {{1, 4}, {6, 9}}, {{2, 4}}},
        {"bridging gaps", {{0, 2}, {4, 6}, {8, 10}}, {{1, 9}}, {{0, 10}}, {{0, 1}, {9, 10}}},
        {"top of the space", {{0xFFFFFFF0u, 0xFFFFFFFFu}}, {{0xFFFFFFF8u, 0xFFFFFFFAu}},
            {{0xFFFFFFF0u, 0xFFFFFFFFu}}, {{0xFFFFFFF0u, 0xFFFFFFF8u}, {0xFFFFFFFAu, 0xFFFFFFFFu}}},
    };
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.name);
        RangeMgr rm;
        Range *x = build(rm, row.x), *y = build(rm, row.y);

        Range *s = rm.add(x, y);
        Range *d = rm.sub(x, y);

        EXPECT_EQ(row.sum, flatten(s)) << show(flatten(s));
        EXPECT_EQ(row.diff, flatten(d)) << show(flatten(d));
        EXPECT_TRUE(well_formed(s));
        EXPECT_TRUE(well_formed(d));
        // add and sub must leave both operands as they were.
        EXPECT_EQ(row.x, flatten(x));
        EXPECT_EQ(row.y, flatten(y));
    }
}

// Every pair of sets over a universe of NBITS points, placed at the bottom and
// at the top of the 32-bit space, against bit-mask arithmetic.  The results
// must be the canonical chains of the expected masks (which also makes them
// well formed), must share no node with the operands, and the operands must
// come out unchanged.
const uint32_t NBITS = 9;

// Bit k stands for point base + k, and each maximal run of set bits becomes one interval, so the
// result is already canonical. For example, mask 0b1101 with base 0 gives [0,1) and [2,4).
ivs_t mask_to_ivs(uint32_t mask, uint32_t base)
{
    ivs_t ivs;
    for (uint32_t k = 0; k < NBITS;) {
        if (!(mask >> k & 1)) {
            ++k;
            continue;
        }
        uint32_t l = k;
        while (l + 1 < NBITS && (mask >> (l + 1) & 1)) ++l;
        ivs.emplace_back(base + k, base + l + 1);
        k = l + 1;
    }
    return ivs;
}

// Compares every node pointer of r with every node of x; a shared node would let a later change to
// the result alter an operand.
bool shares_node(const Range *r, const Range *x)
{
    for (; r; r = r->next) {
        for (const Range *p = x; p; p = p->next) {
            if (p == r) return true;
        }
    }
    return false;
}

TEST(RangeMgr, UnionAndDifferenceMatchBitSetsExhaustively)
{
    // Base 1 keeps 0 out of every set, and the top base places bit 8 at [0xFFFFFFFE, 0xFFFFFFFF),
    // the highest interval a 32-bit high can end.
    const uint32_t bases[] = {0, 1, 0xFFFFFFFFu - NBITS};
    for (uint32_t base : bases) {
        SCOPED_TRACE("base " + std::to_string(base));
        std::vector<ivs_t> sets;
        // sets[m] is the chain for mask m, so sets[a | b] and sets[a & ~b] are the expected union
        // and difference.
        for (uint32_t m = 0; m < (1u << NBITS); ++m) sets.push_back(mask_to_ivs(m, base));

        RangeMgr rm;
        // 512 × 512 = 262144 operand pairs per base.
        for (uint32_t a = 0; a < (1u << NBITS); ++a) {
            for (uint32_t b = 0; b < (1u << NBITS); ++b) {
                Range *x = build(rm, sets[a]), *y = build(rm, sets[b]);
                Range *s = rm.add(x, y);
                Range *d = rm.sub(x, y);

                const bool ok = flatten(s) == sets[a | b]
                    && flatten(d) == sets[a & ~b]
                    && well_formed(s) && well_formed(d)
                    && flatten(x) == sets[a] && flatten(y) == sets[b]
                    && !shares_node(s, x) && !shares_node(s, y)
                    && !shares_node(d, x) && !shares_node(d, y);
                if (!ok) {
                    ADD_FAILURE() << "x = " << show(sets[a]) << ", y = " << show(sets[b])
                        << ": union " << show(flatten(s)) << ", difference " << show(flatten(d));
                    // Stops at the first failing pair so one fault does not produce thousands of
                    // messages.
                    return;
                }
            }
            // The manager is cleared after each 512 pairs, and none of their chains is used
            // afterwards.
            rm.clear();
        }
    }
}

} // namespace
} // namespace tarvo
