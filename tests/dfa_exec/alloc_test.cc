// The DFA paths allocate nothing per call beyond their results: regexec
// nothing, regparse its result block, regtstring nothing (its result is the
// library's), once a record made for the queries (REG_SUBHIST, REG_TSTRING)
// has warmed up on a subject. The leftmost NFA simulation's regexec
// allocates nothing either, over precomputed closures or walking them.

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dfa_exec/alloc_probe.h"
#include "tests/interface/api.h"

namespace {

using namespace tarvo::test;

const int DFA_FLAGS[] = {0, LEFTMOST, STADFA, STADFA | LEFTMOST, REGLESS, REGLESS | LEFTMOST};

// Patterns whose matches stop in a final state, fall back to one left
// behind, or fail.
struct row_t {
    const char *re, *subject;
    bool matches;
};
const row_t ROWS[] = {
    {"((a|b)*)(c)", "ababbac", true},
    {"(a|ab)(c|bcd)(d*)", "abcdd", true},
    {"(a[^b]*b)*", "acccbaccc", true},
    {"([0-9]+)([.][0-9]+)?", "12.x", true},
    {"(x)", "y", false},
};

TEST(DfaAllocations, QueriesAllocateOnlyTheirResults)
{
    constexpr size_t ROUNDS = 4;
    for (int flags : DFA_FLAGS) {
        for (const row_t &r : ROWS) {
            SCOPED_TRACE(std::string(r.re) + " on " + r.subject + ", flags " + std::to_string(flags));
            const query_allocations_t n =
                count_query_allocations(r.re, flags | SUBHIST | TSTRING, r.subject, ROUNDS);
            EXPECT_EQ(n.exec, 0u);
            EXPECT_EQ(n.parse, r.matches ? ROUNDS : 0u);
            EXPECT_EQ(n.tstring, 0u);
        }
    }
}

// Without the query flags regexec still allocates nothing.
TEST(DfaAllocations, RegexecAllocatesNothing)
{
    for (int flags : DFA_FLAGS) {
        for (const row_t &r : ROWS) {
            SCOPED_TRACE(std::string(r.re) + " on " + r.subject + ", flags " + std::to_string(flags));
            compiled_t *re = compile(r.re, flags);
            std::vector<match_t> pmatch(nsub(re));
            exec(re, r.subject, pmatch.size(), pmatch.data());
            const size_t before = allocations();
            for (int i = 0; i < 4; ++i) exec(re, r.subject, pmatch.size(), pmatch.data());
            EXPECT_EQ(allocations() - before, 0u);
            release(re);
        }
    }
}

// The leftmost NFA simulation, with closures precomputed at regcomp and, for
// a record over their budget, walked at match time.
TEST(LeftmostNfaAllocations, RegexecAllocatesNothing)
{
    std::vector<row_t> rows(std::begin(ROWS), std::end(ROWS));
    rows.push_back({"((a?){200})(a*)", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true});
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " on " + r.subject);
        compiled_t *re = compile(r.re, NFA | LEFTMOST);
        ASSERT_NE(re, nullptr);
        std::vector<match_t> pmatch(nsub(re));
        EXPECT_EQ(exec(re, r.subject, pmatch.size(), pmatch.data()) == 0, r.matches);
        const size_t before = allocations();
        for (int i = 0; i < 4; ++i) exec(re, r.subject, pmatch.size(), pmatch.data());
        EXPECT_EQ(allocations() - before, 0u);
        release(re);
    }
}

} // namespace
