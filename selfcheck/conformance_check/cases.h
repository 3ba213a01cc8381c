// The conformance tables: expressions, subjects and the submatches that every
// matcher of one disambiguation policy must report for them.
//
// An expected text lists the groups separated by ',' (group 0 is the whole
// match, then the capturing groups by their opening parenthesis); each group
// is one or more pairs "(start,end)", "(?,?)" standing for a group that did
// not take part.  Several pairs are the group's history, every iteration in
// order; the last pair is what regexec reports.  A null text means that the
// expression must not match the subject.
#ifndef TARVO_SELFCHECK_CONFORMANCE_CHECK_CASES_H
#define TARVO_SELFCHECK_CONFORMANCE_CHECK_CASES_H

#include <stddef.h>
#include <stdint.h>

namespace tarvo {

// When a case runs, given the flags of the run.  A run is "backward-GOR1"
// when it has REG_BACKWARD without REG_GTOP.
enum case_cond_t : uint32_t {
    ALWAYS,
    NOT_BACKWARD,                // without REG_BACKWARD
    NOT_BACKWARD_GTOP,           // unless both REG_BACKWARD and REG_GTOP
    NOT_BACKWARD_GOR1,           // not under backward-GOR1
    DFA_ONLY,                    // without REG_NFA
    NFA_PLAIN,                   // REG_NFA without REG_NAIVEPREC and REG_KUKLEWICZ
    NFA_PLAIN_NOT_BACKWARD_GOR1, // the previous, and not under backward-GOR1
    NOT_STADFA,                  // without REG_STADFA
};

struct conf_case_t {
    const char *re;
    const char *subject;
    const char *expect; // null: no match
    case_cond_t cond;
};

struct tstring_case_t {
    const char *re;
    const char *subject;
    const char *expect; // rendering: bytes and tag numbers, each followed by a blank
};

bool case_applies(case_cond_t cond, int flags);

extern const conf_case_t POSIX_CASES[];
extern const size_t NPOSIX_CASES;
extern const conf_case_t LEFTMOST_CASES[];
extern const size_t NLEFTMOST_CASES;
extern const tstring_case_t TSTRING_CASES[];
extern const size_t NTSTRING_CASES;

} // namespace tarvo

#endif // TARVO_SELFCHECK_CONFORMANCE_CHECK_CASES_H
