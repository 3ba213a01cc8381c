// Determinization of a tagged NFA into a tagged DFA.
//
// A subset construction over kernels (Laurikari, "NFAs with tagged
// transitions, their conversion to deterministic automata and application
// to regular expressions", 2000; Trofimovich, "Tagged deterministic finite
// automata with lookahead", 2017). A kernel lists the NFA states a DFA state
// stands for, each with a version vector (the register that holds every
// tag on the path into it) and a lookahead history (tags met after the last
// symbol, applied on the next transition). States are discovered breadth
// first: state i's transitions are built for every symbol class in order,
// and a closure that matches no kernel, even up to a renaming of registers,
// becomes the next state.
//
// Invariant: kernels are hash-consed in `kernels`, so the kernel index is
// the DFA state number, and `dfa.states` grows in step with it.
// Cost: one closure and one state lookup per (state, set of items that move
// together): classes on which the same items move share the result, and a
// class on which no item moves costs nothing (a new state starts with no
// transitions).
#include "src/dfa/determinization.h"

#include <assert.h>
#include <algorithm>
#include <set>
#include <type_traits>

#include "src/dfa/budget.h"
#include "src/encoding/range.h"
#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/re/rule.h"

namespace tarvo {

template<typename history_t>
determ_context_t<history_t>::determ_context_t(const opt_t *opts, Msg &msg,
    const std::string &condname, const nfa_t &nfa, dfa_t &dfa)
    : opts(opts)
    , msg(msg)
    , condname(condname)
    , nfa(nfa)
    , dfa(dfa)
    , allocator()
    , nbytes(0)
    , origin(dfa_t::NIL)
    , target(dfa_t::NIL)
    , symbol(0)
    , actions(nullptr)
    , version_table(nfa.tags.size())
    , history()
    , kernels()
    , buffers{0, nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
        {}, {}, {}, 0, 0}
    , history_cache()
    , history_cache_used()
    , new_versions()
    , new_commands()
    , item_stamp()
    , item_versions()
    , item_hidx()
    , item_result()
    , item_first()
    , item_ncmds()
    , item_cmds()
    , item_clock(0)
    , item_state(dfa_t::NIL)
    , look_tags_x()
    , look_tags_y()
    , look_tags_tmp()
    , tag_counts()
    , look_ids()
    , look_seqs()
    , look_first(1, 0)
    , look_index()
    , sta_commands(nullptr)
    , sta_versions()
    , newest()
    , newest_hash()
    , look()
    , met()
    , look_met()
    , sta_sets()
    , sta_store()
    , sta_store_seqs()
    , sta_store_first()
    , sta_store_tags()
    , sta_store_index()
    , sta_unions()
    , sta_words()
    , sta_items()
    , sta_key_owner()
    , sta_key_memo()
    , sta_all(0)
    , sta_bytes(0)
    , reach()
    , closure()
    , topsort_stack()
    , linear_stack()
    , gtop_queue()
    , new_prectable(nullptr)
    , old_prectable(nullptr)
    , old_prectable_dim(0)
    , leaf_stack(nullptr)
    , sorted_confs()
    , leaf_counts()
    , dfs_stack()
{
    const size_t ntags = nfa.tags.size();
    const size_t nstates = nfa.size;
    const size_t ncores = nfa.ncores;

    history_cache.resize(ntags);
    look_tags_x.reserve(ntags);
    look_tags_y.reserve(ntags);
    look_tags_tmp.reserve(ntags);
    tag_counts.resize(ntags);
    newest.assign(ntags, HIST_ROOT);
    newest_hash.resize(ntags);
    look.assign(ntags, HIST_ROOT);
    // Scratch that grows per closure or per state: room for the usual
    // sizes up front rather than a few reallocations of each at every
    // compile.
    met.reserve(ntags);
    look_met.reserve(ntags);
    new_commands.reserve(ntags);
    item_cmds.reserve(2 * ntags);
    new_versions.reserve(2 * ntags);
    history.nodes.reserve(4 * nstates);
    if constexpr (std::is_same<history_t, phistory_t>::value) history.arcs.reserve(4 * nstates);
    kernels.reserve(64);
    dfa.states.reserve(64);
    look_seqs.reserve(4 * ntags);
    look_first.reserve(64);
    look_index.reserve(64);
    if (opts->stadfa) {
        sta_versions.size_for(ntags, nstates);
        // Store class 0 is the empty history, with the empty set of tags.
        sta_sets.init(ntags);
        sta_words.assign(sta_sets.words_per_set(), 0);
        for (size_t t = 0; t < ntags; ++t) {
            if (!fixed(nfa.tags[t])) sta_words[t / 64] |= uint64_t(1) << (t % 64);
            if (nfa.tags[t].history) sta_history = true;
        }
        sta_all = sta_sets.insert(sta_words.data());
        sta_store.reserve(4 * nstates);
        sta_store_seqs.reserve(4 * ntags);
        sta_store_first.reserve(64);
        sta_store_tags.reserve(64);
        sta_store_index.reserve(64);
        sta_unions.reserve(64);
        sta_store_first.assign(2, 0);
        sta_store_tags.push_back(0);
        sta_store_index.push(hash32(0, nullptr, 0), 0);
    }
    reach.reserve(nstates);
    closure.reserve(nstates);

    if (opts->posix_semantics) {
        // The precedence tables of kernels are ncores x ncores at most.
        check_dfa_budget(0, ncores * ncores * sizeof(int32_t));
        new_prectable = new int32_t[ncores * ncores];
        leaf_stack = new determ_leaf_t[ncores];
        sorted_confs.reserve(ncores);
        leaf_counts.resize(ncores + 1);
        dfs_stack.reserve(nstates);
    }

    if (opts->closure_algorithm == CLOSURE_GTOP) {
        gtop_queue.reserve(nstates);
    } else {
        topsort_stack.reserve(nstates);
        linear_stack.reserve(nstates);
    }
}

template<typename history_t>
determ_context_t<history_t>::~determ_context_t()
{
    delete[] new_prectable;
    delete[] leaf_stack;
    // The allocator goes last, as a member declared before the buffers
    // that point into it; kernels and staDFA commands go with it.
}

template<typename ctx_t>
size_t determ_bytes(const ctx_t &ctx)
{
    const dfa_t &dfa = ctx.dfa;
    const size_t nchars = dfa.nchars;
    const size_t per_state = sizeof(dfa_state_t) + nchars * sizeof(size_t)
        + (nchars + 2) * (sizeof(tcmd_t *) + sizeof(uint32_t));
    size_t n = ctx.nbytes;
    n += ctx.version_table.size() * (ctx.version_table.ntags * sizeof(tagver_t) + 16);
    n += ctx.history.nodes.capacity() * sizeof(ctx.history.nodes[0]);
    n += dfa.states.size() * per_state;
    n += dfa.tcpool.bytes();
    n += (ctx.new_versions.size() + ctx.sta_versions.size()) * 64;
    if (ctx.new_prectable) n += ctx.nfa.ncores * ctx.nfa.ncores * sizeof(int32_t);
    n += ctx.sta_bytes;
    return n;
}

template<typename ctx_t>
uint32_t init_tag_versions(ctx_t &ctx)
{
    dfa_t &dfa = ctx.dfa;
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size();

    ctx.version_table.insert_const(0);
    const uint32_t init = ctx.version_table.insert_succ(1);

    dfa.maxtagver = static_cast<tagver_t>(ntags);

    dfa.final_versions = new tagver_t[ntags];
    for (size_t t = 0; t < ntags; ++t) {
        dfa.final_versions[t] = fixed(tags[t]) ? 0 : ++dfa.maxtagver;
    }

    for (size_t t = 0; t < ntags; ++t) {
        if (!tags[t].history) continue;
        if (dfa.final_versions[t] != 0) dfa.history_versions.insert(dfa.final_versions[t]);
        dfa.history_versions.insert(static_cast<tagver_t>(t + 1));
    }

    return init;
}

nfa_state_t *transition(nfa_state_t *state, uint32_t symbol)
{
    if (state->kind != nfa_state_t::RAN) return nullptr;
    for (const Range *r = state->ran.ranges; r; r = r->next) {
        if (r->low <= symbol && symbol < r->high) return state->ran.out;
    }
    return nullptr;
}

template<typename ctx_t>
void reach_on_symbol(ctx_t &ctx, uint32_t k)
{
    ctx.symbol = k;
    const uint32_t symbol = ctx.dfa.charset[k];

    const kernel_t *kernel = ctx.kernels[ctx.origin];
    ctx.old_prectable = kernel->prectable;
    ctx.old_prectable_dim = kernel->size;

    const bool stadfa = ctx.opts->stadfa;
    ctx.reach.clear();
    for (size_t i = kernel->size; i > 0; --i) {
        nfa_state_t *s = transition(kernel->state[i - 1], symbol);
        if (!s) continue;
        const uint32_t v = stadfa ? 0 : kernel->versions[i - 1];
        ctx.reach.push_back({s, static_cast<uint32_t>(i - 1), v,
            kernel->look_hidx[i - 1], HIST_ROOT});
    }
}

namespace {

// Tags that need several registers at once in some state: for every kernel,
// the distinct versions that the items of one rule hold for the tag.
template<typename ctx_t>
void warn_nondeterministic_tags(const ctx_t &ctx)
{
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const std::vector<Rule> &rules = ctx.nfa.rules;
    std::vector<size_t> maxv(tags.size(), 0);
    std::set<tagver_t> distinct;

    for (uint32_t k = 0; k < ctx.kernels.size(); ++k) {
        const kernel_t *x = ctx.kernels[k];
        for (size_t i = 0; i < x->size; ) {
            const size_t r = x->state[i]->rule;
            size_t j = i;
            while (j < x->size && x->state[j]->rule == r) ++j;
            for (size_t t = rules[r].ltag; t < rules[r].htag; ++t) {
                distinct.clear();
                for (size_t l = i; l < j; ++l) {
                    distinct.insert(ctx.version_table[x->versions[l]][t]);
                }
                if (distinct.size() > maxv[t]) maxv[t] = distinct.size();
            }
            i = j;
        }
    }

    for (const Rule &rule : rules) {
        for (size_t t = rule.ltag; t < rule.htag; ++t) {
            if (maxv[t] < 2) continue;
            ctx.msg.warn.nondeterministic_tags(rule.semact->loc, ctx.condname,
                tags[t].name, maxv[t]);
        }
    }
}

// Symbol classes on which the same items of a kernel move have the same
// reach, so the same closure, versions and target: per origin state, the
// first class with each set of moving items, in an open-addressing table
// keyed by a hash of the items and compared item by item. Clearing resets
// the slots that entries took, so it costs the entries, not the table.
class reach_memo_t {
    struct entry_t {
        uint64_t hash;
        uint32_t first;   // its items are items[first .. first + size)
        uint32_t size;
        uint32_t symbol;  // the class that computed the transition
        uint32_t slot;    // its slot in `slots`
    };
    std::vector<entry_t> entries;
    std::vector<uint32_t> items;
    std::vector<uint32_t> slots;  // entry index + 1, or 0 for a free slot
    size_t mask;

public:
    reach_memo_t() : entries(), items(), slots(), mask(0) {}

