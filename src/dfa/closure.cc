// Tagged epsilon closure of determinization.
//
// From the items that moved on one symbol class (`reach`) the closure
// follows every epsilon path and keeps one item per NFA state: for POSIX the
// path the POSIX rules prefer (GOR1 or GTOP over the history tree, with the
// origin kernel's precedence table), for leftmost-greedy the first path in
// priority order (depth first, preferred arc first). The result is pruned
// to range states and the one final state of the best rule.
//
// Then every item that crossed tags on the transition gets a new version
// vector: a tag crossed through history h gets the version keyed by (tag,
// base, h's entries for the tag), created once per origin state, so two
// transitions that set a tag alike share a register. The transition's
// commands set (or extend) exactly the new versions that some item keeps.
// In staDFA mode no versions are made: the closure is described by
// commands per (tag, NFA state) instead, and for the state lookup by a key
// per item (sta_item_t) from which those commands follow; the commands
// themselves are made only for a closure that becomes a new state (both
// in stadfa_keys.cc).
//
// Invariant: between closures every NFA state is out of the closure
// (`closure_pos` NOT_IN_CLOSURE, `next_arc` 0, `status` and `active` 0).
// Cost: the closure's epsilon walk plus, per item, one walk of each of its
// two histories.
#include "src/dfa/determinization.h"

#include <assert.h>
#include <algorithm>
#include <type_traits>

#include "src/dfa/budget.h"
#include "src/dfa/posix_closure.h"
#include "src/dfa/posix_precedence.h"
#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/re/rule.h"
#include "src/util/insertion_sort.h"

