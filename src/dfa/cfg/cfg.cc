// Control-flow graph of a tagged DFA's command lists.
//
// Every command list of the DFA (initial, per state, per transition, final,
// fallback) becomes a basic block.  The successors of a block are the lists
// that can run next: from the DFA state where the block leaves the matcher,
// every transition that carries commands is a successor, a transition without
// commands is followed to its target state, and the final commands of every
// state passed are a successor, since the input may end there.  A state with
// state commands stops the walk: its state block runs before anything else
// the state does.
//
// Invariant: the visit marks are compared with a counter that increases with
// every walk, so they never need clearing.  A state is marked when it enters
// the worklist and is never entered again in that walk (the start state of a
// state block's walk is not marked, but it has state commands, so meeting
// it again ends the path at its state block), so each state is scanned, and
// each transition and final part met, at most once per walk; this bounds
// the worklist by the number of states and needs no marks per transition.
// Cost: one walk per state arrival, per state block and per fallback
// block, each O(states * classes) at worst.

#include "src/dfa/cfg/cfg.h"

#include <assert.h>
#include <memory>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/re/rule.h"

namespace tarvo {

namespace {

// Scratch of the graph construction.  Block number 0 (the root) doubles as
// "no block", since the root is never anyone's state, transition or final
// block.
struct cfg_context_t {
    const dfa_t &dfa;
    size_t nstates;
    size_t nchars;
    std::vector<uint32_t> state2bb;   // per state
    std::vector<uint32_t> trans2bb;   // per (state, class), state-major
    std::vector<uint32_t> final2bb;   // per state
    std::vector<uint32_t> fback2bb;   // per state
    std::vector<uint32_t> state_mark; // per state
    // The classes of each state that the walks need to look at, in
    // increasing order: kfirst[q] .. kfirst[q + 1] in `ks`. A class is left
    // out when it has no commands and either no target or the target of an
    // earlier command-free class of the state: a walk skips it anyway,
    // since that target is marked by then.
    std::vector<uint32_t> kfirst;
    std::unique_ptr<uint32_t[]> ks;   // room for every (state, class)
    uint32_t visit;
    std::vector<size_t> worklist;
    std::vector<uint32_t> succs;

    explicit cfg_context_t(const dfa_t &dfa);
    void successors(size_t x, bool include_self);
    void fallback_successors(size_t x);
};

cfg_context_t::cfg_context_t(const dfa_t &dfa)
    : dfa(dfa), nstates(dfa.states.size()), nchars(dfa.nchars)
    , state2bb(nstates, 0), trans2bb(nstates * nchars, 0)
    , final2bb(nstates, 0), fback2bb(nstates, 0)
    , state_mark(nstates, 0)
    , kfirst(nstates + 1, 0), ks(new uint32_t[nstates * nchars])
    , visit(0), worklist(), succs()
{
    worklist.reserve(nstates);
}

// Blocks that can run right after the matcher arrives in state x.  With
// include_self the arrival itself counts: x's own state block, if any, is the
// only successor.  Without it (the successors of x's state block) the walk
// starts inside x, and x's state block is a successor again only if the walk
// comes back to x along command-free transitions.
void cfg_context_t::successors(size_t x, bool include_self)
{
    ++visit;
    succs.clear();

    if (include_self) {
        state_mark[x] = visit;
        if (state2bb[x] != 0) {
            succs.push_back(state2bb[x]);
            return;
        }
    }

    worklist.push_back(x);
    while (!worklist.empty()) {
        const size_t q = worklist.back();
        worklist.pop_back();
        const dfa_state_t *s = dfa.states[q];

        const uint32_t *tbb = trans2bb.data() + q * nchars;
        for (const uint32_t *j = ks.get() + kfirst[q], *e = ks.get() + kfirst[q + 1]; j != e; ++j) {
            const size_t k = *j;
            if (tbb[k] != 0) {
                succs.push_back(tbb[k]);
                continue;
            }
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL || state_mark[t] == visit) continue;
            state_mark[t] = visit;
            if (state2bb[t] != 0) {
                succs.push_back(state2bb[t]);
            } else {
                assert(worklist.size() < nstates && "state enters the walk once");
                worklist.push_back(t);
            }
        }

        if (final2bb[q] != 0) succs.push_back(final2bb[q]);
    }
}

// Blocks that can run after fallback commands of state x: the transition and
// state blocks met on the way from x into states where the input can stop
// without a match (and from which the matcher falls back to x's rule).
void cfg_context_t::fallback_successors(size_t x)
{
    ++visit;
    succs.clear();

    state_mark[x] = visit;
    worklist.push_back(x);
    while (!worklist.empty()) {
        const size_t q = worklist.back();
        worklist.pop_back();
        const dfa_state_t *s = dfa.states[q];

        const uint32_t *tbb = trans2bb.data() + q * nchars;
        for (const uint32_t *j = ks.get() + kfirst[q], *e = ks.get() + kfirst[q + 1]; j != e; ++j) {
            const size_t k = *j;
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL || !dfa.states[t]->falls_through) continue;
            if (tbb[k] != 0) {
                succs.push_back(tbb[k]);
                continue;
            }
            if (state_mark[t] == visit) continue;
            state_mark[t] = visit;
            if (state2bb[t] != 0) {
                succs.push_back(state2bb[t]);
            } else {
                assert(worklist.size() < nstates && "state enters the walk once");
                worklist.push_back(t);
            }
        }
    }
}

} // namespace

