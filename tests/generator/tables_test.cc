// The generator passes over the DFA of every conformance case, built the way
// regcomp builds it (before register optimisation):
// - after cutoff_dead_rules, insert_fallback_tags and freeze_tags, the DFA
//   run with fallback commands gives the tables' submatches;
// - minimisation by the table method and by Moore's method gives the same
//   partition, and the minimised DFA the same submatches as the DFA it came
//   from;
// - fillpoints agrees with the longest path to a cycle state computed from
//   the definition by brute force, and maxpath with a recursive walk of its
//   definition (and, on DFAs without cycles, with the longest simple path).

#include <stddef.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "src/dfa/dead_rules.h"
#include "src/dfa/fallback_tags.h"
#include "src/dfa/fillpoints.h"
#include "src/dfa/freeze_tags.h"
#include "src/dfa/maxpath.h"
#include "src/dfa/minimization.h"
#include "src/dfa/skeleton.h"
#include "tests/dfa/harness.h"
#include "tests/generator/support.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo;
using namespace tarvo::dfatest;
using namespace tarvo::gentest;

void prepare(built_dfa_t &b)
{
    cutoff_dead_rules(*b.dfa, b.opts, std::string(), b.msg);
    insert_fallback_tags(b.opts, *b.dfa);
    freeze_tags(*b.dfa);
}

// True if the two minimised DFAs are the same up to the numbering of their
// states: walking both from state 0 pairs every state of one with exactly
// one of the other, with equal rules, commands and missing transitions.
bool same_quotient(const dfa_t &x, const dfa_t &y, std::string &why)
{
    const size_t n = x.states.size();
    if (y.states.size() != n) {
        why = std::to_string(n) + " states against " + std::to_string(y.states.size());
        return false;
    }
    std::vector<size_t> x2y(n, dfa_t::NIL), y2x(n, dfa_t::NIL), queue{0};
    x2y[0] = y2x[0] = 0;
    for (size_t q = 0; q < queue.size(); ++q) {
        const dfa_state_t *a = x.states[queue[q]], *b = y.states[x2y[queue[q]]];
        if (a->rule != b->rule || a->state_commands_id != b->state_commands_id) {
            why = "state " + std::to_string(queue[q]) + " differs";
            return false;
        }
        for (size_t k = 0; k < x.nchars + 2; ++k) {
            if (a->command_ids[k] != b->command_ids[k]) {
                why = "commands of state " + std::to_string(queue[q]) + " differ";
                return false;
            }
        }
        for (size_t k = 0; k < x.nchars; ++k) {
            const size_t s = a->arcs[k], t = b->arcs[k];
            if ((s == dfa_t::NIL) != (t == dfa_t::NIL)) {
                why = "a transition of state " + std::to_string(queue[q]) + " is missing";
                return false;
            }
            if (s == dfa_t::NIL) continue;
            if (x2y[s] == dfa_t::NIL && y2x[t] == dfa_t::NIL) {
                x2y[s] = t;
                y2x[t] = s;
                queue.push_back(s);
            } else if (x2y[s] != t || y2x[t] != s) {
                why = "states " + std::to_string(s) + " and " + std::to_string(t) + " pair badly";
                return false;
            }
        }
    }
    return queue.size() == n || (why = "unreachable states", false);
}

// reach[i][t]: some non-empty path leads from state i to state t.
std::vector<std::vector<bool>> reachability(const dfa_t &dfa)
{
    const size_t n = dfa.states.size();
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (size_t i = 0; i < n; ++i) {
        std::vector<size_t> todo{i};
        while (!todo.empty()) {
            const size_t s = todo.back();
            todo.pop_back();
            for (size_t k = 0; k < dfa.nchars; ++k) {
                const size_t t = dfa.states[s]->arcs[k];
                if (t != dfa_t::NIL && !reach[i][t]) {
                    reach[i][t] = true;
                    todo.push_back(t);
                }
            }
        }
    }
    return reach;
}

// Longest run of transitions from each state through states outside every
// cycle, a transition into a cycle state counting 1; only state 0 and the
// cycle states keep their value.
std::vector<size_t> fill_reference(const dfa_t &dfa)
{
    const size_t n = dfa.states.size();
    const std::vector<std::vector<bool>> reach = reachability(dfa);
    std::vector<size_t> memo(n, dfa_t::NIL);
    std::function<size_t(size_t)> longest = [&](size_t i) -> size_t {
        if (memo[i] != dfa_t::NIL) return memo[i];
        size_t best = 0;
        for (size_t k = 0; k < dfa.nchars; ++k) {
            const size_t t = dfa.states[i]->arcs[k];
            if (t == dfa_t::NIL) continue;
            best = std::max(best, 1 + (reach[t][t] ? 0 : longest(t)));
        }
        return memo[i] = best;
    };
    std::vector<size_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = i == 0 || reach[i][i] ? longest(i) : 0;
    return out;
}

