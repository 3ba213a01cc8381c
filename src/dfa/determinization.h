#ifndef TARVO_SRC_DFA_DETERMINIZATION_H
#define TARVO_SRC_DFA_DETERMINIZATION_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tagset.h"
#include "src/dfa/tcmd.h"
#include "src/nfa/conf.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "src/re/tag.h"
#include "src/util/lookup.h"
#include "src/util/slab_allocator.h"

namespace tarvo {

struct opt_t;
class Msg;

// An item of a determinization closure: an NFA state with the register
// assignment and the tag histories of the path into it.
struct clos_t {
    nfa_state_t *state;
    uint32_t origin;      // item of the source kernel it was reached from
    uint32_t versions;    // version vector identifier (tagver_table_t)
    uint32_t trans_hidx;  // tags applied on the incoming transition
    uint32_t look_hidx;   // tags met in this closure (lookahead)
};

// The POSIX closures follow an item's lookahead history, and a successor
// item carries everything else unchanged.
inline int32_t conf_hidx(const clos_t &x) { return static_cast<int32_t>(x.look_hidx); }

inline clos_t conf_successor(const clos_t &x, nfa_state_t *state, int32_t hidx)
{
    return {state, x.origin, x.versions, x.trans_hidx, static_cast<uint32_t>(hidx)};
}

// staDFA: what the commands of one closure item are made of. The item of
// NFA state s, reached from the origin item of NFA state o through history
// h, gets STORE(t, s, o, h) for each non-fixed tag t that h sets or marks
// absent, and TRANSFER(t, s, o) for each other tag of `tags`, the set of the
// origin item's tags joined with those of h. Two items of one NFA state get
// equal commands exactly when their three fields are equal: `store`
// identifies h by its entries for the tags the STOREs compare, and `origin`
// is -1 when the set is empty (no command names it).
struct sta_item_t {
    int32_t origin;  // NFA state of the origin item, -1 for none
    uint32_t store;  // store class of the history (determ_context_t::sta_store)
    uint32_t tags;   // tagset_table_t identifier of the item's tags
};

// staDFA: the fields of the commands of one closure item, by its rank in
// order of NFA states: its state, that of its origin item (-1 for none) and
// its transition history.
struct sta_rank_t {
    int32_t state;
    int32_t origin;
    int32_t hist;
};

// The kernel of a DFA state: its closure items without the transient
// fields. Stored kernels are exact-size copies in the context's allocator.
struct kernel_t {
    size_t size;
    nfa_state_t **state;
    uint32_t *look_hidx;
    int32_t *prectable;  // size x size, POSIX only (null for leftmost)
    union {
        uint32_t *versions;    // version vector identifiers
        sta_item_t *staitems;  // staDFA: what each item's commands are made of
    };
};

// Scratch for building kernels and mapping versions; grown, never shrunk.
// The version-indexed arrays are centred: valid indices are [-cap, cap].
// Invariant: between mapping attempts x2y and y2x are all zero, so an
// attempt clears only the entries it wrote (listed in `mapped`), and costs
// what the two kernels hold rather than the number of versions so far.
struct kernel_buffers_t {
    size_t maxsize;     // capacity of `kernel` in items
    kernel_t *kernel;   // the kernel of the current closure
    int32_t cap;        // 2 * (maxtagver + 1) when last grown
    int32_t max;        // maxtagver + 1 at the last reservation
    tagver_t *x2y;      // stored kernel version -> new kernel version
    tagver_t *y2x;      // new kernel version -> stored kernel version
    tagver_t *copyable; // stored kernel versions bound to another version, of
                        // tags that keep a register: ncopyable of them
    size_t ncopyable;
    uint32_t *indegree; // topsort scratch
    tcmd_t *backup;     // saved commands of a mapping attempt
    tagver_t *mapped;   // stored kernel versions with x2y set, nmapped of them
    size_t nmapped;
    size_t mapcap;      // capacity of `mapped`
    // Items already bound in the current mapping attempt, by the stored
    // kernel's version vector: an entry is valid when its stamp equals
    // `stamp`, and names the new kernel's vector and the lookahead history
    // it was bound with. An item that repeats all three binds nothing new.
    std::vector<uint32_t> seen_stamp;
    std::vector<uint32_t> seen_versions;
    std::vector<uint32_t> seen_look;
    uint32_t stamp;
    // x2y and y2x are valid (zero, or an entry listed in `mapped`) at the
    // indices of magnitude below `zeroed`: they are cleared as the versions
    // in use grow, not over their whole capacity at once.
    int32_t zeroed;
};

// Key of a version created while leaving one origin state: a tag, the
// version a history tag extends (0 otherwise), and the history whose
// entries for the tag determine the new value.
struct newver_t {
    size_t tag;
    int32_t base;
    int32_t hidx;
};

// History node i holds an entry for `tag`: it sets or marks absent the tag
// itself, or its negative code names a block that holds the tag.
template<typename history_t>
bool holds_tag(const history_t &history, int32_t i, size_t tag)
{
    const auto &n = history.node(i);
    return has_entry(n.idx, n.neg, tag);
}

// Newest node per tag of history h, in `newest` (HIST_ROOT for a tag not
// met); the tags met are listed in `met`, and their entries must be reset
// by the caller. A node that marks a block absent is an entry for every tag
// of the block.
template<typename history_t>
void collect_newest(const history_t &history, int32_t h, std::vector<int32_t> &newest,
                    std::vector<size_t> &met)
{
    for (; h != HIST_ROOT; h = history.node(h).pred) {
        const auto &n = history.node(h);
        const size_t hi = neg_block_hi(n.idx, n.neg);
        for (size_t t = neg_block_lo(n.idx, n.neg); t < hi; ++t) {
            if (newest[t] == HIST_ROOT) {
                newest[t] = h;
                met.push_back(t);
            }
        }
    }
}

// The identifier of the tag sequence v among the sequences interned in
// `index`, sequence k being seqs[first[k] .. first[k + 1]) and each element
// of `index` its own identifier. A sequence not met before is appended and
// gets the next identifier; `added` tells which happened.
inline uint32_t intern_tag_seq(lookup_t<uint32_t> &index, std::vector<tag_info_t> &seqs,
                               std::vector<uint32_t> &first, const std::vector<tag_info_t> &v,
                               bool &added)
{
    const size_t n = v.size();
    const uint32_t hash = hash32(static_cast<uint32_t>(n), v.data(), n * sizeof(tag_info_t));
    auto same = [&](uint32_t k, uint32_t) {
        return first[k + 1] - first[k] == n
            && (n == 0 || memcmp(seqs.data() + first[k], v.data(), n * sizeof(tag_info_t)) == 0);
    };
    uint32_t id = index.find_with(hash, 0, same);
    added = id == lookup_t<uint32_t>::NIL;
    if (added) {
        id = index.push(hash, index.size());
        seqs.insert(seqs.end(), v.begin(), v.end());
        first.push_back(static_cast<uint32_t>(seqs.size()));
    }
    return id;
}

// Compares histories i and j restricted to `tag`: -1, 0 or 1 for i against
// j. Equal when they hold the same sequence of set/unset entries for the tag,
// newest first; a negative entry orders before a positive one, and a
// history before a longer one that extends it.
template<typename history_t>
int32_t compare_tag_histories(const history_t &history, int32_t i, int32_t j, size_t tag)
{
    for (;;) {
        // The next entry for the tag on each path. Stepping the larger index
        // (never an ancestor of the smaller) while neither has an entry, the
        // walks meet where the paths join, and past a shared node the two
        // hold the same entries.
        if (i == j) return 0;  // both at the root, or a shared node
        bool si = i == HIST_ROOT || holds_tag(history, i, tag);
        bool sj = j == HIST_ROOT || holds_tag(history, j, tag);
        while (!(si && sj)) {
            if (!si && (sj || i > j)) {
                i = history.node(i).pred;
                si = i == HIST_ROOT || holds_tag(history, i, tag);
            } else {
                j = history.node(j).pred;
                sj = j == HIST_ROOT || holds_tag(history, j, tag);
            }
            if (i == j) return 0;
        }
        if (i == HIST_ROOT) return -1;
        if (j == HIST_ROOT) return 1;
        const bool ni = history.node(i).neg != 0, nj = history.node(j).neg != 0;
        if (ni && !nj) return -1;
        if (nj && !ni) return 1;
        i = history.node(i).pred;
        j = history.node(j).pred;
    }
}

// Order of newver_t keys: tag, base, then the tag's history entries.
// Comparisons of histories are memoised per tag; the tags whose memo was
// empty are listed in `used`, so that clearing costs the memos in use.
template<typename history_t>
struct newver_cmp_t {
    const history_t &history;
    std::vector<std::map<uint64_t, int>> &history_cache;
    std::vector<size_t> &used;

