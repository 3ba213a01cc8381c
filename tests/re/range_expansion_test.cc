// Expansion of code-point sets into code-unit REs for EBCDIC, UTF-8 and
// UTF-16.
//
// Besides the shapes of small examples, each expansion is checked against
// the definition of its encoding: the RE must match exactly the encodings of
// the code points of the set. The reference encoders below are written from
// the UTF-8 and UTF-16 standards. The check counts the RE's language
// (alternatives add, concatenations multiply) and tests that the encoding of
// every member of the set is in it: a language of at most |set| sequences
// that contains |set| distinct encodings is exactly those encodings.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "src/encoding/ebcdic.h"
#include "src/encoding/ebcdic_range.h"
#include "src/encoding/range.h"
#include "src/encoding/range_suffix.h"
#include "src/encoding/utf16_range.h"
#include "src/encoding/utf8_range.h"
#include "src/re/re.h"
#include "tests/re/re_test_util.h"

namespace tarvo {
namespace test {
namespace {

typedef std::vector<uint32_t> units_t;

units_t encode_utf8(uint32_t u)
{
    if (u < 0x80) return {u};
    if (u < 0x800) return {0xC0 | (u >> 6), 0x80 | (u & 0x3F)};
    if (u < 0x10000) return {0xE0 | (u >> 12), 0x80 | ((u >> 6) & 0x3F), 0x80 | (u & 0x3F)};
    return {0xF0 | (u >> 18), 0x80 | ((u >> 12) & 0x3F), 0x80 | ((u >> 6) & 0x3F), 0x80 | (u & 0x3F)};
}

units_t encode_utf16(uint32_t u)
{
    if (u < 0x10000) return {u};
    const uint32_t v = u - 0x10000;
    return {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)};
}

// Number of sequences of a finite RE, counted with multiplicity.
uint64_t language_size(const RE *re)
{
    switch (re->type) {
        case RE::NIL: return 1;
        case RE::SYM: {
            uint64_t n = 0;
            for (const Range *r = re->sym; r; r = r->next) n += r->high - r->low;
            return n;
        }
        case RE::ALT: return language_size(re->alt.re1) + language_size(re->alt.re2);
        case RE::CAT: return language_size(re->cat.re1) * language_size(re->cat.re2);
        default:
            ADD_FAILURE() << "unexpected node in an expansion";
            return 0;
    }
}

// End positions of the matches of re in s starting at pos.
std::set<size_t> match(const RE *re, const units_t &s, size_t pos)
{
    switch (re->type) {
        case RE::NIL: return {pos};
        case RE::SYM:
            if (pos < s.size()) {
                for (const Range *r = re->sym; r; r = r->next) {
                    if (r->low <= s[pos] && s[pos] < r->high) return {pos + 1};
                }
            }
            return {};
        case RE::ALT: {
            std::set<size_t> a = match(re->alt.re1, s, pos), b = match(re->alt.re2, s, pos);
            a.insert(b.begin(), b.end());
            return a;
        }
        case RE::CAT: {
            std::set<size_t> out;
            for (size_t p : match(re->cat.re1, s, pos)) {
                std::set<size_t> b = match(re->cat.re2, s, p);
                out.insert(b.begin(), b.end());
            }
            return out;
        }
        default:
            return {};
    }
}

bool matches(const RE *re, const units_t &s)
{
    return match(re, s, 0).count(s.size()) > 0;
}

// An RESpec to expand into, with the given encoding and direction.
struct expander_t {
    lowered_t l;
    expander_t(Enc::type_t type, bool backward)
        : l(str("a"), make_cfg(type, backward)) {}
    static config_t make_cfg(Enc::type_t type, bool backward)
    {
        config_t c;
        c.encoding = Enc(type, Enc::POLICY_IGNORE);
        c.backward = backward;
        return c;
    }
    RESpec &respec() { return *l.respec; }
    Range *set(const std::vector<std::pair<uint32_t, uint32_t>> &intervals)
    {
        Range *r = nullptr;
        for (const auto &i : intervals) r = l.rm.add(r, l.rm.ran(i.first, i.second));
        return r;
    }
};

struct shape_case_t {
    Enc::type_t encoding;
    std::vector<std::pair<uint32_t, uint32_t>> set;
    const char *forward;
    const char *backward;
};

const shape_case_t SHAPES[] = {
    {Enc::UTF8, {{0, 0x80}}, "{0-7f}", "{0-7f}"},
    // One rectangle: lead bytes by continuation bytes.
    {Enc::UTF8, {{0x80, 0x800}}, "cat({c2-df},{80-bf})", "cat({80-bf},{c2-df})"},
    {Enc::UTF8, {{0x20AC, 0x20AD}}, "cat(cat({e2},{82}),{ac})", "cat({ac},cat({82},{e2}))"},
    {Enc::UTF8, {{0x41, 0x42}}, "{41}", "{41}"},
    {Enc::UTF8, {{0x41, 0x42}, {0x61, 0x62}}, "{41,61}", "{41,61}"},
    // Sequences with a common tail share it.
    {Enc::UTF8, {{0x7F, 0x81}}, "alt({7f},cat({c2},{80}))", "alt({7f},cat({80},{c2}))"},
    {Enc::UTF8, {{0x80, 0x82}}, "cat({c2},{80-81})", "cat({80-81},{c2})"},
    {Enc::UTF16, {{0x10000, 0x110000}}, "cat({d800-dbff},{dc00-dfff})", "cat({dc00-dfff},{d800-dbff})"},
    {Enc::UTF16, {{0x10437, 0x10438}}, "cat({d801},{dc37})", "cat({dc37},{d801})"},
    {Enc::UTF16, {{0x41, 0x42}}, "{41}", "{41}"},
    {Enc::UTF16, {{0x41, 0x43}, {0xFFFF, 0x10001}}, "alt({41-42,ffff},cat({d800},{dc00}))",
        "alt({41-42,ffff},cat({dc00},{d800}))"},
    // Three rectangles: a partial first lead, whole leads, a partial last lead.
    {Enc::UTF16, {{0x10001, 0x10C01}},
        "alt(alt(cat({d800},{dc01-dfff}),cat({d801-d802},{dc00-dfff})),cat({d803},{dc00}))",
        "alt(alt(cat({dc01-dfff},{d800}),cat({dc00-dfff},{d801-d802})),cat({dc00},{d803}))"},
    {Enc::EBCDIC, {{0x41, 0x42}}, "{c1}", "{c1}"},
    {Enc::EBCDIC, {{0x30, 0x3A}, {0x61, 0x63}}, "{81-82,f0-f9}", "{81-82,f0-f9}"},
};

RE *expand(RESpec &respec, Enc::type_t encoding, const Range *r)
{
    switch (encoding) {
        case Enc::UTF8: return UTF8Range(respec, r);
        case Enc::UTF16: return UTF16Range(respec, r);
        case Enc::EBCDIC: return EBCDICRange(respec, r);
        default: return nullptr;
    }
}

TEST(RangeExpansion, Shapes)
{
    for (const shape_case_t &c : SHAPES) {
        for (bool backward : {false, true}) {
            SCOPED_TRACE(std::to_string(c.encoding) + " set from "
                + std::to_string(c.set.front().first) + (backward ? " backward" : ""));
            expander_t e(c.encoding, backward);
            EXPECT_EQ(backward ? c.backward : c.forward,
                dump(expand(e.respec(), c.encoding, e.set(c.set))));
        }
    }
    RangeSuffix::freeList.clear();
}

TEST(RangeExpansion, NullSetAndEmptyTrie)
{
    for (Enc::type_t enc : {Enc::UTF8, Enc::UTF16, Enc::EBCDIC}) {
        SCOPED_TRACE(enc);
        expander_t e(enc, false);
        EXPECT_EQ(nullptr, expand(e.respec(), enc, nullptr));
        EXPECT_EQ("{}", dump(to_regexp(e.respec(), nullptr)));
    }
}

TEST(RangeExpansion, TrieNodesLiveOnTheFreeList)
{
    RangeSuffix::freeList.clear();
    expander_t e(Enc::UTF8, false);
    UTF8Range(e.respec(), e.set({{0x80, 0x800}}));
    // One node for the continuation bytes, one child for the lead bytes.
    EXPECT_EQ(2u, RangeSuffix::freeList.size());
    RangeSuffix::freeList.clear();
    EXPECT_TRUE(RangeSuffix::freeList.empty());
}

// Checks that the expansion of the set matches exactly the encodings of its
// members, forward or reversed.
void check_language(Enc::type_t enc, const std::vector<std::pair<uint32_t, uint32_t>> &set,
    bool backward, uint32_t stride)
{
    expander_t e(enc, backward);
    const Range *r = e.set(set);
    RE *re = expand(e.respec(), enc, r);
    ASSERT_NE(nullptr, re);
    uint64_t n = 0;
    for (const Range *p = r; p; p = p->next) n += p->high - p->low;
    EXPECT_EQ(n, language_size(re));
    for (const Range *p = r; p; p = p->next) {
        for (uint64_t u = p->low; u < p->high; u += stride) {
            units_t s = enc == Enc::UTF8 ? encode_utf8(static_cast<uint32_t>(u))
                : encode_utf16(static_cast<uint32_t>(u));
            if (backward) s = units_t(s.rbegin(), s.rend());
            if (!matches(re, s)) {
                ADD_FAILURE() << "code point 0x" << std::hex << u << " not matched";
                return;
            }
        }
        // The last member, whatever the stride.
        units_t s = enc == Enc::UTF8 ? encode_utf8(p->high - 1) : encode_utf16(p->high - 1);
        if (backward) s = units_t(s.rbegin(), s.rend());
        EXPECT_TRUE(matches(re, s));
    }
    RangeSuffix::freeList.clear();
}

TEST(RangeExpansion, LanguageOfBoundarySets)
{
    const std::vector<std::vector<std::pair<uint32_t, uint32_t>>> sets = {
        {{0, 0x110000}},
        {{0x7F, 0x81}, {0x7FF, 0x801}, {0xFFFF, 0x10001}},
        {{0x10000, 0x110000}},
        {{0xD7FF, 0xE001}},
        {{0x3F, 0x41}, {0xBF, 0xC1}, {0xFFF, 0x1001}, {0x3FFFF, 0x40001}},
        {{0x1, 0x2}, {0x100, 0x2000}, {0x10FFFF, 0x110000}},
        {{0x10400, 0x10800}},
        {{0x103FF, 0x10801}},
        {{0x80, 0x10000}},
    };
    for (Enc::type_t enc : {Enc::UTF8, Enc::UTF16}) {
        for (bool backward : {false, true}) {
            for (size_t i = 0; i < sets.size(); ++i) {
                SCOPED_TRACE(std::to_string(enc) + " set " + std::to_string(i)
                    + (backward ? " backward" : ""));
                check_language(enc, sets[i], backward, backward ? 7 : 1);
            }
        }
    }
}

TEST(RangeExpansion, LanguageOfRandomSets)
{
    std::mt19937 rng(42);
    // Interesting points: the ends of the encoding lengths and of the
    // continuation-bit blocks, and the surrogates.
    const uint32_t points[] = {0, 0x40, 0x80, 0x800, 0x1000, 0xD800, 0xDC00, 0xE000,
        0x10000, 0x40000, 0x100000, 0x110000};
    for (int n = 0; n < 200; ++n) {
        std::vector<std::pair<uint32_t, uint32_t>> set;
        for (int k = 0, m = 1 + static_cast<int>(rng() % 4); k < m; ++k) {
            const uint32_t base = points[rng() % 12];
            const int32_t off = static_cast<int32_t>(rng() % 129) - 64;
            uint32_t lo = static_cast<uint32_t>(std::max<int64_t>(0, int64_t(base) + off));
            lo = std::min<uint32_t>(lo, 0x10FFFF);
            const uint32_t len = 1 + static_cast<uint32_t>(rng() % (rng() % 2 ? 8 : 5000));
            set.push_back({lo, std::min<uint32_t>(lo + len, 0x110000)});
        }
        for (Enc::type_t enc : {Enc::UTF8, Enc::UTF16}) {
            for (bool backward : {false, true}) {
                SCOPED_TRACE(std::to_string(n) + " " + std::to_string(enc)
                    + (backward ? " backward" : ""));
                check_language(enc, set, backward, 1);
            }
        }
    }
}

TEST(RangeExpansion, EbcdicTranslatesEveryMember)
{
    std::mt19937 rng(3);
    for (int n = 0; n < 100; ++n) {
        expander_t e(Enc::EBCDIC, false);
        const uint32_t lo = rng() % 256, hi = lo + 1 + rng() % (256 - lo);
        const Range *r = e.set({{lo, hi}});
        RE *re = EBCDICRange(e.respec(), r);
        ASSERT_EQ(RE::SYM, re->type);
        EXPECT_TRUE(well_formed(re->sym));
        uint64_t size = 0;
        for (const Range *p = re->sym; p; p = p->next) size += p->high - p->low;
        EXPECT_EQ(hi - lo, size);
        for (uint32_t u = lo; u < hi; ++u) EXPECT_TRUE(matches(re, {asc2ebc[u]}));
    }
}

// Through the lowering: characters, classes and dots take the expansion of
// the encoding.
TEST(RangeExpansion, LoweringUsesTheEncoding)
{
    struct case_t { Enc::type_t enc; const char *pattern; const char *expect; };
    const case_t cases[] = {
        {Enc::UTF8, "a", "{61}"},
        {Enc::UTF8, "\xe9", "cat({c3},{a9})"},
        {Enc::UTF8, "[\\x80-\\xff]", "cat({c2-c3},{80-bf})"},
        {Enc::UTF16, "[a-c]", "{61-63}"},
        {Enc::EBCDIC, "A", "{c1}"},
        {Enc::EBCDIC, "[0-9]", "{f0-f9}"},
        {Enc::UCS2, "[a-c]", "{61-63}"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.pattern);
        config_t cfg;
        cfg.encoding = Enc(c.enc, Enc::POLICY_IGNORE);
        lowered_t l(c.pattern, cfg);
        EXPECT_EQ(c.expect, dump(l.re()));
    }
    RangeSuffix::freeList.clear();
}

} // namespace
} // namespace test
} // namespace tarvo
