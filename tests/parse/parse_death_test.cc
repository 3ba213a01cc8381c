// Syntax and lexical errors end the process with status 1; these tests run
// the parser in a child and compare its standard error byte for byte.

#include "src/parse/parse.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/parse/child.h"

namespace tarvo {
namespace {

struct error_case_t {
    const char *pattern;
    const char *err;
};

const error_case_t ERROR_CASES[] = {
    // operators do not stack
    {"a**", "syntax error (on RE a**)"},
    {"a*+", "syntax error (on RE a*+)"},
    {"a?*", "syntax error (on RE a?*)"},
    {"a{2}*", "syntax error (on RE a{2}*)"},
    {"a{1}{2}", "syntax error (on RE a{1}{2})"},
    // nothing to repeat
    {"*a", "syntax error (on RE *a)"},
    {"+", "syntax error (on RE +)"},
    {"{2}", "syntax error (on RE {2})"},
    {"(*)", "syntax error (on RE (*))"},
    {"a|*", "syntax error (on RE a|*)"},
    // empty alternatives and the empty pattern
    {"|a", "syntax error (on RE |a)"},
    {"a|", "syntax error (on RE a|)"},
    {"(|a)", "syntax error (on RE (|a))"},
    {"(a|)", "syntax error (on RE (a|))"},
    {"a||b", "syntax error (on RE a||b)"},
    {"", "syntax error (on RE )"},
    {"|", "syntax error (on RE |)"},
    // unbalanced parentheses
    {")", "syntax error (on RE ))"},
    {"(", "syntax error (on RE ()"},
    {"(a", "syntax error (on RE (a)"},
    {"a)", "syntax error (on RE a))"},
    {"(a))", "syntax error (on RE (a)))"},
    {"((a)", "syntax error (on RE ((a))"},

    // a lexical error prints its own message, then the syntax error
    {"^a", "tarvo: error: anchors are not supported\nsyntax error (on RE ^a)"},
    {"a$", "tarvo: error: anchors are not supported\nsyntax error (on RE a$)"},
    {"(a|b$)", "tarvo: error: anchors are not supported\nsyntax error (on RE (a|b$))"},
    {"a{4294967295}", "tarvo: error: repetition count overflow\nsyntax error (on RE a{4294967295})"},
    {"a{0,4294967295}", "tarvo: error: repetition count overflow\nsyntax error (on RE a{0,4294967295})"},
    {"a{18446744073709551616}",
        "tarvo: error: repetition count overflow\nsyntax error (on RE a{18446744073709551616})"},
    {"[abc", "tarvo: error: syntax error: \n\nsyntax error (on RE [abc)"},
    {"ab[", "tarvo: error: syntax error: \n\nsyntax error (on RE ab[)"},
    {"[z-a]", "tarvo: error: syntax error: ]\n\nsyntax error (on RE [z-a])"},
    {"[b-a]xyz", "tarvo: error: syntax error: ]xyz\n\nsyntax error (on RE [b-a]xyz)"},
    {"[[:alpha:]]",
        "tarvo: error: character classes not supported\n"
        "tarvo: error: syntax error: alpha:]]\n\n"
        "syntax error (on RE [[:alpha:]])"},
    {"x[[.-.]]",
        "tarvo: error: collating characters not supported\n"
        "tarvo: error: syntax error: -.]]\n\n"
        "syntax error (on RE x[[.-.]])"},
    {"[[=e=]]",
        "tarvo: error: equivalence classes not supported\n"
        "tarvo: error: syntax error: e=]]\n\n"
        "syntax error (on RE [[=e=]])"},

    // the lookahead is read lazily: nothing is lexed after the parse failed
    {")^", "syntax error (on RE )^)"},
    {"a)[[:x:]]", "syntax error (on RE a)[[:x:]])"},
    {"a**$", "syntax error (on RE a**$)"},
    {"()^", "tarvo: error: anchors are not supported\nsyntax error (on RE ()^)"},
    // ... and lexical errors come out in reading order, only the first one
    {"a^$", "tarvo: error: anchors are not supported\nsyntax error (on RE a^$)"},
};

TEST(ParseDeathTest, ErrorMessagesExact) {
    for (const error_case_t &c : ERROR_CASES) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "'");
        const child_result_t r = run_in_child([&c]() { parse(c.pattern); });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
}

// Also through GoogleTest's own death-test machinery, for the exit status
// and the message without a trailing newline.
TEST(ParseDeathTest, SyntaxErrorExits) {
    EXPECT_EXIT(parse("a**"), testing::ExitedWithCode(1), "^syntax error \\(on RE a\\*\\*\\)$");
}

// The stack holds 9999 states: 9999 literal characters, 9997 nested groups
// around one character, or a later alternative of 9997 characters are one
// state too many.
TEST(ParseDeathTest, StackLimit) {
    const std::string run(9999, 'a');
    const std::string nest = std::string(9997, '(') + "a" + std::string(9997, ')');
    const std::string alt = "a|" + std::string(9997, 'b');
    for (const std::string &p : {run, nest, alt}) {
        SCOPED_TRACE("pattern of length " + std::to_string(p.size()));
        const child_result_t r = run_in_child([&p]() { parse(p.c_str()); });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "memory exhausted (on RE " + p + ")");
    }
}

// A pattern that parses leaves the child silent and running.
TEST(ParseDeathTest, AcceptedPatternsStaySilent) {
    for (const char *p : {"a", "()", "a{4294967294}", "[]a]", "\\."}) {
        SCOPED_TRACE(p);
        const child_result_t r = run_in_child([p]() { parse(p); });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
    }
}

} // namespace
} // namespace tarvo
