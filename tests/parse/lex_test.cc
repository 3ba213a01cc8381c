#include "src/parse/lex.h"

#include <fcntl.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/parse/ast.h"
#include "tests/parse/ast_dump.h"

namespace tarvo {
namespace {

bool is_nowhere(const loc_t &l) {
    return l.line == NOWHERE.line && l.column == NOWHERE.column && l.file == NOWHERE.file;
}

// Every leaf the lexer builds is located nowhere; strings hold exactly one
// case-sensitive character.
void check_leaf(const AST *a) {
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(is_nowhere(a->loc));
    switch (a->type) {
    case AST::STR:
        ASSERT_EQ(a->str.chars->size(), 1u);
        EXPECT_TRUE(is_nowhere((*a->str.chars)[0].loc));
        EXPECT_FALSE(a->str.icase);
        break;
    case AST::CLS:
        ASSERT_FALSE(a->cls.ranges->empty());
        for (const ASTRange &r : *a->cls.ranges) {
            EXPECT_TRUE(is_nowhere(r.loc));
            EXPECT_LE(r.lower, r.upper);
        }
        break;
    case AST::DOT:
        break;
    default:
        ADD_FAILURE() << "unexpected leaf " << dump(a);
    }
}

// Lexes the whole pattern into a space-separated token list, stopping after
// the end token or the first ERROR.
std::string lex_all(const char *pattern) {
    std::string out;
    const char *cur = pattern;
    for (;;) {
        if (!out.empty()) out += ' ';
        lex_value_t yylval;
        const int t = lex(cur, yylval);
        switch (t) {
        case 0:
            return out + "END";
        case ERROR:
            return out + "ERROR";
        case COUNT:
            out += "COUNT(" + std::to_string(yylval.bounds.min) + ","
                + std::to_string(yylval.bounds.max) + ")";
            break;
        case REGEXP:
            check_leaf(yylval.ast);
            out += dump(yylval.ast);
            break;
        default:
            out += static_cast<char>(t);
            break;
        }
    }
}

struct lex_case_t {
    const char *pattern;
    const char *tokens;
    const char *err;  // expected standard error
};

const lex_case_t LEX_CASES[] = {
    // operators, groups and the end
    {"()*+?|", "( ) * + ? | END", ""},
    {"", "END", ""},
    {".", "DOT END", ""},

    // every other byte is a literal, a backslash included
    {"\\.", "STR \\ DOT END", ""},
    {"]},-\\", "STR ] STR } STR , STR - STR \\ END", ""},
    {"\x01\x7f\x80\xff", "STR \\x01 STR \\x7F STR \\x80 STR \\xFF END", ""},
    {"a b", "STR a STR \\x20 STR b END", ""},

    // counted repetition
    {"a{3}", "STR a COUNT(3,3) END", ""},
    {"a{2,}", "STR a COUNT(2,4294967295) END", ""},
    {"a{2,5}", "STR a COUNT(2,5) END", ""},
    {"a{0}", "STR a COUNT(0,0) END", ""},
    {"a{3,2}", "STR a COUNT(3,2) END", ""},
    {"a{007,010}", "STR a COUNT(7,10) END", ""},
    {"a{4294967294}", "STR a COUNT(4294967294,4294967294) END", ""},
    {"a{0,4294967294}", "STR a COUNT(0,4294967294) END", ""},
    {"{1}", "COUNT(1,1) END", ""},
    {"a{1}{2}", "STR a COUNT(1,1) COUNT(2,2) END", ""},

    // a '{' that does not start a well-formed count is a literal byte, and
    // lexing resumes right after it
    {"a{2", "STR a STR { STR 2 END", ""},
    {"a{,2}", "STR a STR { STR , STR 2 STR } END", ""},
    {"a{}", "STR a STR { STR } END", ""},
    {"a{2,x}", "STR a STR { STR 2 STR , STR x STR } END", ""},
    {"a{2,3", "STR a STR { STR 2 STR , STR 3 END", ""},
    {"a{2x}", "STR a STR { STR 2 STR x STR } END", ""},
    {"a{ 2}", "STR a STR { STR \\x20 STR 2 STR } END", ""},
    {"a{2 }", "STR a STR { STR 2 STR \\x20 STR } END", ""},
    {"a{2,3,4}", "STR a STR { STR 2 STR , STR 3 STR , STR 4 STR } END", ""},
    {"{", "STR { END", ""},
    {"a{-1}", "STR a STR { STR - STR 1 STR } END", ""},
    // well-formedness is decided before conversion: no overflow here
    {"a{99999999999", "STR a STR { STR 9 STR 9 STR 9 STR 9 STR 9 STR 9 STR 9 STR 9 STR 9 STR 9 STR 9 END", ""},

    // overflow: 4294967295 and above
    {"a{4294967295}", "STR a ERROR", "tarvo: error: repetition count overflow\n"},
    {"a{4294967295,}", "STR a ERROR", "tarvo: error: repetition count overflow\n"},
    {"a{1,4294967295}", "STR a ERROR", "tarvo: error: repetition count overflow\n"},
    {"a{4294967296,1}", "STR a ERROR", "tarvo: error: repetition count overflow\n"},
    {"a{99999999999999999999999}", "STR a ERROR", "tarvo: error: repetition count overflow\n"},

    // anchors anywhere
    {"^", "ERROR", "tarvo: error: anchors are not supported\n"},
    {"a$", "STR a ERROR", "tarvo: error: anchors are not supported\n"},

    // bracket expressions
    {"[ab]", "CLS[61 62] END", ""},
    {"[]a]", "CLS[5D 61] END", ""},
    {"[^]]", "CLS^[5D] END", ""},
    {"[^^]", "CLS^[5E] END", ""},
    {"[a^]", "CLS[61 5E] END", ""},
    {"[a-]", "CLS[61 2D] END", ""},
    {"[-a]", "CLS[2D 61] END", ""},
    {"[-]", "CLS[2D] END", ""},
    {"[]-a]", "CLS[5D-61] END", ""},
    {"[a-c-e]", "CLS[61-63 2D 65] END", ""},
    {"[a-a]", "CLS[61] END", ""},
    {"[\\x41-\\x43]", "CLS[41-43] END", ""},
    {"[\\x4]", "CLS[5C 78 34] END", ""},
    {"[\\x4g]", "CLS[5C 78 34 67] END", ""},
    {"[\\xAb\\x00\\xff]", "CLS[AB 00 FF] END", ""},
    {"[\\q]", "CLS[5C 71] END", ""},
    {"[\\\\\\]\\a\\b\\f\\n\\r\\t\\v]", "CLS[5C 5D 07 08 0C 0A 0D 09 0B] END", ""},
    {"[\\]]", "CLS[5D] END", ""},
    {"[\\n-\\r]", "CLS[0A-0D] END", ""},
    {"[[a]", "CLS[5B 61] END", ""},
    {"[a[]", "CLS[61 5B] END", ""},
    {"[.][*][|]", "CLS[2E] CLS[2A] CLS[7C] END", ""},
    {"[^$]", "CLS^[24] END", ""},
    {"[\x80-\xff]", "CLS[80-FF] END", ""},
    {"[ab]c", "CLS[61 62] STR c END", ""},

    // bracket errors: the rest of the pattern from the cursor, then an
    // empty line
    {"[z-a]", "ERROR", "tarvo: error: syntax error: ]\n\n"},
    {"x[\\x43-\\x41]y", "STR x ERROR", "tarvo: error: syntax error: ]y\n\n"},
    {"[\xff-\x80]", "ERROR", "tarvo: error: syntax error: ]\n\n"},
    {"[abc", "ERROR", "tarvo: error: syntax error: \n\n"},
    {"[", "ERROR", "tarvo: error: syntax error: \n\n"},
    {"[^", "ERROR", "tarvo: error: syntax error: \n\n"},
    {"[a-", "ERROR", "tarvo: error: syntax error: \n\n"},
    {"[\\", "ERROR", "tarvo: error: syntax error: \n\n"},
    {"[\\]", "ERROR", "tarvo: error: syntax error: \n\n"},
    {"[[:alpha:]]", "ERROR",
        "tarvo: error: character classes not supported\n"
        "tarvo: error: syntax error: alpha:]]\n\n"},
    {"[[.a.]]", "ERROR",
        "tarvo: error: collating characters not supported\n"
        "tarvo: error: syntax error: a.]]\n\n"},
    {"[[=a=]]", "ERROR",
        "tarvo: error: equivalence classes not supported\n"
        "tarvo: error: syntax error: a=]]\n\n"},
    {"[a-[:b:]]", "ERROR",
        "tarvo: error: character classes not supported\n"
        "tarvo: error: syntax error: b:]]\n\n"},
};

TEST(Lex, TokensOfTable) {
    for (const lex_case_t &c : LEX_CASES) {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "'");
        testing::internal::CaptureStderr();
        const std::string tokens = lex_all(c.pattern);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(err, c.err);
    }
    AST::flist.clear();
}

// Every byte outside the special ones lexes as a one-byte string of its
// unsigned value, and every byte but ']' as a one-member class.
TEST(Lex, EveryByte) {
    const std::string special = "^$()*+?|.[{";
    lex_value_t yylval;
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const char c = static_cast<char>(b);
        const char lit[] = {c, 0};
        const char *cur = lit;
        if (special.find(c) == std::string::npos) {
            ASSERT_EQ(lex(cur, yylval), REGEXP);
            ASSERT_EQ(yylval.ast->type, AST::STR);
            EXPECT_EQ((*yylval.ast->str.chars)[0].chr, static_cast<uint32_t>(b));
            EXPECT_EQ(cur, lit + 1);
        }
        if (c == ']' || c == '\\' || c == '^') continue;
        const char cls[] = {'[', c, ']', 0};
        cur = cls;
        ASSERT_EQ(lex(cur, yylval), REGEXP);
        ASSERT_EQ(yylval.ast->type, AST::CLS);
        ASSERT_EQ(yylval.ast->cls.ranges->size(), 1u);
        EXPECT_EQ((*yylval.ast->cls.ranges)[0].lower, static_cast<uint32_t>(b));
        EXPECT_EQ((*yylval.ast->cls.ranges)[0].upper, static_cast<uint32_t>(b));
        EXPECT_FALSE(yylval.ast->cls.negated);
        EXPECT_EQ(cur, cls + 3);
    }
    AST::flist.clear();
}

