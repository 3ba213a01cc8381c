/*
 * Measures heap allocations of regexec, regparse and regtstring on one compiled record over
 * `rounds` repetitions. Each query runs once before counting, so scratch growing to the subject's
 * size is not counted. Each regparse result is freed outside the measured span, so only its
 * allocation counts.
 */
#include "tests/dfa_exec/alloc_probe.h"

#include <vector>

#include "tarvo/regex.h"

namespace tarvo {
namespace test {

query_allocations_t count_query_allocations(const char *re, int flags, const char *subject,
                                            size_t rounds)
{
    regex_t rx;
    regcomp(&rx, re, flags);
    std::vector<regmatch_t> pmatch(rx.re_nsub);
    const size_t nmatch = pmatch.size();

    // Warm-up: one call of each query on the same subject before counting begins.
    regexec(&rx, subject, nmatch, pmatch.data(), 0);
    regfreesub(regparse(&rx, subject, nmatch));
    regtstring(&rx, subject);

    query_allocations_t n = {0, 0, 0};
    for (size_t i = 0; i < rounds; ++i) {
        size_t before = allocations();
        regexec(&rx, subject, nmatch, pmatch.data(), 0);
        n.exec += allocations() - before;

        before = allocations();
        subhistory_t *h = regparse(&rx, subject, nmatch);
        n.parse += allocations() - before;
        regfreesub(h);

        before = allocations();
        regtstring(&rx, subject);
        n.tstring += allocations() - before;
    }
    regfree(&rx);
    return n;
}

} // namespace test
} // namespace tarvo