    newver_cmp_t(const history_t &h, std::vector<std::map<uint64_t, int>> &c,
                 std::vector<size_t> &u)
        : history(h), history_cache(c), used(u) {}

    bool operator()(const newver_t &x, const newver_t &y) const
    {
        if (x.tag != y.tag) return x.tag < y.tag;
        if (x.base != y.base) return x.base < y.base;
        if (x.hidx == y.hidx) return false;

        const int32_t i = std::min(x.hidx, y.hidx), j = std::max(x.hidx, y.hidx);
        const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(j))
            | (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32);
        std::map<uint64_t, int> &cache = history_cache[x.tag];
        int r;
        const auto c = cache.find(key);
        if (c != cache.end()) {
            r = c->second;
        } else {
            r = compare_tag_histories(history, i, j, x.tag);
            if (cache.empty()) used.push_back(x.tag);
            cache.insert(std::make_pair(key, r));
        }
        return x.hidx == i ? r == -1 : r == 1;
    }
};

// The versions created while leaving one origin state, by key: two keys
// are the same when tag and base are equal and the two histories hold the
// same entries for the tag (compare_tag_histories gives 0). Entries are
// hashed by tag, base and a hash of the history's entries for the tag, and
// chained per slot, so a lookup compares histories only on a full hash
// match. A history found equal to a stored key's is entered as an alias of
// that key, so that the next lookup with it (another item that crossed the
// tag on the same path) needs no comparison. Clearing costs the number of
// entries, not the table's size.
template<typename history_t>
class newver_table_t {
    struct entry_t {
        newver_t key;
        uint32_t hash;
        int32_t version;
        uint32_t next;  // older entry of the same slot, or NONE
    };
    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    std::vector<entry_t> entries;  // keys and aliases
    std::vector<uint32_t> slots;   // newest entry per slot or NONE; a power of two
    size_t nkeys;                  // entries that are keys, not aliases

