// The libtarvo side of tests/embed, declared without the public header
// (GoogleTest's headers include the C library's <regex.h>).
#ifndef TARVO_TESTS_EMBED_TARVO_SIDE_H
#define TARVO_TESTS_EMBED_TARVO_SIDE_H

#include <stddef.h>
#include <stdint.h>

namespace tarvo {
namespace test {

// The header's flag bits, checked against it in tarvo_side.cc.
constexpr int NFA = 0x40;
constexpr int LEFTMOST = 0x80;
constexpr int NOMATCH = 0x7FFFFFFF;

// Compiles `pattern` with `flags` through the shared library, matches
// `subject` and frees the record. Returns regexec's result; on a match
// `offsets` holds 2 * `nmatch` offsets (start, end of each submatch).
int tarvo_match(const char *pattern, int flags, const char *subject, size_t nmatch,
                int64_t *offsets);

// regcomp only, for a pattern that ends the process.
void tarvo_compile(const char *pattern);

// The address of the library's regcomp as the header names it.
void *tarvo_regcomp_address();

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_EMBED_TARVO_SIDE_H
