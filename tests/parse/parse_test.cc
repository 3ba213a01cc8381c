#include "src/parse/parse.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/parse/ast.h"
#include "tests/parse/ast_dump.h"

namespace tarvo {
namespace {

struct shape_case_t {
    const char *pattern;
    const char *tree;
};

const shape_case_t SHAPE_CASES[] = {
    // associativity: alternation to the left, concatenation to the right
    {"a|b|c", "ALT(ALT(STR a, STR b), STR c)"},
    {"abc", "CAT(STR a, CAT(STR b, STR c))"},
    {"a", "STR a"},

    // postfix binds tighter than concatenation, which binds tighter than
    // alternation
    {"ab*|c", "ALT(CAT(STR a, ITER(STR b, 0, 0xFFFFFFFF)), STR c)"},
    {"a|bc+", "ALT(STR a, CAT(STR b, ITER(STR c, 1, 0xFFFFFFFF)))"},
    {"(a|b)c", "CAT(CAP(ALT(STR a, STR b)), STR c)"},
    {"(a|ab)(c|bcd)",
        "CAT(CAP(ALT(STR a, CAT(STR a, STR b))), CAP(ALT(STR c, CAT(STR b, CAT(STR c, STR d)))))"},

    // repetition
    {"(a)*", "ITER(CAP(STR a), 0, 0xFFFFFFFF)"},
    {"a+", "ITER(STR a, 1, 0xFFFFFFFF)"},
    {"a?", "ITER(STR a, 0, 1)"},
    {"a{2,5}", "ITER(STR a, 2, 5)"},
    {"a{3}", "ITER(STR a, 3, 3)"},
    {"a{2,}", "ITER(STR a, 2, 0xFFFFFFFF)"},
    {"a{0}", "ITER(STR a, 0, 0)"},
    {"a{3,2}", "ITER(STR a, 3, 2)"},
    {"a{4294967294}", "ITER(STR a, 4294967294, 4294967294)"},
    {"[ab]*", "ITER(CLS[61 62], 0, 0xFFFFFFFF)"},
    {".?", "ITER(DOT, 0, 1)"},
    {"()+", "ITER(CAP(NIL), 1, 0xFFFFFFFF)"},

    // groups: every pair of parentheses captures; an empty group is allowed
    {"()", "CAP(NIL)"},
    {"(())", "CAP(CAP(NIL))"},
    {"((a))", "CAP(CAP(STR a))"},
    {"a()b", "CAT(STR a, CAT(CAP(NIL), STR b))"},
    {"a|()", "ALT(STR a, CAP(NIL))"},

    // ill-formed counts are literal text
    {"a{2", "CAT(STR a, CAT(STR {, STR 2))"},
    {"a{,2}", "CAT(STR a, CAT(STR {, CAT(STR ,, CAT(STR 2, STR }))))"},
    {"{", "STR {"},
    {"}", "STR }"},
    {"]", "STR ]"},
    {"\\.", "CAT(STR \\, DOT)"},
    {"[.]|[*]", "ALT(CLS[2E], CLS[2A])"},
    {"[^a-z]x", "CAT(CLS^[61-7A], STR x)"},
};

TEST(Parse, TreeShapes) {
    for (const shape_case_t &c : SHAPE_CASES) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "'");
        EXPECT_EQ(dump(parse(c.pattern)), c.tree);
    }
    AST::flist.clear();
}

// The parse leaves nothing behind that changes the next parse.
TEST(Parse, RepeatedParsesAreIndependent) {
    const AST *a1 = parse("(a|b)*c");
    const AST *a2 = parse("x");
    const AST *a3 = parse("(a|b)*c");
    EXPECT_EQ(dump(a2), "STR x");
    EXPECT_EQ(dump(a1), dump(a3));
    EXPECT_NE(a1, a3);
    AST::flist.clear();
}

// Every node made by a parse is on the free list and dies with its clear.
TEST(Parse, NodesLiveOnFreeList) {
    AST::flist.clear();
    const AST *a = parse("(a|b)c{2}");
    // CAT, CAP, ALT, STR a, STR b, ITER, STR c
    EXPECT_EQ(AST::flist.size(), 7u);
    EXPECT_TRUE(AST::flist.contains(const_cast<AST*>(a)));
    AST::flist.clear();
    EXPECT_TRUE(AST::flist.empty());
}

// Counts nodes of a right-leaning chain CAT(x1, CAT(x2, ... xn)) of
// one-byte strings, iteratively; returns 0 if the tree has another shape.
size_t cat_chain_length(const AST *a, char byte) {
    size_t n = 0;
    for (; a->type == AST::CAT; a = a->cat.ast2, ++n) {
        const AST *x = a->cat.ast1;
        if (x->type != AST::STR || (*x->str.chars)[0].chr != static_cast<uint8_t>(byte)) return 0;
    }
    if (a->type != AST::STR || (*a->str.chars)[0].chr != static_cast<uint8_t>(byte)) return 0;
    return n + 1;
}

// A run of n literal characters needs n + 1 parser states; the stack holds
// up to 9999 of them.
TEST(Parse, LongestConcatenation) {
    const std::string p(9998, 'a');
    EXPECT_EQ(cat_chain_length(parse(p.c_str()), 'a'), 9998u);
    AST::flist.clear();
}

// A pattern too long for one concatenation is accepted when split into
// alternatives: an alternation is reduced before its next alternative
// starts, so only the current alternative's factors stay on the stack.
TEST(Parse, LongAlternativesSplit) {
    const std::string part(6000, 'b');
    const std::string p = std::string(9998, 'a') + "|" + part + "|" + part + "|" + std::string(3, 'c');
    const AST *a = parse(p.c_str());
    ASSERT_EQ(a->type, AST::ALT);
    EXPECT_EQ(cat_chain_length(a->alt.ast2, 'c'), 3u);
    a = a->alt.ast1;
    ASSERT_EQ(a->type, AST::ALT);
    EXPECT_EQ(cat_chain_length(a->alt.ast2, 'b'), 6000u);
    a = a->alt.ast1;
    ASSERT_EQ(a->type, AST::ALT);
    EXPECT_EQ(cat_chain_length(a->alt.ast2, 'b'), 6000u);
    EXPECT_EQ(cat_chain_length(a->alt.ast1, 'a'), 9998u);
    AST::flist.clear();
}

// A later alternative shares the stack with the start state, the
// alternation so far and the '|': n factors need n + 3 states, so 9996 fit.
TEST(Parse, LongestLaterAlternative) {
    const std::string p = "a|" + std::string(9996, 'b');
    const AST *a = parse(p.c_str());
    ASSERT_EQ(a->type, AST::ALT);
    EXPECT_EQ(cat_chain_length(a->alt.ast2, 'b'), 9996u);
    AST::flist.clear();
}

// k nested groups around one character need k + 3 states.
TEST(Parse, DeepestNesting) {
    const size_t k = 9996;
    const std::string p = std::string(k, '(') + "a" + std::string(k, ')');
    const AST *a = parse(p.c_str());
    size_t depth = 0;
    for (; a->type == AST::CAP; a = a->cap) ++depth;
    EXPECT_EQ(depth, k);
    EXPECT_EQ(dump(a), "STR a");
    AST::flist.clear();
}

} // namespace
} // namespace tarvo
