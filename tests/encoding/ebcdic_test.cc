/*
 * Checks the two 256-entry tables between EBCDIC and ISO 8859-1: that each maps 0 to 255 onto
 * itself without repeats and undoes the other, that letters and digits fall in the expected runs,
 * and that a list of single entries maps both ways.
 */
#include "src/encoding/ebcdic.h"

#include <stdint.h>
#include <string>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(Ebcdic, TablesArePermutationsAndInverses)
{
    // A repeated output finds its flag already set; with 256 inputs and no repeats, each table is
    // a permutation of 0 to 255.
    bool seen_asc[256] = {}, seen_ebc[256] = {};
    for (uint32_t e = 0; e < 256; ++e) {
        SCOPED_TRACE("EBCDIC " + std::to_string(e));
        // Asserted first because the value then indexes seen_asc and asc2ebc, and a value out of
        // range would read past those arrays.
        ASSERT_LT(ebc2asc[e], 256u);
        EXPECT_FALSE(seen_asc[ebc2asc[e]]);
        seen_asc[ebc2asc[e]] = true;
        EXPECT_EQ(e, asc2ebc[ebc2asc[e]]);
    }
    for (uint32_t a = 0; a < 256; ++a) {
        SCOPED_TRACE("ISO 8859-1 " + std::to_string(a));
        ASSERT_LT(asc2ebc[a], 256u);
        EXPECT_FALSE(seen_ebc[asc2ebc[a]]);
        seen_ebc[asc2ebc[a]] = true;
        EXPECT_EQ(a, ebc2asc[asc2ebc[a]]);
    }
}

// Letters and digits of code page 037 sit in runs of nine, eight and ten:
// a-i, j-r, s-z at 0x81, 0x91, 0xA2; A-I, J-R, S-Z at 0xC1, 0xD1, 0xE2;
// 0-9 at 0xF0.
TEST(Ebcdic, LettersAndDigits)
{
    struct run_t { uint32_t ebc; char first, last; };
    const run_t runs[] = {
        {0x81, 'a', 'i'}, {0x91, 'j', 'r'}, {0xA2, 's', 'z'},
        {0xC1, 'A', 'I'}, {0xD1, 'J', 'R'}, {0xE2, 'S', 'Z'},
        {0xF0, '0', '9'},
    };
    for (const run_t &r : runs) {
        for (char c = r.first; c <= r.last; ++c) {
            SCOPED_TRACE(std::string(1, c));
            // The code is the run's start plus the letter's distance from the run's first letter:
            // 'c' in the run at 0x81 gives 0x83.
            const uint32_t e = r.ebc + static_cast<uint32_t>(c - r.first);
            EXPECT_EQ(static_cast<uint32_t>(c), ebc2asc[e]);
            EXPECT_EQ(e, asc2ebc[static_cast<uint32_t>(c)]);
        }
    }
}

TEST(Ebcdic, WellKnownEntries)
{
    struct row_t { uint32_t ebc, asc; };
    const row_t rows[] = {
        {0x00, 0x00}, {0x05, 0x09}, {0x25, 0x0A}, {0x15, 0x85}, {0x0D, 0x0D},
        {0x40, ' '}, {0x4B, '.'}, {0x4C, '<'}, {0x4D, '('}, {0x4E, '+'}, {0x4F, '|'},
        {0x50, '&'}, {0x5A, '!'}, {0x5B, '$'}, {0x5C, '*'}, {0x5D, ')'}, {0x5E, ';'},
        {0x60, '-'}, {0x61, '/'}, {0x6B, ','}, {0x6C, '%'}, {0x6D, '_'}, {0x6E, '>'},
        {0x6F, '?'}, {0x7A, ':'}, {0x7B, '#'}, {0x7C, '@'}, {0x7D, '\''}, {0x7E, '='},
        {0x7F, '"'}, {0xBA, '['}, {0xBB, ']'}, {0xC0, '{'}, {0xD0, '}'}, {0xE0, '\\'},
        {0xA1, '~'}, {0x79, '`'}, {0xB0, '^'}, {0x5F, 0xAC}, {0x4A, 0xA2}, {0x41, 0xA0},
        {0xFF, 0x9F},
        // The two thorns, exchanged with respect to code page 037.
        {0x8E, 0xDE}, {0xAE, 0xFE},
    };
    // Each row is checked in both directions, so the reverse table must agree with it as well.
    for (const row_t &r : rows) {
        SCOPED_TRACE("EBCDIC " + std::to_string(r.ebc));
        EXPECT_EQ(r.asc, ebc2asc[r.ebc]);
        EXPECT_EQ(r.ebc, asc2ebc[r.asc]);
    }
}

} // namespace
} // namespace tarvo
