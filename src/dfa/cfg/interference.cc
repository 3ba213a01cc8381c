// Interference of tag versions.
//
// Two versions interfere when one is written at a point where the other is
// live and may hold a different value: then they need different registers.
// Within each block the commands are walked in order, tracking for every
// version a symbolic value: the register it was copied from on entry to the
// block, extended by the history elements added since (or the one element a
// set command stores).  A command's result interferes with every version
// live right after the command, except
//   - the source of a copy (after x := y both hold the same value), and
//   - a version written earlier in the same block that now holds exactly the
//     same symbolic value (two set commands storing the current position, or
//     two copies of one register).
// History registers hold whole lists of positions and are kept apart from
// ordinary registers altogether.
//
// The history rule is kept as a mark per version. For at most 2048 versions
// (staDFAs have hundreds before optimisation) the pairs are gathered in a
// symmetric bit matrix: the versions live after a command are a row of
// bits, and the command ORs that row into its result's row, a few words
// whatever the number of live versions, plus a bit for each pair met the
// first time; the matrix is the result, and its rows serve as the
// neighbour lists with nothing read out. With many versions (staDFAs)
// most pairs fall in the 64 x 64 blocks on the diagonal, a quarter to half
// of whose bits are set: there the result's row alone takes the pair, and
// each such block is ORed with its transpose at the end, which costs less
// than a bit per pair once a block holds some hundreds of pairs.
// For more versions the live versions are walked one by one, the pairs
// kept in a hash set and then dealt out to adjacency lists, each pair
// listed once, so the lists grow with the pairs that interfere, not with
// V^2 nor with how many blocks repeat a pair.
//
// Values are hash-consed per block, so comparing two is comparing integers.
// The versions live after each command are found by one backward walk of
// the block, and the values by one forward walk; the earlier versions that
// hold a command's value are found on a chain per value, not by comparing
// with every earlier command.
//
// Cost: with the bit matrix, O(blocks * L * V / 64) word steps for lists of
// at most L commands, plus O(pairs);
// otherwise O(blocks * L * live) integer steps for `live` versions live
// after a block, plus sorting the pairs. Both add the chains, as long as the
// runs of commands that give one value.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <algorithm>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

namespace {

// A set of unordered version pairs, for many versions (more than
// DENSE_MAX). The same pairs interfere in many blocks; the set lets each
// reach the adjacency lists once, so the lists never hold repeats and their
// final sort costs what interferes, not how often. It is a hash set by open
// addressing (linear probing, at most half full), whose size follows the
// pairs found rather than versions squared.
class pair_set_t {
    static constexpr uint64_t EMPTY = ~uint64_t(0);
    std::vector<uint64_t> slots;
    size_t count;

    static size_t hash(uint64_t k)
    {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<size_t>(k);
    }

    void grow()
    {
        std::vector<uint64_t> old(2 * slots.size(), EMPTY);
        old.swap(slots);
        count = 0;
        for (uint64_t k : old) {
            if (k != EMPTY) insert_key(k);
        }
    }

    bool insert_key(uint64_t k)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(k) & mask;; i = (i + 1) & mask) {
            if (slots[i] == k) return false;
            if (slots[i] == EMPTY) {
                slots[i] = k;
                ++count;
                return true;
            }
        }
    }

public:
    // `nslots` a power of two, or 0 for a set that is never used.
    explicit pair_set_t(size_t nslots) : slots(nslots, EMPTY), count(0) {}

    // Adds {x, y}; true when it was not in the set.
    bool insert(int32_t x, int32_t y)
    {
        if (x > y) std::swap(x, y);
        if (2 * (count + 1) > slots.size()) grow();
        return insert_key((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32)
            | static_cast<uint32_t>(y));
    }
};

