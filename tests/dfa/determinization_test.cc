// Determinization: the shape of the DFA of tiny patterns, and invariants of
// every closure and state lookup while the construction runs over the
// patterns of the conformance tables.

#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "src/dfa/determinization.h"
#include "tests/dfa/harness.h"

namespace {

using namespace tarvo;
using namespace tarvo::dfatest;

// The table's patterns with large counted repetitions make DFAs whose
// closures hold hundreds of items; they cost minutes here and add nothing
// that the smaller ones do not show.
constexpr size_t MAX_NFA = 300;

const variant_t POSIX = {true, false, false, false, true, "posix"};
const variant_t LEFTMOST = {false, false, false, false, true, "leftmost"};
const variant_t POSIX_STADFA = {true, true, false, false, true, "posix stadfa"};
const variant_t LEFTMOST_STADFA = {false, true, false, false, true, "leftmost stadfa"};

struct dump_case_t {
    const char *re;
    const char *expect;
};

// Worked out by hand. '(a)*': the opening tag is fixed one position before
// the closing one, so only the closing tag has a final register (3, after
// the initial versions 1 and 2). The initial state's final item has passed
// the negative tags of the loop's exit; after an iteration the lookahead
// holds the closing and the next opening tag, which the next transition
// would set again, so no transition needs a command, and the state after a
// second 'a' maps onto the first by renaming the fixed tag's version only.
TEST(Determinization, ShapesOfTinyPatterns)
{
    const dump_case_t rows[] = {
        {"a", "init: \n0\n  97-98 -> 1\n1 final: \n"},
        {"ab|ac", "init: \n0\n  97-98 -> 1\n1\n  98-99 -> 2\n  99-100 -> 2\n2 final: \n"},
        {"(a)*", "init: \n0 final: 3=B\n  97-98 -> 1\n1 final: 3=C\n  97-98 -> 1\n"},
    };
    for (const variant_t &v : {POSIX, LEFTMOST}) {
        for (const dump_case_t &c : rows) {
            SCOPED_TRACE(std::string(v.name) + " '" + c.re + "'");
            built_dfa_t b(c.re, v);
            EXPECT_EQ(dump(b), c.expect);
        }
    }
}

TEST(Determinization, PatternsWithoutTagsHaveNoCommands)
{
    for (const variant_t &v : {POSIX, LEFTMOST, POSIX_STADFA, LEFTMOST_STADFA}) {
        for (const char *re : {"a", "ab|ac", "a*b", "[ab]+c?", "a{2,3}|b*"}) {
            SCOPED_TRACE(std::string(v.name) + " '" + re + "'");
            built_dfa_t b(re, v);
            ASSERT_TRUE(b.nfa->tags.empty());
            EXPECT_EQ(b.dfa->maxtagver, 0);
            EXPECT_EQ(b.dfa->init_commands, nullptr);
            for (const dfa_state_t *s : b.dfa->states) {
                EXPECT_EQ(s->state_commands, nullptr);
                for (size_t k = 0; k < b.dfa->nchars + 2; ++k) {
                    EXPECT_EQ(s->commands[k], nullptr);
                }
            }
        }
    }
}

// Fixed tags get no final register; the others get distinct registers above
// the initial versions. Every command names registers in range, and no
// symbol class without a successor has commands.
TEST(Determinization, RegistersOfTheTablePatterns)
{
    std::set<std::string> patterns;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) patterns.insert(POSIX_CASES[i].re);
    for (size_t i = 0; i < NLEFTMOST_CASES; ++i) patterns.insert(LEFTMOST_CASES[i].re);