    void push(const newver_t &key, uint32_t hash, int32_t version)
    {
        if (entries.size() >= slots.size()) grow();
        uint32_t &head = slots[hash & (slots.size() - 1)];
        entries.push_back(entry_t{key, hash, version, head});
        head = static_cast<uint32_t>(entries.size() - 1);
    }

    void grow()
    {
        slots.assign(slots.empty() ? 64 : 2 * slots.size(), NONE);
        const size_t mask = slots.size() - 1;
        for (size_t i = 0; i < entries.size(); ++i) {
            uint32_t &head = slots[entries[i].hash & mask];
            entries[i].next = head;
            head = static_cast<uint32_t>(i);
        }
    }

public:
    newver_table_t() : entries(), slots(), nkeys(0) {}

    // Room for n entries without growing; called on an empty table.
    void reserve(size_t n)
    {
        size_t m = 64;
        while (m < n) m *= 2;
        entries.reserve(m);
        if (slots.size() < m) slots.assign(m, NONE);
    }

    // The number of distinct keys.
    size_t size() const { return nkeys; }

    void clear()
    {
        const size_t mask = slots.size() - 1;
        for (const entry_t &e : entries) slots[e.hash & mask] = NONE;
        entries.clear();
        nkeys = 0;
    }

    // The hash of a key whose history holds entries hashing to `content`.
    static uint32_t hash_of(const newver_t &key, uint64_t content)
    {
        uint64_t h = (content ^ key.tag) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ static_cast<uint32_t>(key.base)) * 0xBF58476D1CE4E5B9ULL;
        return static_cast<uint32_t>(h ^ (h >> 32));
    }

    // The version stored for `key` (hash `hash`) and false, or, if there is
    // none, `cand` (now stored for it) and true.
    std::pair<int32_t, bool> insert(const history_t &history, const newver_t &key,
                                    uint32_t hash, int32_t cand)
    {
        if (!slots.empty()) {
            for (uint32_t i = slots[hash & (slots.size() - 1)]; i != NONE; i = entries[i].next) {
                const entry_t &e = entries[i];
                if (e.hash != hash || e.key.tag != key.tag || e.key.base != key.base) continue;
                if (e.key.hidx == key.hidx) return std::make_pair(e.version, false);
                if (compare_tag_histories(history, e.key.hidx, key.hidx, key.tag) == 0) {
                    const int32_t version = e.version;
                    push(key, hash, version);
                    return std::make_pair(version, false);
                }
            }
        }
        push(key, hash, cand);
        ++nkeys;
        return std::make_pair(cand, true);
    }
};

