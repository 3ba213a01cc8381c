// regparse and regtstring as seen by the tests.
//
// GoogleTest's headers include the C library's <regex.h>, which collides
// with the library's public header, so these calls go through this file,
// compiled without GoogleTest (like tests/interface/api.h for the others).
// Each call compiles its own record, queries it twice and releases it; the
// second answer is the one returned, so state left behind by the first
// query shows up.
#ifndef TARVO_TESTS_DFA_EXEC_HIST_API_H
#define TARVO_TESTS_DFA_EXEC_HIST_API_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

namespace tarvo {
namespace test {

typedef std::vector<std::vector<std::pair<int64_t, int64_t>>> histories_t;

// regparse with `nmatch` slots; false if it returned null (no match).
bool parse_histories(const char *re, int flags, const char *subject, size_t nmatch,
                     histories_t &out);

// regparse on a record that is then matched with regexec: the histories
// must not disturb the registers or scratch that regexec uses. Returns
// regexec's result; `pmatch` gets `nmatch` entries.
int parse_then_exec(const char *re, int flags, const char *subject, size_t nmatch,
                    int64_t *pmatch);

// regtstring rendered as the conformance checker renders it: every unit
// followed by a blank, tag markers as their decimal number. False if it
// returned null.
bool tagged_string(const char *re, int flags, const char *subject, std::string &out);

// One record, every subject: regparse with `nmatch` slots (`matched`[i]
// false where it returned null) and regtstring (empty where it returned
// null), each on the record's second query of the subject.
void query_all(const char *re, int flags, const std::vector<std::string> &subjects,
               size_t nmatch, std::vector<bool> &matched, std::vector<histories_t> &histories,
               std::vector<std::string> &tstrings);

// Outcome of one query: a result, null for no match, or null with errno
// ENOMEM (the query passed the budget of the history automaton).
enum query_outcome_t { QUERY_MATCH, QUERY_NOMATCH, QUERY_FAILED };

// One record, queried once per subject in turn, by regparse (all slots) or
// with `tstring` by regtstring; errno is cleared before each query.
std::vector<query_outcome_t> query_outcomes(const char *re, int flags,
                                            const std::vector<std::string> &subjects,
                                            bool tstring);

// regfreesub of null does nothing.
void free_null_history();

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_DFA_EXEC_HIST_API_H
