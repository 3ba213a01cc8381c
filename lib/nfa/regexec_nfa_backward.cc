// POSIX submatches by a forward end search and a backward pass that carries
// tag positions per NFA state.
//
// Two passes over the subject:
//
// 1. Forward, over the forward NFA (the expression as written, without
//    tags): a plain NFA simulation anchored at offset 0 that only finds L,
//    the end of the longest match. No match here means no match at all, and
//    the backward pass does not run. Its steps are memoized as a bounded
//    lazy DFA over the sets of NFA states that they start from (see the
//    forward pass's lazy DFA below).
//
// 2. Backward, over the primary NFA (built from the reversed expression),
//    from offset L down to offset 0. Every configuration in the closure has
//    a row of position pairs, one pair per tag: [0] is the leftmost
//    occurrence of the tag met so far on the configuration's path (rewritten
//    at every occurrence, since the pass moves leftwards) and [1] the
//    rightmost one (written at the first occurrence only); an occurrence as a
//    negative tag counts as -1, and -2 means not met yet. When two paths meet
//    in a state with more than one incoming arc, the closing tags are
//    compared in tag order on their leftmost occurrences: at the first one
//    that differs, the new path wins if the one already in the closure met
//    the tag further left (absent counts as leftmost of all); one that has
//    not met it yet is kept, and so is the first arrival when no closing tag
//    differs. The final state's configuration at offset 0 gives the result:
//    the rightmost occurrence of every tag, which is the tag's value in the
//    last iteration.
//
// The closure of the backward pass follows either the Goldberg-Radzik
// schedule (GOR1: a depth-first topological pass, then a linear pass that
// rescans states whose configuration improved) or, with REG_GTOP, a priority
// queue that takes states in decreasing post-order number. Both restore
// every state's `status` and `active` before they return; the step and end
// walks restore `closure_pos` and `next_arc`. Since a tie keeps the first
// arrival, the two schedules can report different parses where two paths
// differ only in what the comparison does not look at, such as an extra
// empty iteration of a counted group, which repeats the group's last closing
// position and marks its inner groups absent.
//
// Rows of position pairs are never changed while more than one configuration
// names them (a cached step may apply tags in place to a row that only the
// configuration moving on names), so configurations share them: an arc without a tag passes its row on by index (conf_t::hidx),
// and only a tag arc writes a new row, a copy of its source with the tag
// applied. Rows come from a pool in the record's simulation context (so
// backward matches on different records never share state) and are counted
// by the configurations of `reach` and `closure` that name them; a row that
// none names returns to the pool's free stack. A row that the configuration
// in a state loses to a candidate is thus released, not overwritten, and
// every other configuration that shares it keeps its values.
//
// Both passes know the byte their next step reads before they run a
// closure, and keep in it only the states from which some range state that
// takes the byte is reachable by epsilon arcs (or, in the forward pass, the
// final state): see the closure byte sets below. The closure at offset 0
// keeps every state.
//
// A backward step whose configurations all name one row (one configuration,
// most often) is a function of its start states and of a small class of the
// row, and is replayed from a bounded cache instead of run: see replayed
// closures below. The closures of the other steps, and of the steps that
// fill the cache, are run by the schedules as described above.
//
// Invariant between matches: no state of either NFA is marked as being in a
// closure, and every state's `status`, `next_arc` and `active` are 0.
// Cost: the forward pass is O(bytes * states) (O(bytes) where the DFA
// serves it); the backward pass is O(bytes * (states + rescans))
// relaxations, of which those through tag states copy one row of ntags
// pairs and those that must be compared read two, and O(bytes * (kept
// states + tags written)) where the cache serves it; memory is
// (2 * nstates + 1) rows of ntags position pairs, the cache and the DFA, all
// allocated with the context.

#include "lib/nfa/regexec_nfa_backward.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "lib/nfa/simctx.h"
#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

