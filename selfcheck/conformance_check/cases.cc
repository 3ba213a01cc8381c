/*
 * Holds the conformance tables and decides which cases a run takes from its flags. The POSIX and
 * leftmost tables are filled from included lists, and each count follows from the array's size.
 * The t-string table is written out here. The long expected text for an iterated empty group is
 * built once, when the program starts.
 */
#include "selfcheck/conformance_check/cases.h"

#include <string>

#include "tarvo/regex.h"

namespace tarvo {
namespace {

// "((a?){1,1000})*" on "aaaa" under leftmost-greedy: the inner group iterates
// 1000 times, on the four letters and then 996 times on the empty string.
std::string iterated_empty_expect()
{
    // Group 0 and group 1 get one pair each, then group 2 gets four pairs on letters; 4 + 996
    // makes the 1000 iterations.
    std::string s = "(0,4),(0,4),(0,1)(1,2)(2,3)(3,4)";
    for (int k = 0; k < 996; ++k) s += "(4,4)";
    return s;
}

// The string owns the storage that the pointer below refers to. It is defined first, so in this
// file it is built before the pointer is read.
const std::string ITERATED_EMPTY = iterated_empty_expect();
const char *const ITERATED_EMPTY_EXPECT = ITERATED_EMPTY.c_str();

} // namespace

bool case_applies(case_cond_t cond, int flags)
{
    const bool nfa = (flags & REG_NFA) != 0;
    const bool backward = (flags & REG_BACKWARD) != 0;
    const bool gtop = (flags & REG_GTOP) != 0;
    const bool backward_gor1 = backward && !gtop;
    // Plain needs REG_NFA, so NFA_PLAIN cases never run on a DFA.
    const bool plain = nfa && (flags & (REG_NAIVEPREC | REG_KUKLEWICZ)) == 0;
    switch (cond) {
    case ALWAYS: return true;
    case NOT_BACKWARD: return !backward;
    case NOT_BACKWARD_GTOP: return !(backward && gtop);
    case NOT_BACKWARD_GOR1: return !backward_gor1;
    case DFA_ONLY: return !nfa;
    case NFA_PLAIN: return plain;
    case NFA_PLAIN_NOT_BACKWARD_GOR1: return plain && !backward_gor1;
    case NOT_STADFA: return (flags & REG_STADFA) == 0;
    }
    // Reached only for a value outside the enumeration; such a case never runs.
    return false;
}

const conf_case_t POSIX_CASES[] = {
#include "selfcheck/conformance_check/cases_posix.inc"
};
// Lines added to the included list are counted without further change.
const size_t NPOSIX_CASES = sizeof(POSIX_CASES) / sizeof(POSIX_CASES[0]);

const conf_case_t LEFTMOST_CASES[] = {
#include "selfcheck/conformance_check/cases_leftmost.inc"
};
const size_t NLEFTMOST_CASES = sizeof(LEFTMOST_CASES) / sizeof(LEFTMOST_CASES[0]);

// Compiled with REG_TSTRING | REG_REGLESS; tag k opens or closes a submatch
// boundary, 1 and 2 being the whole match.
const tstring_case_t TSTRING_CASES[] = {
    {"a", "a", "1 a 2 "},
    {"(a)", "a", "1 3 a 4 2 "},
    {"(((a)))", "a", "1 3 a 4 2 "},
    {"(a)*", "aaa", "1 3 a 4 3 a 4 3 a 4 2 "},
    {"(a(b?))*", "aba", "1 3 5 a 6 7 b 8 4 3 5 a 6 7 8 4 2 "},
    {"(a(b)?)*", "aba", "1 3 5 a 6 7 9 b 10 8 4 3 5 a 6 7 8 4 2 "},
    {"(a(b*))*", "abb", "1 3 5 a 6 7 b b 8 4 2 "},
    {"(a(b)*)*", "abb", "1 3 5 a 6 7 9 b 10 9 b 10 8 4 2 "},
    {"(a){2}", "aa", "1 3 a 4 3 a 4 2 "},
    {"ab", "ab", "1 a b 2 "},
    {"a(b)", "ab", "1 3 a 4 5 b 6 2 "},
    {"(a)b", "ab", "1 3 a 4 5 b 6 2 "},
    {"(a)(b)", "ab", "1 3 a 4 5 b 6 2 "},
};
const size_t NTSTRING_CASES = sizeof(TSTRING_CASES) / sizeof(TSTRING_CASES[0]);

} // namespace tarvo
