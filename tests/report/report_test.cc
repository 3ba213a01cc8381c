// The reporting compile: every compile error that regcomp prints on standard
// error and ends the process with comes back from regcompmsg as a result
// code and the same bytes, with nothing printed, nothing left allocated and
// the record zeroed.
//
// One table of diagnostics drives both sides: regcomp in a child process
// (exit status 1, standard error byte for byte) and regcompmsg in this
// process. The rows are the messages that the syntax, parser-limit, flag
// and NFA-size tests hold.

#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/address_limit.h"
#include "tests/parse/child.h"
#include "tests/report/report_api.h"

namespace {

using namespace tarvo;
using namespace tarvo::test;

struct diag_case_t {
    std::string pattern;
    int flags;
    int code;
    std::string text;
};

std::string syntax(const std::string &re)
{
    return "syntax error (on RE " + re + ")";
}

const char *const TOO_LARGE =
    "tarvo: error: regular expression is too large: its NFA would need more "
    "than 67108863 states\n";

std::vector<diag_case_t> diag_cases()
{
    std::vector<diag_case_t> rows;
    // Syntax errors: the parser's message only, no newline.
    for (const char *re : {"a**", "a*+", "a?*", "a{2}*", "a{1}{2}", "*a", "+", "{2}",
                           "(*)", "a|*", "|a", "a|", "(|a)", "(a|)", "a||b", "", "|",
                           ")", "(", "(a", "a)", "(a))", "((a)", ")^", "a)[[:x:]]",
                           "a**$"}) {
        rows.push_back({re, 0, BADPAT, syntax(re)});
    }
    // Lexical errors: the lexer's message, then the syntax error.
    const struct { const char *re, *lexical; } lex_rows[] = {
        {"^a", "anchors are not supported\n"},
        {"a$", "anchors are not supported\n"},
        {"(a|b$)", "anchors are not supported\n"},
        {"()^", "anchors are not supported\n"},
        {"a^$", "anchors are not supported\n"},
        {"a{4294967295}", "repetition count overflow\n"},
        {"a{0,4294967295}", "repetition count overflow\n"},
        {"a{18446744073709551616}", "repetition count overflow\n"},
        {"[abc", "syntax error: \n\n"},
        {"ab[", "syntax error: \n\n"},
        {"[z-a]", "syntax error: ]\n\n"},
        {"[b-a]xyz", "syntax error: ]xyz\n\n"},
    };
    for (const auto &r : lex_rows) {
        rows.push_back({r.re, NFA | LEFTMOST, BADPAT,
                        std::string("tarvo: error: ") + r.lexical + syntax(r.re)});
    }
    rows.push_back({"[[:alpha:]]", 0, BADPAT,
                    "tarvo: error: character classes not supported\n"
                    "tarvo: error: syntax error: alpha:]]\n\n" + syntax("[[:alpha:]]")});
    rows.push_back({"x[[.-.]]", REGLESS, BADPAT,
                    "tarvo: error: collating characters not supported\n"
                    "tarvo: error: syntax error: -.]]\n\n" + syntax("x[[.-.]]")});
    rows.push_back({"[[=e=]]", NFA, BADPAT,
                    "tarvo: error: equivalence classes not supported\n"
                    "tarvo: error: syntax error: e=]]\n\n" + syntax("[[=e=]]")});

    // The parser's stack holds 9999 states.
    const std::string run(9999, 'a');
    const std::string nest = std::string(9997, '(') + "a" + std::string(9997, ')');
    const std::string alt = "a|" + std::string(9997, 'b');
    for (const std::string &re : {run, nest, alt}) {
        rows.push_back({re, 0, ESIZE, "memory exhausted (on RE " + re + ")"});
    }

    // Flags without a matcher are refused before the pattern is read.
    rows.push_back({"a**", NFA | BACKWARD | TRIE, BADPAT,
                    "tarvo: error: no matcher is available for flags 0x940\n"});
    rows.push_back({"a**", NFA | BACKWARD | KUKLEWICZ, BADPAT,
                    "tarvo: error: no matcher is available for flags 0x1840\n"});

    // The NFA's size limit, after lowering (its tables must go too).
    for (const char *re : {"a{67108863}", "a{4294967294}", "((a{1000}){1000}){1000}",
                           "(a{4294967294}){4294967294}",
                           "((a{4294967294}){4294967294}){4294967294}",
                           "(a{70000}|b){1000}", "(a{10000,}){10000}"}) {
        for (int flags : {NFA | LEFTMOST, NFA | BACKWARD, 0, REGLESS}) {
            rows.push_back({re, flags, ESIZE, TOO_LARGE});
        }
    }
    return rows;
}

std::string trace(const diag_case_t &c)
{
    return "pattern '" + c.pattern.substr(0, 40) + (c.pattern.size() > 40 ? "...'" : "'")
        + " flags 0x" + std::to_string(c.flags);
}

TEST(ReportDeathTest, RegcompPrintsTheTableAndExits)
{
    for (const diag_case_t &c : diag_cases()) {
        SCOPED_TRACE(trace(c));
        const child_result_t r = run_in_child([&c]() {
            compile_abandon(c.pattern.c_str(), c.flags);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.text);
    }
}

TEST(Report, RegcompmsgReturnsTheSameBytes)
{
    std::vector<char> buf(64 * 1024);
    for (const diag_case_t &c : diag_cases()) {
        SCOPED_TRACE(trace(c));
        // Nothing reaches standard error: a child shows what was printed.
        const child_result_t child = run_in_child([&c, &buf]() {
            compile_report(c.pattern.c_str(), c.flags, buf.data(), buf.size());
        });
        EXPECT_EQ(child.status, 0);
        EXPECT_EQ(child.err, "");

        memset(buf.data(), 'X', buf.size());
        const report_t r = compile_report(c.pattern.c_str(), c.flags, buf.data(), buf.size());
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.zeroed);
        EXPECT_EQ(std::string(buf.data()), c.text);
    }
}

TEST(Report, TruncatesToTheBuffer)
{
    // One message with a lexical part and a syntax part, cut at every size.
    const std::string re = "[[:alpha:]]";
    const std::string text = "tarvo: error: character classes not supported\n"
        "tarvo: error: syntax error: alpha:]]\n\n" + syntax(re);
    for (size_t size = 1; size <= text.size() + 3; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::vector<char> buf(size + 8, 'X');
        const report_t r = compile_report(re.c_str(), 0, buf.data(), size);
        EXPECT_EQ(r.code, BADPAT);
        const size_t kept = std::min(size - 1, text.size());
        EXPECT_EQ(std::string(buf.data()), text.substr(0, kept));
        // Nothing beyond the buffer is touched.
        for (size_t i = size; i < buf.size(); ++i) ASSERT_EQ(buf[i], 'X') << i;
    }
    // No buffer at all: the code still comes back.
    EXPECT_EQ(compile_report(re.c_str(), 0, nullptr, 0).code, BADPAT);
    EXPECT_EQ(compile_report("a{67108863}", NFA, nullptr, 0).code, ESIZE);
    // A buffer of size 0 is not written.
    char one = 'X';
    EXPECT_EQ(compile_report(re.c_str(), 0, &one, 0).code, BADPAT);
    EXPECT_EQ(one, 'X');
}

TEST(Report, SuccessMatchesLikeRegcomp)
{
    // Expected spans from the worked example of the interface and from
    // hand-checked POSIX and leftmost-greedy readings.
    struct row_t { const char *re; int flags; const char *subject; std::vector<span_t> want; };
    const row_t rows[] = {
        {"(a|ab)(c|bcd)", 0, "abcd", {{0, 4}, {0, 1}, {1, 4}}},
        {"(a|ab)(c|bcd)", NFA, "abcd", {{0, 4}, {0, 1}, {1, 4}}},
        {"(a|ab)(c|bcd)", REGLESS, "abcd", {{0, 4}, {0, 1}, {1, 4}}},
        {"(a|ab)(c|bcd)", NFA | BACKWARD, "abcd", {{0, 4}, {0, 1}, {1, 4}}},
        {"(a|ab)(c|bcd)", LEFTMOST, "abcd", {{0, 4}, {0, 1}, {1, 4}}},
        {"(a|ab)(c|bcd)(d*)", NFA | LEFTMOST, "abcd", {{0, 4}, {0, 1}, {1, 4}, {4, 4}}},
        {"(a|ab)(c|bcd)(d*)", 0, "abcd", {{0, 4}, {0, 2}, {2, 3}, {3, 4}}},
        {"(a*)(b|abc)", STADFA, "abc", {{0, 3}, {0, 0}, {0, 3}}},
        {"(a)|b", NFA | TRIE, "b", {{0, 1}, {-1, -1}}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string(r.re) + " flags " + std::to_string(r.flags));
        char buf[16];
        memset(buf, 'X', sizeof(buf));
        const report_t rep = compile_report(r.re, r.flags, buf, sizeof(buf));
        EXPECT_EQ(rep.code, 0);
        EXPECT_STREQ(buf, "");
        for (bool reporting : {true, false}) {
            std::vector<span_t> got(r.want.size(), span_t{-7, -7});
            ASSERT_EQ(compile_and_match(reporting, r.re, r.flags, r.subject,
                                        got.size(), got.data()), 0);
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].so, r.want[i].so) << i;
                EXPECT_EQ(got[i].eo, r.want[i].eo) << i;
            }
        }
    }
}

