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
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

std::vector<std::string> subjects(size_t max_len)
{
    std::vector<std::string> all = {""};
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].size() == max_len) continue;
        all.push_back(all[i] + "a");
        all.push_back(all[i] + "b");
    }
    return all;
}

// The outcome of one match: its return value and, on a match, every slot.
struct outcome_t {
    int rc;
    std::vector<match_t> pmatch;

    bool operator==(const outcome_t &o) const
    {
        if (rc != o.rc || pmatch.size() != o.pmatch.size()) return false;
        for (size_t i = 0; i < pmatch.size(); ++i) {
            if (pmatch[i].rm_so != o.pmatch[i].rm_so) return false;
            if (pmatch[i].rm_eo != o.pmatch[i].rm_eo) return false;
        }
        return true;
    }
};

std::string show(const outcome_t &o)
{
    if (o.rc != 0) return o.rc == NOMATCH ? "no match" : "rc " + std::to_string(o.rc);
    std::string s;
    for (const match_t &m : o.pmatch) {
        if (!s.empty()) s += ",";
        s += "(" + std::to_string(m.rm_so) + "," + std::to_string(m.rm_eo) + ")";
    }
    return s;
}

outcome_t run(compiled_t *re, const std::string &subject)
{
    outcome_t o;
    o.pmatch.assign(nsub(re), match_t{-2, -2});
    o.rc = exec(re, subject.c_str(), o.pmatch.size(), o.pmatch.data());
    if (o.rc != 0) o.pmatch.clear();
    return o;
}

outcome_t reference(const ref::pattern_t &p, const std::string &subject, ref::policy_t policy)
{
    const ref::result_t r = ref::match(p, subject, policy);
    outcome_t o;
    o.rc = r.matched ? 0 : NOMATCH;
    if (!r.matched) return o;
    for (const std::vector<ref::pair_t> &h : r.history) {
        o.pmatch.push_back(h.empty() ? match_t{-1, -1} : match_t{h.back().first, h.back().second});
    }
    return o;
}

// Compares the trie matchers of one policy with the other matchers of that
// policy (and the reference, where it takes the pattern) on every subject.
struct world_stats_t {
    size_t patterns = 0;      // patterns run
    size_t by_reference = 0;  // of them, patterns the reference takes
    size_t matches = 0;       // (pattern, subject) pairs that match
};

void check_world(const std::vector<int> &tries, const std::vector<int> &others,
                 ref::policy_t policy, size_t max_size, world_stats_t &stats)
{
    const std::vector<std::vector<pat_t>> by = patterns_by_size(max_size);
    const std::vector<std::string> subs = subjects(4);
    size_t failures = 0;

    for (size_t n = 1; n <= max_size; ++n) {
        for (const pat_t &pat : by[n]) {
            ++stats.patterns;
            ref::pattern_t rp;
            std::string error;
            const bool have_ref = ref::compile(pat.text, rp, error);
            if (have_ref) ++stats.by_reference;

            std::vector<compiled_t*> res;
            for (int f : tries) res.push_back(compile(pat.text.c_str(), f));
            for (int f : others) res.push_back(compile(pat.text.c_str(), f));

            for (const std::string &s : subs) {
                const outcome_t first = run(res[0], s);
                if (first.rc == 0) ++stats.matches;
                for (size_t i = 1; i < res.size(); ++i) {
                    const outcome_t o = run(res[i], s);
                    if (o == first) continue;
                    ADD_FAILURE() << "RE '" << pat.text << "' on '" << s << "': flags 0x"
                                  << std::hex << tries[0] << " give " << show(first)
                                  << ", flags 0x" << flags(res[i]) << std::dec
                                  << " give " << show(o);
                    ++failures;
                }
                if (have_ref) {
                    const outcome_t o = reference(rp, s, policy);
                    if (!(o == first)) {
                        ADD_FAILURE() << "RE '" << pat.text << "' on '" << s << "': flags 0x"
                                      << std::hex << tries[0] << std::dec << " give "
                                      << show(first) << ", the reference gives " << show(o);
                        ++failures;
                    }
                }
                ASSERT_LT(failures, 20u) << "stopping after 20 differences";
            }
            for (compiled_t *re : res) release(re);
        }
    }
}

// Sizes up to 7 give some twenty thousand patterns.
const size_t MAX_SIZE = 7;

TEST(TrieExhaustive, LeftmostAgreesWithLeftmostNfaAndReference)
{
    world_stats_t st;
    check_world({LEFTMOST_TRIE}, {LEFTMOST_NFA}, ref::policy_t::LEFTMOST, MAX_SIZE, st);
    EXPECT_GT(st.patterns, 15000u);
    EXPECT_GT(st.by_reference, st.patterns / 2);
    EXPECT_GT(st.matches, st.patterns * 4);
}

TEST(TrieExhaustive, PosixAgreesWithPosixNfaAndReference)
{
    world_stats_t st;
    check_world({POSIX_TRIE}, {POSIX_TRIE_GTOP, POSIX_NFA, POSIX_NFA_GTOP},
                ref::policy_t::POSIX, MAX_SIZE, st);
    EXPECT_GT(st.patterns, 15000u);
    EXPECT_GT(st.by_reference, st.patterns / 2);
    EXPECT_GT(st.matches, st.patterns * 4);
}

} // namespace
