#include "src/util/string_utils.h"

namespace tarvo {

// The accumulators are 64 bits wide and tested after every digit, so one
// more step after the last accepted value (at most 0xFFFFFFFE * 10 + 9, or
// -2147483648 * 10 - 9) cannot overflow them.

bool s_to_u32_unsafe(const char *s, const char *s_end, uint32_t &number) {
    uint64_t u = 0;
    for (; s != s_end; ++s) {
        u = u * 10 + static_cast<uint32_t>(*s - '0');
        if (u >= 0xFFFFFFFFu) return false;
    }
    number = static_cast<uint32_t>(u);
    return true;
}

bool s_to_i32_unsafe(const char *s, const char *s_end, int32_t &number) {
    const int64_t MIN = -2147483648LL, MAX = 2147483647LL;
    int64_t i = 0;
    if (s == s_end) {
        number = 0;
        return true;
    }
    if (*s == '-') {
        for (++s; s != s_end; ++s) {
            i = i * 10 - (*s - '0');
            if (i < MIN) return false;
        }
    } else {
        for (i = *s++ - '0'; s != s_end; ++s) {
            i = i * 10 + (*s - '0');
            if (i > MAX) return false;
        }
    }
    number = static_cast<int32_t>(i);
    return true;
}

// Value of a hexadecimal digit; anything else counts as -1.
static uint32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    return static_cast<uint32_t>(-1);
}

uint32_t unesc_hex(const char *s, const char *s_end) {
    uint32_t n = 0;
    for (s += 2; s < s_end; ++s) {
        n = n * 16 + hex_digit(*s);
    }
    return n;
}

uint32_t unesc_oct(const char *s, const char *s_end) {
    uint32_t n = 0;
    for (++s; s < s_end; ++s) {
        n = n * 8 + static_cast<uint8_t>(*s - '0');
    }
    return n;
}

} // namespace tarvo
