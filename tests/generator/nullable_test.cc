// The nullable-rule check on lowered rules built by hand (the parser has no
// trailing context or named tags).

#include <stddef.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/nullable.h"
#include "src/encoding/range.h"
#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/parse/parse.h"
#include "src/re/re.h"
#include "tests/generator/support.h"
#include "tests/msg/run_child.h"

namespace {

using namespace tarvo;
using namespace tarvo::gentest;

// A RESpec of `n` rules whose lowered forms the test replaces, with one
// trailing-context tag and one named tag added to its tag table.
struct hand_spec_t {
    // Tests warn_nullable on lowered rules built by hand. hand_spec_t makes a RESpec of n
    // placeholder rules "a" at consecutive lines. It then appends one unnamed tag, used as
    // trailing context, and one named tag. lower_cases overwrites rule i's lowered form with row i
    // of CASES, and each test compares stderr with the lines that expected() derives from the
    // reported rows.
    conopt_t con;
    const opt_t *opts;
    Msg msg;
    RangeMgr rm;
    std::vector<ASTRule> rules;
    RESpec *respec;
    const std::string tag_name;
    size_t trail, named;

    explicit hand_spec_t(size_t n) : con(), opts(nullptr), msg(), rm(), rules(), respec(nullptr),
        tag_name("t"), trail(0), named(0)
    {
        Opt opt(con);
        // The options snapshot belongs to this struct and is deleted last in the destructor.
        opts = opt.snapshot();
        msg.filenames.push_back(RULES_FILE);
        for (size_t i = 0; i < n; ++i) {
            const loc_t loc(FIRST_LINE + static_cast<uint32_t>(i), 1, 0);
            rules.push_back(ASTRule(parse("a"), new SemAct(loc)));
        }
        respec = new RESpec(rules, opts, msg, rm);
        // trail and named record the indices of the two appended tags, for re_tag in lower_cases.
        trail = respec->tags.size();
        respec->tags.push_back(Tag(nullptr, false, 0));
        named = respec->tags.size();
        // tag_name is a member, so the pointer passed to Tag stays valid as long as the spec.
        respec->tags.push_back(Tag(&tag_name, false, 0));
    }
    ~hand_spec_t()
    {
        // The objects reached through respec are freed before respec itself, because deleting
        // respec first would leave no way to reach them.
        delete &respec->charset;
        delete &respec->tags;
        delete &respec->rules;
        delete respec;
        delete opts;
    }
};

// Lowered forms by name; each row says whether the rule is reported.
struct nullable_case_t {
    const char *name;
    bool reported;
};

// Row i describes the form that lower_cases assigns to res[i], so the two lists must stay in the
// same order.
const nullable_case_t CASES[] = {
    {"empty string", false},
    {"empty string before trailing context", false},
    {"optional symbol before trailing context", true},
    {"symbol before trailing context", false},
    {"starred symbol", true},
    {"plus symbol", false},
    {"symbol or empty", true},
    {"empty or symbol", true},
    {"named tags only", true},
    {"symbol then empty", false},
    {"empty then symbol", false},
    {"trailing context first", true},
};
const size_t NCASES = sizeof(CASES) / sizeof(CASES[0]);

void lower_cases(hand_spec_t &h)
{
    RESpec &r = *h.respec;
    // Each lambda builds a fresh node per call, so no subexpression is shared between rules.
    auto sym = [&] { return re_sym(r, nullptr); };
    auto nil = [&] { return re_nil(r); };
    auto trail = [&] { return re_tag(r, h.trail, false); };
    auto named = [&] { return re_tag(r, h.named, false); };
    std::vector<RE *> &res = r.res;
    res[0] = nil();
    res[1] = re_cat(r, nil(), re_cat(r, trail(), sym()));
    res[2] = re_cat(r, re_alt(r, sym(), nil()), re_cat(r, trail(), sym()));
    res[3] = re_cat(r, sym(), re_cat(r, trail(), nil()));
    // "Starred" is written as one-or-more symbols or empty.
    res[4] = re_alt(r, re_iter(r, sym(), 1, AST::MANY), nil());
    res[5] = re_iter(r, sym(), 1, AST::MANY);
    res[6] = re_alt(r, sym(), nil());
    res[7] = re_alt(r, nil(), sym());
    res[8] = re_cat(r, named(), named());
    res[9] = re_cat(r, sym(), nil());
    res[10] = re_cat(r, nil(), sym());
    res[11] = re_cat(r, trail(), sym());
}

std::string expected(const char *cond)
{
    std::string s;
    for (size_t i = 0; i < NCASES; ++i) {
        if (!CASES[i].reported) continue;
        s += std::string(RULES_FILE) + ":" + std::to_string(FIRST_LINE + i)
            + ":1: warning: rule " + cond + "matches empty string [-Wmatch-empty-string]\n";
    }
    return s;
}

TEST(WarnNullable, ReportsRulesThatMatchTheEmptyString)
{
    for (const char *cond : {"", "c"}) {
        SCOPED_TRACE(cond);
        const std::string err = test::stderr_of([&] {
            hand_spec_t h(NCASES);
            lower_cases(h);
            h.msg.warn.set_all();
            warn_nullable(*h.respec, cond);
        });
        // The prefix ends with a space, so the message reads "rule in condition 'c' matches".
        EXPECT_EQ(err, expected(*cond ? "in condition 'c' " : ""));
    }
}

TEST(WarnNullable, NothingUnderConditionZero)
{
    const std::string err = test::stderr_of([] {
        hand_spec_t h(NCASES);
        lower_cases(h);
        h.msg.warn.set_all();
        // Under condition "0", warn_nullable prints nothing even with every warning enabled.
        warn_nullable(*h.respec, "0");
    });
    EXPECT_EQ(err, "");
}

TEST(WarnNullable, TheWarningCanBeAnError)
{
    hand_spec_t h(NCASES);
    lower_cases(h);
    h.msg.warn.set_all_error();
    // set_all_error leaves this warning disabled, so the first call neither prints nor sets the
    // error flag.
    warn_nullable(*h.respec, "");  // still disabled: nothing printed or flagged
    EXPECT_FALSE(h.msg.warn.error());
    const std::string err = test::stderr_of([&] {
        h.msg.warn.set(Warn::MATCH_EMPTY_STRING, Warn::OPT_ERROR);
        warn_nullable(*h.respec, "");
        // Prints a marker if the flag was not set, so the check below can detect that case through
        // stderr.
        if (!h.msg.warn.error()) fprintf(stderr, "not flagged\n");
    });
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              std::string(RULES_FILE) + ":12:1: error: rule matches empty string "
              "[-Werror-match-empty-string]\n");
    EXPECT_EQ(err.find("not flagged"), std::string::npos);
}

} // namespace