    // Forgets every entry; room for `nchars` classes at load at most 1/2.
    void clear(size_t nchars)
    {
        size_t n = 4;
        while (n < 2 * nchars) n *= 2;
        if (slots.size() != n) {
            slots.assign(n, 0);
            mask = n - 1;
        } else {
            for (const entry_t &e : entries) slots[e.slot] = 0;
        }
        entries.clear();
        items.clear();
    }

    // The earlier class of this origin with the same moving items as
    // `reach`, or dfa_t::NIL after recording `reach` as class k's.
    uint32_t find_or_add(const std::vector<clos_t> &reach, uint32_t k)
    {
        uint64_t h = 0xCBF29CE484222325ull ^ reach.size();
        for (const clos_t &x : reach) h = (h ^ x.origin) * 0x100000001B3ull;
        size_t i = static_cast<size_t>(h ^ (h >> 29)) & mask;
        for (; slots[i] != 0; i = (i + 1) & mask) {
            const entry_t &e = entries[slots[i] - 1];
            if (e.hash != h || e.size != reach.size()) continue;
            const uint32_t *p = items.data() + e.first;
            size_t j = 0;
            while (j < reach.size() && p[j] == reach[j].origin) ++j;
            if (j == reach.size()) return e.symbol;
        }
        entries.push_back({h, static_cast<uint32_t>(items.size()),
            static_cast<uint32_t>(reach.size()), k, static_cast<uint32_t>(i)});
        slots[i] = static_cast<uint32_t>(entries.size());
        for (const clos_t &x : reach) items.push_back(x.origin);
        return dfa_t::NIL;
    }
};

// The items of one kernel that move on each symbol class, listed per class
// in the order reach_on_symbol lists them (last item first), and the
// classes on which anything moves: built once per origin state, so a class
// costs what moves on it instead of a walk over every item's ranges, and a
// class on which nothing moves costs nothing.
//
// A range [low, high) moves the classes whose first symbol it holds, an
// interval of classes. The intervals of each range state are found once
// per determinization (by binary search in the class boundaries) and kept
// by the state's index: kernels list the same NFA states over and over.
// Per kernel, the intervals are counted into a difference array, whose
// running sum is the number of items moving on each class.
class class_items_t {
    static constexpr uint32_t UNKNOWN = 0xFFFFFFFFu;

