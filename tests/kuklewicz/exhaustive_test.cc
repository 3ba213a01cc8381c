// The Kuklewicz matcher over a small world: random patterns of a few
// operators over {a, b}, each run on every subject of up to four letters,
// under GOR1 and GTOP, against the brute-force POSIX reference of
// tests/reference and against the POSIX matcher with precedence tables.
// For one policy all matchers must agree, so a difference between any two
// points to a bug even where the reference refuses a pattern.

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

// A random pattern of at most `depth` levels of operators; repetitions of
// every kind, bounded and unbounded, around bodies that may match empty.
std::string random_pattern(std::mt19937 &rng, int depth)
{
    static const char *const leaves[] = {"a", "b", "a", "b", ".", "[ab]", "()"};
    static const char *const postfix[] = {
        "+", "{1,2}", "{2}", "{2,}", "*", "?", "{0,2}", "{2,3}", "{0,3}", "{1,}"};
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };

    if (depth == 0) return leaves[pick(7)];
    switch (pick(6)) {
    case 0: {
        const std::string x = random_pattern(rng, depth - 1);
        return x + random_pattern(rng, depth - 1);
    }
    case 1: {
        const std::string x = random_pattern(rng, depth - 1);
        return x + "|" + random_pattern(rng, depth - 1);
    }
    case 2: return "(" + random_pattern(rng, depth - 1) + ")";
    case 3: {
        // Operators apply to a primary only: wrap composite operands.
        std::string x = random_pattern(rng, depth - 1);
        if (x.size() > 1 && x != "[ab]") x = "(" + x + ")";
        return x + postfix[pick(10)];
    }
    default: return random_pattern(rng, depth - 1);
    }
}

TEST(KuklewiczExhaustive, AgreesWithTheReferenceAndThePosixMatcher)
{
    std::mt19937 rng(20240611);
    const std::vector<std::string> subjects = all_subjects(4);
    const int flagsets[] = {NFA | KUKLEWICZ, NFA | KUKLEWICZ | GTOP};
    size_t against_reference = 0;

    for (int n = 0; n < 12000; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 6);
        SCOPED_TRACE("RE '" + re + "'");

        ref::pattern_t pattern;
        std::string why;
        const bool have_ref = ref::compile(re, pattern, why);

        compiled_t *posix = compile(re.c_str(), NFA);
        compiled_t *kukl[2] = {compile(re.c_str(), flagsets[0]), compile(re.c_str(), flagsets[1])};
        ASSERT_NE(posix, nullptr);
        ASSERT_NE(kukl[0], nullptr);
        ASSERT_NE(kukl[1], nullptr);

        for (const std::string &s : subjects) {
            SCOPED_TRACE("on '" + s + "'");
            const std::string expect_p = outcome(posix, s);

            std::string expect_r;
            if (have_ref) {
                const ref::result_t r = ref::match(pattern, s, ref::policy_t::POSIX);
                if (!r.matched) {
                    expect_r = "no match";
                } else {
                    std::vector<match_t> last;
                    ASSERT_TRUE(last_pairs(ref::submatch_text(r), last));
                    expect_r = pairs_text(last);
                }
                ++against_reference;
            }

            for (int k = 0; k < 2; ++k) {
                SCOPED_TRACE(k == 0 ? "GOR1" : "GTOP");
                const std::string got = outcome(kukl[k], s);
                ASSERT_EQ(got, expect_p) << "against the POSIX matcher";
                if (have_ref) {
                    ASSERT_EQ(got, expect_r) << "against the reference";
                }
                ASSERT_EQ(stray_marks(kukl[k]), "");
            }
        }
        release(kukl[1]);
        release(kukl[0]);
        release(posix);
    }
    // The reference accepts most of these patterns; if it refused them all,
    // the test would hold the matcher to nothing independent.
    EXPECT_GT(against_reference, subjects.size() * 6000);
}

} // namespace
