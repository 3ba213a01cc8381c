// The routines of the conformance checker: one case, one table, one tagged
// string, and the whole run over every supported flag set.  Everything is
// reported on standard error; results are 0 for a pass and non-zero for a
// failure, and a run's result is the bitwise OR of its parts.
#ifndef TARVO_SELFCHECK_CONFORMANCE_CHECK_CHECKER_H
#define TARVO_SELFCHECK_CONFORMANCE_CHECK_CHECKER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace tarvo {

struct conf_case_t;

// Table cases run and failed so far; tagged-string cases do not count.
extern uint32_t cases_run;
extern uint32_t cases_failed;

// One entry per group: start, end, start, end, ... (-1 for "?").
typedef std::vector<std::vector<int64_t>> submatch_groups_t;

// Reads an expected submatch text (see cases.h) into `groups`; a null text
// gives no groups.  False for a malformed text, including a group without
// any pair (there would be no value to compare).
bool parse_submatch_string(const char *text, submatch_groups_t &groups);

// Compiles `re` with `flags`, matches `subject` twice and compares the second
// result with `expect` (null: must not match).  A malformed `expect` ends the
// process with status 1.
int check_case(int flags, const char *re, const char *subject, const char *expect);

// Every case of the list that applies under `flags`.
int check_table(int flags, const conf_case_t *cases, size_t ncases);
int check_posix_table(int flags);
int check_leftmost_table(int flags);

// Compiles `re` for tagged strings and compares the rendering of the tagged
// copy of `subject` with `expect`.
int check_tstring(const char *re, const char *subject, const char *expect);

// Flag sets of the whole run, in order, and the table each one runs.
struct check_run_t {
    bool posix; // POSIX table; otherwise the leftmost table
    int flags;
};
extern const check_run_t CHECK_RUNS[];
extern const size_t NCHECK_RUNS;

// The tables under every flag set of CHECK_RUNS, then the tagged strings.
int check_all();

} // namespace tarvo

#endif // TARVO_SELFCHECK_CONFORMANCE_CHECK_CHECKER_H