    std::vector<uint32_t> first;   // class k's items are items[first[k] .. first[k + 1])
    std::vector<uint32_t> items;
    std::vector<uint32_t> moving;  // classes with items, ascending: the first nmoving
    size_t nmoving;
    std::vector<int32_t> delta;    // difference array of the item counts

    // Class intervals of NFA state s (by index):
    // spans[span_first[s] .. span_first[s] + span_size[s]), or span_first[s]
    // UNKNOWN before the state is first met.
    std::vector<uint32_t> span_first;
    std::vector<uint32_t> span_size;
    std::vector<std::pair<uint32_t, uint32_t>> spans;

    // The class intervals of range state s (index si).
    const std::pair<uint32_t, uint32_t> *intervals(const nfa_state_t *s, size_t si,
        const std::vector<uint32_t> &charset, size_t nchars, uint32_t &n)
    {
        if (span_first[si] == UNKNOWN) {
            const auto lo = charset.begin(), hi = charset.begin() + static_cast<ptrdiff_t>(nchars);
            span_first[si] = static_cast<uint32_t>(spans.size());
            for (const Range *r = s->ran.ranges; r; r = r->next) {
                const auto a = std::lower_bound(lo, hi, r->low);
                const auto b = std::lower_bound(a, hi, r->high);
                if (a == b) continue;
                spans.push_back(std::make_pair(static_cast<uint32_t>(a - lo),
                    static_cast<uint32_t>(b - lo)));
            }
            span_size[si] = static_cast<uint32_t>(spans.size()) - span_first[si];
        }
        n = span_size[si];
        return spans.data() + span_first[si];
    }

public:
    class_items_t()
        : first(), items(), moving(), nmoving(0), delta(), span_first(), span_size(), spans() {}

