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
// Cost: one closure and one state lookup per (state, symbol class).
#include "src/dfa/determinization.h"

#include <assert.h>
#include <set>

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
    , buffers{0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}
    , history_cache()
    , new_versions(newver_cmp_t<history_t>(history, history_cache))
    , new_commands()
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
    , look()
    , met()
    , look_met()
    , sta_by_state()
    , sta_first()
    , sta_grouped(dfa_t::NIL)
    , tag_marks()
    , tag_mark(0)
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
    look.assign(ntags, HIST_ROOT);
    tag_marks.assign(ntags, 0);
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

template<typename ctx_t>
void determinize(ctx_t &ctx)
{
    const uint32_t init = init_tag_versions(ctx);

    ctx.reach.clear();
    ctx.reach.push_back({ctx.nfa.root, 0, init, HIST_ROOT, HIST_ROOT});
    ctx.origin = dfa_t::NIL;
    tagged_epsilon_closure(ctx);
    find_state(ctx);

    // The loop sees the states that it adds.
    for (uint32_t i = 0; i < ctx.kernels.size(); ++i) {
        ctx.origin = i;
        // New versions are shared only among the transitions of one state.
        ctx.new_versions.clear();
        for (auto &cache : ctx.history_cache) cache.clear();

        for (uint32_t k = 0; k < ctx.dfa.nchars; ++k) {
            reach_on_symbol(ctx, k);
            tagged_epsilon_closure(ctx);
            find_state(ctx);
            check_dfa_budget(ctx.kernels.size(), determ_bytes(ctx));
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
