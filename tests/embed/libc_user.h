/* The functions of the C-library user of tests/embed. */
#ifndef TARVO_TESTS_EMBED_LIBC_USER_H
#define TARVO_TESTS_EMBED_LIBC_USER_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 if `s` matches ^[a-z]+$, 0 if not, -1 if the pattern did not compile. */
int libc_user_is_word(const char *s);

/* Matches ^([a-z]+)=([0-9]+)$: 1 and the three submatches' start and end
 * offsets in `offsets` on a match, 0 on no match, -1 if the pattern did not
 * compile. */
int libc_user_key_value(const char *s, int offsets[6]);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TARVO_TESTS_EMBED_LIBC_USER_H */