    void build(const kernel_t *kernel, const nfa_t &nfa, const std::vector<uint32_t> &charset,
               size_t nchars)
    {
        if (span_first.size() != nfa.size) {
            span_first.assign(nfa.size, UNKNOWN);
            span_size.assign(nfa.size, 0);
            spans.clear();
            spans.reserve(nfa.size);
        }

        // Item counts per class, by the difference array.
        delta.assign(nchars + 1, 0);
        for (size_t i = 0; i < kernel->size; ++i) {
            const nfa_state_t *s = kernel->state[i];
            if (s->kind != nfa_state_t::RAN) continue;
            uint32_t n;
            const auto *iv = intervals(s, static_cast<size_t>(s - nfa.states), charset, nchars, n);
            for (uint32_t j = 0; j < n; ++j) {
                ++delta[iv[j].first];
                --delta[iv[j].second];
            }
        }

        // first[k + 1] is the start of class k's list until the lists are
        // filled, and its end after.
        first.resize(nchars + 2);
        first[0] = 0;
        moving.resize(nchars);
        nmoving = 0;
        uint32_t count = 0, pos = 0;
        for (size_t k = 0; k < nchars; ++k) {
            count += static_cast<uint32_t>(delta[k]);
            first[k + 1] = pos;
            if (count != 0) moving[nmoving++] = static_cast<uint32_t>(k);
            pos += count;
        }
        first[nchars + 1] = pos;
        items.resize(pos);
        for (size_t i = kernel->size; i > 0; --i) {
            const nfa_state_t *s = kernel->state[i - 1];
            if (s->kind != nfa_state_t::RAN) continue;
            uint32_t n;
            const auto *iv = intervals(s, static_cast<size_t>(s - nfa.states), charset, nchars, n);
            for (uint32_t j = 0; j < n; ++j) {
                for (uint32_t k = iv[j].first; k < iv[j].second; ++k) {
                    items[first[k + 1]++] = static_cast<uint32_t>(i - 1);
                }
            }
        }
    }

