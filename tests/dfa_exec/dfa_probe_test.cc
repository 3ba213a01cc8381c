// The register DFA matcher on DFAs built by hand: where commands run (before
// the first symbol, on transitions, in final states; on states in staDFA
// mode), which final state a match falls back to and which register values
// it reads then, and how tag values become pmatch entries.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dfa_exec/dfa_probe.h"

namespace {

using namespace tarvo::test;

typedef std::vector<std::pair<int64_t, int64_t>> pairs_t;

constexpr int NOMATCH = 0x7FFFFFFF;

// "(a)(b)" has four tags; the DFAs below use its classes ('a', 'b' and the
// rest) and its tag table. Registers 1 to 4 are working registers, 5 and 6
// the final registers of tags 0 and 1.
const char *const PATTERN = "(a)(b)";

hand_cmd_t copy(int32_t lhs, int32_t rhs) { return {hand_cmd_t::COPY, lhs, rhs}; }
hand_cmd_t set(int32_t lhs) { return {hand_cmd_t::SET, lhs, 0}; }
hand_cmd_t unset(int32_t lhs) { return {hand_cmd_t::UNSET, lhs, 0}; }

hand_tag_t reg(int32_t v) { return {false, v, 0, 0, false}; }
hand_tag_t fixed_at(int32_t base, uint32_t dist) { return {true, 0, base, dist, false}; }

struct row_t {
    const char *subject;
    int rc;
    pairs_t pmatch;
};

void check(const hand_dfa_t &dfa, bool stadfa, const std::vector<row_t> &rows)
{
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string("subject '") + r.subject + "'");
        pairs_t got;
        EXPECT_EQ(run_hand_dfa(dfa, stadfa, r.subject, 3, got), r.rc);
        EXPECT_EQ(got, r.pmatch);
    }
}

TEST(HandDfa, PatternHasFourTags)
{
    EXPECT_EQ(pattern_tags(PATTERN), 4u);
}

// s0 -a-> s1 (final) -b-> s2 (no transitions). The transition on 'b'
// overwrites the register that s1's final commands read.
TEST(HandDfa, FallbackReadsTheValuesOfTheFinalStateLeft)
{
    hand_dfa_t dfa;
    dfa.pattern = PATTERN;
    dfa.maxtagver = 6;
    dfa.init_commands = {set(1)};
    dfa.states = {
        {false, {{'a', 1, {}}}, {}, {}},
        {true, {{'b', 2, {set(1)}}}, {copy(5, 1), set(6)}, {}},
        {false, {}, {}, {}},
    };
    dfa.tags = {reg(5), reg(6), fixed_at(1, 0), fixed_at(-1, 0)};
    const pairs_t a = {{0, 1}, {0, 1}, {1, 1}};
    check(dfa, false, {
        {"a", 0, a},
        {"ab", 0, a},   // falls back to s1: register 1 as it was there
        {"ac", 0, a},   // no transition on 'c': stops in s1
        {"abab", 0, a}, // no transition out of s2
        {"", NOMATCH, {{-7, -7}, {-7, -7}, {-7, -7}}},
        {"b", NOMATCH, {{-7, -7}, {-7, -7}, {-7, -7}}},
    });
}

// The last final state passed is the one a match falls back to, also when
// it was entered again after being left, or entered from another final
// state by a step with commands. Every step out of s1 and s3 overwrites
// register 1, which their final commands read. s0 -a-> s1 (final);
// s1 -b-> s2, s1 -c-> s3 (final), s3 -b-> s2, each setting register 1;
// s2 -a-> s1.
TEST(HandDfa, FallbackToTheLastFinalStatePassed)
{
    hand_dfa_t dfa;
    dfa.pattern = PATTERN;
    dfa.maxtagver = 6;
    dfa.init_commands = {set(1)};
    dfa.states = {
        {false, {{'a', 1, {}}}, {}, {}},
        {true, {{'b', 2, {set(1)}}, {'c', 3, {set(1)}}}, {copy(5, 1), set(6)}, {}},
        {false, {{'a', 1, {}}}, {}, {}},
        {true, {{'b', 2, {set(1)}}}, {copy(5, 1), set(6)}, {}},
    };
    dfa.tags = {reg(5), reg(6), fixed_at(1, 0), fixed_at(-1, 0)};
    check(dfa, false, {
        {"ab", 0, {{0, 1}, {0, 1}, {1, 1}}},
        {"abab", 0, {{0, 3}, {1, 3}, {3, 3}}},  // s1 entered again at 3
        {"ababb", 0, {{0, 3}, {1, 3}, {3, 3}}}, // no transition out of s2 on 'b'
        {"ac", 0, {{0, 2}, {1, 2}, {2, 2}}},    // s1 to s3: no fallback to s1
        {"acb", 0, {{0, 2}, {1, 2}, {2, 2}}},   // falls back to s3, not s1
        {"acbc", 0, {{0, 2}, {1, 2}, {2, 2}}},
        {"abac", 0, {{0, 4}, {3, 4}, {4, 4}}},
    });
}

