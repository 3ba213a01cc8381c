/*
 * Tests the UTF-8 helpers and the utf16 surrogate helpers. Covered are the constants, known
 * encodings, an exhaustive round trip over 0..0x10FFFF, rune lengths and per-length maxima, and
 * decode_unsafe on bytes that cannot lead a sequence. rune_to_bytes writes one byte value per
 * uint32_t element and returns the count, which encode turns into a vector so whole encodings
 * compare with ==.
 */
#include "src/encoding/utf8.h"

#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/encoding/utf16.h"

namespace tarvo {
namespace {

std::vector<uint32_t> encode(uint32_t u)
{
    // The buffer is zeroed and has MAX_RUNE_LENGTH elements; only the n written ones are kept.
    uint32_t s[utf8::MAX_RUNE_LENGTH] = {};
    const uint32_t n = utf8::rune_to_bytes(s, u);
    return std::vector<uint32_t>(s, s + n);
}

TEST(Utf8, Constants)
{
    EXPECT_EQ(0x7Fu, utf8::MAX_1BYTE_RUNE);
    EXPECT_EQ(0x7FFu, utf8::MAX_2BYTE_RUNE);
    EXPECT_EQ(0xFFFFu, utf8::MAX_3BYTE_RUNE);
    EXPECT_EQ(0x1FFFFFu, utf8::MAX_4BYTE_RUNE);
    EXPECT_EQ(0x10FFFFu, utf8::MAX_RUNE);
    EXPECT_EQ(0xFFFDu, utf8::ERROR);
    EXPECT_EQ(0x00u, utf8::PREFIX_1BYTE);
    EXPECT_EQ(0xC0u, utf8::PREFIX_2BYTE);
    EXPECT_EQ(0xE0u, utf8::PREFIX_3BYTE);
    EXPECT_EQ(0xF0u, utf8::PREFIX_4BYTE);
    EXPECT_EQ(0xF8u, utf8::PREFIX_5BYTE);
    EXPECT_EQ(0x80u, utf8::INFIX);
    EXPECT_EQ(6u, utf8::SHIFT);
    EXPECT_EQ(0x3Fu, utf8::MASK);
}

// Encodings from the Unicode standard and its usual examples.
TEST(Utf8, KnownEncodings)
{
    struct row_t { uint32_t u; std::vector<uint32_t> bytes; };
    const row_t rows[] = {
        {0x00, {0x00}},
        {0x24, {0x24}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0xA2, {0xC2, 0xA2}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xD55C, {0xED, 0x95, 0x9C}},
        // Surrogates are encoded like any other value.
        {0xD800, {0xED, 0xA0, 0x80}},
        {0xDFFF, {0xED, 0xBF, 0xBF}},
        {0xFFFD, {0xEF, 0xBF, 0xBD}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10348, {0xF0, 0x90, 0x8D, 0x88}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        // Beyond Unicode: the replacement character.
        {0x110000, {0xEF, 0xBF, 0xBD}},
        {0x1FFFFF, {0xEF, 0xBF, 0xBD}},
        {0xFFFFFFFFu, {0xEF, 0xBF, 0xBD}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE("u = " + std::to_string(r.u));
        EXPECT_EQ(r.bytes, encode(r.u));
    }
}

// Every code point, surrogates included: the encoding has the length that
// rune_length predicts and the shape of its length class, decodes back to
// the code point, and sorts as the code points do (UTF-8 preserves order).
TEST(Utf8, RoundTripsEveryCodePoint)
{
    // Both arrays are indexed by the byte count n, with slot 0 unused; for n = 3 the lead byte
    // masked with 0xF0 must equal 0xE0.
    const uint32_t prefix[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    const uint32_t prefix_mask[] = {0, 0x80, 0xE0, 0xF0, 0xF8};
    std::vector<uint32_t> prev;
    for (uint32_t u = 0; u <= utf8::MAX_RUNE; ++u) {
        uint32_t s[utf8::MAX_RUNE_LENGTH] = {};
        const uint32_t n = utf8::rune_to_bytes(s, u);

        uint8_t b[utf8::MAX_RUNE_LENGTH] = {};
        bool shape = n >= 1 && n <= 4 && n == utf8::rune_length(u)
            && (s[0] & prefix_mask[n]) == prefix[n];
        for (uint32_t i = 0; i < n; ++i) {
            // Every unit must fit a byte, and every byte after the first must have the form
            // 10xxxxxx.
            shape = shape && s[i] < 0x100 && (i == 0 || (s[i] & 0xC0) == 0x80);
            b[i] = static_cast<uint8_t>(s[i]);
        }
        std::vector<uint32_t> cur(s, s + n);
        // Vectors compare lexicographically, so encodings must rise strictly with u. u = 0 is
        // exempt because prev starts empty.
        if (!shape || utf8::decode_unsafe(b) != u || !(prev < cur || u == 0)) {
            ADD_FAILURE() << "code point " << u << ": " << n << " bytes, decodes to "
                << utf8::decode_unsafe(b);
            // Stops at the first bad code point instead of reporting over a million failures.
            return;
        }
        prev.swap(cur);
    }
}

TEST(Utf8, RuneLengthAndMaxRune)
{
    struct row_t { uint32_t u, len; };
    const row_t rows[] = {
        {0, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xD800, 3},
        {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}, {0x110000, 4}, {0xFFFFFFFFu, 4},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE("u = " + std::to_string(r.u));
        EXPECT_EQ(r.len, utf8::rune_length(r.u));
    }

    // Outside the lengths 1 to 4, max_rune gives U+FFFD.
    EXPECT_EQ(0x7Fu, utf8::max_rune(1));
    EXPECT_EQ(0x7FFu, utf8::max_rune(2));
    EXPECT_EQ(0xFFFFu, utf8::max_rune(3));
    EXPECT_EQ(0x1FFFFFu, utf8::max_rune(4));
    EXPECT_EQ(0xFFFDu, utf8::max_rune(0));
    EXPECT_EQ(0xFFFDu, utf8::max_rune(5));
    EXPECT_EQ(0xFFFDu, utf8::max_rune(0xFFFFFFFFu));
    // Each maximum is the last point of its length class: one more needs one more byte, e.g. 0x7FF
    // takes 2 bytes and 0x800 takes 3.
    for (uint32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE("k = " + std::to_string(k));
        EXPECT_EQ(k, utf8::rune_length(utf8::max_rune(k)));
        EXPECT_EQ(k + 1, utf8::rune_length(utf8::max_rune(k) + 1));
    }
}

TEST(Utf8, DecodeUnsafeRejectsBytesThatCannotLead)
{
    // One byte each: nothing past it may be read.
    for (uint32_t c = 0x80; c < 0x100; ++c) {
        // 0x80..0xBF are continuation bytes and 0xF8..0xFF have no valid length, so each must give
        // U+FFFD from a one-byte buffer.
        if (c >= 0xC0 && c < 0xF8) continue;
        SCOPED_TRACE("byte " + std::to_string(c));
        const uint8_t b = static_cast<uint8_t>(c);
        EXPECT_EQ(0xFFFDu, utf8::decode_unsafe(&b));
    }
    const uint8_t ascii = 'x';
    EXPECT_EQ(0x78u, utf8::decode_unsafe(&ascii));
    // Not validated: an overlong form decodes to its value.
    const uint8_t overlong[] = {0xC0, 0xAF};
    EXPECT_EQ(0x2Fu, utf8::decode_unsafe(overlong));
}

TEST(Utf16, ConstantsAndSurrogatePairs)
{
    EXPECT_EQ(0xFFFFu, utf16::MAX_1WORD_RUNE);
    EXPECT_EQ(0xD800u, utf16::MIN_LEAD_SURR);
    EXPECT_EQ(0xDC00u, utf16::MIN_TRAIL_SURR);
    EXPECT_EQ(0xDFFFu, utf16::MAX_TRAIL_SURR);

    // lead_surr and trail_surr split a point above the BMP into its UTF-16 pair; 0x10000 and
    // 0x10FFFF give the lowest and highest pairs.
    struct row_t { uint32_t u, lead, trail; };
    const row_t rows[] = {
        {0x10000, 0xD800, 0xDC00},
        {0x10348, 0xD800, 0xDF48},
        {0x1F600, 0xD83D, 0xDE00},
        {0x10FFFF, 0xDBFF, 0xDFFF},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE("u = " + std::to_string(r.u));
        EXPECT_EQ(r.lead, utf16::lead_surr(r.u));
        EXPECT_EQ(r.trail, utf16::trail_surr(r.u));
    }
}

} // namespace
} // namespace tarvo