    // No item of the kernel moves on class k.
    bool none(uint32_t k) const { return first[k] == first[k + 1]; }

    // The classes on which some item moves, ascending: moving_class(0) to
    // moving_class(nclasses() - 1).
    size_t nclasses() const { return nmoving; }
    uint32_t moving_class(size_t i) const { return moving[i]; }

    // Classes j and k move the same items of the kernel.
    bool same_items(uint32_t j, uint32_t k) const
    {
        // Lists are a few items long: compared inline, not by memcmp.
        const uint32_t n = first[j + 1] - first[j];
        if (n != first[k + 1] - first[k]) return false;
        const uint32_t *p = items.data() + first[j], *q = items.data() + first[k];
        for (uint32_t i = 0; i < n; ++i) {
            if (p[i] != q[i]) return false;
        }
        return true;
    }

    // reach_on_symbol(ctx, k) from the lists.
    template<typename ctx_t>
    void reach(ctx_t &ctx, uint32_t k) const
    {
        const kernel_t *kernel = ctx.kernels[ctx.origin];
        ctx.symbol = k;
        ctx.old_prectable = kernel->prectable;
        ctx.old_prectable_dim = kernel->size;
        const bool stadfa = ctx.opts->stadfa;
        ctx.reach.clear();
        for (uint32_t j = first[k]; j < first[k + 1]; ++j) {
            const uint32_t i = items[j];
            const uint32_t v = stadfa ? 0 : kernel->versions[i];
            ctx.reach.push_back({kernel->state[i]->ran.out, i, v, kernel->look_hidx[i],
                HIST_ROOT});
        }
    }
};

// Transition k of the origin state as a copy of its transition j: the same
// target and an equal command list of its own (later passes rewrite lists
// in place, so two transitions never share one).
template<typename ctx_t>
void copy_transition(ctx_t &ctx, uint32_t j, uint32_t k)
{
    dfa_state_t *s = ctx.dfa.states[ctx.origin];
    s->arcs[k] = s->arcs[j];
    s->commands[k] = ctx.dfa.tcpool.copy_list(s->commands[j]);
}

template<typename ctx_t>
void determinize(ctx_t &ctx)
{
    const uint32_t init = init_tag_versions(ctx);

    ctx.reach.clear();
    ctx.reach.push_back({ctx.nfa.root, 0, init, HIST_ROOT, HIST_ROOT});
    ctx.origin = dfa_t::NIL;
    tagged_epsilon_closure(ctx);
    find_state(ctx);

    reach_memo_t memo;
    class_items_t moves;
    const size_t nchars = ctx.dfa.nchars;

    // A copied transition adds only its commands to what determinization
    // holds: after a copy the budget is determ_bytes at the last full count
    // plus what the command pool has grown by since. The first moving class
    // of a state is never a copy (there is no earlier class to copy), so a
    // copy always follows a full count of the same state.
    size_t counted = 0, pool_counted = 0;
    auto check_budget = [&ctx, &counted, &pool_counted]() {
        counted = determ_bytes(ctx);
        pool_counted = ctx.dfa.tcpool.bytes();
        check_dfa_budget(ctx.kernels.size(), counted);
    };
    auto check_budget_after_copy = [&ctx, &counted, &pool_counted]() {
        const size_t n = counted + (ctx.dfa.tcpool.bytes() - pool_counted);
        assert(n == determ_bytes(ctx));
        check_dfa_budget(ctx.kernels.size(), n);
    };

    // The loop sees the states that it adds.
    for (uint32_t i = 0; i < ctx.kernels.size(); ++i) {
        ctx.origin = i;
        // New versions are shared only among the transitions of one state.
        ctx.new_versions.clear();
        for (size_t t : ctx.history_cache_used) ctx.history_cache[t].clear();
        ctx.history_cache_used.clear();

        memo.clear(nchars);
        moves.build(ctx.kernels[i], ctx.nfa, ctx.dfa.charset, nchars);

        // A class that moves no item has the empty closure: no target and
        // no commands (as the state was made), and nothing is added. Checked
        // once per state, the budget cannot fail on a later one of them.
        if (nchars > 0 && moves.none(0)) {
            check_dfa_budget(ctx.kernels.size(), determ_bytes(ctx));
        }

        for (size_t m = 0; m < moves.nclasses(); ++m) {
            const uint32_t k = moves.moving_class(m);
            // Neighbouring classes often move the same items (the memo
            // would find the earlier one's equal transition). Copying an
            // empty command list adds nothing, so the budget, which held
            // after the previous class, still holds.
            if (k > 0 && moves.same_items(k - 1, k)) {
                copy_transition(ctx, k - 1, k);
                if (ctx.dfa.states[i]->commands[k]) check_budget_after_copy();
                continue;
            }
            moves.reach(ctx, k);
            const uint32_t j = memo.find_or_add(ctx.reach, k);
            if (j != dfa_t::NIL) {
                copy_transition(ctx, j, k);
                check_budget_after_copy();
            } else {
                tagged_epsilon_closure(ctx);
                find_state(ctx);
                check_budget();
            }
        }
    }

    if (!ctx.opts->posix_syntax && !ctx.opts->stadfa) {
        warn_nondeterministic_tags(ctx);
    }
}

} // namespace

void determinization(const nfa_t &nfa, dfa_t &dfa, const opt_t *opts, Msg &msg,
                     const std::string &condname)
{
    if (opts->posix_semantics) {
        pdetctx_t ctx(opts, msg, condname, nfa, dfa);
        determinize(ctx);
    } else {
        ldetctx_t ctx(opts, msg, condname, nfa, dfa);
        determinize(ctx);
    }
}

template struct determ_context_t<phistory_t>;
template struct determ_context_t<lhistory_t>;
template size_t determ_bytes(const pdetctx_t &);
template size_t determ_bytes(const ldetctx_t &);
template uint32_t init_tag_versions(pdetctx_t &);
template uint32_t init_tag_versions(ldetctx_t &);
template void reach_on_symbol(pdetctx_t &, uint32_t);
template void reach_on_symbol(ldetctx_t &, uint32_t);

} // namespace tarvo
