// Tagged NFA construction: sizes against the estimate, the shape of
// repetitions and alternatives, and the statistics pass.
//
// Expected shapes are worked out by hand from the construction: states are
// taken from the array in order, the final state of a rule first, and every
// RE is built after its continuation.

#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/encoding/range.h"
#include "src/msg/msg.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/parse/parse.h"
#include "src/re/re.h"

namespace {

using namespace tarvo;

enum semantics_t { LEFTMOST, POSIX };

// The front half of regcomp and the NFA, for one or more syntax trees.
struct built_t {
    conopt_t con;
    const opt_t *opts;
    Msg msg;
    RangeMgr rm;
    std::vector<ASTRule> rules;
    RESpec *respec;
    nfa_t *nfa;

    built_t(const std::vector<const AST*> &asts, semantics_t sem, bool posix_syntax = true,
            bool named_tags = false)
        : con(), opts(nullptr), msg(), rm(), rules(), respec(nullptr), nfa(nullptr)
    {
        Opt opt(con);
        if (posix_syntax) opt.set_posix_syntax(true);
        if (sem == POSIX) opt.set_posix_semantics(true);
        if (named_tags) opt.set_tags(true);
        opts = opt.snapshot();
        for (const AST *ast : asts) rules.push_back(ASTRule(ast, new SemAct(NOWHERE)));
        respec = new RESpec(rules, opts, msg, rm);
        find_fixed_tags(*respec);
        insert_default_tags(*respec);
        nfa = new nfa_t(*respec);
    }

    built_t(const char *pattern, semantics_t sem) : built_t({parse(pattern)}, sem) {}

    ~built_t()
    {
        delete respec;
        delete_nfa(nfa);
        delete opts;
    }

    nfa_state_t *state(size_t i) const { return &nfa->states[i]; }
};

struct size_case_t {
    const char *re;
    semantics_t sem;
    uint64_t estimate;
    size_t size;
    uint32_t ncores;
};

TEST(Nfa, SizesMatchTheEstimate)
{
    const size_case_t rows[] = {
        {"a", LEFTMOST, 2, 2, 2},
        {"a*", LEFTMOST, 4, 4, 2},
        {"a*", POSIX, 4, 4, 2},
        {"a+", LEFTMOST, 3, 3, 2},
        {"a{3,}", LEFTMOST, 5, 5, 4},
        // Three copies, one optional alternative, the final state.
        {"a{2,3}", LEFTMOST, 5, 5, 4},
        {"a{1,3}", POSIX, 6, 6, 4},
        {"a{3}", LEFTMOST, 4, 4, 4},
        // An ALT of two SYMs is one SYM.
        {"a|b", LEFTMOST, 2, 2, 2},
        {"ab|c", LEFTMOST, 5, 5, 4},
        // Two capture tags around the content.
        {"(a)", LEFTMOST, 4, 4, 2},
        // The second branch starts with one negative tag for the group's pair.
        {"(a)|b", LEFTMOST, 7, 7, 3},
        // Repeated group: ALT(ITER(open a close), CAT(negative tag, NIL)).
        {"(a)*", LEFTMOST, 7, 7, 2},
        // A body without states: the repetition adds nothing however large.
        {"[^\\x00-\\xff]{4000000000}", LEFTMOST, 1, 1, 1},
        {"[^\\x00-\\xff]{4000000000,}", LEFTMOST, 2, 2, 1},
        {"()", LEFTMOST, 3, 3, 1},
    };
    for (const size_case_t &c : rows) {
        SCOPED_TRACE(std::string(c.re) + (c.sem == POSIX ? " posix" : " leftmost"));
        built_t b(c.re, c.sem);
        EXPECT_EQ(estimate_size(b.respec->res), c.estimate);
        EXPECT_EQ(b.nfa->max_size, c.estimate);
        EXPECT_EQ(b.nfa->size, c.size);
        EXPECT_EQ(b.nfa->ncores, c.ncores);
    }
}

TEST(Nfa, EstimateOfHugeRepetitions)
{
    const struct { const char *re; uint64_t estimate; } rows[] = {
        // Body of 1002 states (a{1000} and the two capture tags), 1000 copies.
        {"(a{1000}){1000}", 1002001},
        {"a{4294967294}", 4294967295ull},
        {"a{1,4294967294}", 2 * 4294967294ull},
        {"a{4294967294,}", 4294967296ull},
        // (2^32 - 2) copies of a body of 2^32 states: 2^64 - 2^33, then the
        // final state; one more level does not fit 64 bits.
        {"(a{4294967294}){4294967294}", 18446744065119617025ull},
        {"((a{4294967294}){4294967294}){4294967294}", UINT64_MAX},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.re);
        conopt_t con;
        Opt opt(con);
        opt.set_posix_syntax(true);
        const opt_t *opts = opt.snapshot();
        Msg msg;
        RangeMgr rm;
        std::vector<ASTRule> rules = {ASTRule(parse(r.re), new SemAct(NOWHERE))};
        RESpec *respec = new RESpec(rules, opts, msg, rm);
        EXPECT_EQ(estimate_size(respec->res), r.estimate);
        delete &respec->charset;
        delete &respec->tags;
        delete &respec->rules;
        delete respec;
        delete opts;
    }
}