// '\xHH' yields every byte value, in either case of the hex digits.
TEST(Lex, HexEscapeEveryByte) {
    lex_value_t yylval;
    for (int b = 0; b < 256; ++b) {
        for (const char *fmt : {"[\\x%02x]", "[\\x%02X]"}) {
            char pattern[16];
            snprintf(pattern, sizeof(pattern), fmt, b);
            SCOPED_TRACE(pattern);
            const char *cur = pattern;
            ASSERT_EQ(lex(cur, yylval), REGEXP);
            ASSERT_EQ(yylval.ast->cls.ranges->size(), 1u);
            EXPECT_EQ((*yylval.ast->cls.ranges)[0].lower, static_cast<uint32_t>(b));
            EXPECT_EQ(*cur, '\0');
        }
    }
    AST::flist.clear();
}

// Random patterns over the bytes that matter to the lexer: every token
// sequence ends with the end token or ERROR, within as many tokens as the
// pattern has bytes, and the cursor never goes beyond the terminating NUL
// (the pattern sits in an exactly sized heap block, so an address sanitizer
// also catches any read past it).
TEST(Lex, RandomPatternsTerminate) {
    const char alphabet[] = "ab[]^-\\x0F9{},()|*+?.$:=\xe9";
    std::mt19937 gen(7);

    // lexical errors print; keep them out of the test log
    struct silence_t {
        int saved;
        silence_t(): saved(dup(2)) {
            fflush(stderr);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            close(devnull);
        }
        ~silence_t() {
            fflush(stderr);
            dup2(saved, 2);
            close(saved);
        }
    } silence;

    lex_value_t yylval;
    for (int i = 0; i < 100000; ++i) {
        const size_t len = gen() % 10;
        std::vector<char> pattern(len + 1, '\0');
        for (size_t k = 0; k < len; ++k) pattern[k] = alphabet[gen() % (sizeof(alphabet) - 1)];

        const char *cur = pattern.data();
        const char *const end = pattern.data() + len;
        size_t ntokens = 0;
        int t;
        do {
            t = lex(cur, yylval);
            ++ntokens;
            ASSERT_LE(cur, end + 1) << std::string(pattern.data());
        } while (t != 0 && t != ERROR && ntokens <= len + 1);
        ASSERT_LE(ntokens, len + 1) << std::string(pattern.data());
        if (i % 1000 == 0) AST::flist.clear();
    }
    AST::flist.clear();
}

} // namespace
} // namespace tarvo
