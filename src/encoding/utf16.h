#ifndef TARVO_SRC_ENCODING_UTF16_H
#define TARVO_SRC_ENCODING_UTF16_H

#include <stdint.h>

namespace tarvo {
namespace utf16 {

// Code points up to MAX_1WORD_RUNE take one 16-bit unit; the others take a
// lead surrogate in [MIN_LEAD_SURR, MIN_TRAIL_SURR) followed by a trail
// surrogate in [MIN_TRAIL_SURR, MAX_TRAIL_SURR].
constexpr uint32_t MAX_1WORD_RUNE = 0xFFFF;
constexpr uint32_t MIN_LEAD_SURR = 0xD800;
constexpr uint32_t MIN_TRAIL_SURR = 0xDC00;
constexpr uint32_t MAX_TRAIL_SURR = 0xDFFF;

// The lead and trail units of a code point above MAX_1WORD_RUNE.
inline uint32_t lead_surr(uint32_t u) { return MIN_LEAD_SURR + ((u - 0x10000) >> 10); }
inline uint32_t trail_surr(uint32_t u) { return MIN_TRAIL_SURR + (u & 0x3FF); }

} // namespace utf16
} // namespace tarvo

#endif // TARVO_SRC_ENCODING_UTF16_H
