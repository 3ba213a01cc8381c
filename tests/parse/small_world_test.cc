// Every pattern of up to seven tokens over a small alphabet, checked against a
// recursive-descent reading of the grammar written here from its
// definition: alternation is left-associative, concatenation
// right-associative, a postfix operator applies to one primary, and
// parentheses capture. Accepted patterns must give the same tree; rejected
// ones must end the process with the syntax-error message.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/parse/ast.h"
#include "src/parse/parse.h"
#include "tests/parse/ast_dump.h"
#include "tests/parse/child.h"

namespace tarvo {
namespace {

const char *const ALPHABET[] = {"a", "(", ")", "|", "*", "{2,3}"};
const size_t NALPHA = sizeof(ALPHABET) / sizeof(ALPHABET[0]);

// Recursive descent over a token list; depth is bounded by the pattern
// length, which is tiny here.
class reference_t {
    const std::vector<std::string> &toks;
    size_t pos;
    bool ok;

    const std::string *peek() const { return pos < toks.size() ? &toks[pos] : nullptr; }
    bool at(const char *t) const { return pos < toks.size() && toks[pos] == t; }

    std::string primary() {
        if (at("a")) {
            ++pos;
            return "STR a";
        }
        if (at("(")) {
            ++pos;
            if (at(")")) {
                ++pos;
                return "CAP(NIL)";
            }
            const std::string e = expr();
            if (!at(")")) ok = false;
            ++pos;
            return "CAP(" + e + ")";
        }
        ok = false;
        return "";
    }

    std::string factor() {
        const std::string p = primary();
        if (!ok) return "";
        if (at("*")) {
            ++pos;
            return "ITER(" + p + ", 0, 0xFFFFFFFF)";
        }
        if (at("{2,3}")) {
            ++pos;
            return "ITER(" + p + ", 2, 3)";
        }
        return p;
    }

    std::string term() {
        const std::string f = factor();
        if (!ok) return "";
        if (at("a") || at("(")) return "CAT(" + f + ", " + term() + ")";
        return f;
    }

    std::string expr() {
        std::string e = term();
        while (ok && at("|")) {
            ++pos;
            e = "ALT(" + e + ", " + term() + ")";
        }
        return e;
    }

public:
    explicit reference_t(const std::vector<std::string> &t): toks(t), pos(0), ok(true) {}

    // The tree in dump notation, or "" if the grammar rejects the tokens.
    std::string run() {
        const std::string e = expr();
        return ok && !peek() ? e : "";
    }
};

TEST(ParseSmallWorld, AgreesWithRecursiveDescent) {
    // Rejected patterns are checked in a child process, which is slow, so
    // only up to this length.
    const size_t MAX_FORKED = 4;
    size_t naccepted = 0, nrejected = 0;

    std::vector<size_t> digits;
    for (size_t len = 0; len <= 7; ++len) {
        digits.assign(len, 0);
        for (;;) {
            std::vector<std::string> toks;
            std::string pattern;
            for (size_t d : digits) {
                toks.push_back(ALPHABET[d]);
                pattern += ALPHABET[d];
            }
            const std::string expect = reference_t(toks).run();
            SCOPED_TRACE("pattern '" + pattern + "'");
            if (!expect.empty()) {
                EXPECT_EQ(dump(parse(pattern.c_str())), expect);
                AST::flist.clear();
                ++naccepted;
            } else if (len <= MAX_FORKED) {
                const child_result_t r = run_in_child([&pattern]() { parse(pattern.c_str()); });
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "syntax error (on RE " + pattern + ")");
                ++nrejected;
            }

            // next token string of this length
            size_t i = 0;
            for (; i < len && ++digits[i] == NALPHA; ++i) digits[i] = 0;
            if (i == len) break;
        }
    }
    // the world is not trivially one-sided
    EXPECT_GT(naccepted, 2000u);
    EXPECT_GT(nrejected, 1000u) << naccepted;
}

} // namespace
} // namespace tarvo
