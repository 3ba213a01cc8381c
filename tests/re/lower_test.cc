// Lowering of syntax trees into the intermediate form: tree shapes, tags and
// their fields, capture counts, empty classes, case folding, set difference,
// and trees deeper than any call stack.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/encoding/range.h"
#include "src/parse/ast.h"
#include "src/re/re.h"
#include "tests/re/re_test_util.h"

namespace tarvo {
namespace test {
namespace {

constexpr size_t F = Tag::FICTIVE;

struct shape_case_t {
    const char *pattern;
    const char *posix;     // with POSIX semantics
    const char *leftmost;  // with POSIX syntax only
};

// Shapes right after lowering, before the tag passes.
const shape_case_t SHAPES[] = {
    {"a", "{61}", "{61}"},
    {"ab", "cat({61},{62})", "cat({61},{62})"},
    {"abc", "cat({61},cat({62},{63}))", "cat({61},cat({62},{63}))"},
    // The group of the left branch is not wrapped; the right branch is.
    {"(a)|b", "alt(cat(t0,cat({61},t1)),cat(cat(t2,{62}),t3))",
        "alt(cat(t0,cat({61},t1)),{62})"},
    // A repeated group keeps its tags inside the loop.
    {"(a)*", "alt(iter(cat(cat(t0,{61}),t1),1,inf),nil)",
        "alt(iter(cat(t0,cat({61},t1)),1,inf),nil)"},
    {"(a)+", "iter(cat(cat(t0,{61}),t1),1,inf)", "iter(cat(t0,cat({61},t1)),1,inf)"},
    {"(a)?", "alt(cat(t0,cat({61},t1)),nil)", "alt(cat(t0,cat({61},t1)),nil)"},
    {"(a){2}", "iter(cat(cat(t0,{61}),t1),2,2)", "iter(cat(t0,cat({61},t1)),2,2)"},
    // Nested groups around one subexpression share one pair of tags.
    {"((a))", "cat(t0,cat({61},t1))", "cat(t0,cat({61},t1))"},
    {"()", "cat(t0,cat(nil,t1))", "cat(t0,cat(nil,t1))"},
    {"a(b)", "cat(cat(cat(t0,{61}),t1),cat(t2,cat({62},t3)))", "cat({61},cat(t0,cat({62},t1)))"},
    {"(a|(b))", "cat(t0,cat(alt(cat(cat(t2,{61}),t3),cat(t4,cat({62},t5))),t1))",
        "cat(t0,cat(alt({61},cat(t2,cat({62},t3))),t1))"},
    // Counted repetition: zero drops the body, one needs no loop, m = 0 is
    // an optional loop from one, and a lower bound above the upper is exact.
    {"a{0}", "nil", "nil"},
    {"a{1}", "{61}", "{61}"},
    {"a?", "alt({61},nil)", "alt({61},nil)"},
    {"a+", "iter({61},1,inf)", "iter({61},1,inf)"},
    {"a*", "alt(iter({61},1,inf),nil)", "alt(iter({61},1,inf),nil)"},
    {"a{2,3}", "iter({61},2,3)", "iter({61},2,3)"},
    {"a{0,2}", "alt(iter({61},1,2),nil)", "alt(iter({61},1,2),nil)"},
    {"a{3,2}", "iter({61},3,3)", "iter({61},3,3)"},
    {"a{2,}", "iter({61},2,inf)", "iter({61},2,inf)"},
    // A group repeated zero times never takes part: its tags go with the body.
    {"(a){0}", "nil", "nil"},
    {"(a){1}", "cat(t0,cat({61},t1))", "cat(t0,cat({61},t1))"},
    // Alternatives of two sets become one set.
    {"[ab]|[cd]", "{61-64}", "{61-64}"},
    {"a|b|c", "{61-63}", "{61-63}"},
    {"a|bc", "alt({61},cat({62},{63}))", "alt({61},cat({62},{63}))"},
    {".", "{0-9,b-ff}", "{0-9,b-ff}"},
    {"[^a]", "{0-60,62-ff}", "{0-60,62-ff}"},
    {"[\\x00-\\xff]", "{0-ff}", "{0-ff}"},
    // An empty class matches the empty string by default.
    {"[^\\x00-\\xff]", "nil", "nil"},
    {"\xff", "{ff}", "{ff}"},
};

TEST(Lowering, ShapesOfTable)
{
    for (const shape_case_t &c : SHAPES) {
        SCOPED_TRACE(c.pattern);
        {
            lowered_t l(c.pattern, config_t());
            EXPECT_EQ(c.posix, dump(l.re()));
        }
        {
            lowered_t l(c.pattern, leftmost());
            EXPECT_EQ(c.leftmost, dump(l.re()));
        }
    }
}

TEST(Lowering, BackwardReversesEveryConcatenation)
{
    config_t cfg;
    cfg.backward = true;
    // Tags are made in the same order; only the joins are reversed.
    lowered_t l("a(b)c", cfg);
    EXPECT_EQ("cat(cat(t3,cat(cat(cat(t7,cat({63},t6)),cat(cat(t5,{62}),t4)),t2)),"
        "cat(t1,cat({61},t0)))", dump(l.re()));
    config_t lcfg = leftmost();
    lcfg.backward = true;
    lowered_t k("a(b)c", lcfg);
    EXPECT_EQ("cat(cat({63},cat(cat(t1,{62}),t0)),{61})", dump(k.re()));
    lowered_t m("(a)*", cfg);
    EXPECT_EQ("alt(iter(cat(t1,cat({61},t0)),1,inf),nil)", dump(m.re()));
}

struct tag_fields_t {
    size_t lsub, hsub;
    int32_t height;
    bool orbit;
};

struct tags_case_t {
    const char *pattern;
    bool posix_semantics;
    size_t ncap;
    std::vector<tag_fields_t> tags;
};

const tags_case_t TAG_CASES[] = {
    // The group's pair one level below the alternative, then the fictive
    // pair of the right branch.
    {"(a)|b", true, 1, {{0, 0, 2, false}, {1, 1, 1, false}, {F, F, 2, false}, {F, F, 1, false}}},
    {"(a)|b", false, 1, {{0, 0, 2, false}, {1, 1, 1, false}}},
    {"((a))", true, 2, {{0, 2, 1, false}, {1, 3, 0, false}}},
    {"(((a)))", true, 3, {{0, 4, 1, false}, {1, 5, 0, false}}},
    {"(a)(b)", false, 2, {{0, 0, 2, false}, {1, 1, 1, false}, {2, 2, 2, false}, {3, 3, 1, false}}},
    {"((a)(b))", false, 3, {{0, 0, 1, false}, {1, 1, 0, false}, {2, 2, 2, false},
        {3, 3, 1, false}, {4, 4, 2, false}, {5, 5, 1, false}}},
    // Repeated more than once: orbit, with POSIX semantics only.
    {"(a)*", true, 1, {{0, 0, 2, true}, {1, 1, 1, true}}},
    {"(a)*", false, 1, {{0, 0, 2, false}, {1, 1, 1, false}}},
    {"(a){2}", true, 1, {{0, 0, 2, true}, {1, 1, 1, true}}},
    {"(a)?", true, 1, {{0, 0, 2, false}, {1, 1, 1, false}}},
    {"(a){0}", true, 1, {{0, 0, 2, false}, {1, 1, 1, false}}},
    {"(a|(b))", true, 2, {{0, 0, 1, false}, {1, 1, 0, false}, {F, F, 2, false},
        {F, F, 1, false}, {2, 2, 2, false}, {3, 3, 1, false}}},
    {"a(b)", true, 1, {{F, F, 2, false}, {F, F, 1, false}, {0, 0, 2, false}, {1, 1, 1, false}}},
    {"ab", true, 0, {}},
};

TEST(Lowering, TagsAndTheirFields)
{
    for (const tags_case_t &c : TAG_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + (c.posix_semantics ? " posix" : " leftmost"));
        lowered_t l(c.pattern, c.posix_semantics ? config_t() : leftmost());
        ASSERT_EQ(c.tags.size(), l.ntags());
        for (size_t i = 0; i < c.tags.size(); ++i) {
            SCOPED_TRACE("tag " + std::to_string(i));
            const Tag &t = l.tag(i);
            EXPECT_EQ(c.tags[i].lsub, t.lsub);
            EXPECT_EQ(c.tags[i].hsub, t.hsub);
            EXPECT_EQ(c.tags[i].height, t.height);
            EXPECT_EQ(c.tags[i].orbit, t.orbit);
            EXPECT_EQ(nullptr, t.name);
            EXPECT_FALSE(t.history);
            EXPECT_EQ(Tag::VARDIST, t.dist);
            EXPECT_EQ(~size_t(0), t.base);
            EXPECT_EQ(~size_t(0), t.neg_lo);
            EXPECT_EQ(~size_t(0), t.neg_hi);
        }
        const Rule &r = l.respec->rules[0];
        EXPECT_EQ(c.ncap, r.ncap);
        EXPECT_EQ(0u, r.ltag);
        EXPECT_EQ(l.ntags(), r.htag);
        EXPECT_EQ(r.htag, r.ttag);
        EXPECT_EQ(l.rules[0].semact, r.semact);
        EXPECT_TRUE(r.shadow.empty());
    }
}

TEST(Lowering, TableSentinels)
{
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, Tag::RIGHTMOST);
    EXPECT_EQ(0xFFFFFFFFFFFFFFFEull, Tag::FICTIVE);
    EXPECT_EQ(0xFFFFFFFFFFFFFFFDull, Tag::NONE);
    EXPECT_EQ(0xFFFFFFFFu, Tag::VARDIST);
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, Rule::NONE);

