/* A shared library that knows nothing of libtarvo: it matches with the C
 * library's POSIX functions, on patterns that libtarvo rejects (anchors) and
 * with the C library's record layouts (int offsets in regmatch_t). */
#include "tests/embed/libc_user.h"

#include <regex.h>
#include <stddef.h>

int libc_user_is_word(const char *s)
{
    regex_t re;
    if (regcomp(&re, "^[a-z]+$", REG_EXTENDED | REG_NOSUB) != 0) return -1;
    const int rc = regexec(&re, s, 0, NULL, 0);
    regfree(&re);
    return rc == 0 ? 1 : 0;
}

int libc_user_key_value(const char *s, int offsets[6])
{
    regex_t re;
    regmatch_t m[3];
    int i;
    if (regcomp(&re, "^([a-z]+)=([0-9]+)$", REG_EXTENDED) != 0) return -1;
    const int rc = regexec(&re, s, 3, m, 0);
    regfree(&re);
    if (rc != 0) return 0;
    for (i = 0; i < 3; ++i) {
        offsets[2 * i] = (int)m[i].rm_so;
        offsets[2 * i + 1] = (int)m[i].rm_eo;
    }
    return 1;
}
