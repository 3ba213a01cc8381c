/*
 * Checks Enc, a pairing of an encoding type and a surrogate policy, against a reference model
 * written here. model_bound and model_has_surrogates give each type's code-point limit and whether
 * it has a surrogate block, and model_char derives from them what validateChar must do with one
 * point. Edge points and sample ranges are run through every type and policy. Each range is
 * checked by collecting what its points become and rebuilding the intervals that validateRange
 * must return. Table rows pin the constants, the per-type sizes, fullRange, decodeUnsafe and
 * equality, and every returned chain comes from a fresh RangeMgr and is flattened into half-open
 * pairs.
 */
#include "src/encoding/enc.h"

#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "src/encoding/range.h"

namespace tarvo {
namespace {

typedef std::vector<std::pair<uint32_t, uint32_t>> ivs_t; // half-open intervals

// Follows next links until null and copies each node's [low, high) pair in order. A null chain
// gives an empty vector, which is how both a rejected and an empty result show up in the
// expectations.
ivs_t flatten(const Range *r)
{
    ivs_t ivs;
    for (; r; r = r->next) ivs.emplace_back(r->low, r->high);
    return ivs;
}

// The loops below cross these arrays, so each crossed test covers 6 × 3 = 18 encodings.
const Enc::type_t TYPES[] = {Enc::ASCII, Enc::EBCDIC, Enc::UCS2, Enc::UTF16, Enc::UTF32, Enc::UTF8};
const Enc::policy_t POLICIES[] = {Enc::POLICY_FAIL, Enc::POLICY_SUBSTITUTE, Enc::POLICY_IGNORE};

std::string name(const Enc &e)
{
    // Both fields are printed as their integer values, so a trace reads, for example, "type 5,
    // policy 0".
    return "type " + std::to_string(e.type) + ", policy " + std::to_string(e.policy);
}

// The reference model, from the definitions: the code-point bound of each
// type, and whether the type knows surrogates at all.
uint32_t model_bound(Enc::type_t t)
{
    // Byte types stop at 256, UCS2 at the end of the BMP, and the three UTF forms at one past
    // U+10FFFF.
    switch (t) {
    case Enc::ASCII: return 256;
    case Enc::EBCDIC: return 256;
    case Enc::UCS2: return 65536;
    case Enc::UTF16: return 1114112;
    case Enc::UTF32: return 1114112;
    case Enc::UTF8: return 1114112;
    }
    // Any value outside the six types has bound 0, so model_char rejects every point for it, as
    // the type-6 rows expect.
    return 0;
}

bool model_has_surrogates(Enc::type_t t)
{
    // For ASCII and EBCDIC, values 0xD8 to 0xDF are plain bytes, so byte types never take the
    // surrogate branch.
    return t == Enc::UCS2 || t == Enc::UTF16 || t == Enc::UTF32 || t == Enc::UTF8;
}

// What validateChar must do with u: false when invalid, otherwise true and
// the code point it becomes.
bool model_char(const Enc &e, uint32_t u, uint32_t &out)
{
    // The bound is checked before the surrogate rule, so UCS2 with u = 0x10000 fails here under
    // every policy.
    if (u >= model_bound(e.type)) return false;
    out = u;
    // 55296..57343 is 0xD800..0xDFFF. A point outside it, or any point of a byte type, passes
    // unchanged.
    if (!model_has_surrogates(e.type) || u < 55296 || u > 57343) return true;
    if (e.policy == Enc::POLICY_IGNORE) return true;
    if (e.policy == Enc::POLICY_SUBSTITUTE) {
        // The surrogate becomes U+FFFD, so a substituted range can gain a point far outside
        // itself.
        out = 65533;
        return true;
    }
    // Of the three listed policies only POLICY_FAIL gets here, and any unlisted policy value also
    // ends in false.
    return false;
}

TEST(Enc, DefaultsToAsciiIgnoringSurrogates)
{
    // Besides the defaults, this pins enumerator values, the surrogate and replacement constants,
    // and an 8-byte Enc, so adding a field or reordering an enum fails here first.
    const Enc e;
    EXPECT_EQ(Enc::ASCII, e.type);
    EXPECT_EQ(Enc::POLICY_IGNORE, e.policy);
    EXPECT_EQ(0u, static_cast<uint32_t>(Enc::ASCII));
    EXPECT_EQ(5u, static_cast<uint32_t>(Enc::UTF8));
    EXPECT_EQ(0u, static_cast<uint32_t>(Enc::POLICY_FAIL));
    EXPECT_EQ(2u, static_cast<uint32_t>(Enc::POLICY_IGNORE));
    EXPECT_EQ(0xD800u, Enc::SURR_MIN);
    EXPECT_EQ(0xDFFFu, Enc::SURR_MAX);
    EXPECT_EQ(0xFFFDu, Enc::UNICODE_ERROR);
    EXPECT_EQ(8u, sizeof(Enc));
}

TEST(Enc, BoundsPerType)
{
    // points is the code-point count, units the code-unit count and width the unit size in bytes.
    // UTF16 and UTF8 have fewer units than points because higher points take several units.
    struct row_t { uint32_t type, points, units, width; };
    const row_t rows[] = {
        {0, 0x100, 0x100, 1},
        {1, 0x100, 0x100, 1},
        {2, 0x10000, 0x10000, 2},
        {3, 0x110000, 0x10000, 2},
        {4, 0x110000, 0x110000, 4},
        {5, 0x110000, 0x100, 1},
        {6, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type));
        // Only POLICY_IGNORE is used; the three sizes are checked per type, and the last two rows
        // use values that are not enumerators.
        const Enc e(static_cast<Enc::type_t>(r.type), Enc::POLICY_IGNORE);
        EXPECT_EQ(r.points, e.nCodePoints());
        EXPECT_EQ(r.units, e.nCodeUnits());
        EXPECT_EQ(r.width, e.szCodeUnit());
    }
}

// Points where some rule changes: the byte, BMP and Unicode bounds and both
// ends of the surrogate block.
const uint32_t EDGES[] = {
    0, 0x7F, 0xFF, 0x100, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000,
    0xFFFD, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0x1FFFFF, 0xFFFFFFFFu,
};

TEST(Enc, ValidateCharAtEveryEdgeForEveryEncodingAndPolicy)
{
    for (Enc::type_t t : TYPES) {
        for (Enc::policy_t p : POLICIES) {
            const Enc e(t, p);
            SCOPED_TRACE(name(e));
            for (uint32_t u : EDGES) {
                SCOPED_TRACE("u = " + std::to_string(u));
                // Both start at u, so expect and got agree unless a call rewrites them;
                // validateChar takes got by reference.
                uint32_t expect = u, got = u;
                const bool ok = model_char(e, u, expect);
                // ASSERT ends the whole test at the first wrong verdict rather than going on to
                // compare values.
                ASSERT_EQ(ok, e.validateChar(got));
                // The value is compared only when the point is accepted, since a rejected point's
                // output is not specified.
                if (ok) {
                    EXPECT_EQ(expect, got);
                }
            }
        }
    }
}

TEST(Enc, ValidateCharRows)
{
    // Each row is one call: the encoding, the input point, the expected verdict and, if accepted,
    // the resulting point.
    struct row_t { Enc e; uint32_t in; bool ok; uint32_t out; };
    const row_t rows[] = {
        {Enc(), 0xFF, true, 0xFF},
        {Enc(), 0x100, false, 0},
        {Enc(Enc::UTF8, Enc::POLICY_FAIL), 0xD800, false, 0},
        {Enc(Enc::UTF8, Enc::POLICY_SUBSTITUTE), 0xDABC, true, 0xFFFD},
        {Enc(Enc::UTF8, Enc::POLICY_IGNORE), 0xDFFF, true, 0xDFFF},
        {Enc(Enc::UCS2, Enc::POLICY_IGNORE), 0x10000, false, 0},
        {Enc(Enc::UTF32, Enc::POLICY_FAIL), 0x10FFFF, true, 0x10FFFF},
        {Enc(Enc::UTF16, Enc::POLICY_SUBSTITUTE), 0x110000, false, 0},
        // Bytes of the 0xD8-0xDF range are no surrogates in a byte encoding.
        {Enc(Enc::EBCDIC, Enc::POLICY_FAIL), 0xDF, true, 0xDF},
        // An unknown type accepts nothing; an unknown policy rejects
        // surrogates and nothing else.
        {Enc(static_cast<Enc::type_t>(6), Enc::POLICY_IGNORE), 0, false, 0},
        {Enc(Enc::UTF8, static_cast<Enc::policy_t>(3)), 0xD800, false, 0},
        {Enc(Enc::UTF8, static_cast<Enc::policy_t>(3)), 0xE000, true, 0xE000},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(name(r.e) + ", u = " + std::to_string(r.in));
        uint32_t u = r.in;
        ASSERT_EQ(r.ok, r.e.validateChar(u));
        if (r.ok) {
            EXPECT_EQ(r.out, u);
        }
    }
}

// validateRange against the model by brute force: under POLICY_FAIL the
// range is invalid as soon as one point is, otherwise the result is the set
// of what its points become.
TEST(Enc, ValidateRangeMatchesPointwiseModel)
{
    // The pairs are inclusive [lo, hi] bounds that start, end or straddle the rule changes; the
    // last two reach 0xFFFFFFFF.
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {0, 0}, {0, 0xFF}, {0x41, 0x5A}, {0xFF, 0x100}, {0, 0xD7FF}, {0xD7FF, 0xD800},
        {0xD800, 0xD800}, {0xD800, 0xDFFF}, {0xDBFF, 0xDC00}, {0xDFFF, 0xE000},
        {0xD000, 0xE000}, {0xE000, 0xFFFF}, {0xFFF0, 0xFFFF}, {0xFFFD, 0xFFFD},
        {0, 0xFFFF}, {0xD800, 0x10000}, {0, 0x10FFFF}, {0x10000, 0x10FFFF},
        {0x10FFFF, 0x10FFFF}, {0x10FFFF, 0x110000}, {0x110000, 0x110000},
        {0, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (Enc::type_t t : TYPES) {
        for (Enc::policy_t p : POLICIES) {
            const Enc e(t, p);
            SCOPED_TRACE(name(e));
            for (const auto &lh : ranges) {
                SCOPED_TRACE("[" + std::to_string(lh.first) + ", " + std::to_string(lh.second) + "]");
                const uint32_t lo = lh.first, hi = lh.second;

                bool valid = true;
                // One flag per point below the type's bound, set for each value some input point
                // maps to, so U+FFFD can be marked from a surrogate far below it.
                std::vector<bool> in(model_bound(t), false);
                // u is 64-bit so that u <= hi still ends when hi is 0xFFFFFFFF; a 32-bit counter
                // would wrap to 0. The loop also stops at the first rejected point, so even [0,
                // 0xFFFFFFFF] takes at most bound + 1 steps.
                for (uint64_t u = lo; u <= hi && valid; ++u) {
                    uint32_t v;
                    valid = model_char(e, static_cast<uint32_t>(u), v);
                    // v is always below the bound: U+FFFD is only produced by types whose bound
                    // exceeds it.
                    if (valid) in[v] = true;
                }
                ivs_t expect;
                // Rebuilds ascending half-open intervals by extending the last one when u equals
                // its end. For example, flags at 0xE000 and 0xFFFD give [0xE000, 0xE001) and
                // [0xFFFD, 0xFFFE). Nothing is built for an invalid range, so the expectation
                // stays empty.
                for (uint32_t u = 0; valid && u < in.size(); ++u) {
                    if (!in[u]) continue;
                    if (!expect.empty() && expect.back().second == u) {
                        ++expect.back().second;
                    } else {
                        expect.emplace_back(u, u + 1);
                    }
                }

                RangeMgr rm;
                const Range *r = e.validateRange(rm, lo, hi);
                // A null chain means rejection. A valid range always gives a non-null chain here
                // because every listed range has lo <= hi.
                ASSERT_EQ(valid, r != nullptr);
                EXPECT_TRUE(well_formed(r));
                EXPECT_EQ(expect, flatten(r));
            }
        }
    }
}

// Example from the first row: [0xD000, 0xE000] under substitution keeps [0xD000, 0xD800) and
// 0xE000, drops 0xD800..0xDFFF, and adds U+FFFD as an interval of its own.
TEST(Enc, ValidateRangeRows)
{
    struct row_t { Enc e; uint32_t lo, hi; ivs_t expect; };
    const row_t rows[] = {
        {Enc(Enc::UTF16, Enc::POLICY_SUBSTITUTE), 0xD000, 0xE000,
            {{0xD000, 0xD800}, {0xE000, 0xE001}, {0xFFFD, 0xFFFE}}},
        {Enc(Enc::UTF16, Enc::POLICY_FAIL), 0xD000, 0xE000, {}},
        {Enc(Enc::UTF16, Enc::POLICY_IGNORE), 0xD000, 0xE000, {{0xD000, 0xE001}}},
        // The substitute already lies in the range: nothing to add.
        {Enc(Enc::UTF8, Enc::POLICY_SUBSTITUTE), 0xD800, 0xFFFF, {{0xE000, 0x10000}}},
        {Enc(Enc::UTF8, Enc::POLICY_SUBSTITUTE), 0xDC00, 0xDC00, {{0xFFFD, 0xFFFE}}},
        {Enc(), 0, 0xFF, {{0, 0x100}}},
        {Enc(), 0, 0x100, {}},
        // Reversed bounds make no range.
        {Enc(), 0x62, 0x61, {}},
        {Enc(static_cast<Enc::type_t>(6), Enc::POLICY_IGNORE), 0, 0, {}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(name(r.e) + ", [" + std::to_string(r.lo) + ", " + std::to_string(r.hi) + "]");
        RangeMgr rm;
        EXPECT_EQ(r.expect, flatten(r.e.validateRange(rm, r.lo, r.hi)));
    }
}

// Byte types give all 256 values under every policy. The others lose the surrogate block unless
// the policy is IGNORE; under SUBSTITUTE the block maps to U+FFFD, which is already in the set.
TEST(Enc, FullRangePerTypeAndPolicy)
{
    const ivs_t bytes = {{0, 0x100}};
    const ivs_t bmp = {{0, 0x10000}};
    const ivs_t bmp_nosurr = {{0, 0xD800}, {0xE000, 0x10000}};
    const ivs_t uni = {{0, 0x110000}};
    const ivs_t uni_nosurr = {{0, 0xD800}, {0xE000, 0x110000}};
    struct row_t { Enc e; ivs_t expect; };
    const row_t rows[] = {
        {Enc(Enc::ASCII, Enc::POLICY_IGNORE), bytes},
        {Enc(Enc::ASCII, Enc::POLICY_FAIL), bytes},
        {Enc(Enc::EBCDIC, Enc::POLICY_SUBSTITUTE), bytes},
        {Enc(Enc::UCS2, Enc::POLICY_IGNORE), bmp},
        {Enc(Enc::UCS2, Enc::POLICY_FAIL), bmp_nosurr},
        {Enc(Enc::UCS2, Enc::POLICY_SUBSTITUTE), bmp_nosurr},
        {Enc(Enc::UTF16, Enc::POLICY_IGNORE), uni},
        {Enc(Enc::UTF16, Enc::POLICY_FAIL), uni_nosurr},
        {Enc(Enc::UTF32, Enc::POLICY_SUBSTITUTE), uni_nosurr},
        {Enc(Enc::UTF8, Enc::POLICY_IGNORE), uni},
        {Enc(Enc::UTF8, Enc::POLICY_FAIL), uni_nosurr},
        // No code point at all: the empty set, not an empty interval.
        {Enc(static_cast<Enc::type_t>(6), Enc::POLICY_IGNORE), {}},
        {Enc(static_cast<Enc::type_t>(6), Enc::POLICY_FAIL), {}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(name(r.e));
        RangeMgr rm;
        const Range *f = r.e.fullRange(rm);
        EXPECT_TRUE(well_formed(f));
        EXPECT_EQ(r.expect, flatten(f));
    }
}

TEST(Enc, DecodeUnsafe)
{
    struct row_t { Enc::type_t type; uint32_t unit, point; };
    // Only EBCDIC maps units to other points; the first four rows pin single table entries. The
    // other types return the unit unchanged, surrogates included.
    const row_t rows[] = {
        {Enc::EBCDIC, 0xC1, 0x41},
        {Enc::EBCDIC, 0x8E, 0xDE},
        {Enc::EBCDIC, 0xAE, 0xFE},
        {Enc::EBCDIC, 0x40, 0x20},
        // Not an EBCDIC unit: passed through, so it stays out of the bytes.
        {Enc::EBCDIC, 0x100, 0x100},
        {Enc::ASCII, 0xC1, 0xC1},
        {Enc::UTF8, 0xE2, 0xE2},
        {Enc::UTF16, 0xD800, 0xD800},
        {Enc::UTF32, 0x10FFFF, 0x10FFFF},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type) + ", unit " + std::to_string(r.unit));
        EXPECT_EQ(r.point, Enc(r.type, Enc::POLICY_IGNORE).decodeUnsafe(r.unit));
    }
}

TEST(Enc, Equality)
{
    // Two encodings compare equal only when both type and policy match, as the two inequalities
    // show.
    EXPECT_EQ(Enc(), Enc(Enc::ASCII, Enc::POLICY_IGNORE));
    EXPECT_NE(Enc(), Enc(Enc::ASCII, Enc::POLICY_FAIL));
    EXPECT_NE(Enc(), Enc(Enc::EBCDIC, Enc::POLICY_IGNORE));
}

} // namespace
} // namespace tarvo
