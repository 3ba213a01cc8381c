// Symbol classes: the boundaries of a few patterns, the byte-to-class table,
// and, over generated patterns, the two defining properties of the
// partition: no SYM set splits a class, and every boundary is needed.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/encoding/range.h"
#include "src/re/re.h"
#include "tests/re/re_test_util.h"

namespace tarvo {
namespace test {
namespace {

// One expected partition. bounds lists the class boundaries in ascending order, so class i is
// [bounds[i], bounds[i+1]).
struct charset_case_t {
    const char *pattern;
    config_t cfg;
    std::vector<uint32_t> bounds;
};

config_t with_eof(uint32_t eof)
{
    config_t c;
    c.eof = eof;
    return c;
}

config_t with_encoding(Enc::type_t type)
{
    config_t c;
    c.encoding = Enc(type, Enc::POLICY_IGNORE);
    return c;
}

// Traced on the first case: the set {0x61} cuts 0..0x100 into [0,0x61), [0x61,0x62) and
// [0x62,0x100). The final bound is the end of the code-unit range: 0x100 for bytes, 0x10000 for
// the 16-bit encodings, 0x110000 for UTF-32. For EBCDIC, a falls on 0x81, and for UTF-8, é splits
// at both of its bytes, 0xA9 and 0xC3.
const charset_case_t CHARSET_CASES[] = {
    {"a", config_t(), {0, 0x61, 0x62, 0x100}},
    {"[a-c][b-d]", config_t(), {0, 0x61, 0x62, 0x64, 0x65, 0x100}},
    // Alternatives of two sets are merged into one set first.
    {"[a-c]|[b-d]", config_t(), {0, 0x61, 0x65, 0x100}},
    {".", config_t(), {0, 0x0A, 0x0B, 0x100}},
    {"()", config_t(), {0, 0x100}},
    {"(a)*b+", config_t(), {0, 0x61, 0x62, 0x63, 0x100}},
    {"\xff|\x01", config_t(), {0, 1, 2, 0xFF, 0x100}},
    // The end-of-input symbol is a class of its own.
    {"a", with_eof(0x20), {0, 0x20, 0x21, 0x61, 0x62, 0x100}},
    {"a", with_eof(0x61), {0, 0x61, 0x62, 0x100}},
    {"a", with_encoding(Enc::UCS2), {0, 0x61, 0x62, 0x10000}},
    {"a", with_encoding(Enc::UTF16), {0, 0x61, 0x62, 0x10000}},
    {"a", with_encoding(Enc::UTF32), {0, 0x61, 0x62, 0x110000}},
    {"a", with_encoding(Enc::EBCDIC), {0, 0x81, 0x82, 0x100}},
    {"\xe9", with_encoding(Enc::UTF8), {0, 0xA9, 0xAA, 0xC3, 0xC4, 0x100}},
};

TEST(SplitCharset, Boundaries)
{
    for (const charset_case_t &c : CHARSET_CASES) {
        SCOPED_TRACE(c.pattern);
        lowered_t l(c.pattern, c.cfg);
        split_charset(*l.respec);
        // charset is filled only by split_charset, so the call must come before the comparison.
        EXPECT_EQ(c.bounds, l.respec->charset);
    }
}

TEST(SplitCharset, ByteToClassTable)
{
    lowered_t l("a", config_t());
    split_charset(*l.respec);
    uint64_t table[256];
    // table[x] is the index of the class holding byte x. With bounds 0,0x61,0x62,0x100, bytes
    // below 0x61 are class 0, 0x61 is class 1 and every byte above it is class 2.
    fill_char2class(l.respec->charset, table);
    for (uint32_t x = 0; x < 256; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(x < 0x61 ? 0u : x == 0x61 ? 1u : 2u, table[x]);
    }

    // Wider encodings: only the bytes are mapped.
    lowered_t w("[\\x10-\\x20]", with_encoding(Enc::UTF32));
    split_charset(*w.respec);
    fill_char2class(w.respec->charset, table);
    for (uint32_t x = 0; x < 256; ++x) {
        SCOPED_TRACE(x);
        // The bracket range is inclusive, so byte 0x20 still falls in class 1 and class 2 starts
        // at 0x21.
        EXPECT_EQ(x < 0x10 ? 0u : x <= 0x20 ? 1u : 2u, table[x]);
    }
}

// Collects every SYM set reachable through ALT, CAT and ITER. TAG and NIL nodes add nothing.
void sym_sets(const RE *re, std::vector<const Range*> &sets)
{
    switch (re->type) {
        case RE::SYM: sets.push_back(re->sym); break;
        case RE::ALT: sym_sets(re->alt.re1, sets); sym_sets(re->alt.re2, sets); break;
        case RE::CAT: sym_sets(re->cat.re1, sets); sym_sets(re->cat.re2, sets); break;
        case RE::ITER: sym_sets(re->iter.re, sets); break;
        default: break;
    }
}

// Linear scan of a half-open range list. A null list contains no unit.
bool contains(const Range *r, uint32_t x)
{
    for (; r; r = r->next) {
        if (r->low <= x && x < r->high) return true;
    }
    return false;
}

// A bracket of one to three random items, negated about one time in four. Items may overlap or
// repeat, which gives the merge of sets something to do.
std::string gen_bracket(std::mt19937 &rng)
{
    auto pick = [&rng](int n) { return static_cast<int>(rng() % n); };
    static const char *const items[] = {"a", "b-d", "x-z", "\\x00-\\x10", "\\x7f-\\xff", ".", "q"};
    std::string s = pick(4) == 0 ? "[^" : "[";
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
        const char *it = items[pick(7)];
        s += it[0] == '.' ? "." : it;
    }
    return s + "]";
}

TEST(SplitCharset, CoarsestPartitionOfGeneratedPatterns)
{
    // The fixed seed keeps the same 300 patterns on every run, so a failure can be reproduced from
    // its trace.
    std::mt19937 rng(7);
    for (int n = 0; n < 300; ++n) {
        std::string p;
        for (int i = 0, k = 1 + static_cast<int>(rng() % 4); i < k; ++i) {
            switch (rng() % 4) {
                case 0: p += gen_bracket(rng); break;
                case 1: p += "."; break;
                case 2: p += static_cast<char>('a' + rng() % 26); break;
                default: p += "(" + gen_bracket(rng) + "|" + gen_bracket(rng) + ")*"; break;
            }
        }
        SCOPED_TRACE(p);
        lowered_t l(p.c_str(), config_t());
        split_charset(*l.respec);
        const std::vector<uint32_t> &b = l.respec->charset;
        // Every partition must span the whole byte range, from 0 to 0x100, and hold at least one
        // class.
        ASSERT_GE(b.size(), 2u);
        EXPECT_EQ(0u, b.front());
        EXPECT_EQ(0x100u, b.back());
        std::vector<const Range*> sets;
        sym_sets(l.re(), sets);
        for (size_t i = 1; i < b.size(); ++i) {
            // Strictly increasing bounds mean no class is empty.
            ASSERT_LT(b[i - 1], b[i]);
            // No set tells two units of one class apart.
            for (const Range *s : sets) {
                // Comparing each unit only with the first unit of its class is enough: if all of
                // them agree with that one, they agree with each other.
                for (uint32_t x = b[i - 1] + 1; x < b[i]; ++x) {
                    EXPECT_EQ(contains(s, b[i - 1]), contains(s, x)) << "unit " << x;
                }
            }
            // Every inner boundary is where some set starts or stops.
            if (i + 1 < b.size()) {
                // A boundary b[i] is needed when some set holds exactly one of the two units
                // around it, b[i]-1 and b[i]. The last bound is skipped, since it ends the range
                // and separates no two classes.
                bool needed = false;
                for (const Range *s : sets) {
                    needed |= contains(s, b[i] - 1) != contains(s, b[i]);
                }
                EXPECT_TRUE(needed) << "boundary " << b[i];
            }
        }
        // AST::flist is cleared once per pattern, after every check on the lowered RE is done.
        AST::flist.clear();
    }
}

} // namespace
} // namespace test
} // namespace tarvo