    size_t checked = 0;
    for (const variant_t &v : {POSIX, LEFTMOST, POSIX_STADFA, LEFTMOST_STADFA}) {
        for (const std::string &re : patterns) {
            SCOPED_TRACE(std::string(v.name) + " '" + re + "'");
            built_dfa_t b(re.c_str(), v, false);
            if (b.nfa->size > MAX_NFA) continue;
            ++checked;
            determinization(*b.nfa, *b.dfa, b.opts, b.msg, std::string());
            const dfa_t &dfa = *b.dfa;
            const tagver_t ntags = static_cast<tagver_t>(dfa.tags.size());

            std::set<tagver_t> finals;
            for (size_t t = 0; t < dfa.tags.size(); ++t) {
                const tagver_t f = dfa.final_versions[t];
                if (fixed(dfa.tags[t])) {
                    EXPECT_EQ(f, 0);
                } else {
                    EXPECT_GT(f, ntags);
                    EXPECT_LE(f, dfa.maxtagver);
                    EXPECT_TRUE(finals.insert(f).second);
                }
            }

            auto in_range = [&](const tcmd_t *p) {
                for (; p; p = p->next) {
                    if (p->lhs < 1 || p->lhs > dfa.maxtagver) return false;
                    if (p->rhs < 0 || p->rhs > dfa.maxtagver) return false;
                    // Only final commands write final registers.
                    if (finals.count(p->lhs)) return false;
                }
                return true;
            };
            EXPECT_TRUE(in_range(dfa.init_commands));
            for (const dfa_state_t *s : dfa.states) {
                EXPECT_TRUE(in_range(s->state_commands));
                for (size_t k = 0; k < dfa.nchars; ++k) {
                    EXPECT_TRUE(in_range(s->commands[k]));
                    if (s->arcs[k] == dfa_t::NIL) {
                        EXPECT_EQ(s->commands[k], nullptr);
                    } else {
                        EXPECT_LT(s->arcs[k], dfa.states.size());
                    }
                }
                for (const tcmd_t *p = s->commands[dfa.nchars]; p; p = p->next) {
                    EXPECT_TRUE(finals.count(p->lhs));
                }
                EXPECT_EQ(s->commands[dfa.nchars + 1], nullptr);
                if (s->rule == Rule::NONE) {
                    EXPECT_EQ(s->commands[dfa.nchars], nullptr);
                }
            }
        }
    }
    // Most of both tables' patterns are small.
    EXPECT_GT(checked, 4 * patterns.size() * 9 / 10);
}

// The construction loop of determinization, driven step by step so that
// every closure can be inspected before its state lookup.
template<typename ctx_t, typename check_t>
void drive(ctx_t &ctx, check_t check)
{
    const uint32_t init = init_tag_versions(ctx);
    ctx.reach.clear();
    ctx.reach.push_back({ctx.nfa.root, 0, init, HIST_ROOT, HIST_ROOT});
    ctx.origin = dfa_t::NIL;
    tagged_epsilon_closure(ctx);
    check(ctx);
    find_state(ctx);
    for (uint32_t i = 0; i < ctx.kernels.size(); ++i) {
        ctx.origin = i;
        ctx.new_versions.clear();
        for (auto &c : ctx.history_cache) c.clear();
        for (uint32_t k = 0; k < ctx.dfa.nchars; ++k) {
            reach_on_symbol(ctx, k);
            tagged_epsilon_closure(ctx);
            check(ctx);
            find_state(ctx);
        }
    }
}

// The newest node of history h for tag t (a node for t, or a negative node
// whose block holds t), or HIST_ROOT.
template<typename history_t>
int32_t newest(const history_t &h, int32_t i, size_t t)
{
    while (i != HIST_ROOT) {
        const auto &n = h.node(i);
        const size_t lo = n.neg >= 2 ? n.idx - (n.neg & 1u) : n.idx;
        const size_t hi = n.neg >= 2 ? n.neg >> 1 : n.idx + 1u;
        if (lo <= t && t < hi) break;
        i = n.pred;
    }
    return i;
}

