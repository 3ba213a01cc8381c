// The two ways of the POSIX simulation to run its closures: closures
// precomputed at regcomp, combined at match time by the previous step's
// table, and the closure run at match time that records over the tables'
// budget use. Under each closure (GOR1, GTOP) and table method (walk,
// pairwise) both ways must give the results of the brute-force reference of
// tests/reference, and the same results as each other where the reference
// does not model the pattern (loops whose body matches empty beyond their
// minimum).
//
// The patterns are those where combining precomputed closures could go
// wrong: several origins offering paths to one kernel state (the old table
// and the paths' heights must pick the winner), paths whose heights tie
// against the old table, several configurations moving on from one origin
// (their table comes from the closure's own table), groups that do not take
// part (negative tags), repetitions that copy tags, and nested and empty
// loops.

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

const int FLAG_SETS[] = {NFA, NFA | GTOP, NFA | NAIVEPREC, NFA | GTOP | NAIVEPREC};

// The reference's POSIX result in the form of `outcome`.
std::string expected(const ref::pattern_t &pattern, const std::string &subject)
{
    const ref::result_t r = ref::match(pattern, subject, ref::policy_t::POSIX);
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
    // Several origins reaching one kernel state.
    {"(a|ab)(c|bcd)(d*)", true},
    {"(a|b|ab)*(b|c)", true},
    {"((a)|(b)|(ab))*", true},
    {"(a|a)(a|b)*", true},
    {"(a+|b)*(a|b)", true},
    {"(a|ab|abc)(bcd|cd|d)*", true},
    {"((a|b)(c|d))*(ad|bc)", true},
    {"(a*)(ab)*(b*)", true},
    {"((a*)(b*))*", true},
    {"(a*|b)*(a*|c)", true},
    {"((ab|a)(bc|c))*", true},
    // Several configurations moving on from one origin.
    {"(a*)(a*)(a*)", true},
    {"(a*)(ab|b)(b*)", true},
    {"((a)|(b))*(c)", true},
    {"(a|b)*(a|b)*", true},
    // Groups that do not take part.
    {"(a)|(b)", true},
    {"(a(b)?)*", true},
    {"(a)?(b)?(c)?d", true},
    {"((a)|b)*c", true},
    {"(((a)|b)|c)*", true},
    {"((a)|(b)|c)*d", true},
    // Repetitions: copies of one tag.
    {"(a{1,2}(b)?){2}", true},
    {"(a?){3}(a*)", true},
    {"X(.?){8,8}Y", true},
    {"((a|b){2})*(b?)", true},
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

TEST(PosixClosures, PrecomputedAndRunAgreeWithTheReference)
{
    const std::vector<std::string> subjects = all_subjects(4, "abcdXY");
    for (const int flags : FLAG_SETS) {
        size_t compared = 0, nreference = 0;
        for (const closure_row_t &row : ROWS) {
            SCOPED_TRACE(std::string(row.re) + " flags " + std::to_string(flags));
            compiled_t *fast = compile(row.re, flags);
            compiled_t *run = compile(row.re, flags);
            ASSERT_NE(fast, nullptr);
            ASSERT_NE(run, nullptr);
            ASSERT_TRUE(posix_precomputed_closures(fast));
            drop_posix_precomputed_closures(run);
            ASSERT_FALSE(posix_precomputed_closures(run));

            ref::pattern_t pattern;
            std::string why;
            if (row.reference) {
                ASSERT_TRUE(ref::compile(row.re, pattern, why)) << why;
                ++nreference;
            }

            for (const std::string &s : subjects) {
                SCOPED_TRACE("subject '" + s + "'");
                const std::string got = outcome(fast, s);
                EXPECT_EQ(got, outcome(run, s));
                if (row.reference) {
                    EXPECT_EQ(got, expected(pattern, s));
                    ++compared;
                }
            }
            ASSERT_EQ(stray_marks(fast), "");
            ASSERT_EQ(stray_marks(run), "");
            release(fast);
            release(run);
        }
        // Every row the reference models was compared on every subject.
        EXPECT_EQ(compared, nreference * subjects.size());
    }
}

TEST(PosixClosures, RecordsOverBudgetRunTheirClosures)
{
    // Each optional copy starts a closure that reaches every later copy:
    // quadratic closures and cubic tables, over the budget. The smaller one
    // stays within it.
    const struct { const char *re; bool precomputed; } rows[] = {
        {"((a?){60})(a*)", false},
        {"((a?){1,60})*", false},
        {"(a?){80}(b)", false},
        // Over the budget right after a closure is run, before its entries.
        {"(((b{0,3})|(b)){2,3}){2,3}", false},
        {"((a?){8})(a*)", true},
    };
    for (const int flags : FLAG_SETS) {
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.re) + " flags " + std::to_string(flags));
            compiled_t *c = compile(row.re, flags);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(posix_precomputed_closures(c), row.precomputed);
            ASSERT_EQ(stray_marks(c), "");

            ref::pattern_t pattern;
            std::string why;
            ASSERT_TRUE(ref::compile(row.re, pattern, why)) << why;
            for (size_t n = 0; n <= 90; n += (n < 10 ? 1 : 40)) {
                for (const char *tail : {"", "b", "ab"}) {
                    const std::string s = std::string(n, 'a') + tail;
                    SCOPED_TRACE("subject of " + std::to_string(n) + " a and '" +
                                 std::string(tail) + "'");
                    EXPECT_EQ(outcome(c, s), expected(pattern, s));
                }
            }
            ASSERT_EQ(stray_marks(c), "");
            release(c);
        }
    }
}

TEST(PosixClosures, StepStampWrapsAround)
{
    // A fresh record's kernel states and closures carry stamp 0; a step
    // whose stamp wraps to 0 must not read them as taken in that step.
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
            compiled_t *c = compile(row.re, NFA);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(posix_precomputed_closures(c));
            set_posix_closure_stamp(c, before);
            EXPECT_EQ(outcome(c, row.subject), expect);
            EXPECT_EQ(outcome(c, row.subject), expect);
            release(c);
        }
    }
}

} // namespace
