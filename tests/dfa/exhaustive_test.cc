// The unoptimised tagged DFA over a small world: random patterns of a few
// operators over {a, b}, each run on every subject of up to four letters,
// under every determinization variant, against the NFA simulation of its
// policy through the library's interface (for one policy every algorithm
// must agree), and against the brute-force reference of tests/reference
// wherever the simulation agrees with it.

#include <stdint.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dfa/harness.h"
#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/reference/refmatch.h"

namespace {

using namespace tarvo;
using namespace tarvo::dfatest;
namespace ref = tarvo::refmatch;

// At most `depth` levels of operators; repetitions of every kind around
// bodies that may match empty.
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
        std::string x = random_pattern(rng, depth - 1);
        if (x.size() > 1 && x != "[ab]") x = "(" + x + ")";
        return x + postfix[pick(10)];
    }
    default: return random_pattern(rng, depth - 1);
    }
}

constexpr size_t MAX_PATTERN = 24;

std::string expected(const ref::pattern_t &pattern, const std::string &s, bool posix)
{
    const ref::result_t r = ref::match(pattern, s,
        posix ? ref::policy_t::POSIX : ref::policy_t::LEFTMOST);
    if (!r.matched) return "no match";
    std::vector<test::match_t> last;
    if (!test::last_pairs(ref::submatch_text(r), last)) return "malformed reference";
    std::string out;
    for (const test::match_t &m : last) {
        out += m.rm_so < 0 ? std::string("(?,?)")
            : "(" + std::to_string(m.rm_so) + "," + std::to_string(m.rm_eo) + ")";
    }
    return out;
}

std::string simulate(const test::compiled_t *c, const std::string &s)
{
    std::vector<test::match_t> pm(test::nsub(c));
    if (test::exec(c, s.c_str(), pm.size(), pm.data()) != 0) return "no match";
    std::string out;
    for (const test::match_t &m : pm) {
        out += m.rm_so < 0 ? std::string("(?,?)")
            : "(" + std::to_string(m.rm_so) + "," + std::to_string(m.rm_eo) + ")";
    }
    return out;
}

TEST(DfaExhaustive, AgreesWithTheSimulationAndTheReference)
{
    std::mt19937 rng(20261213);
    const std::vector<std::string> subjects = test::all_subjects(4);
    size_t checked = 0, against_reference = 0;

    for (int n = 0; n < 20000; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 6);
        // Nested counted repetitions make DFAs of many thousands of states
        // under POSIX; long patterns cost time without finding more.
        if (re.size() > MAX_PATTERN) continue;
        SCOPED_TRACE("RE '" + re + "'");
        ref::pattern_t pattern;
        std::string why;
        const bool have_ref = ref::compile(re, pattern, why);

        test::compiled_t *sim[2] = {
            test::compile(re.c_str(), test::NFA | test::LEFTMOST),
            test::compile(re.c_str(), test::NFA)};
        ASSERT_NE(sim[0], nullptr);
        ASSERT_NE(sim[1], nullptr);
        std::vector<std::string> expect[2], reference[2];
        for (int p = 0; p < 2; ++p) {
            for (const std::string &s : subjects) {
                expect[p].push_back(simulate(sim[p], s));
                reference[p].push_back(have_ref ? expected(pattern, s, p == 1) : "");
            }
            test::release(sim[p]);
        }

        for (size_t vi = 0; vi < NVARIANTS; ++vi) {
            const variant_t &v = VARIANTS[vi];
            SCOPED_TRACE(v.name);
            built_dfa_t b(re.c_str(), v);
            for (size_t i = 0; i < subjects.size(); ++i) {
                SCOPED_TRACE("on '" + subjects[i] + "'");
                const std::string got = run(b, subjects[i]);
                ASSERT_EQ(got, expect[v.posix][i]) << "against the simulation";
                if (have_ref && expect[v.posix][i] == reference[v.posix][i]) {
                    ASSERT_EQ(got, reference[v.posix][i]) << "against the reference";
                    ++against_reference;
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000000u);
    EXPECT_GT(against_reference, checked / 2);
}

// The same world through the library: the DFA flag sets (optimised
// registers, the matchers with fallback) against the simulation of their
// policy.
TEST(DfaExhaustive, LibraryDfasAgreeWithTheSimulation)
{
    std::mt19937 rng(20261214);
    const std::vector<std::string> subjects = test::all_subjects(4);
    const int dfa_flags[] = {0, test::STADFA, test::REGLESS, test::REGLESS | test::SUBHIST,
                               test::SUBHIST, test::STADFA | test::SUBHIST};
    size_t checked = 0;

    for (int n = 0; n < 20000; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 6);
        if (re.size() > MAX_PATTERN) continue;
        SCOPED_TRACE("RE '" + re + "'");

        for (int p = 0; p < 2; ++p) {
            const int policy = p == 0 ? test::LEFTMOST : 0;
            test::compiled_t *sim = test::compile(re.c_str(), test::NFA | policy);
            ASSERT_NE(sim, nullptr);
            std::vector<std::string> expect;
            for (const std::string &s : subjects) expect.push_back(simulate(sim, s));
            test::release(sim);

            for (int f : dfa_flags) {
                const int flags = f | policy;
                SCOPED_TRACE("flags " + std::to_string(flags));
                test::compiled_t *c = test::compile(re.c_str(), flags);
                ASSERT_NE(c, nullptr);
                for (size_t i = 0; i < subjects.size(); ++i) {
                    SCOPED_TRACE("on '" + subjects[i] + "'");
                    ASSERT_EQ(simulate(c, subjects[i]), expect[i]);
                    ++checked;
                }
                test::release(c);
            }
        }
    }
    EXPECT_GT(checked, 500000u);
}

} // namespace