// maxpath's definition as a plain recursion: a node's distance is 0 without
// arcs or on its third entry into the current chain, else one more than the
// largest distance of its targets; finished distances are kept.
uint32_t maxpath_reference(const Skeleton &skel)
{
    std::vector<int> loops(skel.nodes_count, 0);
    std::vector<uint32_t> dist(skel.nodes_count, 0xFFFFFFFFu);
    std::function<uint32_t(size_t)> walk = [&](size_t i) -> uint32_t {
        if (dist[i] != 0xFFFFFFFFu) return dist[i];
        if (skel.nodes[i].end() || loops[i] >= 2) return dist[i] = 0;
        ++loops[i];
        uint32_t m = 0;
        for (const auto &a : skel.nodes[i].arcs) m = std::max(m, walk(a.first));
        --loops[i];
        return dist[i] = m + 1;
    };
    return walk(0);
}

// The longest simple path in arcs from node 0, by enumerating every one.
uint32_t longest_simple_path(const Skeleton &skel)
{
    std::vector<bool> on(skel.nodes_count, false);
    std::function<uint32_t(size_t)> walk = [&](size_t i) -> uint32_t {
        on[i] = true;
        uint32_t m = 0;
        for (const auto &a : skel.nodes[i].arcs) {
            if (!on[a.first]) m = std::max(m, 1 + walk(a.first));
        }
        on[i] = false;
        return m;
    };
    return walk(0);
}

bool has_cycle(const dfa_t &dfa)
{
    const std::vector<std::vector<bool>> reach = reachability(dfa);
    for (size_t i = 0; i < reach.size(); ++i) {
        if (reach[i][i]) return true;
    }
    return false;
}

class GeneratorTables : public testing::TestWithParam<size_t> {};

TEST_P(GeneratorTables, PassesKeepTheSubmatchesAndMethodsAgree)
{
    const variant_t &v = VARIANTS[GetParam()];
    SCOPED_TRACE(v.name);
    const conf_case_t *cases = v.posix ? POSIX_CASES : LEFTMOST_CASES;
    const size_t ncases = v.posix ? NPOSIX_CASES : NLEFTMOST_CASES;
    const int flags = (v.stadfa ? test::STADFA : 0) | (v.posix ? 0 : test::LEFTMOST);
    size_t failures = 0, merged = 0;
    for (size_t i = 0; i < ncases && failures < 20; ++i) {
        const conf_case_t &c = cases[i];
        if (!case_applies(c.cond, flags)) continue;
        SCOPED_TRACE(std::string("'") + c.re + "' on '" + c.subject + "'");

        built_dfa_t plain(c.re, v), by_table(c.re, v), by_moore(c.re, v);
        prepare(plain);
        prepare(by_table);
        prepare(by_moore);
        minimization(*by_table.dfa, MINIMIZATION_TABLE);
        minimization(*by_moore.dfa, MINIMIZATION_MOORE);

        std::string why;
        const bool same = same_quotient(*by_table.dfa, *by_moore.dfa, why);
        EXPECT_TRUE(same) << why;
        EXPECT_LE(by_table.dfa->states.size(), plain.dfa->states.size());
        merged += plain.dfa->states.size() - by_table.dfa->states.size();

        const std::string expect = render_expect(c.expect);
        const std::string got = run_frozen(*plain.dfa, plain.char2class, v.stadfa,
                                           plain.nsub(), c.subject);
        const std::string got_min = run_frozen(*by_table.dfa, by_table.char2class, v.stadfa,
                                               by_table.nsub(), c.subject);
        EXPECT_EQ(got, expect);
        EXPECT_EQ(got_min, got);
        if (!same || got != expect || got_min != got) ++failures;
    }
    // The tables must exercise the merging, not only leave DFAs alone.
    EXPECT_GT(merged, 0u);
}

