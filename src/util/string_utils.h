#ifndef TARVO_SRC_UTIL_STRING_UTILS_H
#define TARVO_SRC_UTIL_STRING_UTILS_H

#include <stdint.h>

namespace tarvo {

// Decimal text to number. The caller guarantees that [s, s_end) holds only
// decimal digits (after an optional leading '-' for the signed form); the
// characters are not checked, hence "unsafe".
//
// Both return true on success and then set `number`; on overflow they return
// false and leave `number` unchanged. An empty run converts to 0.

// Fails as soon as the value reaches 0xFFFFFFFF, so the largest accepted
// value is 4294967294: 0xFFFFFFFF is kept free for an unbounded count.
bool s_to_u32_unsafe(const char *s, const char *s_end, uint32_t &number);

// Accepts [-2147483648, 2147483647]; a lone '-' converts to 0.
bool s_to_i32_unsafe(const char *s, const char *s_end, int32_t &number);

// Escape decoding. [s, s_end) is the whole escape, including its leading
// backslash; the digits are not checked.

// Backslash, 'x', hexadecimal digits (either case).
uint32_t unesc_hex(const char *s, const char *s_end);

// Backslash, octal digits.
uint32_t unesc_oct(const char *s, const char *s_end);

} // namespace tarvo

#endif // TARVO_SRC_UTIL_STRING_UTILS_H