// A final initial state with a loop: final commands run at the length of
// the match; a tag without value gives -1, and so does a tag at a fixed
// distance from it (not -1 minus the distance).
TEST(HandDfa, FinalCommandsRunAtTheEndOfTheMatch)
{
    hand_dfa_t dfa;
    dfa.pattern = PATTERN;
    dfa.maxtagver = 6;
    dfa.states = {
        {true, {{'a', 0, {}}}, {unset(5), set(6)}, {}},
    };
    dfa.tags = {reg(5), reg(6), fixed_at(0, 1), fixed_at(-1, 0)};
    check(dfa, false, {
        {"", 0, {{0, 0}, {-1, 0}, {-1, 0}}},
        {"aa", 0, {{0, 2}, {-1, 2}, {-1, 2}}},
        {"aab", 0, {{0, 2}, {-1, 2}, {-1, 2}}},
    });
}

// Transition commands run at the offset of the byte they consume; a tag
// fixed relative to the end of the match is the length minus its distance.
TEST(HandDfa, TransitionCommandsRunAtTheOffsetOfTheirByte)
{
    hand_dfa_t dfa;
    dfa.pattern = PATTERN;
    dfa.maxtagver = 6;
    dfa.init_commands = {unset(2)};
    dfa.states = {
        {false, {{'a', 1, {set(1)}}}, {}, {}},
        {false, {{'b', 2, {set(2)}}}, {}, {}},
        {true, {}, {copy(5, 1), copy(6, 2)}, {}},
    };
    dfa.tags = {reg(5), reg(6), fixed_at(-1, 2), fixed_at(-1, 1)};
    check(dfa, false, {
        {"ab", 0, {{0, 2}, {0, 1}, {0, 1}}},
        {"abb", 0, {{0, 2}, {0, 1}, {0, 1}}},
    });
}

// staDFA: commands sit on states and run with the offset of the byte that
// led into the state, -1 in the initial state; a fallback again reads the
// values of the final state left.
TEST(HandDfa, StadfaStateCommands)
{
    hand_dfa_t dfa;
    dfa.pattern = PATTERN;
    dfa.maxtagver = 6;
    dfa.states = {
        {false, {{'a', 1, {}}}, {}, {set(1)}},
        {true, {{'b', 2, {}}}, {copy(5, 1), copy(6, 2)}, {set(2)}},
        {false, {}, {}, {set(1), set(2)}},
    };
    dfa.tags = {reg(5), reg(6), fixed_at(-1, 0), fixed_at(-1, 0)};
    const pairs_t a = {{0, 1}, {-1, 0}, {1, 1}};
    check(dfa, true, {
        {"a", 0, a},
        {"ab", 0, a},
        {"", NOMATCH, {{-7, -7}, {-7, -7}, {-7, -7}}},
    });
}

// pmatch is filled pair by pair from entry 1; a fictive pair is skipped, and
// nothing beyond nmatch entries is written.
TEST(HandDfa, SubmatchEntries)
{
    hand_dfa_t dfa;
    dfa.pattern = PATTERN;
    dfa.maxtagver = 6;
    dfa.states = {
        {false, {{'a', 1, {}}}, {}, {}},
        {true, {}, {set(5), set(6)}, {}},
    };
    dfa.tags = {reg(5), reg(6), fixed_at(-1, 1), fixed_at(-1, 0)};
    dfa.tags[0].fictive = true;

    const struct { size_t nmatch; pairs_t pmatch; } rows[] = {
        {1, {{0, 1}}},
        {2, {{0, 1}, {0, 1}}},
        {3, {{0, 1}, {0, 1}, {-7, -7}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.nmatch);
        pairs_t got;
        ASSERT_EQ(run_hand_dfa(dfa, false, "a", r.nmatch, got), 0);
        EXPECT_EQ(got, r.pmatch);
    }
}

} // namespace