TEST_P(GeneratorTables, FillPointsAndLongestPathMatchTheirDefinitions)
{
    const variant_t &v = VARIANTS[GetParam()];
    SCOPED_TRACE(v.name);
    const conf_case_t *cases = v.posix ? POSIX_CASES : LEFTMOST_CASES;
    const size_t ncases = v.posix ? NPOSIX_CASES : NLEFTMOST_CASES;
    const int flags = (v.stadfa ? test::STADFA : 0) | (v.posix ? 0 : test::LEFTMOST);
    size_t failures = 0;
    for (size_t i = 0; i < ncases && failures < 20; ++i) {
        const conf_case_t &c = cases[i];
        if (!case_applies(c.cond, flags)) continue;
        SCOPED_TRACE(std::string("'") + c.re + "'");
        built_dfa_t b(c.re, v);

        std::vector<size_t> fill;
        fillpoints(*b.dfa, fill);
        const std::vector<size_t> ref = fill_reference(*b.dfa);
        EXPECT_EQ(fill, ref);

        const Skeleton skel(*b.dfa, b.opts, "", "", loc_t(1, 1, 0), b.msg);
        const uint32_t len = maxpath(skel);
        EXPECT_EQ(len, maxpath_reference(skel));
        if (!has_cycle(*b.dfa)) {
            EXPECT_EQ(len, longest_simple_path(skel));
        }
        if (fill != ref || len != maxpath_reference(skel)) ++failures;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, GeneratorTables,
    testing::ValuesIn(std::vector<size_t>(LIBRARY_VARIANTS,
        LIBRARY_VARIANTS + NLIBRARY_VARIANTS)));

} // namespace

namespace {

// Every string of up to `maxlen` bytes over `alphabet`.
std::vector<std::string> small_world(const std::string &alphabet, size_t maxlen)
{
    std::vector<std::string> out{""};
    for (size_t begin = 0, len = 0; len < maxlen; ++len) {
        const size_t end = out.size();
        for (size_t i = begin; i < end; ++i) {
            for (char c : alphabet) out.push_back(out[i] + c);
        }
        begin = end;
    }
    return out;
}

// Up to four distinct letters and digits of the pattern and its subject.
std::string alphabet_of(const conf_case_t &c)
{
    std::string a;
    for (const char *p : {c.re, c.subject}) {
        for (; *p && a.size() < 4; ++p) {
            const bool alnum = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')
                || (*p >= '0' && *p <= '9');
            if (alnum && a.find(*p) == std::string::npos) a += *p;
        }
    }
    return a.empty() ? std::string("a") : a;
}

// Falling back is rare on the tables' own subjects, so every pattern also
// runs on a small world of subjects over its letters: the prepared DFA run
// with fallback commands must agree with the DFA as determinized, run with
// its final commands on entering each final state.
class GeneratorFallback : public testing::TestWithParam<size_t> {};

TEST_P(GeneratorFallback, FallbackRunsAgreeWithFinalCommandsOnEntry)
{
    const variant_t &v = VARIANTS[GetParam()];
    SCOPED_TRACE(v.name);
    const conf_case_t *cases = v.posix ? POSIX_CASES : LEFTMOST_CASES;
    const size_t ncases = v.posix ? NPOSIX_CASES : NLEFTMOST_CASES;
    const int flags = (v.stadfa ? test::STADFA : 0) | (v.posix ? 0 : test::LEFTMOST);
    size_t failures = 0, fallbacks = 0;
    std::string last_re;
    for (size_t i = 0; i < ncases && failures < 20; ++i) {
        const conf_case_t &c = cases[i];
        if (!case_applies(c.cond, flags) || last_re == c.re) continue;
        last_re = c.re;
        SCOPED_TRACE(std::string("'") + c.re + "'");

        built_dfa_t plain(c.re, v), prepared(c.re, v);
        prepare(prepared);
        for (const std::string &s : small_world(alphabet_of(c), 4)) {
            const std::string expect = run(plain, s);
            bool fell_back = false;
            const std::string got = run_frozen(*prepared.dfa, prepared.char2class, v.stadfa,
                                               prepared.nsub(), s, &fell_back);
            EXPECT_EQ(got, expect) << "on '" << s << "'";
            if (got != expect) ++failures;
            if (fell_back) ++fallbacks;
        }
    }
    // The small worlds must make the matcher fall back often.
    EXPECT_GT(fallbacks, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Library, GeneratorFallback,
    testing::ValuesIn(std::vector<size_t>(LIBRARY_VARIANTS,
        LIBRARY_VARIANTS + NLIBRARY_VARIANTS)));

} // namespace
