// The two ways of the leftmost-greedy simulation to run its closures: lists
// precomputed at regcomp, and the walk at match time that records over the
// tables' budget use. Both must give the results of the brute-force
// reference of tests/reference, and the same results as each other where the
// reference does not model the pattern (loops whose body matches empty
// beyond their minimum).
//
// The patterns are those where a list-based closure could go wrong: paths
// that merge at alternatives (a later configuration must not take a kernel
// state that an earlier one took through a shared state), nested and empty
// loops, groups that do not take part (negative tags, whose range form is
// overwritten by newer tags), and steps where several configurations move
// on from one row.

#include <stdint.h>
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

const int LEFTMOST_NFA = NFA | LEFTMOST;

// The reference's leftmost result in the form of `outcome`.
std::string expected(const ref::pattern_t &pattern, const std::string &subject)
{
    const ref::result_t r = ref::match(pattern, subject, ref::policy_t::LEFTMOST);
    if (!r.matched) return "no match";
    std::vector<match_t> last;
    if (!last_pairs(ref::submatch_text(r), last)) return "malformed reference result";
    return pairs_text(last);
}

struct closure_row_t {
    const char *re;
    // Whether the reference models the pattern; if not, the two ways are
    // held to each other only.
    bool reference;
};

const closure_row_t ROWS[] = {
    // Paths that merge at alternatives and loop entries.
    {"(a|ab)(c|bcd)(d*)", true},
    {"(a|b|ab)*(b|c)", true},
    {"((a)|(b)|(ab))*", true},
    {"(a|a)(a|b)*", true},
    {"(a+|b)*(a|b)", true},
    {"(a|ab|abc)(bcd|cd|d)*", true},
    {"((a|b)(c|d))*(ad|bc)", true},
    // Several configurations moving on from one row.
    {"(a*)(a*)(a*)", true},
    {"(a*)(ab|b)(b*)", true},
    {"((a)|(b))*(c)", true},
    // Groups that do not take part.
    {"(a)|(b)", true},
    {"(a(b)?)*", true},
    {"(a)?(b)?(c)?d", true},
    {"((a)|b)*c", true},
    {"(((a)|b)|c)*", true},
    {"((a)|(b)|c)*d", true},
    {"(a{1,2}(b)?){2}", true},
    {"(a?){3}(a*)", true},
    {"X(.?){8,8}Y", true},
    // Nested and empty loops.
    {"(a*)*", false},
    {"(a*)+", false},
    {"(a*)*b", false},
    {"((a*)*)*", false},
    {"((a?){0,3})*", false},
    {"(()|a)*", false},
    {"(a|())*b", false},
    {"(()|a)+", false},
    {"((a)|())*", false},
    {"(((a)|b)*)*c", false},
    {"((a?)(b?))*c", false},
    {"(())*", false},
    {"()", true},
};

TEST(LeftmostClosures, PrecomputedAndWalkedAgreeWithTheReference)
{
    const std::vector<std::string> subjects = all_subjects(4, "abcdXY");
    size_t compared = 0;
    for (const closure_row_t &row : ROWS) {
        SCOPED_TRACE(row.re);
        compiled_t *fast = compile(row.re, LEFTMOST_NFA);
        compiled_t *walked = compile(row.re, LEFTMOST_NFA);
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(walked, nullptr);
        ASSERT_TRUE(precomputed_closures(fast));
        drop_precomputed_closures(walked);
        ASSERT_FALSE(precomputed_closures(walked));

        ref::pattern_t pattern;
        std::string why;
        if (row.reference) {
            ASSERT_TRUE(ref::compile(row.re, pattern, why)) << why;
        }

        for (const std::string &s : subjects) {
            SCOPED_TRACE("subject '" + s + "'");
            const std::string got = outcome(fast, s);
            EXPECT_EQ(got, outcome(walked, s));
            if (row.reference) {
                EXPECT_EQ(got, expected(pattern, s));
                ++compared;
            }
        }
        ASSERT_EQ(stray_marks(fast), "");
        ASSERT_EQ(stray_marks(walked), "");
        release(fast);
        release(walked);
    }
    // Every row the reference models was compared on every subject.
    EXPECT_EQ(compared, 20 * subjects.size());
}

TEST(LeftmostClosures, RecordsOverBudgetWalkTheirClosures)
{
    // Each optional copy starts a closure that reaches every later copy:
    // quadratic lists, over the budget. The smaller one stays within it.
    const struct { const char *re; bool precomputed; } rows[] = {
        {"((a?){200})(a*)", false},
        {"((a?){1,300})*", false},
        {"(a?){300}(b)", false},
        {"((a?){8})(a*)", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.re);
        compiled_t *c = compile(row.re, LEFTMOST_NFA);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(precomputed_closures(c), row.precomputed);

        ref::pattern_t pattern;
        std::string why;
        ASSERT_TRUE(ref::compile(row.re, pattern, why)) << why;
        for (size_t n = 0; n <= 210; n += (n < 10 ? 1 : 50)) {
            for (const char *tail : {"", "b", "ab"}) {
                const std::string s = std::string(n, 'a') + tail;
                SCOPED_TRACE("subject of " + std::to_string(n) + " a and '" + std::string(tail) + "'");
                EXPECT_EQ(outcome(c, s), expected(pattern, s));
            }
        }
        ASSERT_EQ(stray_marks(c), "");
        release(c);
    }
}

TEST(LeftmostClosures, StepStampWrapsAround)
{
    // A fresh record's kernel states carry stamp 0; a step whose stamp wraps
    // to 0 must not read them as taken in that step.
    const struct { const char *re, *subject; } rows[] = {
        {"((a)|(b))*(c)", "abababc"},
        {"(a|ab)(c|bcd)(d*)", "abcd"},
    };
    for (const auto &row : rows) {
        ref::pattern_t pattern;
        std::string why;
        ASSERT_TRUE(ref::compile(row.re, pattern, why)) << why;
        const std::string expect = expected(pattern, row.subject);
        ASSERT_NE(expect, "no match");

        for (uint32_t before : {0xFFFFFFFFu - 5, 0xFFFFFFFFu, 0u}) {
            SCOPED_TRACE(std::string(row.re) + " from stamp " + std::to_string(before));
            compiled_t *c = compile(row.re, LEFTMOST_NFA);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(precomputed_closures(c));
            set_closure_stamp(c, before);
            EXPECT_EQ(outcome(c, row.subject), expect);
            EXPECT_EQ(outcome(c, row.subject), expect);
            release(c);
        }
    }
}

} // namespace
