#include "src/parse/ast.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/parse/ast_dump.h"

namespace tarvo {
namespace {

bool same_loc(const loc_t &a, const loc_t &b) {
    return a.line == b.line && a.column == b.column && a.file == b.file;
}

// Composite nodes take the location of their first operand.
TEST(Ast, CompositeNodesTakeFirstLocation) {
    const loc_t l1(1, 2, 0), l2(3, 4, 0);
    const AST *a = ast_dot(l1), *b = ast_nil(l2);
    for (const AST *x : {ast_alt(a, b), ast_cat(a, b), ast_diff(a, b),
            ast_iter(a, 1, 2), ast_cap(a), ast_ref(a, "r")}) {
        SCOPED_TRACE(dump(x));
        EXPECT_TRUE(same_loc(x->loc, l1));
    }
    AST::flist.clear();
}

// A null operand of alternative or concatenation is absent: the other
// operand is the result, and no node is made.
TEST(Ast, NullOperandsMakeNoNode) {
    AST::flist.clear();
    const AST *a = ast_dot(NOWHERE);
    EXPECT_EQ(ast_alt(a, nullptr), a);
    EXPECT_EQ(ast_alt(nullptr, a), a);
    EXPECT_EQ(ast_cat(a, nullptr), a);
    EXPECT_EQ(ast_cat(nullptr, a), a);
    EXPECT_EQ(ast_cat(nullptr, nullptr), nullptr);
    EXPECT_EQ(AST::flist.size(), 1u);
    AST::flist.clear();
}

TEST(Ast, Payloads) {
    const loc_t loc(7, 8, 9);
    std::vector<ASTChar> *chars = new std::vector<ASTChar>{{'a', loc}, {0x10FFFF, loc}};
    const AST *s = ast_str(loc, chars, true);
    EXPECT_EQ(dump(s), "STR a\\x10FFFF/i");
    EXPECT_EQ(s->str.chars, chars);

    const AST *c = ast_cls(loc, new std::vector<ASTRange>{{0, 0x20, loc}, {'z', 'z', loc}}, true);
    EXPECT_EQ(dump(c), "CLS^[00-20 7A]");

    std::string name = "def";
    const AST *r = ast_ref(c, name);
    name = "changed";
    EXPECT_EQ(*r->ref.name, "def");  // an owned copy
    EXPECT_EQ(r->ref.ast, c);

    EXPECT_EQ(dump(ast_tag(loc, nullptr, false)), "TAG(-)");
    EXPECT_EQ(dump(ast_tag(loc, new std::string("t"), true)), "TAG(t, history)");
    EXPECT_EQ(dump(ast_diff(c, ast_dot(loc))), "DIFF(CLS^[00-20 7A], DOT)");
    EXPECT_EQ(dump(ast_iter(ast_default(loc), 0, AST::MANY)), "ITER(DEFAULT, 0, 0xFFFFFFFF)");
    EXPECT_EQ(AST::MANY, 0xFFFFFFFFu);
    AST::flist.clear();
}

TEST(Ast, KindValues) {
    const uint32_t values[] = {AST::NIL, AST::STR, AST::CLS, AST::DOT, AST::DEFAULT, AST::ALT,
        AST::CAT, AST::ITER, AST::DIFF, AST::TAG, AST::CAP, AST::REF};
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(values[i], i);
    EXPECT_EQ(sizeof(AST::type_t), 4u);
}

TEST(Ast, NeedWrap) {
    const AST *a = ast_dot(NOWHERE);
    struct {
        const AST *node;
        bool wrap;
    } cases[] = {
        {ast_nil(NOWHERE), false},
        {ast_str(NOWHERE, new std::vector<ASTChar>(3, ASTChar{'a', NOWHERE}), false), false},
        {ast_cls(NOWHERE, new std::vector<ASTRange>(1, ASTRange{0, 1, NOWHERE}), false), false},
        {a, false},
        {ast_default(NOWHERE), false},
        {ast_alt(a, a), true},
        {ast_cat(a, a), true},
        {ast_iter(a, 0, 1), false},
        {ast_diff(a, a), true},
        {ast_tag(NOWHERE, nullptr, false), false},
        {ast_cap(a), false},
        {ast_ref(a, "r"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(dump(c.node));
        EXPECT_EQ(ast_need_wrap(c.node), c.wrap);
    }
    AST::flist.clear();
}

// The reference for `tagged`, from its definition by a recursive walk.
bool makes_tags(const AST *a) {
    switch (a->type) {
    case AST::TAG: case AST::CAP: return true;
    case AST::ALT: return makes_tags(a->alt.ast1) || makes_tags(a->alt.ast2);
    case AST::CAT: return makes_tags(a->cat.ast1) || makes_tags(a->cat.ast2);
    case AST::ITER: return makes_tags(a->iter.ast);
    case AST::REF: return makes_tags(a->ref.ast);
    default: return false;
    }
}

// `tagged` is set from the children as the node is made: tags deep inside
// either operand, under repetitions and references, in a shared subtree,
// and none under a difference (whose operands are sets) or in leaves.
TEST(Ast, TaggedFollowsChildren) {
    AST::flist.clear();
    const AST *d = ast_dot(NOWHERE), *t = ast_tag(NOWHERE, nullptr, false);
    const AST *c = ast_cap(d);
    const AST *deep = ast_iter(ast_ref(ast_cat(d, ast_iter(c, 0, 1)), "r"), 1, AST::MANY);
    const AST *cases[] = {
        ast_nil(NOWHERE), d, ast_default(NOWHERE), ast_byte('a'),
        ast_cls(NOWHERE, new std::vector<ASTRange>(1, ASTRange{0, 1, NOWHERE}), false),
        t, c, ast_cap(ast_cap(d)),
        ast_alt(d, d), ast_alt(d, t), ast_alt(c, d), ast_cat(d, d), ast_cat(d, c),
        ast_cat(t, d), ast_iter(d, 0, 3), ast_iter(t, 2, 2), ast_ref(d, "d"), ast_ref(c, "c"),
        ast_diff(c, t), deep, ast_alt(ast_cat(d, d), deep), ast_cat(deep, deep),
        ast_alt(ast_diff(d, c), ast_iter(ast_ref(d, "x"), 1, 1)),
    };
    for (const AST *a : cases) {
        SCOPED_TRACE(dump(a));
        EXPECT_EQ(a->tagged, makes_tags(a));
    }
    AST::flist.clear();
}

// A literal byte is a one-character string like the one ast_str makes, for
// every byte value; the nodes of one byte share their vector, and clearing
// them leaves it for the next compile on the thread.
TEST(Ast, ByteLiteralsShareTheirCharacter) {
    AST::flist.clear();
    for (int round = 0; round < 2; ++round) {
        for (uint32_t b = 0; b < 256; ++b) {
            const AST *x = ast_byte(static_cast<uint8_t>(b));
            const AST *y = ast_byte(static_cast<uint8_t>(b));
            ASSERT_EQ(x->type, AST::STR);
            ASSERT_FALSE(x->str.icase);
            ASSERT_FALSE(x->tagged);
            ASSERT_TRUE(same_loc(x->loc, NOWHERE));
            ASSERT_EQ(x->str.chars->size(), 1u);
            ASSERT_EQ((*x->str.chars)[0].chr, b);
            ASSERT_TRUE(same_loc((*x->str.chars)[0].loc, NOWHERE));
            ASSERT_EQ(x->str.chars, y->str.chars);
        }
        EXPECT_EQ(AST::flist.size(), 512u);
        AST::flist.clear();
    }
}

// Every constructor registers its node; a clear deletes them all with what
// they own (run under a leak checker, the owned vectors and names show up
// if they are not released).
TEST(Ast, ClearDeletesEveryNode) {
    AST::flist.clear();
    const loc_t loc(1, 2, 3);
    const AST *s = ast_str(loc, new std::vector<ASTChar>(2, ASTChar{'x', loc}), true);
    const AST *c = ast_cls(loc, new std::vector<ASTRange>(1, ASTRange{1, 2, loc}), false);
    const AST *t = ast_tag(loc, new std::string("t"), true);
    const AST *r = ast_ref(c, "name");
    ast_alt(s, ast_cat(c, ast_iter(ast_cap(ast_diff(t, r)), 1, 2)));
    ast_nil(loc);
    ast_dot(loc);
    ast_default(loc);
    EXPECT_EQ(AST::flist.size(), 12u);
    AST::flist.clear();
    EXPECT_TRUE(AST::flist.empty());
}

// Nodes of a compile take the storage that the nodes of the compile before
// it on the thread left behind. Rounds of chains, each longer than the
// last (so that part of a round is recycled storage and part is new), must
// give every node storage of its own: a chain whose nodes overlapped would
// read back other payloads or links.
TEST(Ast, NodesOnReusedStorageAreDistinct) {
    AST::flist.clear();
    for (uint32_t n : {100u, 1000u, 250u, 5000u, 5000u}) {
        const AST *leaf = ast_str(NOWHERE, new std::vector<ASTChar>(1, ASTChar{'a' + n % 7, NOWHERE}), false);
        std::vector<const AST *> chain;
        const AST *top = leaf;
        for (uint32_t i = 0; i < n; ++i) {
            top = ast_iter(top, i, i + n);
            chain.push_back(top);
        }
        std::set<const AST *> distinct(chain.begin(), chain.end());
        distinct.insert(leaf);
        ASSERT_EQ(distinct.size(), static_cast<size_t>(n) + 1);
        const AST *a = top;
        for (uint32_t i = n; i > 0; --i) {
            ASSERT_EQ(a->type, AST::ITER);
            ASSERT_EQ(a->iter.min, i - 1);
            ASSERT_EQ(a->iter.max, i - 1 + n);
            a = a->iter.ast;
        }
        ASSERT_EQ(a, leaf);
        ASSERT_EQ(a->type, AST::STR);
        ASSERT_EQ((*a->str.chars)[0].chr, 'a' + n % 7);
        EXPECT_EQ(AST::flist.size(), static_cast<size_t>(n) + 1);
        AST::flist.clear();
        EXPECT_TRUE(AST::flist.empty());
    }
}

} // namespace
} // namespace tarvo