size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

TEST(Report, FailingCompilesLeaveTheHeapAlone)
{
    // 10,000 failing compiles over the table's kinds of failure: in the
    // lexer, in the parser (after its stacks grew), at the flags, and at the
    // NFA's size limit after lowering under every kind of automaton.
    const diag_case_t rows[] = {
        {"[[:alpha:]]", 0, BADPAT, ""},
        {"(a|b$)", NFA | LEFTMOST, BADPAT, ""},
        {std::string(600, 'a') + "**", 0, BADPAT, ""},
        {std::string(9999, 'a'), 0, ESIZE, ""},
        {"a**", NFA | BACKWARD | TRIE, BADPAT, ""},
        {"(a{70000}|b){1000}", NFA | BACKWARD, ESIZE, ""},
        {"((a)|b(c{2,4}))*a{67108863}", REGLESS, ESIZE, ""},
        {"((a)|b(c{2,4}))*a{67108863}", NFA | TRIE, ESIZE, ""},
    };
    char buf[256];
    // Warm up: the first calls may allocate what stays for the process.
    for (const diag_case_t &c : rows) compile_report(c.pattern.c_str(), c.flags, buf, sizeof(buf));

    const size_t before = heap_in_use();
    const size_t n = sizeof(rows) / sizeof(rows[0]);
    for (size_t i = 0; i < 10000; ++i) {
        const diag_case_t &c = rows[i % n];
        const report_t r = compile_report(c.pattern.c_str(), c.flags, buf, sizeof(buf));
        ASSERT_EQ(r.code, c.code) << trace(c);
    }
    EXPECT_EQ(heap_in_use(), before);
}

