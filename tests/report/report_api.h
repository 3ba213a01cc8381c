// regcomp and regcompmsg as seen by the tests of the reporting compile.
//
// GoogleTest's headers include the C library's <regex.h>, so the library's
// header is included only by report_api.cc, which checks the constants below
// against it at compile time. The flag constants are those of the interface
// tests' wrapper.
#ifndef TARVO_TESTS_REPORT_REPORT_API_H
#define TARVO_TESTS_REPORT_REPORT_API_H

#include <stddef.h>
#include <stdint.h>

#include "tests/interface/api.h"

namespace tarvo {
namespace test {

constexpr int BADPAT = 2;
constexpr int ESPACE = 12;
constexpr int ESIZE = 15;

struct span_t {
    int64_t so;
    int64_t eo;
};

// What one regcompmsg call left behind.
struct report_t {
    int code;         // regcompmsg's result
    bool zeroed;      // after a failure: every byte of the record is 0
};

// regcompmsg into a record of its own that is then released with regfree
// (also after a failure, which must do nothing).
report_t compile_report(const char *pattern, int flags, char *errbuf, size_t errbuf_size);

// regcomp of a pattern whose record is abandoned: for a child process.
void compile_abandon(const char *pattern, int flags);

// Compiles with regcompmsg (or regcomp when `reporting` is false), matches
// `subject` and writes up to `nmatch` spans; returns regexec's result, or -1
// if the compile failed.
int compile_and_match(bool reporting, const char *pattern, int flags,
                      const char *subject, size_t nmatch, span_t *spans);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_REPORT_REPORT_API_H