// Record of the precedence table walk's leaf stack: closure item, its
// origin, the history node it last came up through, the minimum tag height.
struct determ_leaf_t {
    uint32_t k;
    uint32_t origin;
    int32_t subtree;
    int32_t height;
};

// Working state of one determinization (or of the registerless DFA, which
// keeps it for its lifetime), over the tag history of the policy:
// phistory_t for POSIX, lhistory_t for leftmost-greedy.
//
// The history only grows: kernels keep lookahead history indices, so nodes
// of earlier closures stay valid. Kernels, kernel buffers and staDFA
// commands live in `allocator` and die with the context.
template<typename history_t>
struct determ_context_t {
    typedef history_t history_type;

    const opt_t *opts;
    Msg &msg;
    const std::string &condname;
    const nfa_t &nfa;
    dfa_t &dfa;

    slab_allocator_t<1048576, 8> allocator;
    size_t nbytes;       // bytes taken from `allocator` (kernels, buffers, commands)
    uint32_t origin;     // state whose transitions are built, dfa_t::NIL at first
    uint32_t target;     // result of the last state lookup
    uint32_t symbol;     // symbol class being processed
    tcmd_t *actions;     // commands of the current transition

    tagver_table_t version_table;
    history_t history;
    lookup_t<const kernel_t *> kernels;  // index = DFA state number
    kernel_buffers_t buffers;

    std::vector<std::map<uint64_t, int>> history_cache;  // per tag
    std::vector<size_t> history_cache_used;              // tags with a non-empty memo
    newver_table_t<history_t> new_versions;
    std::vector<std::pair<newver_t, int32_t>> new_commands;  // scratch of one closure

    // Items that came from one origin item, in any closure of one origin
    // state, carry the same version vector and transition history, so they
    // get the same new vector (the new versions of one origin state are
    // shared) and the same candidate commands: per origin item (valid when
    // `item_stamp` equals `item_clock`, for origin state `item_state`), the
    // vector and history it was computed for, the new vector, and its
    // candidate commands item_cmds[item_first .. item_first + item_ncmds)
    // in the order made.
    std::vector<uint32_t> item_stamp;
    std::vector<uint32_t> item_versions;
    std::vector<uint32_t> item_hidx;
    std::vector<uint32_t> item_result;
    std::vector<uint32_t> item_first;
    std::vector<uint32_t> item_ncmds;
    std::vector<std::pair<newver_t, int32_t>> item_cmds;
    uint32_t item_clock;
    uint32_t item_state;

    std::vector<tag_info_t> look_tags_x;
    std::vector<tag_info_t> look_tags_y;
    std::vector<tag_info_t> look_tags_tmp;
    std::vector<uint32_t> tag_counts;

