// A C++ program built against the installed package: the histories of a
// repeated group through regparse, and the submatches through regexec.
#include <cstdio>
#include <tarvo/regex.h>

int main()
{
    regex_t re;
    if (regcomp(&re, "(a|b)*", REG_SUBHIST) != 0) return 1;
    regmatch_t m[2];
    int failures = 0;
    // The last iteration of the group is its submatch.
    if (regexec(&re, "aab", 2, m, 0) != 0 || m[0].rm_so != 0 || m[0].rm_eo != 3 ||
        m[1].rm_so != 2 || m[1].rm_eo != 3) {
        std::fprintf(stderr, "regexec: wrong submatches\n");
        ++failures;
    }
    // The group's history holds every iteration: {0,1}, {1,2}, {2,3}.
    subhistory_t *h = regparse(&re, "aab", 2);
    if (!h || h[1].size != 3 || h[1].offs[0].rm_so != 0 || h[1].offs[0].rm_eo != 1 ||
        h[1].offs[2].rm_so != 2 || h[1].offs[2].rm_eo != 3) {
        std::fprintf(stderr, "regparse: wrong history\n");
        ++failures;
    }
    regfreesub(h);
    regfree(&re);
    return failures == 0 ? 0 : 1;
}
