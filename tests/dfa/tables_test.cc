// The tagged DFA of every conformance case, run by the test interpreter
// under every closure order, precedence-table method, lookahead mode and
// with staDFA, against the tables' expected submatches.

#include <stddef.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "src/msg/msg.h"
#include "tests/dfa/harness.h"
#include "tests/interface/submatch.h"

namespace {

using namespace tarvo;
using namespace tarvo::dfatest;

// Whether the DFA of `re` is built within the compile budget; a build that
// passes it ends through the error routines, which throw inside a capture.
bool within_budget(const char *re, const variant_t &v)
{
    char text[256];
    diag_capture_t capture(text, sizeof(text));
    try {
        built_dfa_t b(re, v);
    } catch (const compile_error &) {
        return false;
    }
    return true;
}

void run_table(const variant_t &v)
{
    const conf_case_t *cases = v.posix ? POSIX_CASES : LEFTMOST_CASES;
    const size_t ncases = v.posix ? NPOSIX_CASES : NLEFTMOST_CASES;
    const int flags = (v.stadfa ? test::STADFA : 0) | (v.posix ? 0 : test::LEFTMOST);
    size_t failures = 0, refused = 0;
    for (size_t i = 0; i < ncases && failures < 20; ++i) {
        const conf_case_t &c = cases[i];
        if (!case_applies(c.cond, flags)) continue;
        SCOPED_TRACE(std::string("'") + c.re + "' on '" + c.subject + "'");
        if (!v.lookahead && !within_budget(c.re, v)) {
            // TDFA(0) without lookahead needs far more versions on a few
            // deeply nested repetitions; the compile budget refuses them.
            ++refused;
            continue;
        }
        built_dfa_t b(c.re, v);
        const std::string got = run(b, c.subject);
        const std::string expect = render_expect(c.expect);
        EXPECT_EQ(got, expect);
        if (got != expect) ++failures;
    }
    // Only a handful of cases are beyond TDFA(0)'s reach.
    EXPECT_LE(refused, 3u);
}

class DfaTables : public testing::TestWithParam<size_t> {};

TEST_P(DfaTables, MatchesTheTable)
{
    const variant_t &v = VARIANTS[GetParam()];
    SCOPED_TRACE(v.name);
    run_table(v);
}

// The library's own settings by default; the other closure orders,
// precedence-table methods and TDFA(0) in the large run.
#ifdef TARVO_DFA_TABLES_ALL
INSTANTIATE_TEST_SUITE_P(Variants, DfaTables, testing::Range(size_t(0), NVARIANTS));
#else
INSTANTIATE_TEST_SUITE_P(Library, DfaTables,
    testing::ValuesIn(std::vector<size_t>(LIBRARY_VARIANTS,
        LIBRARY_VARIANTS + NLIBRARY_VARIANTS)));
#endif

} // namespace
