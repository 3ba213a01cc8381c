// One runner of submatch cases for every matcher's tests.
//
// A case is a pattern, a subject and the expected submatches in the text form
// of the conformance tables (tests/interface/submatch.h), or null for no
// match. `check_case` holds one compiled record to everything the matcher
// tests ask of it:
// - it is matched twice, and the second match must not depend on the first;
// - every slot has the expected last pair, and the record has exactly as
//   many slots as the expected text has groups;
// - entries past re_nsub are never written, and no entry at all on no match;
// - NFA records: the working marks of every state of the primary NFA and of
//   the forward NFA of REG_BACKWARD are clear after construction and after
//   every match, and the states' in-degree and topological numbers are
//   unchanged by matching.
// `run_table` runs every case of a conformance table that applies to the
// flags, by the table's own conditions, through `check_case`.
//
// Uses GoogleTest assertions; reaches the library through
// tests/interface/api.h, which is compiled without GoogleTest.
#ifndef TARVO_TESTS_COMMON_CASE_RUNNER_H
#define TARVO_TESTS_COMMON_CASE_RUNNER_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "tests/interface/api.h"

namespace tarvo {

struct conf_case_t;

namespace test {

struct sub_case_t {
    const char *re;
    std::string subject;
    const char *expect;  // nullptr: no match
};

// Marks pmatch entries that a matcher must not write.
constexpr int64_t UNTOUCHED = 0x5555555555555555LL;

void check_case(int flags, const sub_case_t &c);

// "((a)(b))(c)" on "abc" and on "abcd" with nmatch from 0 to 5: exactly the
// first nmatch entries are written; with nmatch 0 and no array the result
// alone is given.
void check_nmatch_limit(int flags);

struct subject_case_t {
    std::string subject;
    const char *expect;  // nullptr: no match
};

// One record of `pattern`, matched `rounds` times over all `rows` in turn:
// every match gives its row's result (so no match depends on what an
// earlier one left behind), and NFA records keep their states' marks as
// construction left them.
void check_many_matches(int flags, const char *pattern, const std::vector<subject_case_t> &rows,
                        int rounds);

// Every case of `cases` whose condition admits `flags`, through check_case;
// returns the number of cases run.
size_t run_table(int flags, const conf_case_t *cases, size_t ncases);

// Offsets in the text form of the tables, one pair per slot: "(0,2),(?,?)".
std::string pairs_text(const std::vector<match_t> &pmatch);
// regexec with a slot for every group, as text: "no match" for REG_NOMATCH,
// "rc N" for any other failure, else pairs_text. Small worlds compare the
// matchers and the reference by it.
std::string outcome(const compiled_t *re, const std::string &subject);
// Slot 0 of an outcome, or the outcome itself if there was no match.
std::string whole_match(const std::string &outcome);

// Every subject over `alphabet` of at most `maxlen` bytes, shortest first,
// each length in the alphabet's order.
std::vector<std::string> all_subjects(size_t maxlen, const std::string &alphabet = "ab");

std::string repeat(const std::string &s, size_t n);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_COMMON_CASE_RUNNER_H