    // Lookahead histories by content: per history node, the identifier of
    // its entries grouped by tag (newest first within a tag), or
    // lookup_t::NIL while not yet computed. Identifiers are hash-consed, so
    // two lookahead histories are equivalent exactly when their identifiers
    // are equal. Sequence k is look_seqs[look_first[k] .. look_first[k + 1]).
    std::vector<uint32_t> look_ids;
    std::vector<tag_info_t> look_seqs;
    std::vector<uint32_t> look_first;
    lookup_t<uint32_t> look_index;

    stacmd_t *sta_commands;
    stadfa_vermap_t sta_versions;

    // Scratch of the closure's version pass, ntags entries each; between
    // closures every entry of `newest` and `look` is HIST_ROOT.
    std::vector<int32_t> newest;
    std::vector<uint64_t> newest_hash;  // per tag in `met`: see collect_newest_hashed
    std::vector<int32_t> look;
    std::vector<size_t> met;
    std::vector<size_t> look_met;

    // staDFA state keys (sta_item_t). Tag sets are hash-consed in
    // `sta_sets`. Store classes are hash-consed histories: class k holds
    // the entries sta_store_seqs[sta_store_first[k] .. sta_store_first[k + 1])
    // (per non-fixed tag met, grouped by tag: every entry of a tag that
    // keeps a history, the newest of any other, newest first) and its tags
    // form set sta_store_tags[k]; class 0 is the empty history. A history
    // node's class is computed once (`sta_store`, lookup_t::NIL while not
    // known). Unions of an origin item's set and a class's set are memoised
    // by the pair of identifiers.
    tagset_table_t sta_sets;
    std::vector<uint32_t> sta_store;
    std::vector<tag_info_t> sta_store_seqs;
    std::vector<uint32_t> sta_store_first;
    std::vector<uint32_t> sta_store_tags;
    lookup_t<uint32_t> sta_store_index;
    std::unordered_map<uint64_t, uint32_t> sta_unions;
    std::vector<uint64_t> sta_words;     // scratch set
    std::vector<sta_item_t> sta_items;   // the keys of the current closure
    // The key of the items from each origin item (stadfa_keys), valid when
    // the item's entry in sta_key_owner is the origin state + 1.
    std::vector<uint32_t> sta_key_owner;
    std::vector<sta_item_t> sta_key_memo;
    uint32_t sta_all;                    // the set of every non-fixed tag
    size_t sta_bytes;                    // bytes held by the tables above

    // staDFA: one closure's commands (stadfa_ranks). The items in order of
    // NFA state (`sta_order`) and what their commands hold, by that rank;
    // bit sets of ranks per (kind, tag), nr = (items + 63) / 64 words each,
    // the STOREs of tag t at sta_cols[t * nr ..] and the TRANSFERs at
    // sta_cols[(ntags + t) * nr ..] (all zero between closures); four tag
    // sets of `sta_used`: the tags with a STORE, those with a TRANSFER,
    // those with an ACCEPT and those that the lookahead sets. The final
    // item's NFA state (-1 for none) and lookahead history; the number of
    // commands, and those of the STOREs and of the TRANSFERs in the rank
    // sets. `sta_cmds` holds the list of stadfa_commands.
    std::vector<uint32_t> sta_order;
    std::vector<sta_rank_t> sta_ranks;
    std::vector<uint64_t> sta_cols;
    std::vector<uint64_t> sta_used;
    int32_t sta_final = -1;
    int32_t sta_final_hist = 0;
    size_t sta_ncommands = 0;
    size_t sta_nstores = 0;
    size_t sta_ntransfers = 0;
    std::vector<stacmd_t> sta_cmds;
    // staDFA: versions read by the state commands made so far (find_state):
    // marked when their entry equals `sta_read_stamp`.
    std::vector<uint32_t> sta_read;
    uint32_t sta_read_stamp = 0;
    // staDFA: whether some tag keeps a history.
    bool sta_history = false;

    std::vector<clos_t> reach;
    std::vector<clos_t> closure;
    std::vector<nfa_state_t *> topsort_stack;  // GOR1
    std::vector<nfa_state_t *> linear_stack;   // GOR1
    gtop_queue_t gtop_queue;                   // GTOP