namespace {

typedef simctx_t<phistory_t> bctx_t;

// The relaxation, the scan and their helpers run for every state of every
// closure; inlined into the closure loops they cost about a quarter less.
#if defined(__GNUC__)
#define HOT_INLINE inline __attribute__((always_inline))
#else
#define HOT_INLINE inline
#endif

// An entry of a position pair: offset p is stored as p + 2, below which
// are the two values besides positions, so that an absent tag compares
// below every position. Offsets are step counts, which are 32-bit.
typedef uint32_t pos_t;
const pos_t POS_UNSEEN = 0;   // not met yet
const pos_t POS_ABSENT = 1;   // met as a negative tag

inline pos_t pos_at(uint32_t step)
{
    return step + 2;
}

inline regoff_t pos_offset(pos_t p)
{
    return static_cast<regoff_t>(p) - 2;
}

inline size_t state_index(const nfa_t &nfa, const nfa_state_t *s)
{
    return static_cast<size_t>(s - nfa.states);
}

// Row `r` of the pool: ntags pairs, [2t] the leftmost and [2t + 1] the
// rightmost occurrence of tag t.
inline pos_t *row(const bctx_t &ctx, int32_t r)
{
    assert(r >= 0 && static_cast<size_t>(r) < ctx.npair_rows);
    return ctx.pair_rows + static_cast<size_t>(r) * ctx.nfa.tags.size() * 2;
}

// Every row back on the free stack, none named.
void reset_rows(bctx_t &ctx)
{
    const size_t n = ctx.npair_rows;
    memset(ctx.row_refs, 0, n * sizeof(uint32_t));
    for (size_t i = 0; i < n; ++i) ctx.free_rows[i] = static_cast<int32_t>(n - 1 - i);
    ctx.nfree_rows = n;
}

// A row off the free stack, named by nobody yet. The pool holds a row for
// each configuration of `reach` and of `closure` and one more, so it never
// runs out.
inline int32_t new_row(bctx_t &ctx)
{
    assert(ctx.nfree_rows > 0 && "position row pool exhausted");
    return ctx.free_rows[--ctx.nfree_rows];
}

inline void ref_row(bctx_t &ctx, int32_t r)
{
    ++ctx.row_refs[r];
}

inline void unref_row(bctx_t &ctx, int32_t r)
{
    assert(ctx.row_refs[r] > 0);
    if (--ctx.row_refs[r] == 0) ctx.free_rows[ctx.nfree_rows++] = r;
}

inline void copy_row(pos_t *to, const pos_t *from, size_t ntags)
{
    memcpy(to, from, ntags * 2 * sizeof(pos_t));
}

// Records the occurrence of a tag transition at the current position in a
// row: a positive tag at `step`, a negative one as absent, together with
// every tag of its range.
HOT_INLINE void apply_tag(const bctx_t &ctx, pos_t *pairs, tag_info_t tag)
{
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t i = tag.idx;
    const pos_t v = tag.neg ? POS_ABSENT : pos_at(ctx.step);

    pairs[2 * i] = v;
    if (pairs[2 * i + 1] == POS_UNSEEN) pairs[2 * i + 1] = v;

    if (!tag.neg) return;
    for (size_t k = tags[i].neg_lo; k < tags[i].neg_hi; ++k) {
        pairs[2 * k] = POS_ABSENT;
        if (pairs[2 * k + 1] == POS_UNSEEN) pairs[2 * k + 1] = POS_ABSENT;
    }
}

// Closure byte sets. Every state of either NFA has a byte set in
// ctx.byte_sets, numbered by its `byte_set`: a range state's own bytes, and
// for any other state the union of the sets of the states it reaches by
// epsilon arcs (the bytes that some range state of its epsilon closure
// takes). A final state's set is empty in the backward NFA and full in the
// forward one, so that every state that leads to the final state counts as
// wanted there. The range sets are numbered with the context; the others
// follow them, numbered by build_closure_sets when the record is made.
//
// A closure whose next step reads byte c needs only the states whose set
// holds c: a path that leaves the set never comes back into it, since a
// state's set includes the sets of its successors. Such paths neither reach
// a state that the step keeps nor relax one on their way, so dropping them
// leaves every kept configuration, and the order in which the schedules take
// the kept states, as they were.

// The successor of non-range state s by its arc `k`, or null past the last.
inline nfa_state_t *eps_succ(const nfa_state_t *s, uint32_t k)
{
    switch (s->kind) {
    case nfa_state_t::ALT: return k == 0 ? s->alt.out1 : k == 1 ? s->alt.out2 : nullptr;
    case nfa_state_t::TAG: return k == 0 ? s->tag.out : nullptr;
    case nfa_state_t::RAN:
    case nfa_state_t::FIN: break;
    }
    return nullptr;
}

// Appends to `sets` (four words per state) the closure byte set of every
// non-range state of `nfa` and gives it its number there, base + its place
// among them. Tarjan's strongly connected components over the epsilon arcs,
// iteratively and from every state in turn (range arcs are not followed, so
// the root does not reach all): a component is complete when its root is
// finished, after every component it reaches, so its set is its range
// states' bytes and the sets of the components that its arcs leave for.
// O(states) time, five words per state of scratch.
void closure_sets(const std::vector<uint64_t> &byte_sets, const nfa_t &nfa, bool fin_full,
                  size_t base, std::vector<uint64_t> &sets,
                  std::vector<std::pair<nfa_state_t*, uint32_t>> &numbers)
{
    const size_t n = nfa.size;
    const uint32_t UNSEEN = 0xFFFFFFFFu;
    std::vector<uint64_t> acc(4 * n, 0);
    std::vector<uint32_t> index(n, UNSEEN), low(n, 0);
    std::vector<uint8_t> on_stack(n, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, uint32_t>> calls;  // state, next arc
    uint32_t counter = 0;

    auto id = [&nfa](const nfa_state_t *s) { return static_cast<uint32_t>(s - nfa.states); };
    auto visit = [&](uint32_t v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        on_stack[v] = 1;
        calls.push_back({v, 0});
        const nfa_state_t &s = nfa.states[v];
        uint64_t *a = &acc[4 * v];
        if (s.kind == nfa_state_t::RAN) {
            for (size_t w = 0; w < 4; ++w) a[w] = byte_sets[4 * s.byte_set + w];
        } else if (s.kind == nfa_state_t::FIN && fin_full) {
            for (size_t w = 0; w < 4; ++w) a[w] = ~uint64_t(0);
        }
    };

    // v roots a component: its members are on the stack down to v. A
    // successor that is no longer on the stack is in a complete component.
    auto complete = [&](uint32_t v) {
        size_t first = stack.size();
        do --first; while (stack[first] != v);
        uint64_t u[4] = {0, 0, 0, 0};
        for (size_t i = first; i < stack.size(); ++i) {
            const nfa_state_t *m = &nfa.states[stack[i]];
            for (size_t w = 0; w < 4; ++w) u[w] |= acc[4 * stack[i] + w];
            for (uint32_t k = 0; const nfa_state_t *x = eps_succ(m, k); ++k) {
                const uint32_t j = id(x);
                if (on_stack[j]) continue;
                for (size_t w = 0; w < 4; ++w) u[w] |= acc[4 * j + w];
            }
        }
        for (size_t i = first; i < stack.size(); ++i) {
            const uint32_t m = stack[i];
            on_stack[m] = 0;
            for (size_t w = 0; w < 4; ++w) acc[4 * m + w] = u[w];
            if (nfa.states[m].kind == nfa_state_t::RAN) continue;
            numbers.push_back({&nfa.states[m], static_cast<uint32_t>(base + sets.size() / 4)});
            sets.insert(sets.end(), u, u + 4);
        }
        stack.resize(first);
    };

    for (uint32_t r = 0; r < n; ++r) {
        if (index[r] != UNSEEN) continue;
        visit(r);
        while (!calls.empty()) {
            const uint32_t v = calls.back().first;
            const nfa_state_t *w = eps_succ(&nfa.states[v], calls.back().second++);
            if (w) {
                const uint32_t u = id(w);
                if (index[u] == UNSEEN) {
                    visit(u);
                } else if (on_stack[u]) {
                    low[v] = std::min(low[v], index[u]);
                }
                continue;
            }
            calls.pop_back();
            if (!calls.empty()) {
                uint32_t &p = low[calls.back().first];
                p = std::min(p, low[v]);
            }
            if (low[v] == index[v]) complete(v);
        }
    }
}

} // namespace

// Numbers the closure byte sets of both NFAs after the range sets of the
// context. Runs once, when the record is made, so that no match allocates.
void build_closure_sets(simctx_t<phistory_t> &ctx)
{
    std::vector<uint64_t> sets;
    std::vector<std::pair<nfa_state_t*, uint32_t>> numbers;
    const size_t base = ctx.byte_sets.size() / 4;
    closure_sets(ctx.byte_sets, ctx.nfa, false, base, sets, numbers);
    closure_sets(ctx.byte_sets, *ctx.forward_nfa, true, base, sets, numbers);
    ctx.byte_sets.insert(ctx.byte_sets.end(), sets.begin(), sets.end());
    for (const auto &x : numbers) x.first->byte_set = x.second;
}

void backward_cache_t::flush()
{
    nentries = 0;
    nwords = 0;
    std::fill(slots.begin(), slots.end(), 0u);
    ++flushes;
}

void forward_dfa_t::flush()
{
    nstates = 0;
    nsets = 0;
    std::fill(slots.begin(), slots.end(), 0u);
    ++flushes;
}

void forward_dfa_t::shrink(size_t states)
{
    max_states = std::max<size_t>(states, 1);
    next.reset(new uint32_t[max_states * 256]);
    final.assign(max_states, 0);
    set_at.assign(max_states, 0);
    set_len.assign(max_states, 0);
    hashes.assign(max_states, 0);
    size_t nslots = 2;
    while (nslots < 2 * max_states) nslots *= 2;
    slots.assign(nslots, 0u);
    flush();
}

void backward_cache_t::disable()
{
    enabled = false;
}

void backward_cache_t::shrink(size_t max_entries, size_t max_words)
{
    entries.resize(std::max<size_t>(max_entries, 1));
    size_t n = 2;
    while (n < 2 * entries.size()) n *= 2;
    slots.assign(n, 0u);
    words.resize(std::max(max_words, min_words));
    flush();
}

namespace {

// The bound on the words of a cache: a base and a share per NFA state, and
// an absolute cap.
const size_t CACHE_BASE_WORDS = 4096;
const size_t CACHE_WORDS_PER_STATE = 32;
const size_t CACHE_MAX_WORDS = size_t(1) << 22;
// Work of finding the closing tags of every state's epsilon closure, past
// which every state is taken to write every closing tag.
const size_t MASK_BASE_WORK = 65536;
const size_t MASK_WORK_PER_STATE = 64;
// The bound on the states of the forward pass's lazy DFA (a row of 256
// transitions each) and on the words of their sets.
const size_t FORWARD_MAX_STATES = 512;
const size_t FORWARD_BASE_STATES = 16;
const size_t FORWARD_SET_WORDS = 4096;

void add_closing_bits(const std::vector<Tag> &tags, tag_info_t tag, uint64_t *mask);

} // namespace

// Sizes the forward pass's lazy DFA: up to FORWARD_MAX_STATES states, or
// fewer for a small NFA, and room for the sets of all of them.
void build_forward_dfa(simctx_t<phistory_t> &ctx)
{
    forward_dfa_t &d = ctx.forward_dfa;
    d = forward_dfa_t();
    const size_t n = ctx.forward_nfa ? ctx.forward_nfa->size : 0;
    if (n == 0) return;
    d.shrink(std::min(FORWARD_MAX_STATES, FORWARD_BASE_STATES + 2 * n));
    d.flushes = 0;
    // Sets hold distinct states: one of n states fits whatever is left.
    d.sets.assign(std::max(FORWARD_SET_WORDS, 4 * n), 0);
    d.scratch.reserve(n);
    d.enabled = true;
}

void build_backward_cache(simctx_t<phistory_t> &ctx)
{
    backward_cache_t &bc = ctx.backward_cache;
    const nfa_t &nfa = ctx.nfa;
    const size_t n = nfa.size, ntags = nfa.tags.size();
    bc = backward_cache_t();
    build_forward_dfa(ctx);
    if (n == 0) return;

    const size_t nclosing = ntags / 2;
    bc.mask_words = std::max<size_t>(1, (nclosing + 63) / 64);
    bc.class_words = (nclosing + 15) / 16;
    size_t nsinks = 0;
    for (size_t i = 0; i < n; ++i) {
        const nfa_state_t::kind_t kind = nfa.states[i].kind;
        nsinks += kind == nfa_state_t::RAN || kind == nfa_state_t::FIN;
    }
    bc.min_words = backward_cache_t::MAX_START + bc.class_words
        + nsinks * (backward_cache_t::ITEM_HEAD + ntags);
    if (bc.min_words > CACHE_MAX_WORDS || n * bc.mask_words > CACHE_MAX_WORDS) return;
    const size_t nwords = std::min(CACHE_MAX_WORDS,
        std::max(CACHE_BASE_WORDS + CACHE_WORDS_PER_STATE * n, 2 * bc.min_words));

    // The closing tags of each state's epsilon closure, by a depth-first
    // walk from each state that a step can start from (the root and the
    // successors of range states; the others keep an empty mask, never
    // read); past the budget every state is taken to write every closing
    // tag, which only makes keys finer.
    const size_t mw = bc.mask_words;
    bc.tag_masks.assign(n * mw, 0);
    std::vector<uint32_t> seen(n, 0);
    std::vector<uint8_t> starts(n, 0);
    if (nfa.root) starts[state_index(nfa, nfa.root)] = 1;
    for (size_t i = 0; i < n; ++i) {
        if (nfa.states[i].kind == nfa_state_t::RAN) starts[state_index(nfa, nfa.states[i].ran.out)] = 1;
    }
    std::vector<const nfa_state_t*> stack;
    const size_t budget = MASK_BASE_WORK + MASK_WORK_PER_STATE * n;
    size_t work = 0;
    for (size_t i = 0; i < n && work <= budget; ++i) {
        if (!starts[i]) continue;
        const uint32_t stamp = static_cast<uint32_t>(i + 1);
        uint64_t *m = &bc.tag_masks[mw * i];
        stack.assign(1, &nfa.states[i]);
        seen[i] = stamp;
        while (!stack.empty() && work <= budget) {
            const nfa_state_t *s = stack.back();
            stack.pop_back();
            ++work;
            if (s->kind == nfa_state_t::TAG) add_closing_bits(nfa.tags, s->tag.info, m);
            for (uint32_t a = 0; const nfa_state_t *x = eps_succ(s, a); ++a) {
                const size_t j = state_index(nfa, x);
                if (seen[j] == stamp) continue;
                seen[j] = stamp;
                stack.push_back(x);
            }
        }
    }
    if (work > budget) {
        for (size_t j = 0; j < nclosing; ++j) {
            for (size_t i = 0; i < n; ++i) bc.tag_masks[mw * i + j / 64] |= uint64_t(1) << (j % 64);
        }
    }

    bc.mask_scratch.assign(mw, 0);
    bc.key_scratch.assign(backward_cache_t::MAX_START + bc.class_words, 0);
    bc.kept_scratch.assign(nsinks, nullptr);
    bc.entries.resize(std::max<size_t>(64, nwords / 16));
    size_t nslots = 2;
    while (nslots < 2 * bc.entries.size()) nslots *= 2;
    bc.slots.assign(nslots, 0u);
    bc.words.resize(nwords);
    bc.enabled = true;
}

namespace {

// The states a closure keeps: all, or (`prune`) those whose closure byte set
// holds the byte that the next step reads.
struct filter_t {
    const uint64_t *word;  // null: keep every state; else the word of set 0 that holds c
    uint32_t bit;          // c's bit in that word

