/*
 * Reaches the shared libtarvo through its public header for the embed test, whose GoogleTest side
 * cannot include that header.
 */
#include "tests/embed/tarvo_side.h"

#include <vector>

#include "tarvo/regex.h"

namespace tarvo {
namespace test {

// The constants in tarvo_side.h are copies; these checks stop the build if they differ from the
// header's values.
static_assert(NFA == REG_NFA, "flag value");
static_assert(LEFTMOST == REG_LEFTMOST, "flag value");
static_assert(NOMATCH == REG_NOMATCH, "result value");

int tarvo_match(const char *pattern, int flags, const char *subject, size_t nmatch,
                int64_t *offsets)
{
    regex_t re;
    regcomp(&re, pattern, flags);
    std::vector<regmatch_t> m(nmatch);
    const int rc = regexec(&re, subject, nmatch, m.data(), 0);
    regfree(&re);
    // Offsets are written only on a match, so on no match the caller's array keeps what it held.
    if (rc == 0) {
        for (size_t i = 0; i < nmatch; ++i) {
            offsets[2 * i] = m[i].rm_so;
            offsets[2 * i + 1] = m[i].rm_eo;
        }
    }
    return rc;
}

void tarvo_compile(const char *pattern)
{
    regex_t re;
    regcomp(&re, pattern, 0);
    regfree(&re);
}

void *tarvo_regcomp_address()
{
    return reinterpret_cast<void *>(&regcomp);
}

} // namespace test
} // namespace tarvo
