// Fixed tags and default (negative) tags.
//
// Expected values are worked out by hand from the definitions: a fixed tag
// is a constant number of code units before its base tag (or the end of the
// match), and after the default-tag pass every path through a rule meets
// each of its tags, positively or through a negative tag that covers it. The
// last property is also checked over many generated patterns, against a
// direct computation of the tags covered on every path.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/parse/ast.h"
#include "src/re/re.h"
#include "tests/re/re_test_util.h"

namespace tarvo {
namespace test {
namespace {

constexpr size_t R = Tag::RIGHTMOST;
constexpr uint32_t V = Tag::VARDIST;

struct fixed_t {
    size_t base;
    uint32_t dist;
};

struct fixed_case_t {
    const char *pattern;
    bool posix_semantics;
    fixed_tags_policy_t policy;
    std::vector<fixed_t> tags;  // per tag; {R, V} = not fixed
};

const fixed_case_t FIXED_CASES[] = {
    // Closing tag at the end, opening tag one unit before it. Fictive tags
    // (0-5) are fixed at base 0, distance 0.
    {"ab(c)", true, FIXED_TAGS_ALL,
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {R, 1}, {R, 0}}},
    {"ab(c)", false, FIXED_TAGS_ALL, {{R, 1}, {R, 0}}},
    // A variable-length repetition separates the opening tag from the
    // closing one; the opening tag starts a new base.
    {"(a*)b", true, FIXED_TAGS_ALL, {{R, V}, {R, 1}, {0, 0}, {0, 0}}},
    // Branches of different lengths make the distance variable; equal
    // lengths keep it.
    {"(a|bc)", true, FIXED_TAGS_ALL, {{R, V}, {R, 0}}},
    {"(ab|cd)", true, FIXED_TAGS_ALL, {{R, 2}, {R, 0}}},
    // An exact repetition has a fixed length; a range does not.
    {"(a{3})x", false, FIXED_TAGS_ALL, {{R, 4}, {R, 1}}},
    {"(a{2,3})x", false, FIXED_TAGS_ALL, {{R, V}, {R, 1}}},
    {"((ab){2})", false, FIXED_TAGS_ALL, {{R, 4}, {R, 0}, {3, 2}, {R, V}}},
    // Inside a repetition, tags are fixed only relative to a tag of the same
    // iteration: the closing tag of the outer group is the base.
    {"((a)b)*(c)", false, FIXED_TAGS_ALL,
        {{1, 2}, {R, V}, {1, 2}, {1, 1}, {R, 1}, {R, 0}}},
    // Only top-level tags may be fixed.
    {"((a)b)*(c)", false, FIXED_TAGS_TOPLEVEL,
        {{R, V}, {R, V}, {R, V}, {R, V}, {R, 1}, {R, 0}}},
    {"((a)b)*(c)", false, FIXED_TAGS_NONE,
        {{R, V}, {R, V}, {R, V}, {R, V}, {R, V}, {R, V}}},
    // Fictive tags are fixed whatever the policy.
    {"a(b)", true, FIXED_TAGS_NONE, {{0, 0}, {0, 0}, {R, V}, {R, V}}},
    // The second branch of an alternative is walked in a frame of its own.
    {"(a)|(b)", false, FIXED_TAGS_ALL, {{1, 1}, {R, V}, {3, 1}, {R, V}}},
};

TEST(FixedTags, Table)
{
    for (const fixed_case_t &c : FIXED_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + (c.posix_semantics ? " posix" : " leftmost")
            + " policy " + std::to_string(c.policy));
        config_t cfg = c.posix_semantics ? config_t() : leftmost();
        cfg.fixed_tags_policy = c.policy;
        lowered_t l(c.pattern, cfg);
        find_fixed_tags(*l.respec);
        ASSERT_EQ(c.tags.size(), l.ntags());
        for (size_t i = 0; i < c.tags.size(); ++i) {
            SCOPED_TRACE("tag " + std::to_string(i));
            EXPECT_EQ(c.tags[i].dist, l.tag(i).dist);
            EXPECT_EQ(c.tags[i].base, l.tag(i).base);
        }
    }
}

TEST(FixedTags, HistoryAndTrailingContext)
{
    config_t cfg = leftmost();
    cfg.posix_syntax = false;
    cfg.tags = true;
    // @x a / b: the trailing context restarts the distance, so x is one unit
    // before the end of the match, not two.
    lowered_t l(ast_cat(ast_tag(NOWHERE, new std::string("x"), false),
        ast_cat(str("a"), ast_cat(ast_tag(NOWHERE, nullptr, false), str("b")))), cfg);
    find_fixed_tags(*l.respec);
    EXPECT_EQ(R, l.tag(1).base);
    EXPECT_EQ(1u, l.tag(1).dist);
    EXPECT_EQ(R, l.tag(0).base);
    EXPECT_EQ(1u, l.tag(0).dist);

    // A history tag is never fixed, and does not become a base either.
    lowered_t h(ast_cat(ast_tag(NOWHERE, new std::string("x"), false),
        ast_cat(ast_tag(NOWHERE, new std::string("y"), true), str("a"))), cfg);
    find_fixed_tags(*h.respec);
    EXPECT_EQ(V, h.tag(1).dist);
    EXPECT_EQ(R, h.tag(0).base);
    EXPECT_EQ(1u, h.tag(0).dist);
}

struct default_case_t {
    const char *pattern;
    config_t cfg;
    const char *expect;  // the RE after the pass
    std::vector<std::pair<size_t, std::pair<size_t, size_t>>> ranges;  // tag: [neg_lo, neg_hi)
};

config_t expanded(config_t c)
{
    c.expand_negative_tags = true;
    return c;
}

config_t backward(config_t c)
{
    c.backward = true;
    return c;
}

const default_case_t DEFAULT_CASES[] = {
    // One negative tag standing for the other branch's pair.
    {"(a)|b", config_t(), "alt(cat(cat(t0,cat({61},t1)),-t3),cat(-t1,cat(cat(t2,{62}),t3)))",
        {{1, {0, 2}}, {3, {2, 4}}}},
    // Register DFAs keep each node's block in the node, not in the tag.
    {"(a)|b", expanded(config_t()),
        "alt(cat(cat(t0,cat({61},t1)),-t3[2,4)),cat(-t1[0,2),cat(cat(t2,{62}),t3)))", {}},
    {"(a)|b", leftmost(), "alt(cat(t0,cat({61},t1)),cat(-t1,{62}))", {{1, {0, 2}}}},
    {"(a)|b", expanded(leftmost()), "alt(cat(t0,cat({61},t1)),cat(-t1[0,2),{62}))", {}},
    // Reversed: the closing tag of a pair is met first.
    {"(a)|b", backward(config_t()),
        "alt(cat(-t3,cat(cat(t1,{61}),t0)),cat(cat(t3,cat({62},t2)),-t1))",
        {{1, {0, 2}}, {3, {2, 4}}}},
    {"(a)|b", expanded(backward(config_t())),
        "alt(cat(-t3[2,4),cat(cat(t1,{61}),t0)),cat(cat(t3,cat({62},t2)),-t1[0,2)))", {}},
    // An optional loop: its tags are absent when it is skipped.
    {"(a)*", config_t(), "alt(iter(cat(cat(t0,{61}),t1),1,inf),cat(-t1,nil))", {{1, {0, 2}}}},
    {"(a)*", leftmost(), "alt(iter(cat(t0,cat({61},t1)),1,inf),cat(-t1,nil))", {{1, {0, 2}}}},
    // No alternative, no negative tag.
    {"a(b)c", config_t(),
        "cat(cat(cat(t0,{61}),t1),cat(cat(t2,cat(cat(t4,cat({62},t5)),cat(cat(t6,{63}),t7))),t3))", {}},
    // Nested alternatives: the inner one negates group 2 only, the outer one
    // the whole first branch.
    {"((a)|b)|c", leftmost(),
        "alt(cat(t0,cat(alt(cat(t2,cat({61},t3)),cat(-t3,{62})),t1)),cat(-t1,{63}))",
        {{1, {0, 4}}, {3, {2, 4}}}},
    // In range form t1 heads both blocks and keeps the widest; each node of
    // a register DFA keeps its own: the optional group's skip marks only
    // group 1 absent, the outer alternative's skip groups 1 and 2.
    {"(a)?(b)|c", expanded(leftmost()),
        "alt(cat(alt(cat(t0,cat({61},t1)),cat(-t1[0,2),nil)),cat(t2,cat({62},t3))),cat(-t1[0,4),{63}))",
        {}},
    {"((a)|b)|c", expanded(leftmost()),
        "alt(cat(t0,cat(alt(cat(t2,cat({61},t3)),cat(-t3[2,4),{62})),t1)),cat(-t1[0,4),{63}))",
        {}},
    // A dropped repetition body: its group is absent on every path.
    {"(a){0}", leftmost(), "cat(-t0,nil)", {{0, {0, 2}}}},
    {"(a){0}", expanded(leftmost()), "cat(-t0[0,2),nil)", {}},
    {"((a)|b){0}", config_t(), "cat(-t0,nil)", {{0, {0, 6}}}},
    {"x(a){0}(b)", leftmost(), "cat(-t0,cat({78},cat(nil,cat(t2,cat({62},t3)))))",
        {{0, {0, 2}}}},
};

TEST(DefaultTags, Table)
{
    for (const default_case_t &c : DEFAULT_CASES) {
        SCOPED_TRACE(std::string(c.pattern) + (c.cfg.posix_semantics ? " posix" : " leftmost")
            + (c.cfg.expand_negative_tags ? " expanded" : "")
            + (c.cfg.backward ? " backward" : ""));
        lowered_t l(c.pattern, c.cfg);
        find_fixed_tags(*l.respec);
        insert_default_tags(*l.respec);
        EXPECT_EQ(c.expect, dump(l.re()));
        for (size_t t = 0; t < l.ntags(); ++t) {
            size_t lo = ~size_t(0), hi = ~size_t(0);
            for (const auto &r : c.ranges) {
                if (r.first == t) {
                    lo = r.second.first;
                    hi = r.second.second;
                }
            }
            SCOPED_TRACE("tag " + std::to_string(t));
            EXPECT_EQ(lo, l.tag(t).neg_lo);
            EXPECT_EQ(hi, l.tag(t).neg_hi);
        }
    }
}

TEST(DefaultTags, SingleNamedTagInABranch)
{
    // Without POSIX syntax the negative tags follow the branch. A block of a
    // single tag stands for itself.
    config_t cfg = leftmost();
    cfg.posix_syntax = false;
    cfg.tags = true;
    for (bool expand : {false, true}) {
        SCOPED_TRACE(expand);
        cfg.expand_negative_tags = expand;
        lowered_t l(ast_alt(ast_tag(NOWHERE, new std::string("x"), false), str("b")), cfg);
        insert_default_tags(*l.respec);
        EXPECT_EQ(expand ? "alt(t0,cat({62},-t0[0,1)))" : "alt(t0,cat({62},-t0))", dump(l.re()));
        EXPECT_EQ(expand ? ~size_t(0) : 0u, l.tag(0).neg_lo);
        EXPECT_EQ(expand ? ~size_t(0) : 1u, l.tag(0).neg_hi);
    }
}

// Tags that every path through re meets, positively or through a negative
// tag that covers them. A tag is met on every path of a concatenation if it
// is met on every path of either operand, of an alternative if it is met on
// every path of both, and of a repetition (at least one iteration) if it is
// met on every path of the body.
std::vector<bool> covered(const lowered_t &l, const RE *re)
{
    std::vector<bool> c(l.ntags(), false);
    switch (re->type) {
        case RE::NIL:
        case RE::SYM:
            break;
        case RE::TAG: {
            const Tag &t = l.tag(re->tag.idx);
            if (!re->tag.neg) {
                c[re->tag.idx] = true;
            } else if (l.opts->expand_negative_tags) {
                const size_t hi = neg_block_hi(re->tag.idx, re->neg_code);
                EXPECT_LE(hi, l.ntags());
                for (size_t i = neg_block_lo(re->tag.idx, re->neg_code); i < hi; ++i) c[i] = true;
            } else {
                EXPECT_LT(t.neg_lo, t.neg_hi);
                EXPECT_LE(t.neg_hi, l.ntags());
                for (size_t i = t.neg_lo; i < t.neg_hi && i < l.ntags(); ++i) c[i] = true;
            }
            break;
        }
        case RE::CAT: {
            std::vector<bool> x = covered(l, re->cat.re1), y = covered(l, re->cat.re2);
            for (size_t i = 0; i < c.size(); ++i) c[i] = x[i] || y[i];
            break;
        }
        case RE::ALT: {
            std::vector<bool> x = covered(l, re->alt.re1), y = covered(l, re->alt.re2);
            for (size_t i = 0; i < c.size(); ++i) c[i] = x[i] && y[i];
            break;
        }
        case RE::ITER:
            c = covered(l, re->iter.re);
            break;
    }
    return c;
}

// Random patterns over {a, b} with groups, alternatives and every kind of
// repetition, including zero.
std::string gen_pattern(std::mt19937 &rng, int depth)
{
    auto pick = [&rng](int n) { return static_cast<int>(rng() % n); };
    std::string s;
    const int nfactors = 1 + pick(3);
    for (int f = 0; f < nfactors; ++f) {
        std::string p;
        const int k = depth > 0 ? pick(5) : pick(2);
        if (k == 0) p = "a";
        else if (k == 1) p = "b";
        else if (k == 2) p = "()";
        else p = "(" + gen_pattern(rng, depth - 1) + ")";
        static const char *const ops[] = {"", "", "*", "+", "?", "{0}", "{2}", "{0,2}", "{1,3}", "{2,}"};
        s += p + ops[pick(10)];
    }
    if (depth > 0 && pick(3) == 0) s += "|" + gen_pattern(rng, depth - 1);
    return s;
}

TEST(DefaultTags, EveryPathMeetsEveryTag)
{
    std::vector<std::pair<const char*, config_t>> configs = {
        {"posix", config_t()},
        {"posix expanded", expanded(config_t())},
        {"posix backward", backward(config_t())},
        {"posix backward expanded", expanded(backward(config_t()))},
        {"leftmost", leftmost()},
        {"leftmost expanded", expanded(leftmost())},
    };
    std::mt19937 rng(20240601);
    for (int n = 0; n < 400; ++n) {
        const std::string pattern = gen_pattern(rng, 3);
        for (const auto &cfg : configs) {
            SCOPED_TRACE(pattern + " " + cfg.first);
            lowered_t l(pattern.c_str(), cfg.second);
            find_fixed_tags(*l.respec);
            insert_default_tags(*l.respec);
            const std::vector<bool> c = covered(l, l.re());
            for (size_t t = 0; t < l.ntags(); ++t) {
                EXPECT_TRUE(c[t]) << "tag " << t << " in " << dump(l.re());
            }
        }
        AST::flist.clear();
    }
}

} // namespace
} // namespace test
} // namespace tarvo