    int32_t *new_prectable;        // ncores x ncores, POSIX only
    const int32_t *old_prectable;  // of the origin kernel, not owned
    size_t old_prectable_dim;
    determ_leaf_t *leaf_stack;     // ncores, POSIX only
    std::vector<uint32_t> sorted_confs;
    std::vector<uint32_t> leaf_counts;
    std::vector<int32_t> dfs_stack;

    determ_context_t(const opt_t *opts, Msg &msg, const std::string &condname,
                     const nfa_t &nfa, dfa_t &dfa);
    ~determ_context_t();
    determ_context_t(const determ_context_t &) = delete;
    determ_context_t &operator=(const determ_context_t &) = delete;
};

typedef determ_context_t<phistory_t> pdetctx_t;
typedef determ_context_t<lhistory_t> ldetctx_t;

// Bytes held by determinization so far: kernels, buffers and staDFA
// commands of the context, version vectors, history, the DFA's states and
// commands.
template<typename ctx_t> size_t determ_bytes(const ctx_t &ctx);

// Builds the tagged DFA of `nfa` into `dfa` (POSIX or leftmost-greedy
// disambiguation by the option posix_semantics).
void determinization(const nfa_t &nfa, dfa_t &dfa, const opt_t *opts, Msg &msg,
                     const std::string &condname);

// Initial version vectors and final registers; returns the identifier of
// the initial vector [1 .. ntags].
template<typename ctx_t> uint32_t init_tag_versions(ctx_t &ctx);

// Fills `reach` with the items of kernel `origin` that move on class k.
template<typename ctx_t> void reach_on_symbol(ctx_t &ctx, uint32_t k);

// Successor of a range state on `symbol`, or null.
nfa_state_t *transition(nfa_state_t *state, uint32_t symbol);

// The closure of `reach` into `closure`, with versions and commands (or
// staDFA commands) of the transition in `actions` (or `sta_commands`).
template<typename ctx_t> void tagged_epsilon_closure(ctx_t &ctx);

// staDFA: the key of every item of the current closure (`sta_items`), with
// the DFA budget checked as if its commands were made.
template<typename ctx_t> void stadfa_keys(ctx_t &ctx);

// staDFA: the commands of the current closure (needed for the initial
// closure and for a closure that becomes a new state), ready to be visited
// once by stadfa_visit. Without `self_transfers` the TRANSFERs of an item
// whose origin is in its own NFA state are left out of the rank sets (as
// tag commands they would copy a register onto itself); the number of
// commands counts them all the same.
template<typename ctx_t> void stadfa_ranks(ctx_t &ctx, bool self_transfers);

// staDFA: the commands that stadfa_ranks prepared, in order of (kind, tag,
// lhs): v.stores(C, used, nw, nr, R) with the STORE sets as taken by
// stadfa_visit_kind, v.accept(t, final state, history or 0), and then
// v.transfers(...) with the TRANSFER sets, where a rank gives the item's
// state (lhs), its origin's (rhs) and its transition history. Once only:
// the rank sets are cleared as they are read.
// The commands of one kind for stadfa_visit: for each tag of `used` (nw
// words), f(t, rank) for the ranks in its set (nr words at C + t * nr), in
// order; the sets are cleared. Most closures have at most 64 items.
template<typename f_t>
void stadfa_visit_kind(uint64_t *C, const uint64_t *used, size_t nw, size_t nr,
                       const sta_rank_t *R, f_t f)
{
    for (size_t k = 0; k < nw; ++k) {
        for (uint64_t bits = used[k]; bits != 0; bits &= bits - 1) {
            const size_t t = 64 * k + static_cast<size_t>(__builtin_ctzll(bits));
            if (nr == 1) {
                for (uint64_t rs = C[t]; rs != 0; rs &= rs - 1) {
                    f(t, R[__builtin_ctzll(rs)]);
                }
                C[t] = 0;
                continue;
            }
            uint64_t *col = C + t * nr;
            for (size_t w = 0; w < nr; ++w) {
                for (uint64_t rs = col[w]; rs != 0; rs &= rs - 1) {
                    f(t, R[64 * w + static_cast<size_t>(__builtin_ctzll(rs))]);
                }
                col[w] = 0;
            }
        }
    }
}

