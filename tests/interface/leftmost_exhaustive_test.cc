// The leftmost-greedy NFA simulation against the brute-force reference of
// tests/reference, over a small world: random patterns of a few operators
// over {a, b}, each run on every subject of up to four letters. Both ways of
// running the closures (precomputed at regcomp, walked at match time) are
// held to the reference, and to each other on patterns with loops over
// bodies that match empty, which the reference does not model.

#include <stdint.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/reference/refmatch.h"

namespace {

using namespace tarvo::test;
namespace ref = tarvo::refmatch;

// A random pattern of at most `depth` levels of operators. Repetitions get
// bodies that cannot match the empty string: when a loop body can match
// empty, the automaton admits a second iteration at one position only if it
// reaches states it has not met yet at that position, and the reference does
// not model that (its results differ for 'x{2}' around such a loop, for
// instance '((()|b)*){2}' on 'b'). With `empty_bodies`, repetitions get any
// body.
std::string random_pattern(std::mt19937 &rng, int depth, bool nullable, bool empty_bodies = false)
{
    static const char *const leaves[] = {"a", "b", "a", "b", ".", "[ab]", "()"};
    static const char *const postfix[] = {"+", "{1,2}", "{2}", "{2,}", "*", "?", "{0,2}"};
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };

    if (depth == 0) return leaves[pick(nullable ? 7 : 6)];
    switch (pick(6)) {
    case 0: {
        const std::string x = random_pattern(rng, depth - 1, nullable, empty_bodies);
        return x + random_pattern(rng, depth - 1, nullable, empty_bodies);
    }
    case 1: {
        const std::string x = random_pattern(rng, depth - 1, nullable, empty_bodies);
        return x + "|" + random_pattern(rng, depth - 1, nullable, empty_bodies);
    }
    case 2: return "(" + random_pattern(rng, depth - 1, nullable, empty_bodies) + ")";
    case 3: {
        // Operators apply to a primary only: wrap composite operands.
        std::string x = random_pattern(rng, depth - 1, empty_bodies && nullable, empty_bodies);
        if (x.size() > 1 && x != "[ab]") x = "(" + x + ")";
        return x + postfix[pick(nullable ? 7 : 4)];
    }
    default: return random_pattern(rng, depth - 1, nullable, empty_bodies);
    }
}

TEST(LeftmostNfaExhaustive, AgreesWithTheReference)
{
    std::mt19937 rng(20261212);
    const std::vector<std::string> subjects = all_subjects(4);
    size_t compared = 0;

    for (int n = 0; n < 20000; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 5, true);
        ref::pattern_t pattern;
        std::string why;
        if (!ref::compile(re, pattern, why)) continue;

        compiled_t *c = compile(re.c_str(), NFA | LEFTMOST);
        compiled_t *walked = compile(re.c_str(), NFA | LEFTMOST);
        ASSERT_NE(c, nullptr) << re;
        ASSERT_NE(walked, nullptr) << re;
        ASSERT_EQ(nsub(c), pattern.ngroups + 1) << re;
        ASSERT_TRUE(precomputed_closures(c)) << re;
        drop_precomputed_closures(walked);

        for (const std::string &s : subjects) {
            SCOPED_TRACE("RE '" + re + "' on '" + s + "'");
            const ref::result_t r = ref::match(pattern, s, ref::policy_t::LEFTMOST);
            std::string expect = "no match";
            if (r.matched) {
                std::vector<match_t> last;
                ASSERT_TRUE(last_pairs(ref::submatch_text(r), last));
                expect = pairs_text(last);
            }
            ++compared;
            EXPECT_EQ(outcome(c, s), expect);
            EXPECT_EQ(outcome(walked, s), expect);
            ASSERT_EQ(stray_marks(walked), "");
        }
        release(c);
        release(walked);
    }
    // Most random patterns are accepted by both sides.
    EXPECT_GT(compared, 300000u);
}

TEST(LeftmostNfaExhaustive, PrecomputedClosuresAgreeWithWalkedOnes)
{
    // Loops over bodies that match empty: the closures reach the same states
    // by many paths, and groups are marked absent and set again within one.
    std::mt19937 rng(20261213);
    const std::vector<std::string> subjects = all_subjects(4);
    size_t compared = 0;

    for (int n = 0; n < 20000; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 5, true, true);
        compiled_t *c = compile(re.c_str(), NFA | LEFTMOST);
        if (!c) continue;
        compiled_t *walked = compile(re.c_str(), NFA | LEFTMOST);
        ASSERT_NE(walked, nullptr) << re;
        ASSERT_TRUE(precomputed_closures(c)) << re;
        drop_precomputed_closures(walked);

        for (const std::string &s : subjects) {
            ++compared;
            ASSERT_EQ(outcome(c, s), outcome(walked, s)) << "RE '" << re << "' on '" << s << "'";
        }
        release(c);
        release(walked);
    }
    EXPECT_GT(compared, 300000u);
}

} // namespace
