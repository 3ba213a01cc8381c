/*
 * Checks the decimal converters at their range limits and against a saturating reference on random
 * digit strings, then the hex and octal escape decoders on edge inputs. Each converter takes a
 * begin and end pointer and an out value, returns whether it succeeded, and must leave out
 * untouched when it fails.
 */
#include "src/util/string_utils.h"

#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

struct u32_case_t {
    const char *text;
    bool ok;
    uint32_t value;
};

TEST(StringUtils, UnsignedLimits) {
    // An empty text succeeds with 0, leading zeros do not count against the limit, and the largest
    // value accepted is 4294967294, one below the 32-bit maximum.
    const u32_case_t cases[] = {
        {"", true, 0},
        {"0", true, 0},
        {"7", true, 7},
        {"007", true, 7},
        {"4294967294", true, 4294967294u},
        {"04294967294", true, 4294967294u},
        {"4294967295", false, 0},
        {"4294967296", false, 0},
        {"42949672940", false, 0},
        {"99999999999999999999999999", false, 0},
    };
    for (const u32_case_t &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // The sentinel 12345 shows whether a failed conversion wrote to out.
        uint32_t out = 12345;
        EXPECT_EQ(s_to_u32_unsafe(c.text, c.text + strlen(c.text), out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 12345u);  // untouched on failure
    }
}

struct i32_case_t {
    const char *text;
    bool ok;
    int32_t value;
};

TEST(StringUtils, SignedLimits) {
    // A lone "-" converts to 0, and both ends of the int32 range are accepted. The expression
    // -2147483647 - 1 writes INT32_MIN without an out-of-range literal.
    const i32_case_t cases[] = {
        {"", true, 0},
        {"-", true, 0},
        {"0", true, 0},
        {"-0", true, 0},
        {"12", true, 12},
        {"-12", true, -12},
        {"-0012", true, -12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999999", false, 0},
        {"-99999999999999999999999999", false, 0},
    };
    for (const i32_case_t &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        int32_t out = 12345;
        EXPECT_EQ(s_to_i32_unsafe(c.text, c.text + strlen(c.text), out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 12345);  // untouched on failure
    }
}

// Random digit strings (with leading zeros and many digits) against a
// reference that reads the whole text with saturation: the value never
// decreases as digits are added, so the conversion fails exactly when the
// final value is out of range.
TEST(StringUtils, AgreesWithReference) {
    // The fixed seed makes every run see the same strings.
    std::mt19937 gen(20240601);
    for (int i = 0; i < 200000; ++i) {
        std::string s;
        // Lengths run from 0 to 12 digits, enough to pass both limits.
        const int len = static_cast<int>(gen() % 13);
        for (int k = 0; k < len; ++k) s += static_cast<char>('0' + gen() % 10);
        // About one string in four is forced to start with a zero.
        if (gen() % 4 == 0 && !s.empty()) s[0] = '0';

        uint64_t v = 0;
        // The cap lies above every limit tested, so the comparisons below stay exact.
        for (char c : s) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c - '0'), 1ull << 40);
        SCOPED_TRACE(s);

        uint32_t u = 1;
        const bool uok = s_to_u32_unsafe(s.data(), s.data() + s.size(), u);
        EXPECT_EQ(uok, v < 0xFFFFFFFFull);
        if (uok) {
            EXPECT_EQ(u, v);
        }

        int32_t p = 1;
        const bool pok = s_to_i32_unsafe(s.data(), s.data() + s.size(), p);
        // On the positive side the limit is 2147483647.
        EXPECT_EQ(pok, v <= 2147483647ull);
        if (pok) {
            EXPECT_EQ(static_cast<int64_t>(p), static_cast<int64_t>(v));
        }

        const std::string neg = "-" + s;
        int32_t n = 1;
        const bool nok = s_to_i32_unsafe(neg.data(), neg.data() + neg.size(), n);
        // The negative side accepts one more, 2147483648, which gives INT32_MIN.
        EXPECT_EQ(nok, v <= 2147483648ull);
        if (nok) {
            // The comparison runs in int64 so that negating 2147483648 cannot overflow.
            EXPECT_EQ(static_cast<int64_t>(n), -static_cast<int64_t>(v));
        }
    }
}

struct unesc_case_t {
    const char *text;
    uint32_t value;
};

TEST(StringUtils, Unescape) {
    // Digits are read with no length cap, as 0x10FFFF shows. For "\\x1g" the value is 1 * 16 +
    // (-1) = 15, and for "\\xg" it is 0 * 16 + (-1), which wraps to 0xFFFFFFFF.
    const unesc_case_t hex[] = {
        {"\\x41", 0x41},
        {"\\xff", 0xFF},
        {"\\xFF", 0xFF},
        {"\\xAb", 0xAB},
        {"\\x00", 0},
        {"\\x", 0},
        {"\\x10FFFF", 0x10FFFF},
        // a byte that is not a hex digit counts as -1
        {"\\xg", 0xFFFFFFFFu},
        {"\\x1g", 15},
    };
    for (const unesc_case_t &c : hex) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unesc_hex(c.text, c.text + strlen(c.text)), c.value);
    }
    // The value is not capped at a byte: "\\777" gives 511. '/' lies one below '0', so its 8-bit
    // difference is 255.
    const unesc_case_t oct[] = {
        {"\\101", 65},
        {"\\0", 0},
        {"\\377", 255},
        {"\\777", 511},
        {"\\", 0},
        // the digit is an 8-bit difference from '0'
        {"\\8", 8},
        {"\\/", 255},
    };
    for (const unesc_case_t &c : oct) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unesc_oct(c.text, c.text + strlen(c.text)), c.value);
    }
}

} // namespace
} // namespace tarvo