TEST(Nfa, StarIsAnOptionalLoopEnteredThroughItsBody)
{
    // ALT(ITER(a, 1, inf), NIL): final state, loop alternative, body, root.
    for (semantics_t sem : {LEFTMOST, POSIX}) {
        SCOPED_TRACE(sem == POSIX ? "posix" : "leftmost");
        built_t b("a*", sem);
        nfa_state_t *fin = b.state(0), *loop = b.state(1), *ran = b.state(2), *root = b.state(3);
        ASSERT_EQ(b.nfa->root, root);
        ASSERT_EQ(fin->kind, nfa_state_t::FIN);
        ASSERT_EQ(loop->kind, nfa_state_t::ALT);
        ASSERT_EQ(ran->kind, nfa_state_t::RAN);
        ASSERT_EQ(root->kind, nfa_state_t::ALT);

        EXPECT_EQ(root->alt.out1, ran);
        EXPECT_EQ(root->alt.out2, fin);
        EXPECT_EQ(ran->ran.out, loop);
        EXPECT_EQ(loop->alt.out1, ran);  // repeating is preferred
        EXPECT_EQ(loop->alt.out2, fin);
        ASSERT_NE(ran->ran.ranges, nullptr);
        EXPECT_EQ(ran->ran.ranges->low, 0x61u);
        EXPECT_EQ(ran->ran.ranges->high, 0x62u);
        EXPECT_EQ(ran->ran.ranges->next, nullptr);

        // Arcs from reachable states, plus one for the root.
        EXPECT_EQ(root->in_degree, 1u);
        EXPECT_EQ(ran->in_degree, 2u);
        EXPECT_EQ(loop->in_degree, 1u);
        EXPECT_EQ(fin->in_degree, 2u);
        // Post-order of the walk root, ran, loop, (ran), fin.
        EXPECT_EQ(fin->topo_num, 0u);
        EXPECT_EQ(loop->topo_num, 1u);
        EXPECT_EQ(ran->topo_num, 2u);
        EXPECT_EQ(root->topo_num, 3u);

        for (size_t i = 0; i < b.nfa->size; ++i) {
            const nfa_state_t *s = b.state(i);
            EXPECT_EQ(s->closure_pos, nfa_state_t::NOT_IN_CLOSURE);
            EXPECT_EQ(s->status, 0u);
            EXPECT_EQ(s->next_arc, 0u);
            EXPECT_EQ(s->active, 0u);
            EXPECT_EQ(s->rule, 0u);
        }
    }
}

TEST(Nfa, UnboundedRepetitionHasItsMinimumOfCopies)
{
    // 'a+': the loop is entered through its body, not through the loop state.
    {
        built_t b("a+", LEFTMOST);
        nfa_state_t *fin = b.state(0), *loop = b.state(1), *ran = b.state(2);
        EXPECT_EQ(b.nfa->root, ran);
        EXPECT_EQ(ran->ran.out, loop);
        EXPECT_EQ(loop->alt.out1, ran);
        EXPECT_EQ(loop->alt.out2, fin);
    }
    // 'a{2,}': a required copy in front of the looping one.
    {
        built_t b("a{2,}", POSIX);
        nfa_state_t *fin = b.state(0), *loop = b.state(1), *body = b.state(2), *first = b.state(3);
        ASSERT_EQ(b.nfa->size, 4u);
        EXPECT_EQ(b.nfa->root, first);
        EXPECT_EQ(first->kind, nfa_state_t::RAN);
        EXPECT_EQ(first->ran.out, body);
        EXPECT_EQ(body->ran.out, loop);
        EXPECT_EQ(loop->alt.out1, body);
        EXPECT_EQ(loop->alt.out2, fin);
    }
}

TEST(Nfa, OptionalCopiesPreferTakingOnlyWithoutPosixSemantics)
{
    // 'a{1,2}': the last copy, the optional alternative, the first copy.
    for (semantics_t sem : {LEFTMOST, POSIX}) {
        SCOPED_TRACE(sem == POSIX ? "posix" : "leftmost");
        built_t b("a{1,2}", sem);
        nfa_state_t *fin = b.state(0), *last = b.state(1), *opt = b.state(2), *first = b.state(3);
        ASSERT_EQ(b.nfa->size, 4u);
        EXPECT_EQ(b.nfa->root, first);
        EXPECT_EQ(first->ran.out, opt);
        EXPECT_EQ(last->ran.out, fin);
        ASSERT_EQ(opt->kind, nfa_state_t::ALT);
        if (sem == LEFTMOST) {
            EXPECT_EQ(opt->alt.out1, last);
            EXPECT_EQ(opt->alt.out2, fin);
        } else {
            EXPECT_EQ(opt->alt.out1, fin);
            EXPECT_EQ(opt->alt.out2, last);
        }
    }
    // 'a{1,3}': every skip arc leads to the final continuation, a(a(a)?)?.
    {
        built_t b("a{1,3}", LEFTMOST);
        nfa_state_t *fin = b.state(0);
        const nfa_state_t *s = b.nfa->root;
        for (int copy = 0; copy < 2; ++copy) {
            ASSERT_EQ(s->kind, nfa_state_t::RAN);
            const nfa_state_t *a = s->ran.out;
            ASSERT_EQ(a->kind, nfa_state_t::ALT);
            EXPECT_EQ(a->alt.out2, fin);
            s = a->alt.out1;
        }
        ASSERT_EQ(s->kind, nfa_state_t::RAN);
        EXPECT_EQ(s->ran.out, fin);
    }
}