    const std::string name = "x";
    Tag named(&name, true, 3);
    EXPECT_EQ(&name, named.name);
    EXPECT_EQ(Tag::RIGHTMOST, named.lsub);
    EXPECT_EQ(Tag::RIGHTMOST, named.hsub);
    EXPECT_TRUE(named.history);
    EXPECT_FALSE(named.orbit);
    EXPECT_EQ(3, named.height);
    EXPECT_FALSE(fixed(named));

    Tag cap(4, 6, true, 1);
    EXPECT_EQ(nullptr, cap.name);
    EXPECT_EQ(4u, cap.lsub);
    EXPECT_EQ(6u, cap.hsub);
    EXPECT_TRUE(cap.orbit);
    EXPECT_FALSE(cap.history);
    EXPECT_TRUE(capture(cap));
    EXPECT_FALSE(fictive(cap));
    EXPECT_TRUE(fictive(Tag(F, F, false, 0)));
    EXPECT_TRUE(trailing(Tag(nullptr, false, 0)));
    EXPECT_FALSE(trailing(named));
}

TEST(Lowering, NamedTagsAndTrailingContext)
{
    config_t cfg = leftmost();
    cfg.posix_syntax = false;
    cfg.tags = true;
    // @x a / b: a named tag, a character, the trailing context, a character.
    const AST *ast = ast_cat(ast_tag(NOWHERE, new std::string("x"), true),
        ast_cat(str("a"), ast_cat(ast_tag(NOWHERE, nullptr, false), str("b"))));
    lowered_t l(ast, cfg);
    EXPECT_EQ("cat(t0,cat({61},cat(t1,{62})))", dump(l.re()));
    ASSERT_EQ(2u, l.ntags());
    ASSERT_NE(nullptr, l.tag(0).name);
    EXPECT_EQ("x", *l.tag(0).name);
    EXPECT_TRUE(l.tag(0).history);
    EXPECT_EQ(Tag::RIGHTMOST, l.tag(0).lsub);
    EXPECT_EQ(2, l.tag(0).height);  // child of a concatenation
    EXPECT_TRUE(trailing(l.tag(1)));
    EXPECT_EQ(4, l.tag(1).height);  // three concatenations deep
    EXPECT_EQ(1u, l.respec->rules[0].ttag);
    EXPECT_EQ(0u, l.respec->rules[0].ncap);

    // Without POSIX syntax a group is a plain group, and a reference is
    // its definition.
    lowered_t m(ast_cat(ast_cap(str("a")), ast_ref(str("b"), "B")), cfg);
    EXPECT_EQ("cat({61},{62})", dump(m.re()));
    EXPECT_EQ(0u, m.ntags());
}