// Checked after every closure: the closure holds range states and at most
// one final state (last in a leftmost closure, in its place in the order of
// a POSIX closure, which is ordered by rule and state); its states are out
// of the closure again; versions follow the histories.
template<typename ctx_t>
void check_closure(ctx_t &ctx, bool posix)
{
    const std::vector<clos_t> &cl = ctx.closure;
    const std::vector<Tag> &tags = ctx.nfa.tags;
    size_t nfin = 0;
    for (size_t i = 0; i < cl.size(); ++i) {
        const nfa_state_t *s = cl[i].state;
        if (s->kind == nfa_state_t::FIN) {
            ++nfin;
            if (!posix) {
                ASSERT_EQ(i + 1, cl.size());
            }
        } else {
            ASSERT_EQ(s->kind, nfa_state_t::RAN);
        }
        ASSERT_EQ(s->closure_pos, nfa_state_t::NOT_IN_CLOSURE);
        ASSERT_EQ(s->status + s->next_arc + s->active, 0u);
    }
    ASSERT_LE(nfin, 1u);
    if (posix) {
        ASSERT_TRUE(std::is_sorted(cl.begin(), cl.end(), cmpby_rule_state));
    }

    if (ctx.opts->stadfa) {
        // The initial closure moves every non-fixed tag of every item from
        // no state.
        if (ctx.origin != dfa_t::NIL) return;
        size_t n = 0;
        for (const stacmd_t *p = ctx.sta_commands; p; p = p->next) {
            if (p->kind == stacmd_t::ACCEPT) continue;
            ASSERT_EQ(p->kind, stacmd_t::TRANSFER);
            ASSERT_EQ(p->rhs, -1);
            ASSERT_EQ(p->hist, 0);
            ++n;
        }
        size_t nonfixed = 0;
        for (const Tag &t : tags) nonfixed += !fixed(t);
        ASSERT_EQ(n, cl.size() * nonfixed);
        return;
    }

    // Versions: an item that crossed tag t holds a version of the sign of
    // its newest entry for t, new since the origin state's kernel; items
    // that crossed the same entries for t share the version.
    for (const clos_t &x : cl) {
        const tagver_t *X = ctx.version_table[x.versions];
        for (size_t t = 0; t < tags.size(); ++t) {
            const int32_t n = newest(ctx.history, static_cast<int32_t>(x.trans_hidx), t);
            if (n == HIST_ROOT) continue;
            ASSERT_EQ(X[t] < 0, ctx.history.node(n).neg != 0);
            ASSERT_GT(std::abs(X[t]), static_cast<tagver_t>(tags.size()));
        }
    }
    std::set<tagver_t> written;
    for (const tcmd_t *p = ctx.actions; p; p = p->next) {
        ASSERT_GT(p->lhs, 0);
        ASSERT_TRUE(written.insert(p->lhs).second) << "two commands write one register";
    }
}

TEST(Determinization, EveryClosureKeepsItsInvariants)
{
    std::set<std::string> patterns;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) patterns.insert(POSIX_CASES[i].re);

    size_t checked = 0;
    for (const variant_t &v : {POSIX, LEFTMOST, POSIX_STADFA, LEFTMOST_STADFA}) {
        for (const std::string &re : patterns) {
            SCOPED_TRACE(std::string(v.name) + " '" + re + "'");
            built_dfa_t b(re.c_str(), v, false);
            if (b.nfa->size > MAX_NFA) continue;
            ++checked;
            if (v.posix) {
                pdetctx_t ctx(b.opts, b.msg, std::string(), *b.nfa, *b.dfa);
                drive(ctx, [](pdetctx_t &c) { check_closure(c, true); });
            } else {
                ldetctx_t ctx(b.opts, b.msg, std::string(), *b.nfa, *b.dfa);
                drive(ctx, [](ldetctx_t &c) { check_closure(c, false); });
            }
            // Every closure leaves the working marks as it found them.
            for (size_t i = 0; i < b.nfa->size; ++i) {
                const nfa_state_t &s = b.nfa->states[i];
                ASSERT_EQ(s.closure_pos, nfa_state_t::NOT_IN_CLOSURE);
                ASSERT_EQ(s.status + s.next_arc + s.active, 0u);
            }
        }
    }
    EXPECT_GT(checked, 4 * patterns.size() * 9 / 10);
}

// After a final state the match may go on through states that reuse its
// registers and then fall back to it: its values must survive.
TEST(Determinization, FallbackKeepsTheLastFinalValues)
{
    struct row_t { const char *re, *subject, *expect; };
    const row_t rows[] = {
        {"(a|b)*(ab|a)b", "abba", "(0,3)(?,?)(0,2)"},
        {"(a|b)*(ab|a)b", "abb", "(0,3)(?,?)(0,2)"},
        {"(a|b+)*(a|a.){1,2}b", "abba", "(0,3)(?,?)(0,2)"},
    };
    for (size_t vi = 0; vi < NVARIANTS; ++vi) {
        for (const row_t &r : rows) {
            SCOPED_TRACE(std::string(VARIANTS[vi].name) + " '" + r.re + "' on " + r.subject);
            built_dfa_t b(r.re, VARIANTS[vi]);
            EXPECT_EQ(run(b, r.subject), r.expect);
        }
    }
}

