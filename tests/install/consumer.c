/* A C99 program built against the installed header and library: it compiles
 * one expression under both policies and checks the submatches. */
#include <stdio.h>
#include <tarvo/regex.h>

struct row {
    int flags;
    regoff_t expect[8];
};

int main(void)
{
    /* POSIX: the first group as long as possible, (ab)(c)(d); leftmost
     * greedy: the first alternative a, then bcd, then an empty d*. */
    static const struct row rows[] = {
        {0, {0, 4, 0, 2, 2, 3, 3, 4}},
        {REG_LEFTMOST | REG_NFA, {0, 4, 0, 1, 1, 4, 4, 4}},
    };
    size_t r;
    int failures = 0;
    for (r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
        regex_t re;
        regmatch_t m[4];
        size_t i;
        if (regcomp(&re, "(a|ab)(c|bcd)(d*)", rows[r].flags) != 0) {
            fprintf(stderr, "regcomp failed for flags 0x%x\n", rows[r].flags);
            return 1;
        }
        if (re.re_nsub != 4 || regexec(&re, "abcd", 4, m, 0) != 0) {
            fprintf(stderr, "no match for flags 0x%x\n", rows[r].flags);
            failures++;
        } else {
            for (i = 0; i < 4; ++i) {
                if (m[i].rm_so != rows[r].expect[2 * i] || m[i].rm_eo != rows[r].expect[2 * i + 1]) {
                    fprintf(stderr, "flags 0x%x group %u: {%lld,%lld}\n", rows[r].flags,
                            (unsigned)i, (long long)m[i].rm_so, (long long)m[i].rm_eo);
                    failures++;
                }
            }
        }
        if (regexec(&re, "abd", 4, m, 0) != REG_NOMATCH) {
            fprintf(stderr, "flags 0x%x: abd matched\n", rows[r].flags);
            failures++;
        }
        regfree(&re);
    }
    return failures == 0 ? 0 : 1;
}
