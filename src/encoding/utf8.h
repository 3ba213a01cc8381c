#ifndef TARVO_SRC_ENCODING_UTF8_H
#define TARVO_SRC_ENCODING_UTF8_H

#include <stdint.h>

namespace tarvo {
namespace utf8 {

// Largest code point encoded in one, two, three and four bytes.  The
// four-byte form could hold up to MAX_4BYTE_RUNE, but Unicode ends at
// MAX_RUNE.
constexpr uint32_t MAX_1BYTE_RUNE = 0x7F;
constexpr uint32_t MAX_2BYTE_RUNE = 0x7FF;
constexpr uint32_t MAX_3BYTE_RUNE = 0xFFFF;
constexpr uint32_t MAX_4BYTE_RUNE = 0x1FFFFF;
constexpr uint32_t MAX_RUNE = 0x10FFFF;
constexpr uint32_t ERROR = 0xFFFD;

// High bits of the first byte of a sequence of one to five bytes, and of a
// continuation byte.
constexpr uint32_t PREFIX_1BYTE = 0x00;
constexpr uint32_t PREFIX_2BYTE = 0xC0;
constexpr uint32_t PREFIX_3BYTE = 0xE0;
constexpr uint32_t PREFIX_4BYTE = 0xF0;
constexpr uint32_t PREFIX_5BYTE = 0xF8;
constexpr uint32_t INFIX = 0x80;

// A continuation byte carries six payload bits.
constexpr uint32_t SHIFT = 6;
constexpr uint32_t MASK = 0x3F;

// Longest encoding of one code point.
constexpr uint32_t MAX_RUNE_LENGTH = 4;

// Encodes u into s (room for MAX_RUNE_LENGTH units) and returns the number of
// bytes written.  A u above MAX_RUNE is encoded as ERROR; surrogates are
// encoded like any other value.
uint32_t rune_to_bytes(uint32_t *s, uint32_t u);

// Number of bytes of the encoding of u: 1 to 4.  Values above MAX_RUNE count
// as 4, although rune_to_bytes encodes them as the 3-byte ERROR.
uint32_t rune_length(uint32_t u);

// Largest code point whose encoding has k bytes, for k from 1 to 4; ERROR for
// any other k.
uint32_t max_rune(uint32_t k);

// Decodes the sequence at s without validating it; a first byte that cannot
// start a sequence (a continuation byte, or PREFIX_5BYTE and above) gives
// ERROR and is the only byte read.
uint32_t decode_unsafe(const uint8_t *s);

} // namespace utf8
} // namespace tarvo

#endif // TARVO_SRC_ENCODING_UTF8_H