// The table of new versions against its definition: two keys of one tag
// and base share a version exactly when their histories hold the same
// entries for the tag, newest first (computed here by walking each
// history); every other key gets the candidate version it comes with. The
// lookup hash is either a hash of those entries or one constant for every
// key, which sends every lookup down one chain of history comparisons.
TEST(Determinization, NewVersionsAreSharedByEqualTagEntries)
{
    constexpr size_t NTAGS = 3;
    lhistory_t history;
    uint64_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(seed >> 33) % n;
    };
    for (int i = 0; i < 300; ++i) {
        const int32_t pred = static_cast<int32_t>(next(static_cast<uint32_t>(history.nodes.size())));
        tag_info_t tag;
        tag.idx = next(NTAGS);
        tag.neg = next(2);
        history.link(pred, tag);
    }
    // The entries for t of history h, newest first: 1 set, 2 absent.
    auto entries = [&history](int32_t h, size_t t) {
        std::vector<int> v;
        for (; h != HIST_ROOT; h = history.node(h).pred) {
            const auto &n = history.node(h);
            if (n.idx == t) v.push_back(n.neg ? 2 : 1);
        }
        return v;
    };

    for (const bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "one hash" : "hash of the entries");
        newver_table_t<lhistory_t> table;
        for (int round = 0; round < 2; ++round) {
            table.clear();
            EXPECT_EQ(table.size(), 0u);
            // Per tag and base: the entries of each key so far, with its version.
            std::vector<std::pair<std::vector<int>, int32_t>> seen[NTAGS][2];
            int32_t fresh = 100;
            size_t nkeys = 0;
            for (int i = 0; i < 2000; ++i) {
                const newver_t key = {next(NTAGS), static_cast<int32_t>(next(2)),
                    static_cast<int32_t>(next(static_cast<uint32_t>(history.nodes.size())))};
                const std::vector<int> e = entries(key.hidx, key.tag);
                uint64_t content = 0;
                for (int x : e) content = content * 31 + static_cast<uint64_t>(x);
                const uint32_t hash = collide ? 7 : table.hash_of(key, content);

                auto &s = seen[key.tag][key.base];
                int32_t expect = 0;
                for (const auto &p : s) {
                    if (p.first == e) expect = p.second;
                }
                const auto r = table.insert(history, key, hash, fresh);
                if (expect == 0) {
                    ASSERT_TRUE(r.second);
                    ASSERT_EQ(r.first, fresh);
                    s.push_back(std::make_pair(e, fresh));
                    ++fresh;
                    ++nkeys;
                } else {
                    ASSERT_FALSE(r.second);
                    ASSERT_EQ(r.first, expect);
                }
                ASSERT_EQ(table.size(), nkeys);
            }
            // Keys with as many different entry lists as the tree allows.
            EXPECT_GT(nkeys, 100u);
        }
    }
}

// The entries for tag t of history h, newest first (1 set, 2 absent); a
// node that marks a block absent is an entry for every tag of the block.
template<typename history_t>
std::vector<int> tag_entries(const history_t &history, int32_t h, size_t t)
{
    std::vector<int> v;
    for (; h != HIST_ROOT; h = history.node(h).pred) {
        const auto &n = history.node(h);
        if (has_entry(n.idx, n.neg, t)) v.push_back(n.neg ? 2 : 1);
    }
    return v;
}

// A closure and a stored staDFA state stand for the same state when they
// have the same NFA states, precedence table and lookahead (entries per
// tag) and their command lists agree command by command: kind, tag, states,
// and the history by what the command reads of it (all entries for the tag
// if it keeps a history, the newest otherwise).
template<typename ctx_t>
bool same_stadfa_state(const ctx_t &ctx, const kernel_t *k, const std::vector<stacmd_t> &kcmds,
                       const std::vector<stacmd_t> &cmds)
{
    const std::vector<clos_t> &cl = ctx.closure;
    const size_t n = cl.size(), ntags = ctx.nfa.tags.size();
    if (k->size != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (k->state[i] != cl[i].state) return false;
    }
    if (k->prectable
        && !std::equal(k->prectable, k->prectable + n * n, ctx.new_prectable)) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t t = 0; t < ntags; ++t) {
            if (tag_entries(ctx.history, static_cast<int32_t>(k->look_hidx[i]), t)
                != tag_entries(ctx.history, static_cast<int32_t>(cl[i].look_hidx), t)) {
                return false;
            }
        }
    }
    if (kcmds.size() != cmds.size()) return false;
    for (size_t i = 0; i < cmds.size(); ++i) {
        const stacmd_t &p = kcmds[i], &q = cmds[i];
        if (p.kind != q.kind || p.tag != q.tag || p.lhs != q.lhs || p.rhs != q.rhs) return false;
        std::vector<int> ep = tag_entries(ctx.history, p.hist, p.tag);
        std::vector<int> eq = tag_entries(ctx.history, q.hist, q.tag);
        if (!ctx.nfa.tags[p.tag].history) {
            if (ep.size() > 1) ep.resize(1);
            if (eq.size() > 1) eq.resize(1);
        }
        if (ep != eq) return false;
    }
    return true;
}