cfg_bb_t::cfg_bb_t(const uint32_t *succb, const uint32_t *succe, tcmd_t **cmd, const Rule *rule)
    : succ_begin(succb), succ_end(succe), cmd(cmd), rule(rule)
{}

cfg_scratch_t::cfg_scratch_t()
    : cmds(), value(), written(), entered(), prev(), sfirst(), same(), livebits(), exclbits(), chain(), mentioned(), mentioned_for(0)
    , repr(), next(), later(), has_history(), has_plain(), member_bits(), passed(), mark()
{}

cfg_scratch_t::~cfg_scratch_t() {}

cfg_t::cfg_t(dfa_t &dfa)
    : dfa(dfa), bblocks(nullptr), nbb_arc(0), nbb_final(0), nbb_all(0), succ_pool(), groups()
    , scratch()
{
    cfg_context_t ctx(dfa);
    const size_t nstates = ctx.nstates;
    const size_t nchars = ctx.nchars;

    // Number the blocks: root, state, transition, final, fallback.
    uint32_t nbb = 1;
    for (size_t i = 0; i < nstates; ++i) {
        if (dfa.states[i]->state_commands) ctx.state2bb[i] = nbb++;
    }
    // The transitions with commands, state-major, as indices into trans2bb:
    // the passes below visit them from this list rather than scanning every
    // (state, class) again.
    std::vector<size_t> arcs;
    // With them, the classes the walks look at (see cfg_context_t::ks);
    // `state_mark` holds i + 1 for the targets listed for state i, and is
    // cleared after.
    uint32_t *ks = ctx.ks.get(), *kp = ks;
    uint32_t *mark = ctx.state_mark.data();
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        const uint32_t here = static_cast<uint32_t>(i + 1);
        ctx.kfirst[i] = static_cast<uint32_t>(kp - ks);
        for (size_t k = 0; k < nchars; ++k) {
            if (!s->commands[k]) {
                const size_t t = s->arcs[k];
                if (t == dfa_t::NIL || mark[t] == here) continue;
                mark[t] = here;
                *kp++ = static_cast<uint32_t>(k);
                continue;
            }
            *kp++ = static_cast<uint32_t>(k);
            ctx.trans2bb[i * nchars + k] = nbb++;
            arcs.push_back(i * nchars + k);
        }
    }
    ctx.kfirst[nstates] = static_cast<uint32_t>(kp - ks);
    for (size_t i = 0; i < nstates; ++i) mark[i] = 0;
    nbb_arc = nbb;
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        if (s->rule != Rule::NONE && s->commands[nchars]) ctx.final2bb[i] = nbb++;
    }
    nbb_final = nbb;
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        if (s->needs_fallback && s->commands[nchars]) ctx.fback2bb[i] = nbb++;
    }
    nbb_all = nbb;

    // Blocks are placement-constructed in numbering order into raw storage.
    bblocks = static_cast<cfg_bb_t*>(::operator new(sizeof(cfg_bb_t) * nbb_all));

    if (nstates == 0) {
        new(bblocks) cfg_bb_t(nullptr, nullptr, &dfa.init_commands, nullptr);
        return;
    }

    // Successor lists are gathered first as (offset, length) into
    // `succ_pool` and turned into pointers once the pool stops growing. The
    // list of the arrival in a state is walked once per state and shared by
    // the root and every transition into that state.
    struct span_t { size_t first, size; };
    std::vector<span_t> spans;
    spans.reserve(nbb_all);
    const std::vector<uint32_t> &ss = ctx.succs;
    auto keep = [this, &ss]() -> span_t {
        const span_t sp = {succ_pool.size(), ss.size()};
        succ_pool.insert(succ_pool.end(), ss.begin(), ss.end());
        return sp;
    };
    const span_t NOSPAN = {0, 0};
    const size_t NOTYET = ~size_t(0);
    std::vector<span_t> arrival(nstates, span_t{NOTYET, 0});
    auto arrive = [&](size_t t) -> span_t {
        if (arrival[t].first == NOTYET) {
            ctx.successors(t, true);
            arrival[t] = keep();
        }
        return arrival[t];
    };

    spans.push_back(arrive(0));
    for (size_t i = 0; i < nstates; ++i) {
        if (!dfa.states[i]->state_commands) continue;
        ctx.successors(i, false);
        spans.push_back(keep());
    }
    for (size_t ik : arcs) spans.push_back(arrive(dfa.states[ik / nchars]->arcs[ik % nchars]));
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        if (s->rule != Rule::NONE && s->commands[nchars]) spans.push_back(NOSPAN);
    }
    for (size_t i = 0; i < nstates; ++i) {
        if (!dfa.states[i]->needs_fallback || !dfa.states[i]->commands[nchars]) continue;
        ctx.fallback_successors(i);
        spans.push_back(keep());
    }
    assert(spans.size() == nbb_all);

    // The blocks, in the same order as their spans.
    size_t n = 0;
    auto make = [this, &spans, &n](tcmd_t **cmd, const Rule *rule) {
        const span_t sp = spans[n];
        const uint32_t *p = sp.size ? succ_pool.data() + sp.first : nullptr;
        new(bblocks + n++) cfg_bb_t(p, p ? p + sp.size : nullptr, cmd, rule);
    };
    make(&dfa.init_commands, nullptr);
    for (size_t i = 0; i < nstates; ++i) {
        dfa_state_t *s = dfa.states[i];
        if (s->state_commands) make(&s->state_commands, nullptr);
    }
    for (size_t ik : arcs) make(&dfa.states[ik / nchars]->commands[ik % nchars], nullptr);
    for (size_t i = 0; i < nstates; ++i) {
        dfa_state_t *s = dfa.states[i];
        if (s->rule == Rule::NONE || !s->commands[nchars]) continue;
        make(&s->commands[nchars], &dfa.rules[s->rule]);
    }
    for (size_t i = 0; i < nstates; ++i) {
        dfa_state_t *s = dfa.states[i];
        if (!s->needs_fallback || !s->commands[nchars]) continue;
        make(&s->commands[nchars + 1], s->rule == Rule::NONE ? nullptr : &dfa.rules[s->rule]);
    }
    assert(n == nbb_all);
}

cfg_t::~cfg_t()
{
    for (uint32_t i = 0; i < nbb_all; ++i) bblocks[i].~cfg_bb_t();
    ::operator delete(bblocks);
}

} // namespace tarvo
