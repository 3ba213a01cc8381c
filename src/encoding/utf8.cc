#include "src/encoding/utf8.h"

// UTF-8 encoding and decoding of single code points.
//
// A code point of k bytes is written as the prefix of length k with its high
// payload bits, followed by k - 1 continuation bytes of SHIFT bits each, most
// significant first.  Nothing here validates: surrogates are encoded like any
// other value, and decoding trusts its input apart from the first byte.

namespace tarvo {
namespace utf8 {

uint32_t rune_to_bytes(uint32_t *s, uint32_t u)
{
    if (u <= MAX_1BYTE_RUNE) {
        s[0] = PREFIX_1BYTE | u;
        return 1;
    }
    if (u <= MAX_2BYTE_RUNE) {
        s[0] = PREFIX_2BYTE | (u >> SHIFT);
        s[1] = INFIX | (u & MASK);
        return 2;
    }
    if (u > MAX_RUNE) u = ERROR;
    if (u > MAX_3BYTE_RUNE) {
        s[0] = PREFIX_4BYTE | (u >> (3 * SHIFT));
        s[1] = INFIX | ((u >> (2 * SHIFT)) & MASK);
        s[2] = INFIX | ((u >> SHIFT) & MASK);
        s[3] = INFIX | (u & MASK);
        return 4;
    }
    s[0] = PREFIX_3BYTE | (u >> (2 * SHIFT));
    s[1] = INFIX | ((u >> SHIFT) & MASK);
    s[2] = INFIX | (u & MASK);
    return 3;
}

uint32_t rune_length(uint32_t u)
{
    if (u <= MAX_1BYTE_RUNE) return 1;
    if (u <= MAX_2BYTE_RUNE) return 2;
    if (u <= MAX_3BYTE_RUNE) return 3;
    return 4;
}

uint32_t max_rune(uint32_t k)
{
    switch (k) {
    case 1: return MAX_1BYTE_RUNE;
    case 2: return MAX_2BYTE_RUNE;
    case 3: return MAX_3BYTE_RUNE;
    case 4: return MAX_4BYTE_RUNE;
    default: return ERROR;
    }
}

uint32_t decode_unsafe(const uint8_t *s)
{
    const uint32_t c = s[0];
    if (c < INFIX) return c;
    // A continuation byte cannot start a sequence, and nothing of five or
    // more bytes is UTF-8.
    if (c < PREFIX_2BYTE || c >= PREFIX_5BYTE) return ERROR;
    if (c < PREFIX_3BYTE) {
        return ((c & 0x1F) << SHIFT) | (s[1] & MASK);
    }
    if (c < PREFIX_4BYTE) {
        return ((c & 0x0F) << (2 * SHIFT)) | ((s[1] & MASK) << SHIFT) | (s[2] & MASK);
    }
    return ((c & 0x07) << (3 * SHIFT)) | ((s[1] & MASK) << (2 * SHIFT))
        | ((s[2] & MASK) << SHIFT) | (s[3] & MASK);
}

} // namespace utf8
} // namespace tarvo
