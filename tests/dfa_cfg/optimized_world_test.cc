// The tag optimisation changes no tag value: for every expression of the
// conformance tables, the DFA with optimised registers and the DFA as
// determinization left it give the same match and the same value of every
// tag on every subject of a small world.

#include <stdint.h>
#include <stdio.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "src/dfa/dfa.h"
#include "src/re/tag.h"
#include "tests/dfa_cfg/register_machine.h"

namespace {

using namespace tarvo;
using namespace tarvo::test;

struct table_t {
    const char *name;
    int flags;
    const conf_case_t *cases;
    size_t ncases;
};

void PrintTo(const table_t &t, std::ostream *os) { *os << t.name; }

const table_t TABLES[] = {
    {"posix", 0, POSIX_CASES, NPOSIX_CASES},
    {"posix staDFA", STADFA, POSIX_CASES, NPOSIX_CASES},
    {"leftmost", LEFTMOST, LEFTMOST_CASES, NLEFTMOST_CASES},
    {"leftmost staDFA", LEFTMOST | STADFA, LEFTMOST_CASES, NLEFTMOST_CASES},
};

class OptimizedWorld : public testing::TestWithParam<table_t> {};

// All strings over the letters of a case's subject (at most three), up to
// length 4.
std::vector<std::string> small_world(const char *subject)
{
    std::string letters;
    for (const char *p = subject; *p && letters.size() < 3; ++p) {
        if (letters.find(*p) == std::string::npos) letters += *p;
    }
    std::vector<std::string> out = {""};
    for (size_t b = 0, e = 1, n = 0; n < 4 && !letters.empty(); ++n) {
        for (size_t i = b; i < e; ++i) {
            for (char l : letters) out.push_back(out[i] + l);
        }
        b = e;
        e = out.size();
    }
    return out;
}

TEST_P(OptimizedWorld, SameTagValuesAsUnoptimised)
{
    const table_t &tab = GetParam();
    const bool stadfa = (tab.flags & STADFA) != 0;
    std::set<std::string> seen;
    for (size_t i = 0; i < tab.ncases; ++i) {
        const conf_case_t &cs = tab.cases[i];
        if (!case_applies(cs.cond, tab.flags) || !seen.insert(cs.re).second) continue;
        SCOPED_TRACE(cs.re);

        compiled_t plain(cs.re, tab.flags, false);
        compiled_t opt(cs.re, tab.flags, true);
        for (const std::string &w : small_world(cs.subject)) {
            SCOPED_TRACE("\"" + w + "\"");
            std::vector<int64_t> tv1, tv2;
            const int64_t l1 = run(plain, w, stadfa, tv1);
            const int64_t l2 = run(opt, w, stadfa, tv2);
            ASSERT_EQ(l1, l2);
            if (l1 == -1) continue;
            // Fictive tags only steer disambiguation; nobody reads them.
            for (size_t u = 0; u < tv1.size(); ++u) {
                if (fictive(plain.dfa->tags[u])) tv1[u] = tv2[u] = 0;
            }
            ASSERT_EQ(tv1, tv2);
            ASSERT_EQ(submatches(plain, l1, tv1), submatches(opt, l2, tv2));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, OptimizedWorld, testing::ValuesIn(TABLES),
    [](const testing::TestParamInfo<table_t> &info) {
        std::string s;
        for (const char *p = info.param.name; *p; ++p) s += (*p == ' ') ? '_' : *p;
        return s;
    });

} // namespace
