// The library's C interface as seen by the tests.
//
// GoogleTest's headers include the C library's <regex.h>, whose records and
// flag names collide with the library's public header, so no file that
// includes GoogleTest can include "tarvo/regex.h". This wrapper is compiled
// on its own: it includes the public header, checks at compile time that the
// constants below are the header's, and passes calls through unchanged.
//
// The wrapper's records have the layout of the library's (checked too), so
// pmatch arrays are handed over as they are.
#ifndef TARVO_TESTS_INTERFACE_API_H
#define TARVO_TESTS_INTERFACE_API_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace tarvo {

struct nfa_t;

namespace test {

constexpr int NFA = 0x40;
constexpr int LEFTMOST = 0x80;
constexpr int TRIE = 0x100;
constexpr int GTOP = 0x200;
constexpr int NAIVEPREC = 0x400;
constexpr int BACKWARD = 0x800;
constexpr int KUKLEWICZ = 0x1000;
constexpr int STADFA = 0x2000;
constexpr int REGLESS = 0x4000;
constexpr int SUBHIST = 0x8000;
constexpr int TSTRING = 0x10000;
constexpr int NOMATCH = 0x7FFFFFFF;

struct match_t {
    int64_t rm_so;
    int64_t rm_eo;
};

// A compiled record in storage of its own.
struct compiled_t;

// regcomp into a new record; returns null if regcomp returns non-zero.
compiled_t *compile(const char *pattern, int flags);
// regcomp's return value for a record that the caller then abandons.
int compile_only(const char *pattern, int flags);
int exec(const compiled_t *re, const char *subject, size_t nmatch, match_t *pmatch);
// regfree, then the storage.
void release(compiled_t *re);

size_t nsub(const compiled_t *re);
int flags(const compiled_t *re);
const nfa_t *nfa(const compiled_t *re);
// The second NFA of REG_BACKWARD, held by the simulation context of a
// leftmost record.
const nfa_t *forward_nfa(const compiled_t *re);
// The NFA that the leftmost simulation context refers to.
const nfa_t *context_nfa(const compiled_t *re);

// Whether the leftmost simulation of a REG_NFA | REG_LEFTMOST record runs
// over closures precomputed at regcomp (otherwise it walks them at match
// time); and a way to make it walk them, so that tests can hold both ways
// to the same results.
bool precomputed_closures(const compiled_t *re);
void drop_precomputed_closures(compiled_t *re);
// Sets the step stamp of the precomputed closures, which the next step
// increments, so that tests can reach its wrap-around.
void set_closure_stamp(compiled_t *re, uint32_t stamp);
// The same for the POSIX simulation (REG_NFA, with or without REG_GTOP and
// REG_NAIVEPREC): whether it runs over closures precomputed at regcomp, a
// way to make it run them at match time, and its step stamp.
bool posix_precomputed_closures(const compiled_t *re);
void drop_posix_precomputed_closures(compiled_t *re);
void set_posix_closure_stamp(compiled_t *re, uint32_t stamp);

// Empty if every state of the record's NFAs (the forward NFA too, under
// REG_BACKWARD) holds the working marks of a state in no closure: not in a
// closure, status, next arc and active all 0. Otherwise the first offending
// state and its marks.
std::string stray_marks(const compiled_t *re);
// Every mark and statistic of every state of the record's NFAs (working
// marks, in-degree, topological number) as text, to compare before and
// after a match.
std::string state_marks(const compiled_t *re);

// The position-pair row pool of a REG_BACKWARD record's context, and the
// number of values in it.
const uint32_t *position_rows(const compiled_t *re);
size_t position_rows_size(const compiled_t *re);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_INTERFACE_API_H
