// A small world, exhaustively: every pattern over {a, b} built from a few
// operators, against every subject of up to four letters.
//
// For one policy all algorithms must give the same offsets, so the trie
// matchers are held against the other NFA matchers of their policy and
// against each other (GOR1 and GTOP closures), and both against the
// brute-force reference, which works from the definitions of the policies
// rather than from automata. Any difference points to a bug even where no
// table has a row.

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/common/pattern_gen.h"
#include "tests/interface/api.h"
#include "tests/reference/refmatch.h"

namespace {

using namespace tarvo::test;
namespace ref = tarvo::refmatch;

const int POSIX_TRIE = NFA | TRIE;
const int POSIX_TRIE_GTOP = NFA | TRIE | GTOP;
const int LEFTMOST_TRIE = NFA | LEFTMOST | TRIE;
const int LEFTMOST_NFA = NFA | LEFTMOST;
const int POSIX_NFA = NFA;
const int POSIX_NFA_GTOP = NFA | GTOP;

// Patterns by size: letters have size 1, an operator adds 1 to the sizes of
// its operands. Precedence decides what may be an operand without a group:
// a postfix operator applies to a letter or a group only (stacked operators
// are not in the syntax), a concatenation's operands are not alternatives.
struct pat_t {
    std::string text;
    enum level_t { ALT, CAT, POSTFIX, ATOM } level;
};

std::vector<std::vector<pat_t>> patterns_by_size(size_t max_size)
{
    static const char *const POSTFIX_OPS[] = {"*", "+", "?", "{0,2}"};
    std::vector<std::vector<pat_t>> by(max_size + 1);
    by[1] = {{"a", pat_t::ATOM}, {"b", pat_t::ATOM}};
    for (size_t n = 2; n <= max_size; ++n) {
        for (const pat_t &p : by[n - 1]) {
            by[n].push_back({"(" + p.text + ")", pat_t::ATOM});
            if (p.level != pat_t::ATOM) continue;
            for (const char *op : POSTFIX_OPS) by[n].push_back({p.text + op, pat_t::POSTFIX});
        }
        for (size_t k = 1; k + 1 < n; ++k) {
            for (const pat_t &l : by[k]) {
                for (const pat_t &r : by[n - 1 - k]) {
                    by[n].push_back({l.text + "|" + r.text, pat_t::ALT});
                    if (l.level != pat_t::ALT && r.level != pat_t::ALT) {
                        by[n].push_back({l.text + r.text, pat_t::CAT});
                    }
                }
            }
        }
    }
    return by;
}

// The reference's result in the text form of outcome().
std::string reference(const ref::pattern_t &p, const std::string &subject, ref::policy_t policy)
{
    const ref::result_t r = ref::match(p, subject, policy);
    if (!r.matched) return "no match";
    std::vector<match_t> last;
    for (const std::vector<ref::pair_t> &h : r.history) {
        last.push_back(h.empty() ? match_t{-1, -1} : match_t{h.back().first, h.back().second});
    }
    return pairs_text(last);
}

// Run statistics, so that a test can tell that its world is not trivial.
struct world_stats_t {
    size_t patterns = 0;      // patterns run
    size_t by_reference = 0;  // of them, patterns the reference takes
    size_t matches = 0;       // (pattern, subject) pairs that match
};

enum class ref_use_t { NONE, POSIX, LEFTMOST };

// Compares the trie matcher of flags `trie` with the other matchers of its
// policy and, if asked, with the reference (where it takes the pattern) on
// every subject.
void check_world(int trie, const std::vector<int> &others, ref_use_t use_ref,
                 const std::vector<std::string> &patterns,
                 const std::vector<std::string> &subs, world_stats_t &stats)
{
    const ref::policy_t policy = use_ref == ref_use_t::LEFTMOST
        ? ref::policy_t::LEFTMOST : ref::policy_t::POSIX;
    size_t failures = 0;

    for (const std::string &pat : patterns) {
        ++stats.patterns;
        ref::pattern_t rp;
        std::string error;
        const bool have_ref = use_ref != ref_use_t::NONE && ref::compile(pat, rp, error);
        if (have_ref) ++stats.by_reference;

        compiled_t *re = compile(pat.c_str(), trie);
        std::vector<compiled_t*> res;
        for (int f : others) res.push_back(compile(pat.c_str(), f));

        for (const std::string &s : subs) {
            const std::string mine = outcome(re, s);
            if (mine[0] == '(') ++stats.matches;
            ASSERT_EQ(stray_marks(re), "") << "RE '" << pat << "' on '" << s << "'";
            for (compiled_t *other : res) {
                const std::string o = outcome(other, s);
                if (o == mine) continue;
                ADD_FAILURE() << "RE '" << pat << "' on '" << s << "': flags 0x" << std::hex
                              << trie << " give " << mine << ", flags 0x"
                              << flags(other) << std::dec << " give " << o;
                ++failures;
            }
            if (have_ref) {
                const std::string o = reference(rp, s, policy);
                if (o != mine) {
                    ADD_FAILURE() << "RE '" << pat << "' on '" << s << "': flags 0x"
                                  << std::hex << trie << std::dec << " give " << mine
                                  << ", the reference gives " << o;
                    ++failures;
                }
            }
            ASSERT_LT(failures, 20u) << "stopping after 20 differences";
        }
        release(re);
        for (compiled_t *other : res) release(other);
    }
}

// Sizes up to 7 give some twenty thousand patterns.
const size_t MAX_SIZE = 7;

std::vector<std::string> small_world()
{
    std::vector<std::string> all;
    for (const std::vector<pat_t> &ps : patterns_by_size(MAX_SIZE)) {
        for (const pat_t &p : ps) all.push_back(p.text);
    }
    return all;
}

std::vector<std::string> random_patterns(uint32_t seed, size_t n)
{
    pattern_gen_t gen(seed);
    std::vector<std::string> all;
    for (size_t i = 0; i < n; ++i) all.push_back(gen.expr(3));
    return all;
}

std::vector<std::string> random_subjects(uint32_t seed, size_t n)
{
    pattern_gen_t gen(seed);
    std::vector<std::string> all;
    for (size_t i = 0; i < n; ++i) all.push_back(gen.subject(10));
    return all;
}

TEST(TrieExhaustive, LeftmostAgreesWithLeftmostNfaAndReference)
{
    world_stats_t st;
    check_world(LEFTMOST_TRIE, {LEFTMOST_NFA}, ref_use_t::LEFTMOST, small_world(),
                all_subjects(4), st);
    EXPECT_GT(st.patterns, 15000u);
    EXPECT_GT(st.by_reference, st.patterns / 2);
    EXPECT_GT(st.matches, st.patterns * 4);
}

TEST(TrieExhaustive, PosixAgreesWithPosixNfaAndReference)
{
    world_stats_t st;
    check_world(POSIX_TRIE, {POSIX_TRIE_GTOP, POSIX_NFA, POSIX_NFA_GTOP},
                ref_use_t::POSIX, small_world(), all_subjects(4), st);
    EXPECT_GT(st.patterns, 15000u);
    EXPECT_GT(st.by_reference, st.patterns / 2);
    EXPECT_GT(st.matches, st.patterns * 4);
}

} // namespace

