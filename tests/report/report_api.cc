/*
 * Wraps the library's compile, match and free calls for tests that cannot include its header, and
 * checks at compile time that the tests' result codes and span record agree with it.
 * compile_report fills the record with a byte pattern first, so a failed compile can be checked
 * for having cleared it.
 */
#include "tests/report/report_api.h"

#include <string.h>

#include "tarvo/regex.h"

namespace tarvo {
namespace test {

static_assert(BADPAT == REG_BADPAT && ESPACE == REG_ESPACE && ESIZE == REG_ESIZE,
    "result codes");
static_assert(sizeof(span_t) == sizeof(regmatch_t), "record layout");

report_t compile_report(const char *pattern, int flags, char *errbuf, size_t errbuf_size)
{
    // Garbage in the record beforehand shows that a failure clears it.
    regex_t re;
    memset(&re, 0xA5, sizeof(re));
    report_t r = {regcompmsg(&re, pattern, flags, errbuf, errbuf_size), true};
    if (r.code != 0) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(&re);
        // After a success zeroed stays true unchecked; after a failure any nonzero byte makes it
        // false.
        for (size_t i = 0; i < sizeof(re); ++i) r.zeroed = r.zeroed && p[i] == 0;
    }
    regfree(&re);
    return r;
}

void compile_abandon(const char *pattern, int flags)
{
    regex_t re;
    regcomp(&re, pattern, flags);
}

int compile_and_match(bool reporting, const char *pattern, int flags,
                      const char *subject, size_t nmatch, span_t *spans)
{
    regex_t re;
    if (reporting) {
        if (regcompmsg(&re, pattern, flags, nullptr, 0) != 0) return -1;
    } else {
        regcomp(&re, pattern, flags);
    }
    // The cast relies on span_t matching regmatch_t's size, which the assertion above checks.
    const int result = regexec(&re, subject, nmatch, reinterpret_cast<regmatch_t *>(spans), 0);
    regfree(&re);
    return result;
}

} // namespace test
} // namespace tarvo
