#ifndef TARVO_SRC_DFA_CFG_CFG_H
#define TARVO_SRC_DFA_CFG_CFG_H

#include <stddef.h>
#include <stdint.h>
#include <memory>
#include <vector>

namespace tarvo {

struct cfg_groups_t;
struct dfa_t;
struct opt_t;
struct tcmd_t;
struct Rule;

// One basic block: one command list of the DFA, rewritten in place through
// `cmd`, which points at the list head inside the DFA record.
//
// Blocks that continue in the same DFA state (the transitions into one
// state) have the same successors and share one array, owned by the graph:
// blocks with equal `succ_begin` have equal successor lists.
struct cfg_bb_t {
    const uint32_t *succ_begin;  // successor block numbers (not owned)
    const uint32_t *succ_end;
    tcmd_t **cmd;
    const Rule *rule;      // final and fallback blocks only, else null

    cfg_bb_t(const uint32_t *succb, const uint32_t *succe, tcmd_t **cmd, const Rule *rule);
    cfg_bb_t(const cfg_bb_t &) = delete;
    cfg_bb_t &operator=(const cfg_bb_t &) = delete;
};

// Sets of versions per block, each sorted ascending without repeats.  The
// optimisation keeps liveness in this form, so its tables grow with what is
// live, not with versions x blocks.
typedef std::vector<std::vector<int32_t>> cfg_rows_t;

// Adjacency lists of versions, back to back in one array: the neighbours
// of v, sorted without repeats, are items[first[v] .. first[v + 1]). One
// array rather than a vector per version: the graphs of staDFAs have many
// versions, and an allocation each would cost more than the lists.
struct cfg_adj_t {
    struct list_t {
        const int32_t *b;
        const int32_t *e;
        const int32_t *begin() const { return b; }
        const int32_t *end() const { return e; }
        size_t size() const { return static_cast<size_t>(e - b); }
        bool empty() const { return b == e; }
    };
    std::vector<size_t> first;  // versions + 1 entries
    std::vector<int32_t> items;

    size_t size() const { return first.empty() ? 0 : first.size() - 1; }
    list_t operator[](size_t v) const
    {
        return {items.data() + first[v], items.data() + first[v + 1]};
    }
    // The size the budget charges: as much as one exact-size vector per
    // version would take.
    size_t bytes() const
    {
        return size() * sizeof(std::vector<int32_t>) + items.size() * sizeof(int32_t);
    }
};

// Versions live after each block, sorted ascending without repeats, in one
// array: the set of block b is items[spans[b].first ..
// spans[b].first + spans[b].size). Blocks with the same live-out set (the
// transitions into one state) share one span, so the table grows with the
// distinct sets, not with blocks x live versions, and no block costs an
// allocation of its own.
struct cfg_live_t {
    struct span_t { size_t first, size; };
    typedef cfg_adj_t::list_t list_t;
    std::vector<span_t> spans;
    std::vector<int32_t> items;

    size_t size() const { return spans.size(); }
    list_t operator[](size_t b) const
    {
        const span_t sp = spans[b];
        if (sp.size == 0) return {nullptr, nullptr};
        const int32_t *p = items.data() + sp.first;
        return {p, p + sp.size};
    }
    // Every block gets the empty set.
    void reset(size_t nblocks)
    {
        spans.assign(nblocks, span_t{0, 0});
        items.clear();
    }
    // Appends a sorted set and returns its span, for any blocks to share.
    template<typename It> span_t append(It first, It last)
    {
        const size_t at = items.size();
        items.insert(items.end(), first, last);
        return span_t{at, items.size() - at};
    }
    // The bytes the budget charges.
    size_t bytes() const
    {
        return spans.capacity() * sizeof(span_t) + items.capacity() * sizeof(int32_t);
    }
};

// Interference of versions, plus the one dense rule: a history version
// interferes with every ordinary version, which `history` marks instead of
// listing the pairs. For few versions the pairs are a symmetric matrix of
// bits (`width` words per version, y in row x exactly when x in row y);
// otherwise (`width` 0) adjacency lists, sorted and without repeats. Either
// way the neighbours of a version are visited in increasing order.
struct cfg_interf_t {
    cfg_adj_t adj;
    std::vector<uint64_t> bits;
    size_t width;