std::vector<stacmd_t> command_vector(const stacmd_t *p)
{
    std::vector<stacmd_t> v;
    for (; p; p = p->next) v.push_back(*p);
    return v;
}

// The staDFA state lookup compares keys per closure item, not command
// lists: it must find a stored state exactly when the closure's command
// list (made here for every closure) agrees with the list of that state,
// and add a state otherwise.
template<typename ctx_t>
void check_stadfa_lookup(ctx_t &ctx, size_t &nmerged)
{
    std::vector<std::vector<stacmd_t>> lists;
    const uint32_t init = init_tag_versions(ctx);
    ctx.reach.clear();
    ctx.reach.push_back({ctx.nfa.root, 0, init, HIST_ROOT, HIST_ROOT});
    ctx.origin = dfa_t::NIL;
    tagged_epsilon_closure(ctx);
    const std::vector<stacmd_t> first = command_vector(ctx.sta_commands);
    find_state(ctx);
    if (ctx.kernels.size() == 1) lists.push_back(first);
    for (uint32_t i = 0; i < ctx.kernels.size(); ++i) {
        ctx.origin = i;
        for (uint32_t c = 0; c < ctx.dfa.nchars; ++c) {
            reach_on_symbol(ctx, c);
            tagged_epsilon_closure(ctx);
            if (ctx.closure.empty()) {
                find_state(ctx);
                continue;
            }
            stadfa_commands(ctx);
            const std::vector<stacmd_t> cmds = command_vector(ctx.sta_commands);
            // Built in sorted order: increasing (kind, tag, lhs), one command
            // per key.
            for (size_t j = 1; j < cmds.size(); ++j) {
                const stacmd_t &p = cmds[j - 1], &q = cmds[j];
                ASSERT_TRUE(std::make_tuple(p.kind, p.tag, p.lhs) < std::make_tuple(q.kind, q.tag, q.lhs))
                    << "state " << i << ", class " << c << ", command " << j;
            }
            uint32_t expect = static_cast<uint32_t>(ctx.kernels.size());
            for (uint32_t j = 0; j < lists.size(); ++j) {
                if (same_stadfa_state(ctx, ctx.kernels[j], lists[j], cmds)) {
                    expect = j;
                    break;
                }
            }
            const uint32_t nkernels = ctx.kernels.size();
            find_state(ctx);
            ASSERT_EQ(ctx.target, expect) << "state " << i << ", class " << c;
            if (expect == nkernels) {
                ASSERT_EQ(ctx.kernels.size(), nkernels + 1);
                lists.push_back(cmds);
            } else {
                ASSERT_EQ(ctx.kernels.size(), nkernels);
                ++nmerged;
            }
        }
    }
}

TEST(Determinization, StaDfaStatesMergeExactlyWhenCommandListsAgree)
{
    std::set<std::string> patterns;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) patterns.insert(POSIX_CASES[i].re);
    // Loops whose iterations set the same tags through different paths.
    patterns.insert("((a)|b)*((a)|b)*((a)|b)*");
    patterns.insert("(([^,\n]*),([^,\n]*)\n)*");
    patterns.insert("((a*)(b|a)*)*(a|(b))*");

    for (const variant_t &v : {POSIX_STADFA, LEFTMOST_STADFA}) {
        size_t nmerged = 0;
        for (const std::string &re : patterns) {
            SCOPED_TRACE(std::string(v.name) + " '" + re + "'");
            built_dfa_t b(re.c_str(), v, false);
            if (b.nfa->size > MAX_NFA) continue;
            if (v.posix) {
                pdetctx_t ctx(b.opts, b.msg, std::string(), *b.nfa, *b.dfa);
                check_stadfa_lookup(ctx, nmerged);
            } else {
                ldetctx_t ctx(b.opts, b.msg, std::string(), *b.nfa, *b.dfa);
                check_stadfa_lookup(ctx, nmerged);
            }
            if (HasFatalFailure()) return;
        }
        // Most closures of the tables' patterns are states seen before.
        EXPECT_GT(nmerged, 1000u) << v.name;
    }
}

} // namespace
