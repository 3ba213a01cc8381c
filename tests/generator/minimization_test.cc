// Minimisation of frozen DFAs of small patterns, by both methods.

#include <stddef.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/dfa.h"
#include "src/dfa/freeze_tags.h"
#include "src/dfa/minimization.h"
#include "tests/generator/support.h"
#include "tests/msg/run_child.h"

namespace {

using namespace tarvo;
using namespace tarvo::gentest;

const dfa_minimization_t METHODS[] = {MINIMIZATION_TABLE, MINIMIZATION_MOORE};

// Arcs of every state, for comparing shapes.
std::vector<std::vector<size_t>> arcs_of(const dfa_t &dfa)
{
    std::vector<std::vector<size_t>> out;
    for (const dfa_state_t *s : dfa.states) out.emplace_back(s->arcs, s->arcs + dfa.nchars);
    return out;
}

TEST(Minimization, LeavesMinimalDfasUnchanged)
{
    for (const char *re : {"()", "abc", "a(b|c)*d"}) {
        for (dfa_minimization_t m : METHODS) {
            SCOPED_TRACE(std::string(re) + (m == MINIMIZATION_TABLE ? " table" : " moore"));
            rules_dfa_t b({re});
            freeze_tags(*b.dfa);
            const std::vector<std::vector<size_t>> before = arcs_of(*b.dfa);
            minimization(*b.dfa, m);
            EXPECT_EQ(arcs_of(*b.dfa), before);
        }
    }
}

// "ac|bc": after 'a' and after 'b' the DFA is in two states that behave
// alike (both go on 'c' into the one final state).
struct merge_case_t {
    const char *name;
    int change;  // 0 none, 1 other commands on 'c' after 'a', 2 no 'c' after 'a'
    size_t nstates;
};

TEST(Minimization, MergesStatesThatBehaveAlike)
{
    const merge_case_t cases[] = {
        {"equal states merge", 0, 3},
        // Only the commands on one transition differ, the target is shared.
        {"transition commands differ", 1, 4},
        // A missing transition against a real one.
        {"a transition is missing", 2, 4},
    };
    for (const merge_case_t &c : cases) {
        for (dfa_minimization_t m : METHODS) {
            SCOPED_TRACE(std::string(c.name) + (m == MINIMIZATION_TABLE ? " table" : " moore"));
            rules_dfa_t b({"ac|bc"});
            dfa_t &dfa = *b.dfa;
            ASSERT_EQ(dfa.states.size(), 4u);
            freeze_tags(dfa);
            const size_t sa = b.after("a"), sb = b.after("b");
            const size_t kc = b.char2class['c'];
            ASSERT_NE(sa, sb);
            if (c.change == 1) {
                const uint32_t other = dfa.tcpool.insert(dfa.tcpool.make_copy(nullptr, 1, 2));
                ASSERT_NE(other, dfa.states[sa]->command_ids[kc]);
                dfa.states[sa]->command_ids[kc] = other;
            } else if (c.change == 2) {
                dfa.states[sa]->arcs[kc] = dfa_t::NIL;
            }
            minimization(dfa, m);
            EXPECT_EQ(dfa.states.size(), c.nstates);
            // The initial state stays first and every target is in range.
            for (const dfa_state_t *s : dfa.states) {
                for (size_t k = 0; k < dfa.nchars; ++k) {
                    EXPECT_TRUE(s->arcs[k] == dfa_t::NIL || s->arcs[k] < dfa.states.size());
                }
            }
            EXPECT_NE(b.after("bc"), dfa_t::NIL);
            EXPECT_EQ(b.after("ac") == dfa_t::NIL, c.change == 2);
            if (c.change == 0) {
                EXPECT_EQ(b.after("a"), b.after("b"));
                EXPECT_EQ(b.after("ac"), b.after("bc"));
            }
        }
    }
}

TEST(MinimizationDeathTest, RejectsAnUnknownMethod)
{
    const test::child_result_t r = test::run_child([] {
        rules_dfa_t b({"ab"});
        freeze_tags(*b.dfa);
        minimization(*b.dfa, 2);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "tarvo: error: unknown DFA minimization method 2\n");
}

} // namespace