    filter_t(const bctx_t &ctx, bool prune, uint32_t c)
        : word(prune ? ctx.byte_sets.data() + (c >> 6) : nullptr), bit(c & 63) {}

    bool wants(const nfa_state_t *s) const
    {
        return !word || ((word[4 * s->byte_set] >> bit) & 1u);
    }
};

// Whether the candidate row wins over the row of the configuration already
// in the closure: at the first closing tag whose leftmost occurrences
// differ, the candidate wins if the existing path has met the tag and met it
// further left. Equal rows keep the existing configuration.
bool candidate_wins(const pos_t *cand, const pos_t *cur, size_t ntags)
{
    for (size_t t = 1; t < ntags; t += 2) {
        const pos_t c = cand[2 * t], e = cur[2 * t];
        if (c == e) continue;
        return e != POS_UNSEEN && e < c;
    }
    return false;
}

// candidate_wins for the row that apply_tag would make of `src` with `tag`
// at the current position, read off `src` without making it: only the
// leftmost occurrences of the tag and, for a negative tag, of its range
// differ.
bool tagged_candidate_wins(const bctx_t &ctx, const pos_t *src, tag_info_t tag,
                           const pos_t *cur)
{
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size(), i = tag.idx;
    const pos_t v = tag.neg ? POS_ABSENT : pos_at(ctx.step);
    const size_t lo = tag.neg ? tags[i].neg_lo : i, hi = tag.neg ? tags[i].neg_hi : i;

    for (size_t t = 1; t < ntags; t += 2) {
        const pos_t c = t == i ? v : (lo <= t && t < hi ? POS_ABSENT : src[2 * t]);
        const pos_t e = cur[2 * t];
        if (c == e) continue;
        return e != POS_UNSEEN && e < c;
    }
    return false;
}

// The part of a relaxation that both closure schedules share: configuration
// y, whose row is the row it continues, enters the closure or replaces the
// configuration there. A state with more than one incoming arc keeps the
// configuration it holds unless the candidate's row wins. Coming through a
// tag state (`tag` not null), y gets a new row, a copy with the tag applied,
// once it is known to be taken. Returns false if y is discarded.
HOT_INLINE bool take(bctx_t &ctx, conf_t y, const tag_info_t *tag)
{
    nfa_state_t *t = y.state;
    const size_t ntags = ctx.nfa.tags.size();
    const uint32_t pos = t->closure_pos;

    // A state with one incoming arc is reached by one path only: the new
    // configuration is an improvement of the same path, taken unchecked.
    if (pos != nfa_state_t::NOT_IN_CLOSURE && t->in_degree >= 2) {
        if (ntags == 0) return false;
        const pos_t *src = row(ctx, y.hidx), *cur = row(ctx, ctx.closure[pos].hidx);
        const bool wins = tag
            ? tagged_candidate_wins(ctx, src, *tag, cur)
            : candidate_wins(src, cur, ntags);
        if (!wins) return false;
    }

    if (tag) {
        const int32_t r = new_row(ctx);
        pos_t *p = row(ctx, r);
        copy_row(p, row(ctx, y.hidx), ntags);
        apply_tag(ctx, p, *tag);
        y.hidx = r;
    }
    ref_row(ctx, y.hidx);

    if (pos == nfa_state_t::NOT_IN_CLOSURE) {
        t->closure_pos = static_cast<uint32_t>(ctx.closure.size());
        ctx.closure.push_back(y);
        return true;
    }
    conf_t &z = ctx.closure[pos];
    unref_row(ctx, z.hidx);
    z = y;
    return true;
}

inline const tag_info_t *arc_tag(const nfa_state_t *from)
{
    return from->kind == nfa_state_t::TAG ? &from->tag.info : nullptr;
}

// Range and final states have no epsilon arcs: their scan relaxes nothing,
// so the schedules give them no place. Their configurations are taken as
// they come, and the order in which the schedules take the other states is
// what it would be with them (a state that the top-sort pass pushes and
// finishes at once, or that the queue takes at its number, sits between
// relaxations that it does not change).
inline bool is_sink(const nfa_state_t *s)
{
    return s->kind == nfa_state_t::RAN || s->kind == nfa_state_t::FIN;
}

// GOR1 relaxation: returns true if the state was pushed onto the top-sort
// stack. A state on that stack is being scanned, so a path back to it closes
// a loop and is dropped; a finished state that improved is marked for the
// linear pass to rescan.
HOT_INLINE bool relax_gor1(bctx_t &ctx, const conf_t &y, const tag_info_t *tag, filter_t f)
{
    nfa_state_t *t = y.state;
    if (!f.wants(t)) return false;
    if (t->status == 1) return false;
    if (!take(ctx, y, tag)) return false;
    if (is_sink(t)) return false;

    if (t->status == 0) {
        ctx.topsort_stack.push_back(t);
        t->next_arc = 0;
        return true;
    }
    t->active = 1;
    return false;
}

// GTOP relaxation: a state that improved is queued unless it already is.
HOT_INLINE void relax_gtop(bctx_t &ctx, const conf_t &y, const tag_info_t *tag, filter_t f)
{
    nfa_state_t *t = y.state;
    if (!f.wants(t)) return;
    if (!take(ctx, y, tag)) return;
    if (is_sink(t)) return;

    if (!t->active) {
        t->active = 1;
        ctx.gtop_queue.push(t);
    }
}

// GOR1 scan of state `s` from its next unscanned arc. With `all` false it
// stops after the first arc that pushes a state, so that the depth-first
// pass descends there first. Returns whether any arc pushed a state.
HOT_INLINE bool scan(bctx_t &ctx, nfa_state_t *s, bool all, filter_t f)
{
    const conf_t x = ctx.closure[s->closure_pos];
    bool pushed = false;

    switch (s->kind) {
    case nfa_state_t::ALT:
        if (s->next_arc == 0) {
            pushed = relax_gor1(ctx, {s->alt.out1, x.origin, x.hidx}, nullptr, f);
            s->next_arc = 1;
            if (pushed && !all) return true;
        }
        if (s->next_arc == 1) {
            pushed = relax_gor1(ctx, {s->alt.out2, x.origin, x.hidx}, nullptr, f)
                || pushed;
            s->next_arc = 2;
        }
        return pushed;
    case nfa_state_t::TAG:
        if (s->next_arc == 0) {
            pushed = relax_gor1(ctx, {s->tag.out, x.origin, x.hidx}, arc_tag(s), f);
            s->next_arc = 1;
        }
        return pushed;
    case nfa_state_t::RAN:
    case nfa_state_t::FIN:
        break;
    }
    return false;
}

// Seeds a closure with `reach`, then drops the names that `reach` held.
template<typename relax_t>
void seed(bctx_t &ctx, relax_t relax)
{
    for (const conf_t &x : ctx.reach) relax(x);
    for (const conf_t &x : ctx.reach) unref_row(ctx, x.hidx);
    ctx.reach.clear();
}

void closure_gor1(bctx_t &ctx, filter_t f)
{
    std::vector<nfa_state_t*> &topsort = ctx.topsort_stack;
    std::vector<nfa_state_t*> &linear = ctx.linear_stack;

    // The reverse of `reach`: the top-sort stack pops its first
    // configuration first.
    std::reverse(ctx.reach.begin(), ctx.reach.end());
    seed(ctx, [&ctx, f](const conf_t &x) { relax_gor1(ctx, x, nullptr, f); });

    for (;;) {
        // Top-sort pass: depth first; a state whose arcs push nothing more is
        // finished and goes onto the linear stack, which thus holds the
        // states in reverse topological order.
        while (!topsort.empty()) {
            nfa_state_t *s = topsort.back();
            if (s->status == 2) {
                topsort.pop_back();
                continue;
            }
            s->status = 1;
            if (!scan(ctx, s, false, f)) {
                s->status = 2;
                topsort.pop_back();
                linear.push_back(s);
            }
        }
        if (linear.empty()) break;

        // Linear pass: in topological order, rescan the states that improved
        // after they were finished; a state reset to unvisited that improves
        // again starts a new top-sort pass.
        while (!linear.empty()) {
            nfa_state_t *s = linear.back();
            linear.pop_back();
            if (s->active) {
                s->active = 0;
                s->next_arc = 0;
                scan(ctx, s, true, f);
            }
            s->status = 0;
        }
        if (topsort.empty()) break;
    }
}

void closure_gtop(bctx_t &ctx, filter_t f)
{
    seed(ctx, [&ctx, f](const conf_t &x) { relax_gtop(ctx, x, nullptr, f); });

    while (!ctx.gtop_queue.empty()) {
        nfa_state_t *s = ctx.gtop_queue.top();
        ctx.gtop_queue.pop();
        s->active = 0;
        const conf_t x = ctx.closure[s->closure_pos];

        switch (s->kind) {
        case nfa_state_t::ALT:
            relax_gtop(ctx, {s->alt.out1, x.origin, x.hidx}, nullptr, f);
            relax_gtop(ctx, {s->alt.out2, x.origin, x.hidx}, nullptr, f);
            break;
        case nfa_state_t::TAG:
            relax_gtop(ctx, {s->tag.out, x.origin, x.hidx}, arc_tag(s), f);
            break;
        case nfa_state_t::RAN:
        case nfa_state_t::FIN:
            break;
        }
    }
}

// The epsilon closure of the forward pass: depth first from `reach`, first
// arrival wins. Tags are passed over; only reachability matters here.
void closure_forward(bctx_t &ctx, filter_t f)
{
    std::vector<conf_t> &reach = ctx.reach, &closure = ctx.closure;

    closure.clear();
    while (!reach.empty()) {
        const conf_t x = reach.back();
        reach.pop_back();
        nfa_state_t *s = x.state;
        if (s->closure_pos != nfa_state_t::NOT_IN_CLOSURE || !f.wants(s)) continue;

        s->closure_pos = static_cast<uint32_t>(closure.size());
        closure.push_back(x);

        switch (s->kind) {
        case nfa_state_t::ALT:
            reach.push_back({s->alt.out2, 0, 0});
            reach.push_back({s->alt.out1, 0, 0});
            break;
        case nfa_state_t::TAG:
            reach.push_back({s->tag.out, 0, 0});
            break;
        case nfa_state_t::RAN:
        case nfa_state_t::FIN:
            break;
        }
    }
}

// Replayed closures.
//
// A step whose configurations all name one row R computes a closure that is
// a function of its start states (in order) and of a small class of R. Every
// row that the closure makes is R with the tags of one path applied; each
// tag written in the step gets the current position v, or absent. The
// comparisons of a relaxation read the leftmost occurrences of closing tags
// of two such rows, and for a tag that both paths wrote, or that neither
// did, the values do not depend on R (neither wrote it: both are R's value
// and compare equal). For a tag that only one path wrote, one side is v or
// absent and the other is R's leftmost occurrence e, which is not met
// (POS_UNSEEN), absent (POS_ABSENT), or a position met in an earlier step,
// which lies to the right, so e > v. By the comparison of candidate_wins,
// with x the written value:
//
//     R's e      candidate x, existing e      candidate e, existing x
//     not met    x != e, e not met: loses     e < x: loses
//     absent     x = v wins, x = absent ties  loses (x >= e)
//     right      loses (e > x)                wins (x < e)
//
// Each outcome depends only on the class of e (not met, absent, to the
// right), never on which position to the right, and the schedules are
// deterministic; so the closure, the order in which its states enter it and
// the tags applied on the path that each state keeps are the same for every
// R of one class on the closing tags that the closure can write (the other
// tags are never compared). A step starts from one configuration wherever
// the reversed expression is unambiguous, as in long runs inside a group,
// and so most steps of typical expressions are such steps.
//
// The cache key is thus (start states, classes of R on the closing tags
// written in their epsilon closures). On a miss the closure runs, without
// the byte filter, from a row that holds those classes and nothing else: a
// position to the right as POS_RIGHT, every other tag not met. Its range
// and final states, in closure order, are stored with the net operations
// that their rows differ by: a leftmost occurrence that changed was last set
// to v or absent on the path; a rightmost one that changed was not met and
// was first set to v or absent. A write that leaves the row as it was (an
// absent tag marked absent again) is not seen and need not be: every R of
// the class holds the same value there. The rightmost occurrence of a tag
// is set only where R had not met the tag, as apply_tag does; for the
// classed tags that is exactly the class "not met", as the two occurrences
// are written together the first time. Replay keeps, as the byte filter
// would, the states whose closure byte set holds the next byte: the
// filtered closure is the unfiltered one restricted to them (see the
// closure byte sets above), in the same order.
//
// A step whose one kept state goes on alone needs the key of the next step,
// which the entry and the item mostly determine: the next start state is
// the item's successor, and the row's class on a closing tag is known from
// the entry's key or from the item's own writes (a position written now is
// to the right of the next step). The item then links to the next entry,
// and the link is taken without computing the key when the row's classes
// on the few tags that neither fixes (at most two) match the next entry's
// key. Links live in the entries' storage, so emptying the cache drops
// them with the entries.

const pos_t POS_RIGHT = 0xFFFFFFFFu;  // stands for any position to the right

inline uint32_t pos_class(pos_t p)
{
    return p < 2 ? p : 2;
}

inline unsigned lowest_bit(uint64_t m)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(m));
#else
    unsigned j = 0;
    while (!((m >> j) & 1u)) ++j;
    return j;
#endif
}

