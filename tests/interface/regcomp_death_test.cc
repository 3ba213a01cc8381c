// Compile-time errors through regcomp: each prints its exact message on
// standard error and ends the process with status 1.
//
// The child's standard error is compared byte for byte with testing::Eq.
// The library is called through the wrapper of tests/interface/api.h.

#include <string>

#include <gtest/gtest.h>

#include "tests/common/address_limit.h"
#include "tests/interface/api.h"

namespace {

using namespace tarvo::test;

const int LEFTMOST_NFA = NFA | LEFTMOST;

void compile(const std::string &pattern, int flags)
{
    compile_only(pattern.c_str(), flags);
}

struct death_case_t {
    const char *pattern;
    const char *stderr_text;
};

// Lexical and syntax errors reach the caller with the parser's messages.
const death_case_t SYNTAX_ROWS[] = {
    {"a**", "syntax error (on RE a**)"},
    {"|a", "syntax error (on RE |a)"},
    {"a|", "syntax error (on RE a|)"},
    {"(|a)", "syntax error (on RE (|a))"},
    {")", "syntax error (on RE ))"},
    {"", "syntax error (on RE )"},
    {"^a", "tarvo: error: anchors are not supported\nsyntax error (on RE ^a)"},
    {"a$", "tarvo: error: anchors are not supported\nsyntax error (on RE a$)"},
    {"[abc", "tarvo: error: syntax error: \n\nsyntax error (on RE [abc)"},
    {"a{4294967295}",
     "tarvo: error: repetition count overflow\nsyntax error (on RE a{4294967295})"},
    {"[[:alpha:]]",
     "tarvo: error: character classes not supported\n"
     "tarvo: error: syntax error: alpha:]]\n\n"
     "syntax error (on RE [[:alpha:]])"},
};

TEST(RegcompDeathTest, SyntaxErrorsEndTheProcess)
{
    for (const death_case_t &c : SYNTAX_ROWS) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EXIT(compile(c.pattern, LEFTMOST_NFA), testing::ExitedWithCode(1),
                    testing::Eq(std::string(c.stderr_text)));
    }
}

TEST(RegcompDeathTest, FlagsWithoutAMatcherAreRefused)
{
    // The backward matcher has no trie or Kuklewicz variant, so these NFA
    // flag sets would give it a context it cannot use; regcomp refuses
    // before building anything.
    const struct { int flags; const char *text; } rows[] = {
        {NFA | BACKWARD | TRIE, "tarvo: error: no matcher is available for flags 0x940\n"},
        {NFA | BACKWARD | KUKLEWICZ, "tarvo: error: no matcher is available for flags 0x1840\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.flags);
        // A bad pattern shows that the flags are refused before parsing.
        EXPECT_EXIT(compile("a**", r.flags), testing::ExitedWithCode(1),
                    testing::Eq(std::string(r.text)));
    }
}

const char *const TOO_LARGE =
    "tarvo: error: regular expression is too large: its NFA would need more "
    "than 67108863 states\n";

TEST(RegcompDeathTest, ExpressionsTooLargeForTheNfaAreRefused)
{
    // Estimates: a{67108863} needs 67108864 states, a{4294967294} 2^32 - 1,
    // the nested ones from 10^9 to more than 2^64.
    const char *const rows[] = {
        "a{67108863}",
        "a{4294967294}",
        "((a{1000}){1000}){1000}",
        "(a{4294967294}){4294967294}",
        "((a{4294967294}){4294967294}){4294967294}",
        "(a{70000}|b){1000}",
        "(a{10000,}){10000}",
    };
    for (const char *re : rows) {
        SCOPED_TRACE(re);
        EXPECT_EXIT(compile(re, LEFTMOST_NFA), testing::ExitedWithCode(1),
                    testing::Eq(std::string(TOO_LARGE)));
    }
}

#if TARVO_TEST_ADDRESS_LIMIT
// A sanitizer reserves terabytes of address space, so these tests run in
// plain builds only.

// Runs regcomp in a child process whose address space is capped at `limit`
// bytes, so that an allocation beyond it fails at once.
void compile_within(const std::string &pattern, int flags, rlim_t limit)
{
    cap_address_space(limit);
    compile(pattern, flags);
}

TEST(RegcompDeathTest, TooLargeIsDecidedBeforeAllocating)
{
    // A quarter of a gigabyte of address space: far less than the state
    // array that these expressions would need.
    for (const char *re : {"a{67108863}", "((a{1000}){1000}){1000}"}) {
        SCOPED_TRACE(re);
        EXPECT_EXIT(compile_within(re, LEFTMOST_NFA, rlim_t(256) << 20),
                    testing::ExitedWithCode(1), testing::Eq(std::string(TOO_LARGE)));
    }
}

TEST(RegcompDeathTest, ExhaustedMemoryEndsTheProcess)
{
    // 10000 alternative groups: 20000 tags and 10001 core states, so each of
    // the two offset matrices of the simulation needs 1.6 GB.
    std::string re = "(a)";
    for (int i = 1; i < 10000; ++i) re += "|(a)";
    const std::string text =
        "tarvo: error: out of memory while compiling regular expression '" + re + "'\n";
    EXPECT_EXIT(compile_within(re, LEFTMOST_NFA, rlim_t(1) << 30), testing::ExitedWithCode(1),
                testing::Eq(text));
}
#endif

} // namespace