    std::vector<uint8_t> history;  // bytes, not bits: read per candidate in allocation

    cfg_interf_t() : adj(), bits(), width(0), history() {}
    bool conflict(int32_t x, int32_t y) const;
    template<typename F> void for_each_neighbour(size_t x, F f) const
    {
        if (width == 0) {
            for (int32_t y : adj[x]) f(y);
            return;
        }
        const uint64_t *r = bits.data() + x * width;
        for (size_t k = 0; k < width; ++k) {
            for (uint64_t w = r[k]; w != 0; w &= w - 1) {
                f(static_cast<int32_t>(64 * k + static_cast<size_t>(__builtin_ctzll(w))));
            }
        }
    }
    // The bytes the budget charges.
    size_t bytes() const { return adj.bytes() + bits.size() * sizeof(uint64_t); }
};

// A dense row of marks over versions together with the list of entries
// ever set since the last `clear`, so that clearing and gathering cost what
// was set, not the number of versions.  An entry may be listed twice or be
// listed and unset; `gather` sorts, drops repeats and keeps the set ones.
struct cfg_marks_t {
    std::vector<uint8_t> mark;  // bytes, not bits: set and tested per command
    std::vector<int32_t> touched;

    explicit cfg_marks_t(size_t nver) : mark(nver, false), touched() {}
    void set(int32_t v)
    {
        if (!mark[static_cast<size_t>(v)]) touched.push_back(v);
        mark[static_cast<size_t>(v)] = true;
    }
    template<typename Row> void set_all(const Row &row) { for (int32_t v : row) set(v); }
    void clear();
    void gather(std::vector<int32_t> &row);
    // Passes the marks back through the list (live after -> live before).
    void through(const tcmd_t *cmd, std::vector<const tcmd_t *> &scratch);
};

// Working arrays of the passes, owned by the graph and kept across the two
// rounds of the optimisation, so that a pass grows what an earlier pass or
// round left instead of allocating its own arrays every time. A pass sizes
// and clears what it uses; only `mentioned` carries marks from one pass to
// the next, under the rule given with it.
struct cfg_scratch_t {
    std::vector<const tcmd_t *> cmds;  // one list, in order
    // Interference: per version, the value's identifier and the block
    // stamps of `written` and `entered`; per command, the chains of equal
    // values and the versions that hold them; per value, its chain.
    std::vector<uint32_t> value, written, entered, prev, sfirst;
    std::vector<int32_t> same;
    std::vector<uint64_t> livebits, exclbits;
    struct chain_t { uint32_t block; uint32_t last; };
    std::vector<chain_t> chain;
    // Dead-code elimination marks the versions that the lists below
    // nbb_arc still mention, for the narrowing that follows it; `mentioned`
    // is valid while `mentioned_for` is the number of versions it covers
    // (0: not valid), and narrowing takes it and resets that.
    std::vector<uint8_t> mentioned;
    size_t mentioned_for;
    // Liveness over rows of bits gathers the lists below nbb_final of two
    // commands or more once, each command with its lhs and rhs: block b's
    // commands, in order, are lists[lists_first[b] .. lists_first[b + 1])
    // (an empty span for shorter lists). Dead-code elimination,
    // which follows it on the same lists, walks them there rather than
    // along `next`; the gathered lists are valid while `lists_valid` is set
    // (by liveness, cleared by dead-code elimination), and no pass in
    // between may change a list.
    struct listed_t { tcmd_t *cmd; int32_t lhs, rhs; };
    std::vector<listed_t> lists;
    std::vector<uint32_t> lists_first;
    bool lists_valid = false;
    // Allocation: the classes (see allocation.cc) and the marks of the
    // classes that conflict with the growing one.
    std::vector<int32_t> repr, next, later;
    std::vector<uint8_t> has_history, has_plain;
    std::vector<uint64_t> member_bits, passed;
    std::vector<uint32_t> mark;

