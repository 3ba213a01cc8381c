// The library's interface, and a look inside the backward matcher's context,
// as seen by the tests of the backward POSIX matcher.
//
// GoogleTest's headers include the C library's <regex.h>, whose records and
// flag names collide with the library's public header, so the tests reach
// the library through this wrapper, compiled on its own. Its constants and
// records are checked against the public header at compile time.
#ifndef TARVO_TESTS_BACKWARD_BACKWARD_API_H
#define TARVO_TESTS_BACKWARD_BACKWARD_API_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace tarvo {
namespace backtest {

constexpr int NFA = 0x40;
constexpr int LEFTMOST = 0x80;
constexpr int GTOP = 0x200;
constexpr int NAIVEPREC = 0x400;
constexpr int BACKWARD = 0x800;
constexpr int NOMATCH = 0x7FFFFFFF;

struct match_t {
    int64_t rm_so;
    int64_t rm_eo;
};

// A compiled record in storage of its own.
struct compiled_t;

// regcomp into a new record; null if regcomp returns non-zero.
compiled_t *compile(const char *pattern, int flags);
int exec(const compiled_t *re, const char *subject, size_t nmatch, match_t *pmatch);
// regfree, then the storage.
void release(compiled_t *re);
size_t nsub(const compiled_t *re);

// Empty if every state of the record's NFAs (the forward NFA too, under
// REG_BACKWARD) holds the working marks of a state in no closure: not in a
// closure, status, next arc and active all 0. Otherwise the first offending
// state and its marks.
std::string stray_marks(const compiled_t *re);

// The position-pair arrays of a REG_BACKWARD record's context, in the order
// offsets4, offsets5, offsets6, and the number of values in each.
std::vector<const int64_t*> position_arrays(const compiled_t *re);
size_t position_array_size(const compiled_t *re);

} // namespace backtest
} // namespace tarvo

#endif // TARVO_TESTS_BACKWARD_BACKWARD_API_H