TEST(Nfa, EarlierRulesArePreferred)
{
    built_t b({parse("a"), parse("b")}, LEFTMOST);
    // Rule 0: final state, 'a'. Rule 1: final state, 'b', the new root.
    ASSERT_EQ(b.nfa->size, 5u);
    nfa_state_t *root = b.state(4);
    EXPECT_EQ(b.nfa->root, root);
    ASSERT_EQ(root->kind, nfa_state_t::ALT);
    EXPECT_EQ(root->alt.out1, b.state(1));
    EXPECT_EQ(root->alt.out2, b.state(3));
    EXPECT_EQ(b.state(1)->ran.out, b.state(0));
    EXPECT_EQ(b.state(3)->ran.out, b.state(2));
    const size_t rule[] = {0, 0, 1, 1, 1};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(b.state(i)->rule, rule[i]) << i;
    EXPECT_EQ(b.nfa->ncores, 4u);
    EXPECT_EQ(estimate_size(b.respec->res), 5u);
    EXPECT_EQ(b.nfa->rules.size(), 2u);
}

TEST(Nfa, FixedNamedTagNeedsNoState)
{
    // 'a' followed by a named tag at the end of the match: the tag is fixed
    // (distance 0 from the end), so it is counted but gets no state.
    const AST *ast = ast_cat(parse("a"), ast_tag(NOWHERE, new std::string("t"), false));
    built_t b({ast}, LEFTMOST, /* posix_syntax */ false, /* named_tags */ true);
    ASSERT_EQ(b.nfa->tags.size(), 1u);
    EXPECT_NE(b.nfa->tags[0].dist, Tag::VARDIST);
    EXPECT_EQ(b.nfa->max_size, 3u);
    EXPECT_EQ(b.nfa->size, 2u);
    EXPECT_EQ(b.nfa->root->kind, nfa_state_t::RAN);
    EXPECT_EQ(b.nfa->root->ran.out->kind, nfa_state_t::FIN);
}

TEST(Nfa, TagStatesCarryTheirTag)
{
    // '(a)|b' without POSIX semantics: open, a, close; negative tag, b.
    built_t b("(a)|b", LEFTMOST);
    ASSERT_EQ(b.nfa->tags.size(), 2u);
    const nfa_state_t *root = b.nfa->root;
    ASSERT_EQ(root->kind, nfa_state_t::ALT);

    const nfa_state_t *open = root->alt.out1;
    ASSERT_EQ(open->kind, nfa_state_t::TAG);
    EXPECT_EQ(open->tag.info.idx, 0u);
    EXPECT_EQ(open->tag.info.neg, 0u);
    const nfa_state_t *a = open->tag.out;
    ASSERT_EQ(a->kind, nfa_state_t::RAN);
    const nfa_state_t *close = a->ran.out;
    ASSERT_EQ(close->kind, nfa_state_t::TAG);
    EXPECT_EQ(close->tag.info.idx, 1u);
    EXPECT_EQ(close->tag.info.neg, 0u);
    EXPECT_EQ(close->tag.out->kind, nfa_state_t::FIN);

    // One negative tag stands for the pair [0, 2).
    const nfa_state_t *neg = root->alt.out2;
    ASSERT_EQ(neg->kind, nfa_state_t::TAG);
    EXPECT_EQ(neg->tag.info.neg, 1u);
    const Tag &t = b.nfa->tags[neg->tag.info.idx];
    EXPECT_EQ(t.neg_lo, 0u);
    EXPECT_EQ(t.neg_hi, 2u);
    ASSERT_EQ(neg->tag.out->kind, nfa_state_t::RAN);
    EXPECT_EQ(neg->tag.out->ran.out, close->tag.out);
}

TEST(Nfa, DeepPatternsBuildWithoutRecursion)
{
    // A million states on one path, and thousands of nested alternatives.
    {
        built_t b("(a{1000}){1000}", LEFTMOST);
        EXPECT_EQ(b.nfa->size, 1002001u);
        EXPECT_EQ(b.nfa->root->topo_num, b.nfa->size - 1);
        EXPECT_EQ(b.nfa->ncores, 1000001u);
    }
    {
        std::string re = "ab";
        for (int i = 0; i < 50000; ++i) re += "|ab";
        built_t b(re.c_str(), LEFTMOST);
        // 50001 alternatives of two states, 50000 alternative states, the
        // final state.
        EXPECT_EQ(b.nfa->size, 150003u);
        EXPECT_EQ(b.nfa->root->topo_num, b.nfa->size - 1);
        EXPECT_EQ(b.nfa->ncores, 100003u);
    }
}

} // namespace