// Versions as rows of bits, for at most DENSE_MAX versions (at most 512 KiB
// for the matrix). A set of versions is a row of `width` words; the matrix
// holds one row per version, and rows x and y hold each other once {x, y}
// is added. Adding every version live after a command to the row of its
// result is a few word operations per command plus a bit per new pair,
// however many versions are live, and the symmetric rows serve as the
// adjacency lists, in increasing order with no sort. The rows are the
// caller's array, which the interference keeps.
class bit_matrix_t {
    std::vector<uint64_t> &bits;

public:
    static constexpr size_t DENSE_MAX = 2048;
    // Rows of at least DEFER_MIN words leave their diagonal blocks to
    // `mirror_diagonal`: below that the blocks are too sparse to pay for
    // a transpose each.
    static constexpr size_t DEFER_MIN = 5;
    const size_t nver;
    const size_t width;  // words per row
    bool deferred;       // diagonal blocks mirrored at the end, not per pair
    size_t undeferred;   // all ones unless deferred: no word is then diagonal

    bit_matrix_t(std::vector<uint64_t> &bits, size_t nver)
        : bits(bits), nver(nver), width((nver + 63) / 64), deferred(width >= DEFER_MIN)
        , undeferred(deferred ? 0 : ~size_t(0))
    {
        bits.assign(nver * width, 0);
    }

    uint64_t *row(size_t x) { return bits.data() + x * width; }
    const uint64_t *row(size_t x) const { return bits.data() + x * width; }

    static bool test(const uint64_t *r, size_t y) { return (r[y / 64] >> (y % 64)) & 1u; }
    static void set(uint64_t *r, size_t y) { r[y / 64] |= uint64_t(1) << (y % 64); }
    static void reset(uint64_t *r, size_t y) { r[y / 64] &= ~(uint64_t(1) << (y % 64)); }

    // Adds {x, y} for every y in `r` but not in `ex`. The matrix stays
    // symmetric: each pair new to row x is also set in its other row, so a
    // pair costs one bit operation when first met and nothing when met
    // again, and the repeats cost a word operation per word of the row.
    // With `deferred`, the pairs within x's own 64 x 64 diagonal block are
    // set in row x only and mirrored by `mirror_diagonal` at the end.
    // Only words lo .. hi - 1 of `r` may be nonzero.
    void add_row(size_t x, const uint64_t *r, const uint64_t *ex, size_t lo, size_t hi)
    {
        uint64_t *d = row(x);
        uint64_t *col = bits.data() + x / 64;
        const uint64_t mask = uint64_t(1) << (x % 64);
        const size_t kx = (x / 64) | undeferred;
        for (size_t k = lo; k < hi; ++k) {
            const uint64_t fresh = r[k] & ~ex[k] & ~d[k];
            if (fresh == 0) continue;
            d[k] |= fresh;
            if (k == kx) continue;
            for (uint64_t w = fresh; w != 0; w &= w - 1) {
                const size_t y = 64 * k + static_cast<size_t>(__builtin_ctzll(w));
                col[y * width] |= mask;
            }
        }
    }

    // Makes each diagonal block symmetric: OR in its transpose.
    void mirror_diagonal()
    {
        uint64_t a[64];
        for (size_t k = 0; k < width; ++k) {
            const size_t n = std::min<size_t>(64, nver - 64 * k);
            uint64_t any = 0;
            for (size_t i = 0; i < n; ++i) any |= a[i] = row(64 * k + i)[k];
            if (any == 0) continue;
            for (size_t i = n; i < 64; ++i) a[i] = 0;
            transpose64(a);
            for (size_t i = 0; i < n; ++i) row(64 * k + i)[k] |= a[i];
        }
    }

    // Transposes a 64 x 64 block of bits in place (bit c of word r goes to
    // bit r of word c): swaps of ever smaller off-diagonal sub-blocks, each
    // stage a loop of fixed stride that the compiler unrolls or vectorises.
    static void transpose64(uint64_t *a)
    {
        swap_stage<32>(a, 0x00000000FFFFFFFFULL);
        swap_stage<16>(a, 0x0000FFFF0000FFFFULL);
        swap_stage<8>(a, 0x00FF00FF00FF00FFULL);
        swap_stage<4>(a, 0x0F0F0F0F0F0F0F0FULL);
        swap_stage<2>(a, 0x3333333333333333ULL);
        swap_stage<1>(a, 0x5555555555555555ULL);
    }

