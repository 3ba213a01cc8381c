// Views into the POSIX NFA matcher that the public interface does not give.
//
// GoogleTest's headers include the C library's <regex.h>, which collides
// with the library's public header, so everything that needs the matcher's
// context lives in posix_probe.cc, compiled without GoogleTest, and reports
// through the plain records below.
#ifndef TARVO_TESTS_POSIX_POSIX_PROBE_H
#define TARVO_TESTS_POSIX_POSIX_PROBE_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "tests/interface/api.h"
#include "tests/posix/prectable_compare.h"

namespace tarvo {

struct nfa_t;

namespace test {

// Which of the two tables the matcher goes on with after a comparison.
enum class keep_table_t { NAIVE, COMPLEX };

// Compiles `pattern` with `flags` (REG_NFA, optionally REG_GTOP), matches
// `subject` with the POSIX NFA simulation, and at every step fills the
// precedence table both pairwise and by the history-tree walk from the same
// state, comparing them: every result bit must agree, and every height except
// on the diagonal and for pairs that end at one non-root node with one
// origin, where the pairwise method stores "no tag" and the walk stores the
// node's tag height. The match goes on with the table `keep` says. Returns
// regexec's result; on a match `pmatch` holds the record's re_nsub entries.
int match_comparing_prectables(const char *pattern, const char *subject, int flags,
                               keep_table_t keep, std::vector<match_t> &pmatch,
                               prectable_tally_t &tally);

// The working marks of every NFA state (closure position, GOR1 status,
// next arc, active bit), one packed value per state, in state order.
std::vector<uint64_t> state_marks(const nfa_t *nfa);

// The marks every state has between closures: not in a closure, status 0,
// next arc 0, not active.
uint64_t idle_marks();

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_POSIX_POSIX_PROBE_H
