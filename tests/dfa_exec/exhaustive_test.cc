// The DFA matchers against the brute-force reference of tests/reference over
// a small world: random patterns of a few operators over {a, b}, each run on
// every subject of up to four letters, under the tagged DFA and the
// registerless DFA of both policies; regparse's whole histories and
// regtstring's tagged strings under those and the NFA rows as well.

#include <stdint.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dfa_exec/hist_api.h"
#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/reference/refmatch.h"

namespace {

using namespace tarvo::test;
namespace ref = tarvo::refmatch;

// A random pattern of at most `depth` levels of operators. Repetitions get
// bodies that cannot match the empty string: the reference does not model
// how the automata end a loop whose body matched empty.
std::string random_pattern(std::mt19937 &rng, int depth, bool nullable)
{
    static const char *const leaves[] = {"a", "b", "a", "b", ".", "[ab]", "()"};
    static const char *const postfix[] = {"+", "{1,2}", "{2}", "{2,}", "*", "?", "{0,2}"};
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };

    if (depth == 0) return leaves[pick(nullable ? 7 : 6)];
    switch (pick(6)) {
    case 0: {
        const std::string x = random_pattern(rng, depth - 1, nullable);
        return x + random_pattern(rng, depth - 1, nullable);
    }
    case 1: {
        const std::string x = random_pattern(rng, depth - 1, nullable);
        return x + "|" + random_pattern(rng, depth - 1, nullable);
    }
    case 2: return "(" + random_pattern(rng, depth - 1, nullable) + ")";
    case 3: {
        std::string x = random_pattern(rng, depth - 1, false);
        if (x.size() > 1 && x != "[ab]") x = "(" + x + ")";
        return x + postfix[pick(nullable ? 7 : 4)];
    }
    default: return random_pattern(rng, depth - 1, nullable);
    }
}

std::string history_text(const histories_t &h)
{
    ref::result_t r;
    r.matched = true;
    for (const auto &slot : h) {
        r.history.emplace_back();
        for (const auto &p : slot) r.history.back().push_back(ref::pair_t(p.first, p.second));
    }
    return ref::submatch_text(r);
}

struct run_t {
    int flags;
    ref::policy_t policy;
};

const run_t RUNS[] = {
    {0, ref::policy_t::POSIX},
    {STADFA, ref::policy_t::POSIX},
    {REGLESS, ref::policy_t::POSIX},
    {LEFTMOST, ref::policy_t::LEFTMOST},
    {LEFTMOST | STADFA, ref::policy_t::LEFTMOST},
    {LEFTMOST | REGLESS, ref::policy_t::LEFTMOST},
};

TEST(DfaExhaustive, RegexecAgreesWithTheReference)
{
    std::mt19937 rng(20261213);
    const std::vector<std::string> subjects = all_subjects(4);
    size_t compared = 0;

    for (int n = 0; n < 3000; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 5, true);
        ref::pattern_t pattern;
        std::string why;
        if (!ref::compile(re, pattern, why)) continue;

        for (const run_t &run : RUNS) {
            compiled_t *c = compile(re.c_str(), run.flags);
            ASSERT_NE(c, nullptr) << re;
            ASSERT_EQ(nsub(c), pattern.ngroups + 1) << re;
            for (const std::string &s : subjects) {
                const ref::result_t expect = ref::match(pattern, s, run.policy);
                std::string want = "no match";
                if (expect.matched) {
                    std::vector<match_t> last;
                    ASSERT_TRUE(last_pairs(ref::submatch_text(expect), last));
                    want = pairs_text(last);
                }
                // The second match must not depend on what the first left.
                outcome(c, s);
                ++compared;
                ASSERT_EQ(outcome(c, s), want) << "RE '" << re << "' on '" << s << "', flags "
                                               << run.flags;
            }
            release(c);
        }
    }
    EXPECT_GT(compared, 200000u);
}

// regparse and regtstring answer on every row; the NFA rows of one kind of
// simulation context share their answers, so one row of each kind runs.
const run_t HISTORY_RUNS[] = {
    {0, ref::policy_t::POSIX},
    {STADFA, ref::policy_t::POSIX},
    {REGLESS, ref::policy_t::POSIX},
    {NFA, ref::policy_t::POSIX},
    {NFA | KUKLEWICZ, ref::policy_t::POSIX},
    {NFA | TRIE, ref::policy_t::POSIX},
    {NFA | BACKWARD, ref::policy_t::POSIX},
    {LEFTMOST, ref::policy_t::LEFTMOST},
    {LEFTMOST | STADFA, ref::policy_t::LEFTMOST},
    {LEFTMOST | REGLESS, ref::policy_t::LEFTMOST},
    {NFA | LEFTMOST, ref::policy_t::LEFTMOST},
    {NFA | LEFTMOST | TRIE, ref::policy_t::LEFTMOST},
};

TEST(DfaExhaustive, HistoriesAndTaggedStringsAgreeWithTheReference)
{
    std::mt19937 rng(20261214);
    const std::vector<std::string> subjects = all_subjects(4);
    size_t compared = 0;

    for (int n = 0; n < 1500; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 5, true);
        ref::pattern_t pattern;
        std::string why;
        if (!ref::compile(re, pattern, why)) continue;

        for (const run_t &run : HISTORY_RUNS) {
            // Whole histories are the same whether the record was made for
            // them or not.
            const int flags = run.flags | (n % 2 ? SUBHIST | TSTRING : 0);
            std::vector<bool> matched;
            std::vector<histories_t> histories;
            std::vector<std::string> tstrings;
            query_all(re.c_str(), flags, subjects, pattern.ngroups + 1, matched, histories, tstrings);
            for (size_t k = 0; k < subjects.size(); ++k) {
                const ref::result_t expect = ref::match(pattern, subjects[k], run.policy);
                const std::string where = "RE '" + re + "' on '" + subjects[k] + "', flags " + std::to_string(flags);
                ++compared;
                ASSERT_EQ(matched[k], expect.matched) << where;
                if (!expect.matched) {
                    EXPECT_EQ(tstrings[k], "") << where;  // regtstring returned null
                    continue;
                }
                EXPECT_EQ(history_text(histories[k]), ref::submatch_text(expect)) << where;
                // The reference numbers tags as POSIX lowering makes them
                // (with fictive pairs), so only POSIX t-strings compare.
                if (run.policy == ref::policy_t::POSIX) {
                    EXPECT_EQ(tstrings[k], expect.tstring) << where;
                }
            }
        }
    }
    EXPECT_GT(compared, 200000u);
}

} // namespace
