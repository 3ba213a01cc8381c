// Cases of the POSIX policy shared by the tests of the POSIX NFA matcher.
//
// Expected submatches are those the POSIX rules give (each subexpression,
// outer before inner and left to right, takes the longest match it can):
// rows that show the longest-match and group-order rules, the telling rows
// of the conformance table, and rows for the conventions of every NFA
// matcher, each checked against the brute-force reference. Besides these,
// the whole POSIX table of the conformance checker. They are written in the text form of the
// conformance tables: groups separated by commas, "(?,?)" for a group that
// did not take part, and for a repeated group every iteration's pair, of
// which regexec reports the last.
#ifndef TARVO_TESTS_POSIX_POSIX_CASES_H
#define TARVO_TESTS_POSIX_POSIX_CASES_H

#include <stddef.h>
#include <vector>

#include "selfcheck/conformance_check/cases.h"
#include "tests/common/case_runner.h"

namespace tarvo {
namespace test {

const sub_case_t POSIX_ROWS[] = {
    // The longest overall match comes first, then the groups in order.
    {"(a|ab)(c|bcd)", "abcd", "(0,4),(0,1),(1,4)"},
    {"(a|ab)((c|bcd)(d*))", "abcd", "(0,4),(0,2),(2,4),(2,3),(3,4)"},
    {"((a|ab)(c|bcd))(d*)", "abcd", "(0,4),(0,4),(0,1),(1,4),(4,4)"},
    {"(a*)(b|abc)", "abc", "(0,3),(0,0),(0,3)"},
    {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)"},
    {"(a+(c+))|(b+(d+))", "ac", "(0,2),(0,2),(1,2),(?,?),(?,?)"},
    {"(aaaa|aaa|a)+", "aaaaaaaaaa", "(0,10),(0,4)(4,8)(8,9)(9,10)"},
    {"(a|aa)*", "", "(0,0),(?,?)"},
    {"(a|aa)*", "aaa", "(0,3),(0,2)(2,3)"},
    {"(.|..)(.*)", "ab", "(0,2),(0,2),(2,2)"},
    {"((a)|(b))*", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)"},
    {"(a)|(a)", "a", "(0,1),(0,1),(?,?)"},
    {"(a*)*(x)", "axa", "(0,2),(0,1),(1,2)"},
    {"[]-]*", "]-", "(0,2)"},
    {"[a]", "b", nullptr},
    {"(y){1,2}y", "y", nullptr},
    {"X(.?){8,8}Y", "X1234567Y", "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)"},

    // Conventions of every NFA matcher.
    {"a*", "", "(0,0)"},
    {"a", "", nullptr},
    {"(a|ab)", "abzzz", "(0,2),(0,2)"},  // the closure empties; the last match stands
    {"a*", "aab", "(0,2)"},
    {"b", "ab", nullptr},                 // anchored at offset 0
    {"(\xe9)\xff", "\xe9\xff", "(0,2),(0,1)"},
    {"[\x80-\xff]+", "\x80\xc3\xa9\xff", "(0,4)"},
    {"((a))", "a", "(0,1),(0,1),(0,1)"},
    {"(a)|b", "b", "(0,1),(?,?)"},
    {"(a)|b(c)?", "bd", "(0,1),(?,?),(?,?)"},

    // Repetitions and empty iterations.
    {"(a*)+", "aa", "(0,2),(0,2)"},
    {"(a*)*", "b", "(0,0),(0,0)"},
    {"(a|b)*c", "abac", "(0,4),(2,3)"},
    {"(ab|a)(bc|c)?", "abc", "(0,3),(0,2),(2,3)"},
    {"(a?)((ab)?)(b?)", "ab", "(0,2),(0,1),(1,1),(?,?),(1,2)"},
    {"((a?)(ab)?)(b?)", "ab", "(0,2),(0,2),(0,0),(0,2),(2,2)"},
    {"(a{0,2})(a{0,2})", "aaa", "(0,3),(0,2),(2,3)"},
    // A group repeated zero times never takes part in the match.
    {"(a){0}b", "b", "(0,1),(?,?)"},
    {"x(a){0}(b)", "xb", "(0,2),(?,?),(1,2)"},
    {"((a)|b){0}c", "c", "(0,1),(?,?),(?,?)"},
};

// Run only when the table is filled by the walk: the pairwise method makes
// these too slow for a quick test.
const sub_case_t WALK_ONLY_ROWS[] = {
    {"((a?){1,1000})*", "aaaa", "(0,4),(0,4),(3,4)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "",
     "(0,0),(0,0),(0,0),(0,0),(0,0),(?,?),(0,0),(0,0)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaa",
     "(0,3),(0,3),(0,3),(0,3),(0,3),(?,?),(0,3),(2,3)"},
    {"(((((aa)|((a?)*))*){0,10}){0,10}){0,10}", "aaaaa",
     "(0,5),(0,5),(0,5),(0,5),(0,5),(?,?),(0,5),(4,5)"},
};

// The cases of the conformance checker's POSIX table that it runs under
// `flags`.
inline std::vector<sub_case_t> conformance_posix(int flags)
{
    std::vector<sub_case_t> out;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) {
        const conf_case_t &c = tarvo::POSIX_CASES[i];
        if (case_applies(c.cond, flags)) out.push_back({c.re, c.subject, c.expect});
    }
    return out;
}

// The cases it runs under `flags` but not under `but_not`.
inline std::vector<sub_case_t> conformance_posix(int flags, int but_not)
{
    std::vector<sub_case_t> out;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) {
        const conf_case_t &c = tarvo::POSIX_CASES[i];
        if (case_applies(c.cond, flags) && !case_applies(c.cond, but_not)) {
            out.push_back({c.re, c.subject, c.expect});
        }
    }
    return out;
}

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_POSIX_POSIX_CASES_H