inline uint64_t mix64(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// Adds to `mask` the closing tags that a tag transition writes, as bits j of
// tags 2j + 1: its own tag and, for a negative tag, those of its range.
void add_closing_bits(const std::vector<Tag> &tags, tag_info_t tag, uint64_t *mask)
{
    auto add = [mask](size_t t) {
        if (t & 1u) mask[(t >> 1) / 64] |= uint64_t(1) << ((t >> 1) % 64);
    };
    add(tag.idx);
    if (tag.neg) {
        for (size_t k = tags[tag.idx].neg_lo; k < tags[tag.idx].neg_hi; ++k) add(k);
    }
}

// The closure of a cached entry applied to row r: the kept states enter the
// closure in their stored order, each with r itself or a new row of r with
// its operations applied.
HOT_INLINE void replay(bctx_t &ctx, const backward_cache_t::entry_t &e, int32_t r, filter_t f)
{
    typedef backward_cache_t bc_t;
    const uint32_t *w = ctx.backward_cache.words.data() + e.items;
    const size_t ntags = ctx.nfa.tags.size();
    const pos_t now = pos_at(ctx.step);

    for (uint32_t i = 0; i < e.nitems; ++i) {
        nfa_state_t *s = &ctx.nfa.states[w[0]];
        const uint32_t n = w[1];
        const uint32_t *op = w + backward_cache_t::ITEM_HEAD;
        w += backward_cache_t::ITEM_HEAD + n;
        if (!f.wants(s)) continue;

        int32_t h = r;
        if (n != 0) {
            h = new_row(ctx);
            pos_t *p = row(ctx, h);
            copy_row(p, row(ctx, r), ntags);
            for (const uint32_t *end = op + n; op != end; ++op) {
                const uint32_t o = *op, t = o & bc_t::TAG_MASK;
                p[2 * t] = (o & bc_t::LEFT_ABSENT) ? POS_ABSENT : now;
                if ((o & bc_t::RIGHT_SET) && p[2 * t + 1] == POS_UNSEEN) {
                    p[2 * t + 1] = (o & bc_t::RIGHT_ABSENT) ? POS_ABSENT : now;
                }
            }
        }
        ref_row(ctx, h);
        ctx.closure.push_back({s, 0, h});
    }
}

// Runs the closure of `reach`, whose configurations all name one row, from
// the row of the class that the key (start states, then the classes of the
// closing tags of `mask`, 2 bits per tag, 16 tags a word) describes, stores
// it as an entry under the key and returns the entry; `reach` is consumed.
// The cache is emptied first if the entry might not fit.
const backward_cache_t::entry_t &fill_entry(bctx_t &ctx, const uint32_t *key, size_t nkey,
                                            size_t k, const uint64_t *mask, uint32_t hash)
{
    typedef backward_cache_t bc_t;
    bc_t &bc = ctx.backward_cache;
    const size_t ntags = ctx.nfa.tags.size();
    const uint32_t *classes = key + k;
    ++bc.misses;

    // The row of the class, held until the closure is folded.
    const int32_t syn = new_row(ctx);
    pos_t *q = row(ctx, syn);
    std::fill(q, q + 2 * ntags, POS_UNSEEN);
    for (size_t w = 0; w < bc.mask_words; ++w) {
        for (uint64_t m = mask[w]; m != 0; m &= m - 1) {
            const size_t j = 64 * w + lowest_bit(m);
            const uint32_t c = (classes[j / 16] >> (2 * (j % 16))) & 3u;
            const pos_t v = c == 0 ? POS_UNSEEN : c == 1 ? POS_ABSENT : POS_RIGHT;
            q[2 * (2 * j + 1)] = q[2 * (2 * j + 1) + 1] = v;
        }
    }
    ref_row(ctx, syn);
    for (conf_t &x : ctx.reach) {
        unref_row(ctx, x.hidx);
        ref_row(ctx, syn);
        x.hidx = syn;
    }

    const filter_t all(ctx, false, 0);
    ctx.closure.clear();
    if (ctx.flags & REG_GTOP) {
        closure_gtop(ctx, all);
    } else {
        closure_gor1(ctx, all);
    }

    // An entry takes at most min_words words.
    if (bc.nentries == bc.entries.size() || bc.words.size() - bc.nwords < bc.min_words) {
        bc.flush();
    }
    bc_t::entry_t &e = bc.entries[bc.nentries];
    e.hash = hash;
    e.key = static_cast<uint32_t>(bc.nwords);
    e.nkey = static_cast<uint32_t>(nkey);
    std::copy(key, key + nkey, bc.words.begin() + static_cast<ptrdiff_t>(bc.nwords));
    bc.nwords += nkey;
    e.items = static_cast<uint32_t>(bc.nwords);
    e.nitems = 0;

    for (const conf_t &x : ctx.closure) {
        nfa_state_t *s = x.state;
        if (is_sink(s)) {
            uint32_t *w = bc.words.data() + bc.nwords;
            const pos_t *a = row(ctx, x.hidx);
            uint32_t n = 0;
            for (size_t t = 0; t < ntags; ++t) {
                if (a[2 * t] == q[2 * t]) continue;
                assert(a[2 * t] == POS_ABSENT || a[2 * t] == pos_at(ctx.step));
                uint32_t o = static_cast<uint32_t>(t);
                if (a[2 * t] == POS_ABSENT) o |= bc_t::LEFT_ABSENT;
                if (a[2 * t + 1] != q[2 * t + 1]) {
                    assert(q[2 * t + 1] == POS_UNSEEN);
                    o |= bc_t::RIGHT_SET;
                    if (a[2 * t + 1] == POS_ABSENT) o |= bc_t::RIGHT_ABSENT;
                }
                w[bc_t::ITEM_HEAD + n++] = o;
            }
            w[0] = static_cast<uint32_t>(state_index(ctx.nfa, s));
            w[1] = n;
            w[2] = w[3] = w[4] = 0;
            bc.nwords += bc_t::ITEM_HEAD + n;
            ++e.nitems;
        }
        s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        s->next_arc = 0;
        unref_row(ctx, x.hidx);
    }
    ctx.closure.clear();
    unref_row(ctx, syn);

    // Fewer entries than slots: a free slot ends every probe.
    const size_t smask = bc.slots.size() - 1;
    size_t i = hash & smask;
    while (bc.slots[i] != 0) i = (i + 1) & smask;
    bc.slots[i] = static_cast<uint32_t>(++bc.nentries);
    return e;
}

// The entry of the step whose configurations are `reach`, if they all name
// one row: looked up, or filled on a miss. Returns null, leaving `reach` as
// it is, for a step that the cache does not serve; otherwise `reach` is
// consumed and its row, *rp, is held once for the caller.
const backward_cache_t::entry_t *find_entry(bctx_t &ctx, int32_t *rp)
{
    backward_cache_t &bc = ctx.backward_cache;
    std::vector<conf_t> &reach = ctx.reach;
    const size_t k = reach.size();
    if (!bc.enabled || k == 0 || k > backward_cache_t::MAX_START) return nullptr;

    const int32_t r = reach[0].hidx;
    const size_t mw = bc.mask_words;
    uint64_t *mask = bc.mask_scratch.data();
    uint32_t *key = bc.key_scratch.data();
    for (size_t w = 0; w < mw; ++w) mask[w] = 0;
    for (size_t i = 0; i < k; ++i) {
        if (reach[i].hidx != r) return nullptr;
        const uint32_t s = static_cast<uint32_t>(state_index(ctx.nfa, reach[i].state));
        key[i] = s;
        const uint64_t *m = &bc.tag_masks[mw * s];
        for (size_t w = 0; w < mw; ++w) mask[w] |= m[w];
    }

    // The classes of row r on the closing tags of the mask.
    const pos_t *p = row(ctx, r);
    uint32_t *classes = key + k;
    const size_t nkey = k + bc.class_words;
    for (size_t w = 0; w < bc.class_words; ++w) classes[w] = 0;
    for (size_t w = 0; w < mw; ++w) {
        for (uint64_t m = mask[w]; m != 0; m &= m - 1) {
            const size_t j = 64 * w + lowest_bit(m);
            classes[j / 16] |= pos_class(p[2 * (2 * j + 1)]) << (2 * (j % 16));
        }
    }
    uint64_t h = nkey;
    for (size_t i = 0; i < nkey; ++i) h = (h + key[i]) * 0x9E3779B97F4A7C15ull;
    h = mix64(h);
    const uint32_t hash = static_cast<uint32_t>(h ^ (h >> 32));

    const backward_cache_t::entry_t *e = nullptr;
    const size_t smask = bc.slots.size() - 1;
    for (size_t i = hash & smask; bc.slots[i] != 0; i = (i + 1) & smask) {
        const backward_cache_t::entry_t &x = bc.entries[bc.slots[i] - 1];
        if (x.hash != hash || x.nkey != nkey) continue;
        const uint32_t *y = bc.words.data() + x.key;
        size_t j = 0;
        while (j < nkey && y[j] == key[j]) ++j;
        if (j == nkey) {
            e = &x;
            break;
        }
    }

    *rp = r;
    ref_row(ctx, r);
    if (e) {
        ++bc.hits;
        for (const conf_t &x : reach) unref_row(ctx, x.hidx);
        reach.clear();
        return e;
    }
    return &fill_entry(ctx, key, nkey, k, mask, hash);
}

// The closure of a step whose configurations all name one row, replayed
// from the cache into `closure`. Returns false, leaving `reach` as it is,
// for a step that the cache does not serve.
bool cached_closure(bctx_t &ctx, filter_t f)
{
    int32_t r;
    const backward_cache_t::entry_t *e = find_entry(ctx, &r);
    if (!e) return false;
    replay(ctx, *e, r, f);
    unref_row(ctx, r);
    return true;
}

// The item of an entry that a step kept alone, remembered for the next
// step: its link slot (item word 2) names the entry of the step that
// follows it, once known, so that the step skips the key.
struct link_t {
    uint32_t *item = nullptr;
    const backward_cache_t::entry_t *from = nullptr;
    uint64_t epoch = 0;  // the cache's flush count when the item was kept
};

// Whether the key of the step after `item` of entry `from` (one
// configuration, in state `next`) is a function of the two and of the
// row's class on at most two more closing tags. Every closing tag that
// `next`'s closure can write is one whose class `from`'s key holds, one that
// the item writes (absent, or a position to the right of the next step), or
// one that neither touches, whose class is then the row's as it was: those
// last ones, at most two, go to extra[0] and extra[1] as tag index + 1
// (0 for none), to be checked against the next entry's key.
bool linkable(const backward_cache_t &bc, const backward_cache_t::entry_t &from,
              const uint32_t *item, uint32_t next, uint32_t extra[2])
{
    const size_t mw = bc.mask_words;
    const uint32_t *start = bc.words.data() + from.key;
    size_t nextra = 0;
    extra[0] = extra[1] = 0;
    for (size_t w = 0; w < mw; ++w) {
        uint64_t need = bc.tag_masks[mw * next + w];
        for (size_t i = 0; i + bc.class_words < from.nkey; ++i) {
            need &= ~bc.tag_masks[mw * start[i] + w];
        }
        for (uint32_t i = 0; i < item[1]; ++i) {
            const uint32_t t = item[backward_cache_t::ITEM_HEAD + i] & backward_cache_t::TAG_MASK;
            if ((t & 1u) && (t >> 1) / 64 == w) need &= ~(uint64_t(1) << ((t >> 1) % 64));
        }
        for (; need != 0; need &= need - 1) {
            if (nextra == 2) return false;
            extra[nextra++] = static_cast<uint32_t>(2 * (64 * w + lowest_bit(need)) + 1) + 1;
        }
    }
    return true;
}

// Whether row p has the classes that the key of entry e (one start state)
// holds for the extra tags of a link.
inline bool extra_classes_match(const backward_cache_t &bc, const backward_cache_t::entry_t &e,
                                const pos_t *p, const uint32_t *extra)
{
    const uint32_t *classes = bc.words.data() + e.key + 1;
    for (size_t i = 0; i < 2 && extra[i] != 0; ++i) {
        const uint32_t t = extra[i] - 1, j = t >> 1;
        if (pos_class(p[2 * t]) != ((classes[j / 16] >> (2 * (j % 16))) & 3u)) return false;
    }
    return true;
}

// A whole step served by the cache, at an offset other than 0: the closure
// of `reach` replayed, and the byte to the left taken, so that `reach`
// holds the next step's configurations. Where one configuration goes on
// from a row that nothing else names, its tags are applied to the row in
// place. Returns false, leaving everything as it is, for a step that the
// cache does not serve.
bool cached_step(bctx_t &ctx, filter_t f, link_t &link)
{
    typedef backward_cache_t bc_t;
    bc_t &bc = ctx.backward_cache;
    const bc_t::entry_t *e;
    int32_t r;
    if (link.item && link.epoch == bc.flushes && link.item[2] != 0
        && extra_classes_match(bc, bc.entries[link.item[2] - 1], row(ctx, ctx.reach[0].hidx),
                               link.item + 3)) {
        // `reach` is the one configuration that the item made; its name of
        // the row becomes the hold.
        e = &bc.entries[link.item[2] - 1];
        r = ctx.reach[0].hidx;
        ctx.reach.clear();
        ++bc.hits;
    } else {
        const uint64_t epoch = bc.flushes;
        const uint32_t next = ctx.reach.size() == 1
            ? static_cast<uint32_t>(state_index(ctx.nfa, ctx.reach[0].state)) : 0;
        e = find_entry(ctx, &r);
        if (!e) {
            link.item = nullptr;
            return false;
        }
        uint32_t extra[2];
        if (link.item && link.epoch == epoch && bc.flushes == epoch
            && e->nkey == 1 + bc.class_words && linkable(bc, *link.from, link.item, next, extra)) {
            link.item[2] = static_cast<uint32_t>(e - bc.entries.data()) + 1;
            link.item[3] = extra[0];
            link.item[4] = extra[1];
        }
    }

    // The items that take the byte: range states whose byte set holds it.
    uint32_t **kept = bc.kept_scratch.data();
    size_t nkept = 0;
    uint32_t *w = bc.words.data() + e->items;
    for (uint32_t i = 0; i < e->nitems; ++i) {
        if (f.wants(&ctx.nfa.states[w[0]])) kept[nkept++] = w;
        w += bc_t::ITEM_HEAD + w[1];
    }

    const pos_t now = pos_at(ctx.step);
    --ctx.cursor;
    --ctx.step;
    if (nkept == 1 && ctx.row_refs[r] == 1) {
        uint32_t *it = kept[0];
        pos_t *p = row(ctx, r);
        for (const uint32_t *op = it + bc_t::ITEM_HEAD, *end = op + it[1]; op != end; ++op) {
            const uint32_t o = *op, t = o & bc_t::TAG_MASK;
            p[2 * t] = (o & bc_t::LEFT_ABSENT) ? POS_ABSENT : now;
            if ((o & bc_t::RIGHT_SET) && p[2 * t + 1] == POS_UNSEEN) {
                p[2 * t + 1] = (o & bc_t::RIGHT_ABSENT) ? POS_ABSENT : now;
            }
        }
        const nfa_state_t &s = ctx.nfa.states[it[0]];
        assert(s.kind == nfa_state_t::RAN);
        ctx.reach.push_back({s.ran.out, it[0], r});
        link = {it, e, bc.flushes};
        return true;
    }

    for (size_t i = 0; i < nkept; ++i) {
        const uint32_t *it = kept[i];
        int32_t h = r;
        if (it[1] != 0) {
            h = new_row(ctx);
            pos_t *p = row(ctx, h);
            copy_row(p, row(ctx, r), ctx.nfa.tags.size());
            for (const uint32_t *op = it + bc_t::ITEM_HEAD, *end = op + it[1]; op != end; ++op) {
                const uint32_t o = *op, t = o & bc_t::TAG_MASK;
                p[2 * t] = (o & bc_t::LEFT_ABSENT) ? POS_ABSENT : now;
                if ((o & bc_t::RIGHT_SET) && p[2 * t + 1] == POS_UNSEEN) {
                    p[2 * t + 1] = (o & bc_t::RIGHT_ABSENT) ? POS_ABSENT : now;
                }
            }
        }
        ref_row(ctx, h);
        const nfa_state_t &s = ctx.nfa.states[it[0]];
        assert(s.kind == nfa_state_t::RAN);
        ctx.reach.push_back({s.ran.out, it[0], h});
    }
    unref_row(ctx, r);
    link = {nkept == 1 ? kept[0] : nullptr, e, bc.flushes};
    return true;
}

// The forward pass's lazy DFA. The forward closure keeps the final state
// whatever the next byte (its closure byte set is full), so whether a step
// reaches it depends on the set the step starts from alone; the set that the
// next step starts from depends on the set and the byte. The closure
// is run by closure_forward, exactly as without the DFA, the first time a
// transition is taken.

// The DFA state of the set in d.scratch (sorted, distinct), added if new.
// Adding to a full DFA empties it first, which `flushed` reports.
uint32_t forward_state(bctx_t &ctx, bool *flushed)
{
    forward_dfa_t &d = ctx.forward_dfa;
    const std::vector<uint32_t> &set = d.scratch;
    uint64_t h = set.size();
    for (uint32_t x : set) h = (h + x) * 0x9E3779B97F4A7C15ull;
    h = mix64(h);
    const uint32_t hash = static_cast<uint32_t>(h ^ (h >> 32));
    const size_t smask = d.slots.size() - 1;
    for (size_t i = hash & smask; d.slots[i] != 0; i = (i + 1) & smask) {
        const uint32_t q = d.slots[i] - 1;
        if (d.hashes[q] == hash && d.set_len[q] == set.size()
            && std::equal(set.begin(), set.end(), d.sets.begin() + d.set_at[q])) {
            return q;
        }
    }

    if (d.nstates == d.max_states || d.sets.size() - d.nsets < set.size()) {
        // Each state's transitions are cleared when it is added.
        d.flush();
        *flushed = true;
    }
    const uint32_t q = static_cast<uint32_t>(d.nstates++);
    d.hashes[q] = hash;
    d.set_at[q] = static_cast<uint32_t>(d.nsets);
    d.set_len[q] = static_cast<uint32_t>(set.size());
    std::copy(set.begin(), set.end(), d.sets.begin() + static_cast<ptrdiff_t>(d.nsets));
    d.nsets += set.size();
    std::fill(d.next.get() + 256 * size_t(q), d.next.get() + 256 * size_t(q + 1),
              forward_dfa_t::UNKNOWN);

    // Whether the final state is in the closure: a closure that keeps every
    // state.
    const nfa_t &fwd = *ctx.forward_nfa;
    ctx.reach.clear();
    for (uint32_t x : set) ctx.reach.push_back({&fwd.states[x], 0, 0});
    closure_forward(ctx, filter_t(ctx, false, 0));
    bool fin = false;
    for (const conf_t &x : ctx.closure) {
        x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        fin = fin || x.state->kind == nfa_state_t::FIN;
    }
    ctx.closure.clear();
    d.final[q] = fin;

    size_t i = hash & smask;
    while (d.slots[i] != 0) i = (i + 1) & smask;
    d.slots[i] = q + 1;
    return q;
}

// The transition of DFA state q on byte c (not NUL), worked out by the
// forward simulation's step: DEAD or the next state + 1.
uint32_t forward_transition(bctx_t &ctx, uint32_t q, uint32_t c)
{
    forward_dfa_t &d = ctx.forward_dfa;
    const nfa_t &fwd = *ctx.forward_nfa;
    ctx.reach.clear();
    for (uint32_t i = 0; i < d.set_len[q]; ++i) {
        ctx.reach.push_back({&fwd.states[d.sets[d.set_at[q] + i]], 0, 0});
    }
    closure_forward(ctx, filter_t(ctx, true, c));
    d.scratch.clear();
    for (const conf_t &x : ctx.closure) {
        nfa_state_t *s = x.state;
        s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        if (s->kind == nfa_state_t::RAN && ctx.accepts(s, c)) {
            d.scratch.push_back(static_cast<uint32_t>(state_index(fwd, s->ran.out)));
        }
    }
    ctx.closure.clear();
    if (d.scratch.empty()) {
        d.next[256 * size_t(q) + c] = forward_dfa_t::DEAD;
        return forward_dfa_t::DEAD;
    }
    std::sort(d.scratch.begin(), d.scratch.end());
    d.scratch.erase(std::unique(d.scratch.begin(), d.scratch.end()), d.scratch.end());
    bool flushed = false;
    const uint32_t to = forward_state(ctx, &flushed) + 1;
    if (!flushed) d.next[256 * size_t(q) + c] = to;
    return to;
}

// The forward pass by the lazy DFA: sets ctx.rule and ctx.marker as the
// simulation does (the marker one past the byte after the longest match).
void forward_pass_dfa(bctx_t &ctx, const char *string)
{
    forward_dfa_t &d = ctx.forward_dfa;
    const nfa_t &fwd = *ctx.forward_nfa;
    d.scratch.assign(1, static_cast<uint32_t>(state_index(fwd, fwd.root)));
    bool flushed = false;
    uint32_t q = forward_state(ctx, &flushed);
    const char *p = string;
    for (;;) {
        const uint32_t c = static_cast<unsigned char>(*p++);
        if (d.final[q]) {
            ctx.rule = 0;
            ctx.marker = p;
        }
        if (c == 0) break;
        uint32_t to = d.next[256 * size_t(q) + c];
        if (to == forward_dfa_t::UNKNOWN) to = forward_transition(ctx, q, c);
        if (to == forward_dfa_t::DEAD) break;
        q = to - 1;
    }
    ctx.cursor = p;
    ctx.reach.clear();
}

// The final state is in the backward closure: the reversed expression
// matches from the current position to the end of the match. The rightmost
// occurrence of every tag is its value; only the record made at offset 0,
// the last one, is reported.
void record_match(bctx_t &ctx, const conf_t &fin)
{
    const size_t ntags = ctx.nfa.tags.size();
    const pos_t *pairs = row(ctx, fin.hidx);

    ctx.marker = ctx.cursor;
    ctx.rule = 0;
    for (size_t t = 0; t < ntags; ++t) {
        ctx.match_offsets[t] = pos_offset(pairs[2 * t + 1]);
    }
}

} // namespace