TEST(Lowering, CaseFolding)
{
    struct case_t {
        bool icase_node, insensitive, inverted;
        const char *expect;
    };
    const case_t cases[] = {
        {false, false, false, "cat(cat({41},{62}),{31})"},
        {true, false, false, "cat(cat({41,61},{42,62}),{31})"},
        {false, true, false, "cat(cat({41,61},{42,62}),{31})"},
        {false, false, true, "cat(cat({41,61},{42,62}),{31})"},
        {true, false, true, "cat(cat({41},{62}),{31})"},
        // Insensitive overrides inverted.
        {true, true, true, "cat(cat({41,61},{42,62}),{31})"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(std::to_string(c.icase_node) + std::to_string(c.insensitive)
            + std::to_string(c.inverted));
        config_t cfg;
        cfg.case_insensitive = c.insensitive;
        cfg.case_inverted = c.inverted;
        lowered_t l(str("Ab1", NOWHERE, c.icase_node), cfg);
        EXPECT_EQ(c.expect, dump(l.re()));
    }
    // Classes are never folded; characters of the parser are.
    config_t cfg;
    cfg.case_insensitive = true;
    lowered_t k("[a]", cfg);
    EXPECT_EQ("{61}", dump(k.re()));
    lowered_t m("z", cfg);
    EXPECT_EQ("{5a,7a}", dump(m.re()));
    lowered_t e(str(""), cfg);
    EXPECT_EQ("nil", dump(e.re()));
}

TEST(Lowering, EmptyClassPolicies)
{
    struct case_t {
        empty_class_policy_t policy;
        Enc::type_t encoding;
        const char *expect;
    };
    const case_t cases[] = {
        {EMPTY_CLASS_MATCH_EMPTY, Enc::ASCII, "nil"},
        {EMPTY_CLASS_MATCH_EMPTY, Enc::UTF8, "nil"},
        {EMPTY_CLASS_MATCH_NONE, Enc::ASCII, "{}"},
        {EMPTY_CLASS_MATCH_NONE, Enc::UCS2, "{}"},
        // The multi-unit expansions give no RE for an empty set; the class
        // must still match nothing.
        {EMPTY_CLASS_MATCH_NONE, Enc::EBCDIC, "{}"},
        {EMPTY_CLASS_MATCH_NONE, Enc::UTF8, "{}"},
        {EMPTY_CLASS_MATCH_NONE, Enc::UTF16, "{}"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(std::to_string(c.policy) + " " + std::to_string(c.encoding));
        config_t cfg;
        cfg.empty_class_policy = c.policy;
        cfg.encoding = Enc(c.encoding, Enc::POLICY_IGNORE);
        lowered_t l(cls({}, false), cfg);
        EXPECT_EQ(c.expect, dump(l.re()));
    }
}

TEST(Lowering, EmptyClassWarningWhenEnabled)
{
    config_t cfg;
    cfg.empty_class_policy = EMPTY_CLASS_MATCH_NONE;
    cfg.filenames = {"x.re"};
    const opt_t *opts = make_opts(cfg);
    Msg msg;
    msg.filenames = cfg.filenames;
    msg.warn.set(Warn::EMPTY_CHARACTER_CLASS, Warn::OPT_WARNING);
    RangeMgr rm;
    std::vector<ASTRule> rules{ASTRule(cls({{0, 0xff}}, true, loc_t(2, 3, 0)),
        new SemAct(NOWHERE))};
    testing::internal::CaptureStderr();
    RESpec *respec = new RESpec(rules, opts, msg, rm);
    EXPECT_EQ("x.re:2:3: warning: empty character class [-Wempty-character-class]\n",
        testing::internal::GetCapturedStderr());
    EXPECT_EQ("{}", dump(respec->res[0]));
    delete &respec->charset;
    delete &respec->tags;
    delete &respec->rules;
    delete respec;
    delete opts;
}

TEST(Lowering, DefaultRuleCoversEveryCodeUnit)
{
    struct case_t { Enc::type_t enc; const char *expect; };
    const case_t cases[] = {
        {Enc::ASCII, "{0-ff}"}, {Enc::EBCDIC, "{0-ff}"}, {Enc::UTF8, "{0-ff}"},
        {Enc::UCS2, "{0-ffff}"}, {Enc::UTF16, "{0-ffff}"}, {Enc::UTF32, "{0-10ffff}"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.enc);
        config_t cfg;
        cfg.encoding = Enc(c.enc, Enc::POLICY_IGNORE);
        lowered_t l(ast_default(NOWHERE), cfg);
        EXPECT_EQ(c.expect, dump(l.re()));
    }
}

TEST(Lowering, SetDifference)
{
    config_t leftmost_plain = leftmost();
    leftmost_plain.posix_syntax = false;
    struct case_t {
        const AST *ast;
        config_t cfg;
        const char *expect;
    };
    const case_t cases[] = {
        {ast_diff(cls({{'a', 'z'}}, false), str("m")), config_t(), "{61-6c,6e-7a}"},
        {ast_diff(ast_alt(cls({{'a', 'c'}}, false), str("x")), str("b")), config_t(),
            "{61,63,78}"},
        {ast_diff(ast_dot(NOWHERE), ast_diff(cls({{0, 0x7f}}, false), str("a"))), config_t(),
            "{61,80-ff}"},
        // Removing everything leaves an empty class: the empty string here.
        {ast_diff(str("a"), cls({{'a', 'b'}}, false)), config_t(), "nil"},
        // Removing nothing leaves the minuend whole.
        {ast_diff(cls({{'a', 'c'}}, false), cls({{0, 0xff}}, true)), config_t(), "{61-63}"},
        {ast_diff(cls({{0, 0xff}}, true), cls({{'a', 'c'}}, false)), config_t(), "nil"},
        // Groups and references are transparent without POSIX syntax.
        {ast_diff(ast_cap(cls({{'a', 'c'}}, false)), ast_ref(str("b"), "B")), leftmost_plain,
            "{61,63}"},
        {ast_diff(str("A", NOWHERE, true), str("a")), config_t(), "{41}"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        lowered_t l(cases[i].ast, cases[i].cfg);
        EXPECT_EQ(cases[i].expect, dump(l.re()));
    }
}

// Trees far deeper than a call stack could follow.
TEST(Lowering, DeepTreesUseExplicitStacks)
{
    constexpr size_t DEPTH = 100000;

    // (a(a(a...)))
    const AST *nested = str("a");
    for (size_t i = 0; i < DEPTH; ++i) nested = ast_cap(ast_cat(str("a"), nested));
    // ((((a)*)*)*...)
    const AST *loops = str("a");
    for (size_t i = 0; i < DEPTH; ++i) loops = ast_iter(ast_cap(loops), 0, AST::MANY);
    // (a)|(a)|(a)|... as the parser nests it: ALT(ALT(...), (a))
    const AST *alts = ast_cap(str("a"));
    for (size_t i = 0; i < DEPTH; ++i) alts = ast_alt(alts, ast_cap(str("a")));

    struct case_t { const char *name; const AST *ast; size_t posix_tags, leftmost_tags; };
    const case_t cases[] = {
        {"nested", nested, 4 * DEPTH - 2, 2 * DEPTH},
        {"loops", loops, 2 * DEPTH, 2 * DEPTH},
        {"alts", alts, 4 * DEPTH, 2 * (DEPTH + 1)},
    };
    for (const case_t &c : cases) {
        for (bool posix : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (posix ? " posix" : " leftmost"));
            lowered_t l(c.ast, posix ? config_t() : leftmost());
            EXPECT_EQ(posix ? c.posix_tags : c.leftmost_tags, l.ntags());
            find_fixed_tags(*l.respec);
            insert_default_tags(*l.respec);
            split_charset(*l.respec);
            EXPECT_EQ((std::vector<uint32_t>{0, 0x61, 0x62, 0x100}), l.respec->charset);
        }
    }
    AST::flist.clear();
}

} // namespace
} // namespace test
} // namespace tarvo