    // Swaps, in every pair of J-row bands, the high bits of the first band's
    // J-bit groups with the low ones of the second's.
    template<unsigned J> static void swap_stage(uint64_t *a, uint64_t m)
    {
        for (unsigned b = 0; b < 64; b += 2 * J) {
            for (unsigned k = b; k < b + J; ++k) {
                const uint64_t t = ((a[k] >> J) ^ a[k + J]) & m;
                a[k] ^= t << J;
                a[k + J] ^= t;
            }
        }
    }
};

// Symbolic values of one block, hash-consed: a value is a list of items (a
// register on entry to the block, then the history elements added), and its
// identifier is got from the identifier of the list without its last item
// (0 for the empty list) and that item. Equal lists get equal identifiers,
// so values compare as integers. The caller gives each register on entry
// (a list of that one item) an identifier of its own with `fresh`.
class value_table_t {
    static constexpr uint64_t EMPTY = ~uint64_t(0);
    struct slot_t { uint64_t key; uint32_t id; };
    std::vector<slot_t> slots;
    std::vector<size_t> used;
    uint32_t count;
    // The first NSINGLE one-element lists of the block, outside the hash.
    static constexpr uint32_t NSINGLE = 4;
    struct single_t { uint32_t item; uint32_t id; };
    single_t single[NSINGLE];
    uint32_t nsingle;

    static size_t hash(uint64_t k)
    {
        k *= 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(k >> 32);
    }

    void grow()
    {
        std::vector<slot_t> old(2 * slots.size(), slot_t{EMPTY, 0});
        old.swap(slots);
        used.clear();
        for (const slot_t &x : old) {
            if (x.key != EMPTY) place(x.key, x.id);
        }
    }

    void place(uint64_t key, uint32_t id)
    {
        const size_t mask = slots.size() - 1;
        size_t i = hash(key) & mask;
        while (slots[i].key != EMPTY) i = (i + 1) & mask;
        slots[i] = slot_t{key, id};
        used.push_back(i);
    }

public:
    value_table_t() : slots(16, slot_t{EMPTY, 0}), used(), count(0), single(), nsingle(0) {}

    void clear()
    {
        for (size_t i : used) slots[i].key = EMPTY;
        used.clear();
        count = 0;
        nsingle = 0;
    }

    // An identifier equal to no other.
    uint32_t fresh() { return ++count; }

    uint32_t get(uint32_t prefix, uint32_t item)
    {
        // Lists of one history element (what set commands store) are
        // looked up among the few met in this block first: a block meets
        // at most a couple (the position, no value), and most commands are
        // set commands.
        if (prefix == 0) {
            for (uint32_t i = 0; i < nsingle; ++i) {
                if (single[i].item == item) return single[i].id;
            }
            if (nsingle < NSINGLE) {
                single[nsingle] = single_t{item, ++count};
                return single[nsingle++].id;
            }
        }
        const uint64_t key = (static_cast<uint64_t>(prefix) << 32) | item;
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(key) & mask; slots[i].key != EMPTY; i = (i + 1) & mask) {
            if (slots[i].key == key) return slots[i].id;
        }
        if (2 * (used.size() + 1) > slots.size()) grow();
        place(key, ++count);
        return count;
    }
};

} // namespace

bool cfg_interf_t::conflict(int32_t x, int32_t y) const
{
    if (history[static_cast<size_t>(x)] != history[static_cast<size_t>(y)]) return true;
    if (width != 0) {
        const size_t uy = static_cast<size_t>(y);
        return (bits[static_cast<size_t>(x) * width + uy / 64] >> (uy % 64)) & 1u;
    }
    const cfg_adj_t::list_t a = adj[static_cast<size_t>(x)];
    return std::binary_search(a.begin(), a.end(), y);
}