template<typename ctx_t, typename visitor_t>
void stadfa_visit(ctx_t &ctx, visitor_t &v)
{
    const size_t ntags = ctx.nfa.tags.size();
    const size_t nw = ctx.sta_sets.words_per_set();
    const size_t nr = (ctx.closure.size() + 63) / 64;
    const sta_rank_t *const R = ctx.sta_ranks.data();
    uint64_t *const C = ctx.sta_cols.data();
    const uint64_t *const U = ctx.sta_used.data();

    v.stores(C, U, nw, nr, R);
    if (ctx.sta_final >= 0) {
        const uint64_t *const A = U + 2 * nw, *const L = U + 3 * nw;
        for (size_t k = 0; k < nw; ++k) {
            for (uint64_t bits = A[k]; bits != 0; bits &= bits - 1) {
                const uint64_t b = bits & (~bits + 1);
                const size_t t = 64 * k + static_cast<size_t>(__builtin_ctzll(bits));
                v.accept(t, ctx.sta_final, (L[k] & b) ? ctx.sta_final_hist : 0);
            }
        }
    }
    v.transfers(C + ntags * nr, U + nw, nw, nr, R);
}

// staDFA: the command list of the current closure (stadfa_ranks) into
// `sta_commands`, sorted by (kind, tag, lhs); it lives in `sta_cmds` until
// the next one. The DFA budget is checked first for the initial closure. A
// new state's commands are turned into tag commands by stadfa_visit directly.
template<typename ctx_t> void stadfa_commands(ctx_t &ctx);

// The closure proper: epsilon moves, pruning, order, precedence table.
template<typename ctx_t> void closure(ctx_t &ctx);
void closure_posix(pdetctx_t &ctx);
void closure_leftmost(ldetctx_t &ctx);
template<typename ctx_t> void prune(ctx_t &ctx);

// POSIX closure order: by rule, then by NFA state.
bool cmpby_rule_state(const clos_t &x, const clos_t &y);

// Finds or adds the state of `closure` and records the transition.
template<typename ctx_t> void find_state(ctx_t &ctx);

// Finds or adds the kernel of `closure`; sets `target`. Returns true when
// a new kernel was added.
template<typename ctx_t, bool stadfa, bool regless> bool do_find_state(ctx_t &ctx);

// Identity of kernels (versions, or staDFA item keys).
template<typename ctx_t, bool stadfa>
struct kernel_eq_t {
    ctx_t &ctx;
    explicit kernel_eq_t(ctx_t &ctx) : ctx(ctx) {}
    bool operator()(const kernel_t *x, const kernel_t *y) const;
};

// Equality up to a one-to-one renaming of versions. Without `regless` a
// success rewrites `actions` into the stored kernel's registers, with the
// copies the renaming needs.
template<typename ctx_t, bool regless>
struct kernel_map_t {
    ctx_t &ctx;
    explicit kernel_map_t(ctx_t &ctx) : ctx(ctx) {}
    bool operator()(const kernel_t *x, const kernel_t *y) const;
};

// Lookahead histories of x and y hold, item by item and tag by tag, the
// same entries in the same order.
template<typename ctx_t>
bool equal_lookahead_tags(ctx_t &ctx, const kernel_t *x, const kernel_t *y);

// The identifier of the lookahead history h by content (see look_ids).
template<typename ctx_t>
uint32_t lookahead_id(ctx_t &ctx, uint32_t h);

// Stable counting sort of v by tag index; scratch receives v's old storage.
void group_by_tag(std::vector<tag_info_t> &v, std::vector<tag_info_t> &scratch,
                  std::vector<uint32_t> &counts);

// Grows the kernel buffers for the current closure and `maxtagver`.
template<typename ctx_t> void reserve_buffers(ctx_t &ctx);


} // namespace tarvo

#endif // TARVO_SRC_DFA_DETERMINIZATION_H
