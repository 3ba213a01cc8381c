// Every lowering error: the exact text on standard error, at the right
// location, and exit status 1.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/msg/msg.h"
#include "src/parse/ast.h"
#include "src/re/rule.h"
#include "src/re/re.h"
#include "tests/re/re_test_util.h"

namespace tarvo {
namespace test {
namespace {

// Two distinct locations, printed as 1:2 and 3:4, show which node an error is reported at.
const loc_t L1(1, 2, 0);
const loc_t L2(3, 4, 0);

config_t plain()  // no POSIX syntax: tags and references are allowed
{
    config_t c = leftmost();
    c.posix_syntax = false;
    return c;
}

// Returns a copy of `c` with only the encoding replaced.
config_t with(config_t c, Enc::type_t type, Enc::policy_t policy)
{
    c.encoding = Enc(type, policy);
    return c;
}

// `tree` builds a fresh tree on each call, so each run gets its own, and `stderr_text` is the
// complete expected output, location prefix included.
struct error_case_t {
    const char *name;
    std::function<const AST*()> tree;
    config_t cfg;
    const char *stderr_text;
};

// 0x100 lies beyond the default encoding, and the expected text carries L2 (3:4), the character's
// location, not the string's L1.
const AST *bad_char_str()
{
    // The character is located apart from its string node.
    auto *chars = new std::vector<ASTChar>{{'a', L1}, {0x100, L2}};
    return ast_str(L1, chars, false);
}

// config_t() keeps POSIX syntax, so cases that need tags without it start from plain(), while
// posix_tagged turns tags on with POSIX syntax still set; strict turns an empty class into an
// error.
std::vector<error_case_t> error_cases()
{
    config_t tagged = plain();
    tagged.tags = true;
    config_t posix_tagged = config_t();
    posix_tagged.tags = true;
    config_t strict = config_t();
    strict.empty_class_policy = EMPTY_CLASS_ERROR;

    return {
        {"named tag without tags", [] { return ast_tag(L1, new std::string("x"), false); },
            plain(), "x.re:1:2: error: tags are only allowed with '-T, --tags' option\n"},
        {"anonymous tag with posix syntax", [] { return ast_cat(str("a"), ast_tag(L2, nullptr, false)); },
            config_t(), "x.re:3:4: error: simple tags are not allowed with '--posix-captures' option\n"},
        {"named tag with tags and posix syntax", [] { return ast_tag(L1, new std::string("x"), false); },
            posix_tagged, "x.re:1:2: error: simple tags are not allowed with '--posix-captures' option\n"},
        {"reference with posix syntax", [] { return ast_alt(str("a"), ast_ref(str("b", L2), "digits")); },
            config_t(), "x.re:3:4: error: implicit grouping is forbidden with '--posix-captures' "
            "option, please wrap 'digits' in capturing parenthesis\n"},
        {"difference of a string", [] { return ast_diff(str("ab", L1), cls({{'a', 'z'}}, false)); },
            config_t(), "x.re:1:2: error: can only difference char sets\n"},
        {"difference of an empty string", [] { return ast_diff(cls({{'a', 'z'}}, false), str("", L2)); },
            config_t(), "x.re:3:4: error: can only difference char sets\n"},
        {"difference of a repetition", [] { return ast_diff(ast_iter(str("a", L2), 1, 2), str("a")); },
            config_t(), "x.re:3:4: error: can only difference char sets\n"},
        {"difference of a group with posix syntax",
            [] { return ast_diff(cls({{'a', 'z'}}, false), ast_cap(str("b", L2))); },
            config_t(), "x.re:3:4: error: can only difference char sets\n"},
        {"difference of a reference with posix syntax",
            [] { return ast_diff(ast_ref(str("b", L1), "B"), str("b")); },
            config_t(), "x.re:1:2: error: implicit grouping is forbidden with '--posix-captures' "
            "option, please wrap 'B' in capturing parenthesis\n"},
        {"difference of a concatenation inside an alternative",
            [] { return ast_diff(ast_alt(str("a"), ast_cat(str("b", L2), str("c"))), str("a")); },
            config_t(), "x.re:3:4: error: can only difference char sets\n"},
        // Left operands are checked before right ones.
        {"first bad operand reported", [] { return ast_diff(str("ab", L1), str("cd", L2)); },
            config_t(), "x.re:1:2: error: can only difference char sets\n"},
        {"character beyond the encoding", bad_char_str,
            config_t(), "x.re:3:4: error: bad code point: '0x100'\n"},
        {"surrogate under the fail policy",
            [] { return ast_str(L2, new std::vector<ASTChar>{{0xD800, L1}}, false); },
            with(config_t(), Enc::UTF16, Enc::POLICY_FAIL),
            "x.re:1:2: error: bad code point: '0xD800'\n"},
        {"range beyond the encoding", [] { return cls({{'a', 'z'}, {0x41, 0x100}}, false, L2); },
            config_t(), "x.re:3:4: error: bad code point range: '0x41 - 0x100'\n"},
        {"range over surrogates under the fail policy",
            [] { return cls({{0xD000, 0xE000}}, false, L1); },
            with(config_t(), Enc::UTF8, Enc::POLICY_FAIL),
            "x.re:1:2: error: bad code point range: '0xD000 - 0xE000'\n"},
        {"range in a difference", [] { return ast_diff(cls({{'a', 'z'}}, false), cls({{0, 0x200}}, false, L2)); },
            config_t(), "x.re:3:4: error: bad code point range: '0x0 - 0x200'\n"},
        {"dot under an unknown encoding", [] { return ast_dot(L2); },
            with(config_t(), static_cast<Enc::type_t>(7), Enc::POLICY_IGNORE),
            "x.re:3:4: error: bad code point: '0xA'\n"},
        {"empty class", [] { return ast_cat(str("a"), cls({{0, 0xff}}, true, L2)); },
            strict, "x.re:3:4: error: empty character class\n"},
        {"empty difference", [] { return ast_diff(cls({{'a', 'a'}}, false, L1), str("a")); },
            strict, "x.re:1:2: error: empty character class\n"},
    };
}

// Each lowering runs in a child process that must exit with status 1. Setting the filename is what
// gives every message its "x.re:" prefix.
TEST(LoweringDeathTest, ErrorsArePrintedExactly)
{
    // `c` is taken by reference into the returned vector, so setting its filenames changes only
    // this run's copy.
    for (error_case_t &c : error_cases()) {
        SCOPED_TRACE(c.name);
        c.cfg.filenames = {"x.re"};
        EXPECT_EXIT(lowered_t(c.tree(), c.cfg), testing::ExitedWithCode(1),
            exactly(c.stderr_text));
    }
}

// The same table inside a diagnostics capture: the lowering records the
// same bytes and ends the compile by throwing, and the RESpec releases the
// tables it had made.
TEST(Lowering, CapturedErrorsThrowTheSameText)
{
    // The same lowering is assembled by hand, with options, message sink, range manager and
    // semantic action made explicitly, so that RESpec itself can be constructed inside the
    // capture.
    for (error_case_t &c : error_cases()) {
        SCOPED_TRACE(c.name);
        c.cfg.filenames = {"x.re"};
        std::unique_ptr<const opt_t> opts(make_opts(c.cfg));
        Msg msg;
        msg.filenames = c.cfg.filenames;
        RangeMgr rm;
        std::unique_ptr<SemAct> semact(new SemAct(c.cfg.semact_loc));
        std::vector<ASTRule> rules;
        rules.push_back(ASTRule(c.tree(), semact.get()));

        char buf[512];
        bool thrown = false;
        {
            // The capture is scoped to this block, so it ends before `buf` is read below.
            diag_capture_t capture(buf, sizeof(buf));
            try {
                // The RESpec is constructed only to trigger the error. Every case is expected to
                // throw before the constructor finishes.
                RESpec respec(rules, opts.get(), msg, rm);
            } catch (const compile_error &e) {
                thrown = true;
                // Every lowering error here must be reported as a bad pattern.
                EXPECT_EQ(static_cast<int>(e.fault), static_cast<int>(fault_t::BAD_PATTERN));
            }
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(std::string(buf), c.stderr_text);
        // AST::flist is emptied before the next case builds its tree.
        AST::flist.clear();
    }
}

// The error is located at the rule's semantic action (9:1), not at either tag, and the second tag
// being marked differently does not prevent the clash.
TEST(LoweringDeathTest, RepeatedTagNameInOneRule)
{
    config_t cfg = plain();
    cfg.tags = true;
    cfg.filenames = {"x.re"};
    cfg.semact_loc = loc_t(9, 1, 0);
    auto tree = [] {
        return ast_cat(ast_tag(L1, new std::string("t"), false),
            ast_cat(str("a"), ast_tag(L2, new std::string("t"), true)));
    };
    // This EXPECT_EXIT uses the same exit code and exact-text check as the table above.
    EXPECT_EXIT(lowered_t(tree(), cfg), testing::ExitedWithCode(1),
        exactly("x.re:9:1: error: tag 't' is used multiple times in the same rule\n"));

    // Different names are fine.
    lowered_t ok(ast_cat(ast_tag(L1, new std::string("t"), false),
        ast_tag(L2, new std::string("u"), false)), cfg);
    // Two distinct names lower to exactly two tags with no error.
    EXPECT_EQ(2u, ok.ntags());
}

// The pattern is given as text with no filenames set, so the message carries no file or line
// prefix.
TEST(LoweringDeathTest, LibraryLocationsPrintNoLocation)
{
    config_t cfg;
    cfg.empty_class_policy = EMPTY_CLASS_ERROR;
    // An all-excluded class is empty, and EMPTY_CLASS_ERROR turns it into a fatal error.
    EXPECT_EXIT(lowered_t("a[^\\x00-\\xff]", cfg), testing::ExitedWithCode(1),
        exactly("error: empty character class\n"));
}

} // namespace
} // namespace test
} // namespace tarvo
