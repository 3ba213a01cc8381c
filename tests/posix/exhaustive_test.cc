// A small world, exhaustively: random patterns over {a, b} built from every
// operator of the syntax, against every subject of up to four letters.
//
// Each flag set of the POSIX NFA matcher (GOR1 or GTOP closure, table by
// walk or pairwise) is held to the brute-force reference, which works from
// the definition of POSIX disambiguation rather than from automata; under
// both closures every precedence table met is also filled both ways and
// compared (see match_comparing_prectables).
#include <stddef.h>
#include <stdint.h>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/posix/posix_probe.h"
#include "tests/reference/refmatch.h"

namespace tarvo {
namespace test {
namespace {

namespace ref = tarvo::refmatch;

const size_t NPATTERNS = 20000;
const size_t MAX_SUBJECT = 4;
const int FLAG_SETS[] = {NFA, NFA | GTOP, NFA | NAIVEPREC, NFA | GTOP | NAIVEPREC};

// Random patterns of at most `budget` operators and letters. A postfix
// operator applies to a letter or a group (stacked operators are not in the
// syntax), and an alternative inside a concatenation is grouped.
class pattern_gen_t {
public:
    explicit pattern_gen_t(uint32_t seed) : rng(seed) {}

    std::string next(int budget) { return alt(budget); }

private:
    std::mt19937 rng;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::string alt(int budget)
    {
        if (budget >= 3 && pick(4) == 0) {
            const int left = 1 + pick(budget - 2);
            return cat(left) + "|" + cat(budget - 1 - left);
        }
        return cat(budget);
    }

    std::string cat(int budget)
    {
        if (budget >= 2 && pick(2) == 0) {
            const int left = 1 + pick(budget - 1);
            return postfix(left) + postfix(budget - left);
        }
        return postfix(budget);
    }

    std::string postfix(int budget)
    {
        static const char *const OPS[] = {"*", "+", "?", "{0,2}", "{1,2}", "{2}", "{2,}"};
        if (budget >= 2 && pick(3) == 0) {
            return atom(budget - 1) + OPS[pick(7)];
        }
        return atom(budget);
    }

    std::string atom(int budget)
    {
        if (budget >= 2) return "(" + alt(budget - 1) + ")";
        static const char *const LETTERS[] = {"a", "b", "[ab]"};
        return LETTERS[pick(3)];
    }
};

TEST(PosixNfaSmallWorld, EveryFlagSetAgreesWithReference)
{
    pattern_gen_t gen(7u);
    const std::vector<std::string> subj = all_subjects(MAX_SUBJECT);
    std::set<std::string> seen;
    prectable_tally_t tally;
    size_t checked = 0;

    for (size_t attempt = 0; seen.size() < NPATTERNS; ++attempt) {
        const std::string pattern = gen.next(2 + static_cast<int>(attempt % 10));
        if (!seen.insert(pattern).second) continue;

        ref::pattern_t rp;
        std::string why;
        if (!ref::compile(pattern, rp, why)) continue;

        std::vector<compiled_t*> res;
        for (int flags : FLAG_SETS) res.push_back(compile(pattern.c_str(), flags));

        for (const std::string &s : subj) {
            SCOPED_TRACE(pattern + " on '" + s + "'");
            const ref::result_t want = ref::match(rp, s, ref::policy_t::POSIX);
            std::vector<match_t> expect;
            if (want.matched) {
                ASSERT_TRUE(last_pairs(ref::submatch_text(want), expect));
            }

            for (size_t f = 0; f < res.size(); ++f) {
                SCOPED_TRACE("flags " + std::to_string(FLAG_SETS[f]));
                const size_t n = nsub(res[f]);
                std::vector<match_t> pmatch(n, match_t{-7, -7});
                const int r = exec(res[f], s.c_str(), n, pmatch.data());
                if (!want.matched) {
                    ASSERT_EQ(r, NOMATCH);
                } else {
                    ASSERT_EQ(r, 0);
                    ASSERT_EQ(pairs_text(pmatch), pairs_text(expect));
                }
            }

            for (int flags : {NFA, NFA | GTOP}) {
                std::vector<match_t> pmatch;
                const size_t before = tally.faults.size();
                match_comparing_prectables(pattern.c_str(), s.c_str(), flags,
                                           keep_table_t::COMPLEX, pmatch, tally);
                ASSERT_EQ(tally.faults.size(), before)
                    << (flags & GTOP ? "GTOP: " : "GOR1: ") << tally.faults[before];
            }
            ++checked;
        }
        for (compiled_t *re : res) release(re);
    }

    EXPECT_GT(checked, NPATTERNS * subj.size() / 2);
    EXPECT_GT(tally.same_node, 0u);
}

} // namespace
} // namespace test
} // namespace tarvo