#if TARVO_TEST_ADDRESS_LIMIT
// A sanitizer reserves terabytes of address space, so these tests run in
// plain builds only.

TEST(Report, ExhaustedMemoryIsReportedAndUnwound)
{
    // 10000 alternative groups: each of the two offset matrices of the
    // simulation context needs 1.6 GB, more than the limit allows. The
    // failure comes deep in the pipeline, after the NFA and part of the
    // context exist.
    std::string re = "(a)";
    for (int i = 1; i < 10000; ++i) re += "|(a)";
    const std::string text =
        "tarvo: error: out of memory while compiling regular expression '" + re + "'\n";
    const rlim_t limit = rlim_t(1) << 30;

    const child_result_t child = run_in_child([&re, limit]() {
        address_limit_t cap(limit);
        compile_abandon(re.c_str(), NFA | LEFTMOST);
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.err, text);

    std::vector<char> buf(text.size() + 16);
    size_t before = 0;
    for (int i = 0; i < 4; ++i) {
        // The first round may allocate what stays for the process.
        if (i == 1) before = heap_in_use();
        report_t r;
        {
            address_limit_t cap(limit);
            r = compile_report(re.c_str(), NFA | LEFTMOST, buf.data(), buf.size());
        }
        EXPECT_EQ(r.code, ESPACE);
        EXPECT_TRUE(r.zeroed);
        EXPECT_EQ(std::string(buf.data()), text);
    }
    EXPECT_EQ(heap_in_use(), before);
}
#endif

} // namespace