namespace tarvo {

namespace {

// The newest node of history h with tag t, or HIST_ROOT.
template<typename history_t>
int32_t newest_node(const history_t &history, int32_t h, size_t t)
{
    while (h != HIST_ROOT && !holds_tag(history, h, t)) h = history.node(h).pred;
    return h;
}

// collect_newest, and for every tag met a hash of h's entries for it (their
// set or absent flags, newest first) in `hashes`: histories that
// compare_tag_histories finds equal for a tag get equal hashes.
template<typename history_t>
void collect_newest_hashed(const history_t &history, int32_t h, std::vector<int32_t> &newest,
                           std::vector<size_t> &met, std::vector<uint64_t> &hashes)
{
    for (; h != HIST_ROOT; h = history.node(h).pred) {
        const auto &n = history.node(h);
        const size_t hi = neg_block_hi(n.idx, n.neg);
        const uint64_t entry = n.neg ? 2 : 1;
        for (size_t t = neg_block_lo(n.idx, n.neg); t < hi; ++t) {
            if (newest[t] == HIST_ROOT) {
                newest[t] = h;
                met.push_back(t);
                hashes[t] = 0;
            }
            hashes[t] = (hashes[t] + entry) * 0x9E3779B97F4A7C15ULL;
        }
    }
}

// Versions of the items that crossed tags, and the transition's commands.
template<typename ctx_t>
void new_versions_and_commands(ctx_t &ctx)
{
    typedef typename ctx_t::history_type history_t;

    dfa_t &dfa = ctx.dfa;
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size();
    const history_t &history = ctx.history;
    tagver_table_t &vtable = ctx.version_table;
    newver_table_t<history_t> &V = ctx.new_versions;
    const newver_cmp_t<history_t> less(ctx.history, ctx.history_cache,
        ctx.history_cache_used);
    // The commands to make, as (key, version) pairs, one per key: a vector
    // sorted and rid of repeated keys below, the first of equal keys kept.
    std::vector<std::pair<newver_t, int32_t>> &L = ctx.new_commands;
    L.clear();

    std::vector<int32_t> &newest = ctx.newest, &look = ctx.look;
    std::vector<size_t> &met = ctx.met, &lmet = ctx.look_met;

    // The memo lasts for the closures of one origin state (the initial
    // closure has none).
    if (ctx.origin == dfa_t::NIL || ctx.origin != ctx.item_state) {
        if (++ctx.item_clock == 0) {
            std::fill(ctx.item_stamp.begin(), ctx.item_stamp.end(), 0);
            ctx.item_clock = 1;
        }
        ctx.item_cmds.clear();
        ctx.item_state = ctx.origin;
    }

    for (clos_t &x : ctx.closure) {
        const int32_t h = static_cast<int32_t>(x.trans_hidx);
        if (h == HIST_ROOT) continue;

        lmet.clear();
        collect_newest(history, static_cast<int32_t>(x.look_hidx), look, lmet);

        // An item of an origin already seen with the same vector and
        // history: the same new vector, and of the same candidate commands
        // those its own lookahead does not overwrite.
        const uint32_t o = x.origin;
        if (o >= ctx.item_stamp.size()) {
            const size_t m = 2 * static_cast<size_t>(o) + 8;
            ctx.item_stamp.resize(m, 0);
            ctx.item_versions.resize(m);
            ctx.item_hidx.resize(m);
            ctx.item_result.resize(m);
            ctx.item_first.resize(m);
            ctx.item_ncmds.resize(m);
        }
        if (ctx.item_stamp[o] == ctx.item_clock && ctx.item_versions[o] == x.versions
            && ctx.item_hidx[o] == x.trans_hidx) {
            const auto *c = ctx.item_cmds.data() + ctx.item_first[o];
            for (uint32_t i = 0; i < ctx.item_ncmds[o]; ++i) {
                const size_t t = c[i].first.tag;
                if (tags[t].history || look[t] == HIST_ROOT) L.push_back(c[i]);
            }
            for (size_t t : lmet) look[t] = HIST_ROOT;
            x.versions = ctx.item_result[o];
            continue;
        }
        ctx.item_stamp[o] = ctx.item_clock;
        ctx.item_versions[o] = x.versions;
        ctx.item_hidx[o] = x.trans_hidx;
        ctx.item_first[o] = static_cast<uint32_t>(ctx.item_cmds.size());

        met.clear();
        collect_newest_hashed(history, h, newest, met, ctx.newest_hash);
        std::sort(met.begin(), met.end());

        const tagver_t *X = vtable[x.versions];
        tagver_t *Y = vtable.buffer;
        std::copy(X, X + ntags, Y);
        uint32_t hash = vtable.hash_of(x.versions);

        for (size_t t : met) {
            const newver_t key = {t, tags[t].history ? X[t] : 0, h};
            const tagver_t next = dfa.maxtagver + 1;
            // Negative for a tag whose newest entry is negative; keys found
            // equal have the same newest entry, so every version keeps it.
            const tagver_t cand = history.node(newest[t]).neg ? -next : next;
            const uint32_t kh = V.hash_of(key, ctx.newest_hash[t]);
            const auto r = V.insert(history, key, kh, cand);
            if (r.second) {
                ++dfa.maxtagver;
                if (tags[t].history) dfa.history_versions.insert(std::abs(cand));
            }
            const tagver_t D = r.first;
            hash += tagver_table_t::entry_hash(t, D) - tagver_table_t::entry_hash(t, X[t]);
            Y[t] = D;

            if (fixed(tags[t])) continue;
            ctx.item_cmds.push_back(std::make_pair(key, D));
            // A tag that the item's own lookahead sets again is overwritten
            // on the next transition: its value here is never read.
            if (tags[t].history || look[t] == HIST_ROOT) L.push_back(std::make_pair(key, D));
        }

        for (size_t t : met) newest[t] = HIST_ROOT;
        for (size_t t : lmet) look[t] = HIST_ROOT;

        x.versions = vtable.insert_hashed(Y, hash);
        ctx.item_result[o] = x.versions;
        ctx.item_ncmds[o] = static_cast<uint32_t>(ctx.item_cmds.size()) - ctx.item_first[o];
    }

    // A stable sort by key (insertion sort for the usual few commands), then
    // the first of each run of equal keys: the order and the choice of an
    // ordered map that keeps the first insertion of a key.
    // Keys of one tag and base are equal exactly when they got the same
    // version (every new key gets a new one), which spares the comparison
    // of their histories.
    auto key_less = [&less](const std::pair<newver_t, int32_t> &a,
                            const std::pair<newver_t, int32_t> &b) {
        if (a.second == b.second && a.first.tag == b.first.tag && a.first.base == b.first.base) {
            return false;
        }
        return less(a.first, b.first);
    };
    if (L.size() <= 16) {
        insertion_sort(L.begin(), L.end(), key_less);
    } else {
        std::stable_sort(L.begin(), L.end(), key_less);
    }

    tcmd_t *cmd = nullptr;
    for (size_t i = 0; i < L.size(); ++i) {
        if (i > 0 && !key_less(L[i - 1], L[i])) continue;  // a repeated key
        const auto &e = L[i];
        const newver_t &key = e.first;
        const tagver_t lhs = std::abs(e.second);
        if (tags[key.tag].history) {
            cmd = dfa.tcpool.make_add(cmd, lhs, std::abs(key.base), history,
                key.hidx, key.tag);
        } else {
            // The version's sign says whether the newest entry for the tag
            // is negative (see `cand` above).
            assert(newest_node(history, key.hidx, key.tag) != HIST_ROOT);
            assert((e.second < 0)
                == (history.node(newest_node(history, key.hidx, key.tag)).neg != 0));
            cmd = dfa.tcpool.make_set(cmd, lhs, e.second < 0 ? TAGVER_BOTTOM : TAGVER_CURSOR);
        }
    }

    ctx.actions = cmd;
}

} // namespace

bool cmpby_rule_state(const clos_t &x, const clos_t &y)
{
    if (x.state->rule != y.state->rule) return x.state->rule < y.state->rule;
    return x.state < y.state;
}

void closure_posix(pdetctx_t &ctx)
{
    // Nodes of earlier closures stay (kernels refer to them), but with the
    // root's child list reset the table walk sees only this closure's.
    phistory_t::node_t &root = ctx.history.nodes[HIST_ROOT];
    root.last_arc = -1;
    root.first_arc = -1;
    root.leaf = phistory_t::NOT_ON_PATH;

    ctx.closure.clear();
    if (ctx.opts->closure_algorithm == CLOSURE_GTOP) {
        closure_posix_gtop(ctx);
    } else {
        closure_posix_gor1(ctx, gor1_seed_t::BY_PRECTABLE);
    }
}

void closure_leftmost(ldetctx_t &ctx)
{
    std::vector<clos_t> &reach = ctx.reach, &closure = ctx.closure;

    // `reach` is the depth-first stack: each state enters the closure at
    // most once and pushes at most two items, so it stays within
    // 2 * nstates + |reach| entries.
    closure.clear();
    while (!reach.empty()) {
        const clos_t x = reach.back();
        reach.pop_back();

        nfa_state_t *s = x.state;
        if (s->closure_pos != nfa_state_t::NOT_IN_CLOSURE) continue;
        s->closure_pos = static_cast<uint32_t>(closure.size());
        closure.push_back(x);

        switch (s->kind) {
        case nfa_state_t::ALT:
            reach.push_back(conf_successor(x, s->alt.out2, conf_hidx(x)));
            reach.push_back(conf_successor(x, s->alt.out1, conf_hidx(x)));
            break;
        case nfa_state_t::TAG: {
            const int32_t h = ctx.history.link(conf_hidx(x), s->tag.info, s->tag.neg_code);
            reach.push_back(conf_successor(x, s->tag.out, h));
            break;
        }
        case nfa_state_t::RAN:
        case nfa_state_t::FIN:
            break;
        }
    }
}

template<typename ctx_t>
void prune(ctx_t &ctx)
{
    const bool posix = std::is_same<typename ctx_t::history_type, phistory_t>::value;
    std::vector<clos_t> &closure = ctx.closure;
    std::vector<Rule> &rules = ctx.nfa.rules;

    // The final item of the best rule: the smallest rule index, the first
    // in closure order among equals.
    size_t fin = closure.size();
    for (size_t i = 0; i < closure.size(); ++i) {
        const nfa_state_t *s = closure[i].state;
        if (s->kind != nfa_state_t::FIN) continue;
        if (fin == closure.size() || s->rule < closure[fin].state->rule) fin = i;
    }

    if (fin != closure.size() && ctx.msg.warn.is_set(Warn::UNREACHABLE_RULES)) {
        const uint32_t line = rules[closure[fin].state->rule].semact->loc.line;
        for (size_t i = 0; i < closure.size(); ++i) {
            const nfa_state_t *s = closure[i].state;
            if (i == fin || s->kind != nfa_state_t::FIN) continue;
            rules[s->rule].shadow.insert(line);
        }
    }

    const bool has_fin = fin != closure.size();
    const clos_t final_item = has_fin ? closure[fin] : clos_t();
    size_t n = 0;
    for (size_t i = 0; i < closure.size(); ++i) {
        nfa_state_t *s = closure[i].state;
        s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        if (posix) s->next_arc = 0;
        if (s->kind == nfa_state_t::RAN) closure[n++] = closure[i];
    }
    closure.resize(n);
    if (has_fin) closure.push_back(final_item);
}

namespace {

void closure_of(pdetctx_t &ctx)
{
    closure_posix(ctx);
    prune(ctx);
    // The items are of distinct NFA states, so the order is total and any
    // sort gives the same result: insertion sort for the usual short and
    // nearly sorted closures, with the comparison inlined.
    std::vector<clos_t> &cl = ctx.closure;
    auto less = [](const clos_t &x, const clos_t &y) { return cmpby_rule_state(x, y); };
    if (cl.size() <= 32) {
        insertion_sort(cl.begin(), cl.end(), less);
    } else {
        std::sort(cl.begin(), cl.end(), less);
    }
    if (ctx.opts->prectable_algorithm == PRECTABLE_NAIVE) {
        compute_prectable_naive(ctx);
    } else {
        compute_prectable_complex(ctx);
    }
}

void closure_of(ldetctx_t &ctx)
{
    closure_leftmost(ctx);
    prune(ctx);
}

} // namespace

template<typename ctx_t>
void closure(ctx_t &ctx)
{
    closure_of(ctx);
}

template<typename ctx_t>
void tagged_epsilon_closure(ctx_t &ctx)
{
    closure(ctx);

    // TDFA(0): tags met in this closure are applied on this transition.
    if (!ctx.opts->tdfa_lookahead) {
        for (clos_t &x : ctx.closure) {
            x.trans_hidx = x.look_hidx;
            x.look_hidx = HIST_ROOT;
        }
    }

    if (ctx.opts->stadfa) {
        // Commands are made for the initial closure, which is always a new
        // state, and otherwise only once the closure turns out to be one.
        stadfa_keys(ctx);
        if (ctx.origin == dfa_t::NIL) stadfa_commands(ctx);
    } else {
        new_versions_and_commands(ctx);
    }
}

template void closure(pdetctx_t &);
template void closure(ldetctx_t &);
template void prune(pdetctx_t &);
template void prune(ldetctx_t &);
template void tagged_epsilon_closure(pdetctx_t &);
template void tagged_epsilon_closure(ldetctx_t &);

} // namespace tarvo