namespace {

// Larger random patterns (classes, counted repetitions, empty groups, three
// levels of groups) on random subjects of up to ten letters.
//
// The reference is left out under leftmost-greedy: where a repetition's body
// can match the empty string in more than one way, its model of which empty
// iterations the automata allow is coarser than the NFA's priority order
// (for 'b{0,2}(a()()(){2}((b{2,})?|[ab]+)+(b|[ab]?){1,2})b{2,3}' on 'abbb'
// both NFA matchers end the inner loop with the preferred empty iteration,
// as a backtracking matcher would, and the reference takes '[ab]+').
TEST(TrieRandom, LeftmostAgreesWithLeftmostNfa)
{
    world_stats_t st;
    check_world(LEFTMOST_TRIE, {LEFTMOST_NFA}, ref_use_t::NONE,
                random_patterns(77, 2000), random_subjects(78, 40), st);
    EXPECT_GT(st.matches, st.patterns * 10);
}

TEST(TrieRandom, PosixAgreesWithPosixNfaAndReference)
{
    world_stats_t st;
    check_world(POSIX_TRIE, {POSIX_TRIE_GTOP, POSIX_NFA, POSIX_NFA_GTOP},
                ref_use_t::POSIX, random_patterns(77, 2000), random_subjects(78, 40), st);
    EXPECT_GT(st.by_reference, st.patterns / 2);
    EXPECT_GT(st.matches, st.patterns * 10);
}

} // namespace