int regexec_nfa_posix_backward(const regex_t *preg, const char *string,
                               size_t nmatch, regmatch_t pmatch[], int /* eflags */)
{
    bctx_t &ctx = *static_cast<bctx_t*>(preg->simctx);
    const nfa_t &nfa = ctx.nfa;
    const nfa_t &fwd = *ctx.forward_nfa;
    const size_t ntags = nfa.tags.size();

    // Forward pass: the end of the longest match.
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
    ctx.hidx = 0;
    ctx.step = 0;
    ctx.rule = Rule::NONE;
    ctx.cursor = ctx.marker = string;
    ctx.sorted_confs.clear();
    if (!fwd.root || !nfa.root) return REG_NOMATCH;
    if (ctx.forward_dfa.enabled) {
        forward_pass_dfa(ctx, string);
    } else {
        ctx.reach.push_back({fwd.root, 0, 0});

        for (;;) {
            const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
            closure_forward(ctx, filter_t(ctx, true, c));
            if (c == 0 || ctx.closure.empty()) break;

            for (size_t i = ctx.closure.size(); i > 0; --i) {
                nfa_state_t *s = ctx.closure[i - 1].state;
                s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
                if (s->kind == nfa_state_t::FIN) {
                    ctx.rule = 0;
                    ctx.marker = ctx.cursor;
                } else if (s->kind == nfa_state_t::RAN && ctx.accepts(s, c)) {
                    ctx.reach.push_back({s->ran.out, 0, 0});
                }
            }
            ++ctx.step;
        }

        // The loop ended on the terminating NUL (a match may reach the end of
        // the subject) or on an empty closure (nothing to restore).
        for (const conf_t &x : ctx.closure) {
            x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
            if (x.state->kind == nfa_state_t::FIN) {
                ctx.rule = 0;
                ctx.marker = ctx.cursor;
            }
        }
        ctx.reach.clear();
    }

    if (ctx.rule == Rule::NONE) return REG_NOMATCH;
    const uint32_t len = static_cast<uint32_t>(ctx.marker - string - 1);

    // Backward pass setup.
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
    ctx.hidx = 0;
    ctx.step = len;
    ctx.cursor = ctx.marker = string + len;
    ctx.rule = Rule::NONE;
    ctx.sorted_confs.clear();
    reset_rows(ctx);
    const int32_t start = new_row(ctx);
    std::fill(row(ctx, start), row(ctx, start) + ntags * 2, POS_UNSEEN);
    ref_row(ctx, start);
    ctx.reach.push_back({nfa.root, 0, start});

    link_t link;
    for (;;) {
        if (ctx.cursor != string && ctx.backward_cache.enabled) {
            const filter_t f(ctx, true, static_cast<unsigned char>(ctx.cursor[-1]));
            if (cached_step(ctx, f, link)) {
                if (ctx.reach.empty()) break;
                continue;
            }
        }
        link.item = nullptr;
        ctx.closure.clear();

        // The last closure, at offset 0, keeps every state: it is the one
        // that must reach the final state.
        const filter_t f(ctx, ctx.cursor != string,
                         ctx.cursor != string ? static_cast<unsigned char>(ctx.cursor[-1]) : 0u);
        if (ctx.cursor == string && cached_closure(ctx, f)) {
            // Replayed.
        } else if (ctx.flags & REG_GTOP) {
            closure_gtop(ctx, f);
        } else {
            closure_gor1(ctx, f);
        }
        if (ctx.closure.empty()) break;

        // Offset 0 reached: the final state's configuration is the match.
        if (ctx.cursor == string) {
            for (const conf_t &x : ctx.closure) {
                nfa_state_t *s = x.state;
                s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
                s->next_arc = 0;
                if (s->kind == nfa_state_t::FIN) record_match(ctx, x);
            }
            break;
        }

        // Step one byte to the left.
        const uint32_t c = static_cast<unsigned char>(*--ctx.cursor);
        ctx.reach.clear();
        for (const conf_t &x : ctx.closure) {
            nfa_state_t *s = x.state;
            s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
            s->next_arc = 0;
            // A range state that the filter kept takes the byte.
            if (s->kind == nfa_state_t::RAN && (f.word || ctx.accepts(s, c))) {
                // The configuration's name of its row passes to `reach`.
                const uint32_t origin = static_cast<uint32_t>(state_index(nfa, s));
                ctx.reach.push_back({s->ran.out, origin, x.hidx});
                continue;
            }
            if (s->kind == nfa_state_t::FIN) record_match(ctx, x);
            unref_row(ctx, x.hidx);
        }
        --ctx.step;
    }
    ctx.reach.clear();

    if (ctx.rule == Rule::NONE) return REG_NOMATCH;
    write_pmatch(nfa, ctx.match_offsets, string, string + len + 1, nmatch, pmatch);
    return 0;
}

} // namespace libtarvo
} // namespace tarvo
