// Dead rules, fallback marks and freezing on DFAs of small multi-rule
// rule sets.

#include <stddef.h>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/dead_rules.h"
#include "src/dfa/dfa.h"
#include "src/dfa/freeze_tags.h"
#include "tests/generator/support.h"
#include "tests/msg/run_child.h"

namespace {

using namespace tarvo;
using namespace tarvo::gentest;

// Tests cutoff_dead_rules and freeze_tags on DFAs that rules_dfa_t builds from a few patterns. The
// table-driven tests build each rule set twice. The first build compares the per-rule shadow sets
// recorded when record_shadows is on. The second runs inside stderr_of with warnings enabled and
// compares the printed diagnostic. Other tests find states by the input that reaches them through
// after() and check their rule, falls_through and needs_fallback marks, with and without an
// end-of-input symbol. The freeze test keeps each state's command lists before freeze_tags and
// compares them with the pool entries named by the new identifiers.
struct unreachable_case_t {
    std::vector<std::string> rules;
    size_t default_rule;
    const char *cond;
    std::vector<std::set<uint32_t>> shadow;  // per rule
    const char *stderr_text;
};

const unreachable_case_t UNREACHABLE_CASES[] = {
    // The later of two equal rules never wins; the winner's own line is in
    // no shadow set.
    {{"a", "a"}, Rule::NONE, "", {{}, {10}},
     "rules.re:11:1: warning: unreachable rule (shadowed by rule at line 10) [-Wunreachable-rules]\n"},
    // The default rule is never reported.
    {{"a", "a"}, 1, "", {{}, {10}}, ""},
    // A rule whose match always goes on into a longer rule.
    {{"a", "a[\\x00-\\xff]"}, Rule::NONE, "", {{11}, {}},
     "rules.re:10:1: warning: unreachable rule (shadowed by rule at line 11) [-Wunreachable-rules]\n"},
    // Shadowed by two rules: plural forms, lines in ascending order.
    {{"a", "b", "[ab]"}, Rule::NONE, "c", {{}, {}, {10, 11}},
     "rules.re:12:1: warning: unreachable rule in condition 'c' "
     "(shadowed by rules at lines 10, 11) [-Wunreachable-rules]\n"},
    // Every rule wins somewhere; where one loses, the winner is recorded.
    {{"ab", "a", "[ab]"}, Rule::NONE, "", {{}, {}, {11}}, ""},
};

TEST(CutoffDeadRules, ReportsUnreachableRulesWithTheirShadows)
{
    for (const unreachable_case_t &c : UNREACHABLE_CASES) {
        // The last rule labels the trace, so the first two rows share the label "a".
        SCOPED_TRACE(c.rules.back());
        rules_options_t o;
        o.default_rule = c.default_rule;
        o.record_shadows = true;
        {
            // Each run builds a fresh DFA because cutoff_dead_rules changes it; the block ends
            // this one before the stderr run builds another.
            rules_dfa_t b(c.rules, o);
            cutoff_dead_rules(*b.dfa, b.opts, c.cond, b.msg);
            ASSERT_EQ(b.dfa->rules.size(), c.shadow.size());
            for (size_t r = 0; r < c.shadow.size(); ++r) {
                EXPECT_EQ(b.dfa->rules[r].shadow, c.shadow[r]) << "rule " << r;
            }
        }
        // Only the second run is captured, and set_all turns the unreachable-rules warning back
        // on; support.cc switches it off after determinization.
        const std::string err = test::stderr_of([&] {
            rules_dfa_t b(c.rules, o);
            b.msg.warn.set_all();
            cutoff_dead_rules(*b.dfa, b.opts, c.cond, b.msg);
        });
        EXPECT_EQ(err, c.stderr_text);
    }
}

TEST(CutoffDeadRules, DropsAcceptingStatesThatLongerMatchesAlwaysOvertake)
{
    // After "a", any byte continues into rule 1, so a match of rule 0 can never end in that state.
    rules_dfa_t b({"a", "a[\\x00-\\xff]"});
    const size_t sa = b.after("a"), sab = b.after("ab");
    ASSERT_NE(sa, dfa_t::NIL);
    ASSERT_EQ(b.dfa->states[sa]->rule, 0u);
    cutoff_dead_rules(*b.dfa, b.opts, "", b.msg);
    EXPECT_EQ(b.dfa->states[sa]->rule, Rule::NONE);
    // Slot nchars of the command array holds the commands run when a match ends in this state, as
    // run_frozen uses it.
    EXPECT_EQ(b.dfa->states[sa]->commands[b.dfa->nchars], nullptr);
    EXPECT_EQ(b.dfa->states[sab]->rule, 1u);
}

struct mark_case_t {
    const char *input;
    size_t rule;
    bool falls_through;
    bool needs_fallback;
};

TEST(CutoffDeadRules, MarksFallingStatesAndStatesThatNeedFallback)
{
    // "a" accepts, "ab" can only stop without a rule, "abc" accepts.
    const mark_case_t cases[] = {
        {"", Rule::NONE, true, false},
        {"a", 0, false, true},
        {"ab", Rule::NONE, true, false},
        {"abc", 1, false, false},
    };
    // With "a" and "abc", the state after "a" accepts but can go on to "ab", which has no rule, so
    // it must fall back to its own match.
    rules_dfa_t b({"a", "abc"});
    cutoff_dead_rules(*b.dfa, b.opts, "", b.msg);
    for (const mark_case_t &c : cases) {
        SCOPED_TRACE(std::string("after '") + c.input + "'");
        const size_t s = b.after(c.input);
        ASSERT_NE(s, dfa_t::NIL);
        const dfa_state_t *st = b.dfa->states[s];
        EXPECT_EQ(st->rule, c.rule);
        EXPECT_EQ(st->falls_through, c.falls_through);
        EXPECT_EQ(st->needs_fallback, c.needs_fallback);
    }
}

TEST(CutoffDeadRules, WithEndOfInputOnlyFallbackAndTheInitialRuleChange)
{
    rules_options_t o;
    // Setting eof enables an end-of-input symbol (0 here), which changes how the marks are
    // computed below.
    o.eof = 0;
    {
        // A non-accepting successor needs fallback; nothing falls through.
        rules_dfa_t b({"a", "abc"}, o);
        cutoff_dead_rules(*b.dfa, b.opts, "", b.msg);
        EXPECT_TRUE(b.dfa->states[b.after("a")]->needs_fallback);
        EXPECT_FALSE(b.dfa->states[b.after("abc")]->needs_fallback);
        for (const dfa_state_t *s : b.dfa->states) EXPECT_FALSE(s->falls_through);
        EXPECT_EQ(b.dfa->states[0]->rule, Rule::NONE);
    }
    {
        // An accepting initial state without fallback takes the eof rule.
        o.eof_rule = 1;
        rules_dfa_t b({"a*", "b"}, o);
        // This is checked before cutoff so that the change to rule 1 below is shown to come from
        // cutoff_dead_rules.
        ASSERT_EQ(b.dfa->states[0]->rule, 0u);
        cutoff_dead_rules(*b.dfa, b.opts, "", b.msg);
        EXPECT_FALSE(b.dfa->states[0]->needs_fallback);
        EXPECT_EQ(b.dfa->states[0]->rule, 1u);
    }
    {
        // One that needs fallback keeps its rule.
        rules_dfa_t b({"a*", "bc"}, o);
        cutoff_dead_rules(*b.dfa, b.opts, "", b.msg);
        EXPECT_TRUE(b.dfa->states[0]->needs_fallback);
        EXPECT_EQ(b.dfa->states[0]->rule, 0u);
    }
}

struct sentinel_case_t {
    std::vector<std::string> rules;
    uint32_t sentinel;
    bool fill_use;
    const char *stderr_text;
};

const sentinel_case_t SENTINEL_CASES[] = {
    {{"a[\\x00]b", "x[\\x00]"}, NOSENTINEL, false,
     "rules.re:10:1: warning: sentinel symbol 0 occurs in the middle of the rule (note: if a "
     "different sentinel symbol is used, specify it with 'tarvo:sentinel' configuration) "
     "[-Wsentinel-in-midrule]\n"},
    // A configured sentinel is always an error.
    {{"bx", "axb"}, 'x', false,
     "rules.re:11:1: error: sentinel symbol 120 occurs in the middle of the rule "
     "[-Werror-sentinel-in-midrule]\n"},
    // Only checked when the generated lexer does not refill its input.
    {{"a[\\x00]b"}, NOSENTINEL, true, ""},
    // At the end of a rule the sentinel stops nothing.
    {{"ab[\\x00]", "[\\x00]"}, NOSENTINEL, false, ""},
};

TEST(CutoffDeadRules, ReportsTheSentinelInTheMiddleOfARule)
{
    for (const sentinel_case_t &c : SENTINEL_CASES) {
        SCOPED_TRACE(c.rules.back());
        // Options, DFA and cutoff are all built inside the capture, so any message from
        // construction would also show up in err.
        const std::string err = test::stderr_of([&] {
            rules_options_t o;
            o.sentinel = c.sentinel;
            o.fill_use = c.fill_use;
            rules_dfa_t b(c.rules, o);
            b.msg.warn.set_all();
            cutoff_dead_rules(*b.dfa, b.opts, "", b.msg);
        });
        EXPECT_EQ(err, c.stderr_text);
    }
}

// Walks both lists together and compares their elements with tcmd_t::equal. The loop stops when
// either list ends, and x == y then holds only if both ended at the same length. Two empty lists
// therefore compare equal.
bool same_list(const tcmd_t *x, const tcmd_t *y)
{
    for (; x && y; x = x->next, y = y->next) {
        if (!tcmd_t::equal(*x, *y)) return false;
    }
    return x == y;
}

TEST(FreezeTags, ReplacesEveryListByItsIdentifier)
{
    // Both DFA kinds are checked: stadfa and the lookahead TDFA.
    for (bool stadfa : {false, true}) {
        SCOPED_TRACE(stadfa ? "stadfa" : "tdfa");
        rules_options_t o;
        o.stadfa = stadfa;
        rules_dfa_t b({"(a|b)*c", "(b)"}, o);
        dfa_t &dfa = *b.dfa;
        // Each state has one command list per class plus two more slots. run_frozen uses slot
        // nchars for the final commands and slot nchars + 1 for the fallback commands.
        const size_t n = dfa.nchars + 2;
        std::vector<std::vector<const tcmd_t *>> lists;
        for (const dfa_state_t *s : dfa.states) {
            lists.emplace_back(s->commands, s->commands + n);
            // The state's own commands are stored as entry n, after the n per-transition lists.
            lists.back().push_back(s->state_commands);
        }
        const tcmd_t *init = dfa.init_commands;

        freeze_tags(dfa);
        // Freezing clears every list pointer; from then on the lists are reached only through
        // tcpool by identifier.
        EXPECT_EQ(dfa.init_commands, nullptr);
        EXPECT_TRUE(same_list(dfa.tcpool[dfa.init_commands_id], init));
        for (size_t i = 0; i < dfa.states.size(); ++i) {
            const dfa_state_t *s = dfa.states[i];
            ASSERT_NE(s->command_ids, nullptr);
            EXPECT_EQ(s->commands, nullptr);
            EXPECT_EQ(s->state_commands, nullptr);
            for (size_t k = 0; k < n; ++k) {
                EXPECT_TRUE(same_list(dfa.tcpool[s->command_ids[k]], lists[i][k]));
            }
            EXPECT_TRUE(same_list(dfa.tcpool[s->state_commands_id], lists[i][n]));
        }
    }
}

} // namespace