void cfg_t::interference_sets(const cfg_t &cfg, const cfg_live_t &live, cfg_interf_t &interf)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;

    interf.adj.first.clear();
    interf.adj.items.clear();
    interf.bits.clear();
    interf.width = 0;
    interf.history.assign(nver, false);
    for (tagver_t h : dfa.history_versions) interf.history[static_cast<size_t>(h)] = true;

    cfg_scratch_t &w = cfg.scratch;
    // The scratch arrays are used through plain pointers where they keep
    // their size: the compiler then keeps them in registers.
    w.value.assign(nver, 0);
    uint32_t *const value = w.value.data();  // per version: its value's identifier
    value_table_t values;
    // Few versions: the pairs in a bit matrix, the live versions in a row
    // of bits. Many: the pairs in a hash set, listed once in `found`, the
    // live versions as marks, and `excluded` per version.
    const bool dense = nver <= bit_matrix_t::DENSE_MAX;
    bit_matrix_t matrix(interf.bits, dense ? nver : 0);
    std::vector<uint64_t> &livebits = w.livebits;
    livebits.assign(matrix.width, 0);
    // Rows of a few words are walked whole; longer ones over the words
    // that can hold bits (below).
    const bool ranged = matrix.width > 4;
    // The versions the current command's result does not pair with, as a
    // row of bits that is all zero between commands.
    std::vector<uint64_t> &exclbits = w.exclbits;
    exclbits.assign(matrix.width, 0);
    cfg_marks_t row(dense ? 0 : nver);
    std::vector<uint32_t> excluded(dense ? 0 : nver, 0);  // == stamp: not paired at this step
    uint32_t stamp = 0;
    pair_set_t pairs(dense ? 0 : 1024);
    std::vector<std::pair<int32_t, int32_t>> found;  // each pair once
    std::vector<const tcmd_t*> &cmdv = w.cmds;
    // Versions that hold the same value as the result of command i, written
    // earlier in the block: same[sfirst[i] .. sfirst[i + 1]).
    std::vector<int32_t> &same = w.same;
    same.reserve(64);

    // Per value of the current block (`block` stamps what is current): the
    // last command that wrote it, and through `prev` (per command) the
    // earlier ones; per version, whether the block wrote it yet and whether
    // it has its value on entry yet.
    typedef cfg_scratch_t::chain_t chain_t;
    static constexpr uint32_t NO_CMD = ~uint32_t(0);
    std::vector<chain_t> &chain = w.chain;
    chain.clear();
    w.written.assign(nver, 0);
    w.entered.assign(nver, 0);
    uint32_t *const written = w.written.data();
    uint32_t *const entered = w.entered.data();
    uint32_t block = 0;

    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        const tcmd_t *head = *cfg.bblocks[b].cmd;
        if (!head) continue;
        if (dense && !head->next) {
            // One command: no earlier write can share its value, so its
            // result interferes with every version live after it but the
            // source of a copy. The pairs go into the matrix directly.
            // Setting a pair again changes nothing, so no test is needed.
            const size_t ud = static_cast<size_t>(head->lhs);
            const int32_t skip = tcmd_t::is_copy(head) ? head->rhs : -1;
            uint64_t *rd = matrix.row(ud);
            uint64_t *cd = matrix.row(0) + ud / 64;
            const size_t width = matrix.width;
            const uint64_t mask = uint64_t(1) << (ud % 64);
            for (int32_t v : live[b]) {
                const size_t uv = static_cast<size_t>(v);
                if (v == skip) continue;
                bit_matrix_t::set(rd, uv);
                cd[uv * width] |= mask;
            }
            continue;
        }
        // Lists of up to STACK commands (state lists hold a few dozen at
        // most) are gathered on the stack, longer ones in the scratch.
        static constexpr size_t STACK = 64;
        const tcmd_t *stack[STACK];
        size_t n = 0;
        const tcmd_t *p = head;
        for (; p && n < STACK; p = p->next) stack[n++] = p;
        const tcmd_t *const *cmds = stack;
        if (p) {
            cmdv.assign(stack, stack + n);
            for (; p; p = p->next) cmdv.push_back(p);
            n = cmdv.size();
            cmds = cmdv.data();
        }
        if (w.prev.size() < n) {
            w.prev.resize(n);
            w.sfirst.resize(n + 1);
        }
        uint32_t *const prev = w.prev.data();
        uint32_t *const sfirst = w.sfirst.data();

        // Forward: the values, as identifiers of a table made anew per block.
        // Every source starts out holding its own register: a one-item
        // list, which needs no lookup, since no other list is a register
        // alone; `entered` marks the sources already given theirs.
        // The sources' words of the row, lo .. hi - 1, also bound where the
        // backward walk below can set bits.
        values.clear();
        ++block;
        size_t lo = ~size_t(0), hi = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t ur = static_cast<size_t>(cmds[i]->rhs);
            if (ur == 0 || entered[ur] == block) continue;
            entered[ur] = block;
            value[ur] = values.fresh();
            if (ranged) {
                lo = std::min(lo, ur / 64);
                hi = std::max(hi, ur / 64 + 1);
            }
        }
        if (!ranged) {
            lo = 0;
            hi = matrix.width;
        }
        same.clear();
        sfirst[0] = 0;
        for (size_t i = 0; i < n; ++i) {
            const tcmd_t *q = cmds[i];
            const tagver_t d = q->lhs;
            const size_t ud = static_cast<size_t>(d);
            uint32_t vd;
            if (tcmd_t::is_add(q)) {
                vd = value[q->rhs];
                size_t k = 0;
                while (q->history[k] != 0) ++k;
                for (; k > 0; --k) vd = values.get(vd, static_cast<uint32_t>(q->history[k - 1]));
            } else if (tcmd_t::is_copy(q)) {
                vd = value[q->rhs];
            } else {
                vd = values.get(0, static_cast<uint32_t>(q->history[0]));
            }
            value[ud] = vd;

            // The versions written earlier that now hold the value: the
            // last write of each put it on the chain of the value it gave,
            // so the chain of vd, filtered by the current values, holds
            // them (d itself included when it was written before).
            if (written[ud] == block) same.push_back(d);
            if (vd >= chain.size()) chain.resize(2 * vd + 1, chain_t{0, 0});
            chain_t &c = chain[vd];
            if (c.block != block) c = chain_t{block, NO_CMD};
            for (uint32_t j = c.last; j != NO_CMD; j = prev[j]) {
                const tagver_t e = cmds[j]->lhs;
                if (e != d && value[static_cast<size_t>(e)] == vd) same.push_back(e);
            }
            prev[i] = c.last;
            c.last = static_cast<uint32_t>(i);
            written[ud] = block;
            sfirst[i + 1] = static_cast<uint32_t>(same.size());
        }

        if (dense) {
            // Backward: `livebits` holds the versions live right after
            // command i; the row of the result takes them in but the
            // excluded ones, which are set in `exclbits` for the step and
            // reset after it.
            // Only words lo .. hi - 1 of the row can be nonzero, those of
            // the versions live after the block and of the sources: versions
            // live at a block tend to be close in number (staDFAs number
            // them by the state that made them), so the word steps follow
            // the span of what is live rather than all versions.
            uint64_t *L = livebits.data();
            uint64_t *E = exclbits.data();
            const cfg_live_t::list_t out = live[b];
            if (ranged && !out.empty()) {
                lo = std::min(lo, static_cast<size_t>(out.b[0]) / 64);
                hi = std::max(hi, static_cast<size_t>(out.e[-1]) / 64 + 1);
            }
            for (int32_t v : out) bit_matrix_t::set(L, static_cast<size_t>(v));
            for (size_t i = n; i > 0; --i) {
                const tcmd_t *q = cmds[i - 1];
                const size_t ud = static_cast<size_t>(q->lhs);
                // A copy's source holds the same value as its result.
                const bool copy = tcmd_t::is_copy(q);
                if (copy) bit_matrix_t::set(E, static_cast<size_t>(q->rhs));
                for (uint32_t k = sfirst[i - 1]; k < sfirst[i]; ++k) {
                    bit_matrix_t::set(E, static_cast<size_t>(same[k]));
                }
                matrix.add_row(ud, L, E, lo, hi);
                if (copy) bit_matrix_t::reset(E, static_cast<size_t>(q->rhs));
                for (uint32_t k = sfirst[i - 1]; k < sfirst[i]; ++k) {
                    bit_matrix_t::reset(E, static_cast<size_t>(same[k]));
                }

                // Live before q: a dead result does not make its source live.
                if (!bit_matrix_t::test(L, ud)) continue;
                bit_matrix_t::reset(L, ud);
                if (q->rhs != 0) bit_matrix_t::set(L, static_cast<size_t>(q->rhs));
            }
            for (size_t k = lo; k < hi; ++k) L[k] = 0;
            continue;
        }

        // Backward: `row` holds the versions live right after command i.
        row.set_all(live[b]);
        for (size_t i = n; i > 0; --i) {
            const tcmd_t *q = cmds[i - 1];
            const tagver_t d = q->lhs;

            if (++stamp == 0) {
                std::fill(excluded.begin(), excluded.end(), 0);
                stamp = 1;
            }
            // A copy's source holds the same value as its result.
            if (tcmd_t::is_copy(q)) excluded[static_cast<size_t>(q->rhs)] = stamp;
            for (uint32_t k = sfirst[i - 1]; k < sfirst[i]; ++k) {
                excluded[static_cast<size_t>(same[k])] = stamp;
            }
            for (int32_t j : row.touched) {
                const size_t uj = static_cast<size_t>(j);
                if (!row.mark[uj] || excluded[uj] == stamp) continue;
                excluded[uj] = stamp;  // listed once at this step
                if (pairs.insert(d, j)) found.push_back(std::make_pair(d, j));
            }

            // Live before q: a dead result does not make its source live.
            if (!row.mark[static_cast<size_t>(d)]) continue;
            row.mark[static_cast<size_t>(d)] = false;
            if (q->rhs != 0) row.set(q->rhs);
        }
        row.clear();
    }

    if (dense) {
        if (matrix.deferred) matrix.mirror_diagonal();
        interf.width = matrix.width;
        return;
    }

    interf.adj.first.assign(nver + 1, 0);

    // Each pair was found once, so the lists have no repeats. Both
    // directions of every pair are ordered by neighbour with a counting
    // sort, then dealt out to the lists, which are placed first: each list
    // receives its neighbours in increasing order, with no sort per list.
    std::vector<size_t> first(nver + 1, 0);
    std::vector<size_t> &start = interf.adj.first;  // each list's start, then its end
    for (const auto &e : found) {
        ++start[static_cast<size_t>(e.first) + 1];
        ++first[static_cast<size_t>(e.second)];
        if (e.second != e.first) {
            ++start[static_cast<size_t>(e.second) + 1];
            ++first[static_cast<size_t>(e.first)];
        }
    }
    size_t total = 0;
    for (size_t v = 0; v <= nver; ++v) {
        const size_t k = first[v];
        first[v] = total;
        total += k;
    }
    for (size_t v = 1; v <= nver; ++v) start[v] += start[v - 1];
    std::vector<std::pair<int32_t, int32_t>> by_neighbour(total);  // (list, neighbour)
    for (const auto &e : found) {
        by_neighbour[first[static_cast<size_t>(e.second)]++] = e;
        if (e.second != e.first) {
            by_neighbour[first[static_cast<size_t>(e.first)]++] = std::make_pair(e.second, e.first);
        }
    }
    // `start` moves each list's start to its end as it is filled; the
    // starts are then those of the next lists, shifted back by one.
    interf.adj.items.resize(total);
    for (const auto &e : by_neighbour) {
        interf.adj.items[start[static_cast<size_t>(e.first)]++] = e.second;
    }
    for (size_t v = nver; v > 0; --v) start[v] = start[v - 1];
    start[0] = 0;
}

void cfg_t::interference(const cfg_t &cfg, const bool *live, bool *interf)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;

    cfg_live_t rows;
    rows.reset(cfg.nbb_all);
    std::vector<int32_t> row;
    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        row.clear();
        for (size_t v = 0; v < nver; ++v) {
            if (live[b * nver + v]) row.push_back(static_cast<int32_t>(v));
        }
        rows.spans[b] = rows.append(row.begin(), row.end());
    }
    cfg_interf_t sets;
    interference_sets(cfg, rows, sets);

    memset(interf, 0, nver * nver * sizeof(bool));
    for (size_t x = 0; x < nver; ++x) {
        sets.for_each_neighbour(x, [interf, nver, x](int32_t y) {
            interf[x * nver + static_cast<size_t>(y)] = true;
        });
    }
    for (tagver_t h : dfa.history_versions) {
        for (size_t j = 0; j < nver; ++j) {
            if (dfa.history_versions.count(static_cast<tagver_t>(j)) != 0) continue;
            interf[static_cast<size_t>(h) * nver + j] = true;
            interf[j * nver + static_cast<size_t>(h)] = true;
        }
    }
}

} // namespace tarvo