    cfg_scratch_t();
    ~cfg_scratch_t();
};

// The control-flow graph of a tagged DFA's command lists.
//
// Blocks are numbered: 0 the root (the initial commands), then one block per
// state with state commands, per transition with commands (state-major, then
// symbol class), per final state with final commands, and per state that
// needs fallback commands.  An edge b -> c says that list c can be the next
// list to run after list b: walking the DFA from where b leaves it, along
// transitions that carry no commands, c is the first list met.
//
// Invariant: every block below `nbb_arc` (root, state and transition blocks)
// is reachable from the root along successor edges.  Final blocks end a match
// and have no successors; a fallback block's successors are the lists that
// can run after the DFA falls back to the state's rule.
//
// Versions are numbered 1 to `dfa.maxtagver`; 0 is no register.  The passes
// take working arrays indexed by version, V = `dfa.maxtagver` + 1 entries per
// row: `live` has one row per block (the versions live after the block's
// list), `interf` is a V x V matrix, `ver2new` maps old versions to new ones.
struct cfg_t {
    dfa_t &dfa;
    cfg_bb_t *bblocks;
    uint32_t nbb_arc;    // root, state and transition blocks
    uint32_t nbb_final;  // nbb_arc plus final blocks
    uint32_t nbb_all;    // all blocks
    std::vector<uint32_t> succ_pool;  // every successor array, back to back
    // The blocks grouped by successor array, with the predecessors and the
    // visiting order of the liveness fixpoint: made by the first liveness
    // analysis and kept, since the graph never changes (the passes rewrite
    // lists, not edges).
    mutable std::shared_ptr<const cfg_groups_t> groups;
    mutable cfg_scratch_t scratch;

    explicit cfg_t(dfa_t &dfa);
    ~cfg_t();
    cfg_t(const cfg_t &) = delete;
    cfg_t &operator=(const cfg_t &) = delete;

    // Numbers the versions that any list or final register mentions densely
    // from 1 in their old order; the others map to 0.  Returns the count.
    static int32_t compact(const cfg_t &cfg, int32_t *ver2new);
    // Rewrites every version through `ver2new` and sets `maxtagver` to
    // `nver`; self-copies that result are unlinked.
    static void renaming(cfg_t &cfg, const int32_t *ver2new, int32_t nver);
    // Between dead-code elimination and interference: numbers densely, in
    // their old order, the versions that a list, final register, history
    // register or set of `live` mentions, plus the lowest version that none
    // mentions, which stands for the others in allocation; rewrites all of
    // these and `maxtagver`, and sets `new2old` to the inverse. False (and
    // nothing changed) when that would drop no version.
    static bool narrow(cfg_t &cfg, cfg_live_t &live, std::vector<int32_t> &new2old);
    static void liveness_analysis(const cfg_t &cfg, bool *live);
    static void dead_code_elimination(cfg_t &cfg, const bool *live);
    static void interference(const cfg_t &cfg, const bool *live, bool *interf);
    static int32_t variable_allocation(const cfg_t &cfg, const bool *interf, int32_t *ver2new);
    static void normalization(cfg_t &cfg, const opt_t *opts);

    // The same passes over the sparse tables; the dense forms above expand
    // or gather these and give the same results.
    static void liveness_sets(const cfg_t &cfg, cfg_live_t &live);
    static void dce_sets(cfg_t &cfg, const cfg_live_t &live);
    static void interference_sets(const cfg_t &cfg, const cfg_live_t &live, cfg_interf_t &interf);
    static int32_t allocation_sets(const cfg_t &cfg, const cfg_interf_t &interf, int32_t *ver2new);

    // Turns the versions live after the list into those live before it.
    static void live_through_bblock(const tcmd_t *cmd, bool *live);
    // Unlinks the commands of the list whose result nobody reads, given the
    // versions live after it; `live` ends as the versions live before it.
    // Returns the new head.
    static tcmd_t *dce_for_bblock(tcmd_t *cmd, bool *live);
};

// Removes dead tag commands of a register DFA, merges versions whose values
// never coexist into one register, numbers the registers densely from 1 and
// brings every command list into canonical order.  Afterwards the DFA needs
// `maxtagver` + 1 registers.
void compact_and_optimize_tags(const opt_t *opts, dfa_t &dfa);

} // namespace tarvo

#endif // TARVO_SRC_DFA_CFG_CFG_H
