// The conformance checker's routines against a scripted library: expected
// texts, the messages of every kind of failure byte for byte, the order of
// calls into the library, the counters, and the whole run with its 21 flag
// sets and exit status.
#include "selfcheck/conformance_check/checker.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/conformance/fake_library.h"
#include "tests/conformance/flags.h"

namespace tarvo {
namespace {

// Runs fn with standard error sent to a temporary file; returns what it wrote.
std::string capture_stderr(const std::function<void()> &fn)
{
    // Flushed first so text buffered before the call goes to the real standard error, not into the
    // capture.
    fflush(stderr);
    FILE *tmp = tmpfile();
    // Descriptor 2 is saved and pointed at the temporary file while fn runs, then put back, so
    // writes through stdio and writes straight to descriptor 2 both land in the file.
    const int saved = dup(2);
    dup2(fileno(tmp), 2);
    fn();
    // Flushed again before restoring, or output fn left buffered would later reach the real
    // standard error instead of the capture.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    // The file was written from its start; rewinding reads it back in full.
    rewind(tmp);
    for (int c; (c = fgetc(tmp)) != EOF;) out += (char)c;
    fclose(tmp);
    return out;
}

struct child_t {
    int status; // exit status, or -1 when the child did not exit normally
    std::string err;
};

// Runs fn in a child process whose exit status is fn's result (as the
// operating system truncates it) and collects its standard error.
child_t run_in_child(const std::function<int()> &fn)
{
    // Flushed before fork so buffered text is not copied into the child and written twice.
    fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) return child_t{-1, "pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The child's standard error becomes the pipe's write end; _exit does not flush stdio,
        // hence the explicit fflush before it.
        dup2(fds[1], 2);
        close(fds[1]);
        const int r = fn();
        fflush(stderr);
        _exit(r);
    }
    // The parent closes its write end so that read returns end of file once the child has exited;
    // with it open the loop would wait forever.
    close(fds[1]);
    child_t c{-1, ""};
    char buf[4096];
    // The pipe is drained before waitpid, so a child that writes more than the pipe holds is not
    // left blocked.
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) c.err.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal leaves status at -1.
    if (WIFEXITED(status)) c.status = WEXITSTATUS(status);
    return c;
}

void reset()
{
    // Clears the scripted library and the checker's global counters, which every test checks from
    // zero.
    fake.reset();
    cases_run = 0;
    cases_failed = 0;
}

TEST(SubmatchText, ParsesWellFormedTexts)
{
    struct row_t { const char *text; submatch_groups_t groups; };
    // Leading zeros are accepted, as is INT64_MAX, the largest offset; a null text means no
    // groups.
    const row_t rows[] = {
        {nullptr, {}},
        {"(0,1)", {{0, 1}}},
        {"(0,0),(?,?)", {{0, 0}, {-1, -1}}},
        {"(0,10),(0,4)(4,8)(8,9)(9,10)", {{0, 10}, {0, 4, 4, 8, 8, 9, 9, 10}}},
        {"(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)", {{0, 2}, {0, 1, 1, 2}, {0, 1, -1, -1}, {-1, -1, 1, 2}}},
        {"(0,9223372036854775807)", {{0, INT64_MAX}}},
        {"(007,12)", {{7, 12}}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "null");
        // Pre-filled with a dummy group, so each row shows that the parser replaces the whole
        // result rather than appending to it.
        submatch_groups_t groups = {{42}};
        EXPECT_TRUE(parse_submatch_string(r.text, groups));
        EXPECT_EQ(r.groups, groups);
    }
}

TEST(SubmatchText, RejectsMalformedTexts)
{
    // Each row must be rejected: empty groups, missing brackets, spaces, signs, a lone '?', nested
    // brackets, trailing text and offsets beyond INT64_MAX.
    const char *const rows[] = {
        "",         // a group without pairs
        "(0,1),",   // the same, at the end
        ",(0,1)",   // and at the start
        "(0,1),,(1,2)",
        "(",
        "(0",
        "(0,",
        "(0,1",
        "(0,1)(",
        "(,)",
        "(0,)",
        "(,1)",
        "(0 ,1)",
        "( 0,1)",
        "(0, 1)",
        "(0;1)",
        "(a,1)",
        "(-1,2)",
        "(?,1)",
        "(1,?)",
        "(?,?",
        "(?)",
        "((0,1))",
        "(0,1)x",
        "(0,1) ",
        " (0,1)",
        "(0,1)(2,3),x",
        "(9223372036854775808,1)", // beyond a signed 64-bit offset
        "(0,99999999999999999999)",
    };
    for (const char *text : rows) {
        SCOPED_TRACE(std::string("'") + text + "'");
        submatch_groups_t groups;
        EXPECT_FALSE(parse_submatch_string(text, groups));
    }
}

TEST(CheckCaseDeathTest, MalformedExpectedTextEndsTheRun)
{
    const char *const rows[] = {"(0,1", "", "(0,1),(1,x)"};
    for (const char *text : rows) {
        SCOPED_TRACE(text);
        reset();
        // check_case ends the process on a malformed expected text, so it runs in a child whose
        // exit status and standard error are examined.
        const child_t c = run_in_child([&] { return check_case(0, "a", "a", text); });
        EXPECT_EQ(1, c.status);
        EXPECT_EQ(std::string("failed to parse submatch string: ") + text + "\n", c.err);
    }
}

TEST(CheckCase, PassesSilentlyAndJudgesTheSecondMatch)
{
    struct row_t {
        const char *name;
        int flags;
        const char *re, *subject, *expect;
        std::vector<const char *> answers; // scripted, in call order
    };
    // Only the second match is judged, so a wrong first answer still passes; under NFA without
    // histories an expected history text is held to its last pair only, here (9,10).
    const row_t rows[] = {
        {"both matches right", 0, "(a)(b)", "ab", "(0,2),(0,1),(1,2)", {"(0,2),(0,1),(1,2)", "(0,2),(0,1),(1,2)"}},
        {"first wrong, second right", 0, "(a)(b)", "ab", "(0,2),(0,1),(1,2)", {"(0,2),(0,2),(1,2)", "(0,2),(0,1),(1,2)"}},
        {"no match twice", flag::NFA, "a", "b", nullptr, {nullptr, nullptr}},
        {"only the last pair without histories", flag::NFA, "(aaaa|aaa|a)+", "aaaaaaaaaa",
         "(0,10),(0,4)(4,8)(8,9)(9,10)", {"(0,10),(9,10)", "(0,10),(9,10)"}},
        {"whole histories", flag::SUBHIST, "(a)*", "aa", "(0,2),(0,1)(1,2)", {"(0,2),(0,1)(1,2)", "(0,2),(0,1)(1,2)"}},
        {"no match twice with histories", flag::SUBHIST, "a", "b", nullptr, {nullptr, nullptr}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        reset();
        for (const char *a : r.answers) fake.answers.push_back(answer(a));
        int result = -1;
        const std::string err = capture_stderr([&] { result = check_case(r.flags, r.re, r.subject, r.expect); });
        EXPECT_EQ(0, result);
        EXPECT_EQ("", err);
        EXPECT_EQ(1u, cases_run);
        EXPECT_EQ(0u, cases_failed);
        // Both scripted answers must be used up, proving the matcher ran twice.
        EXPECT_TRUE(fake.answers.empty()) << "the matcher ran fewer than two times";
        // Every history the checker got from the library must have been freed again.
        EXPECT_EQ(0u, fake.live_histories);
    }
}

TEST(CheckCase, ReportsEveryFailureExactly)
{
    struct row_t {
        const char *name;
        int compile_result;
        int flags;
        const char *re, *subject, *expect;
        std::vector<const char *> answers;
        int result;
        const char *err; // before the "failed" line
    };
    // Wrong submatches return 1, a failed or unexpectedly successful regexec returns
    // flag::NOMATCH, a failed regcomp returns its own result, and under SUBHIST a missing history
    // where a match is expected returns 1.
    const row_t rows[] = {
        {"wrong group under a DFA flag set", 0, 0, "(a)(b)", "ab", "(0,2),(0,1),(1,2)",
         {"(0,2),(0,1),(1,2)", "(0,2),(0,2),(1,2)"}, 1,
         "DFA: incorrect submatch for RE (a)(b) and string ab:\n"
         "\tpmatch[1].rm_so = 0 (expected 0)\n"
         "\tpmatch[1].rm_eo = 2 (expected 1)\n"},
        {"wrong whole match under an NFA flag set", 0, flag::NFA | flag::LEFTMOST, "a*", "aa", "(0,2)", {"(0,1)", "(0,1)"},
         1,
         "NFA: incorrect submatch for RE a* and string aa:\n"
         "\tpmatch[0].rm_so = 0 (expected 0)\n"
         "\tpmatch[0].rm_eo = 1 (expected 2)\n"},
        {"group that should not take part", 0, flag::NFA, "(a)|(a)", "a", "(0,1),(0,1),(?,?)",
         {"(0,1),(0,1),(0,1)", "(0,1),(0,1),(0,1)"}, 1,
         "NFA: incorrect submatch for RE (a)|(a) and string a:\n"
         "\tpmatch[2].rm_so = 0 (expected -1)\n"
         "\tpmatch[2].rm_eo = 1 (expected -1)\n"},
        {"no match where one is expected", 0, 0, "a", "a", "(0,1)", {nullptr}, flag::NOMATCH,
         "DFA: regexec() failed for RE a and string a\n"},
        {"second match fails", 0, flag::NFA, "a", "a", "(0,1)", {"(0,1)", nullptr}, flag::NOMATCH,
         "NFA: regexec() failed for RE a and string a\n"},
        {"match where none is expected", 0, 0, "a", "ab", nullptr, {"(0,1)"}, flag::NOMATCH,
         "DFA: regexec() didn't fail while it should for RE a and string ab\n"},
        {"second attempt matches where none is expected", 0, flag::NFA, "a", "b", nullptr, {nullptr, "(0,1)"},
         flag::NOMATCH, "NFA: regexec() didn't fail while it should for RE a and string b\n"},
        {"first right, second wrong", 0, 0, "(a)", "a", "(0,1),(0,1)", {"(0,1),(0,1)", "(0,1),(?,?)"}, 1,
         "DFA: incorrect submatch for RE (a) and string a:\n"
         "\tpmatch[1].rm_so = -1 (expected 0)\n"
         "\tpmatch[1].rm_eo = -1 (expected 1)\n"},
        {"history too short", 0, flag::SUBHIST, "(a)*", "aa", "(0,2),(0,1)(1,2)", {"(0,2),(1,2)", "(0,2),(1,2)"}, 1,
         "DFA: wrong subhistory-1 length for RE (a)* and string aa: expected 2, have 1\n"},
        {"wrong pair in a history", 0, flag::REGLESS | flag::SUBHIST, "(a)*", "aa", "(0,2),(0,1)(1,2)",
         {"(0,2),(0,1)(1,2)", "(0,2),(0,1)(0,2)"}, 1,
         "DFA: incorrect submatch for RE (a)* and string aa:\n"
         "\tpmatch[1][1].rm_so = 0 (expected 1)\n"
         "\tpmatch[1][1].rm_eo = 2 (expected 2)\n"},
        {"no history where a match is expected", 0, flag::LEFTMOST | flag::SUBHIST, "a", "a", "(0,1)", {nullptr}, 1,
         "DFA: regexec() failed for RE a and string a\n"},
        {"history where no match is expected", 0, flag::SUBHIST, "a", "b", nullptr, {"(0,1)"}, flag::NOMATCH,
         "DFA: regexec() didn't fail while it should for RE a and string b\n"},
        {"regcomp fails", 7, flag::NFA, "a", "a", "(0,1)", {}, 7, "NFA: regcomp() failed for RE a\n"},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        reset();
        // A non-zero compile_result makes regcomp fail, and that row scripts no answers since
        // regexec is never reached.
        fake.compile_result = r.compile_result;
        for (const char *a : r.answers) fake.answers.push_back(answer(a));
        int result = -1;
        const std::string err = capture_stderr([&] { result = check_case(r.flags, r.re, r.subject, r.expect); });
        EXPECT_EQ(r.result, result);
        // Each failure message is followed by the count line for this single case.
        EXPECT_EQ(std::string(r.err) + "failed 1 of 1\n", err);
        EXPECT_EQ(1u, cases_run);
        EXPECT_EQ(1u, cases_failed);
        EXPECT_EQ(0u, fake.live_histories);
    }
}

TEST(CheckCase, CallsTheLibraryInOrder)
{
    struct row_t {
        int flags;
        const char *expect;
        std::vector<const char *> answers;
        std::vector<std::string> calls;
    };
    const int nfa = flag::NFA, subhist = flag::SUBHIST;
    // Under SUBHIST, regfreesub is called on null before the first regparse, and when no match
    // comes back a null history is still released after regfree.
    const row_t rows[] = {
        // regexec gets as many entries as the text has groups, and the
        // compile flags as execution flags.
        {nfa, "(0,2),(0,1),(1,2)", {"(0,2),(0,1),(1,2)", "(0,2),(0,1),(1,2)"},
         {"regcomp 64", "regexec 3 64", "regexec 3 64", "regfree"}},
        {nfa, nullptr, {nullptr, nullptr}, {"regcomp 64", "regexec 0 64", "regexec 0 64", "regfree"}},
        // The first history is released before the second is made, and the
        // second after the record.
        {subhist, "(0,2),(0,1),(1,2)", {"(0,2),(0,1),(1,2)", "(0,2),(0,1),(1,2)"},
         {"regcomp 32768", "regfreesub null", "regparse 3", "regfreesub #1", "regparse 3", "regfree",
          "regfreesub #2"}},
        {subhist, "(0,1)", {nullptr},
         {"regcomp 32768", "regfreesub null", "regparse 1", "regfree", "regfreesub null"}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.expect ? r.expect : "null");
        reset();
        for (const char *a : r.answers) fake.answers.push_back(answer(a));
        capture_stderr([&] { check_case(r.flags, "(a)(b)", "ab", r.expect); });
        EXPECT_EQ(r.calls, fake.calls);
    }
}

TEST(CheckCase, FailedLineCountsCasesRunSoFar)
{
    reset();
    // The second case uses one answer, as its first match already fails; the last case has no
    // answer left and fails as a failed regexec. Each count line covers the cases run up to it: 1
    // of 2, then 2 of 4.
    const std::string err = capture_stderr([] {
        fake.answers.push_back(answer("(0,1)"));
        fake.answers.push_back(answer("(0,1)"));
        check_case(0, "a", "a", "(0,1)");
        fake.answers.push_back(answer("(0,1)"));
        check_case(0, "a", "a", nullptr);
        fake.answers.push_back(answer("(0,1)"));
        fake.answers.push_back(answer("(0,1)"));
        check_case(0, "a", "a", "(0,1)");
        check_case(0, "b", "a", "(0,1)");
    });
    EXPECT_EQ("DFA: regexec() didn't fail while it should for RE a and string a\n"
              "failed 1 of 2\n"
              "DFA: regexec() failed for RE b and string a\n"
              "failed 2 of 4\n",
              err);
    EXPECT_EQ(4u, cases_run);
    EXPECT_EQ(2u, cases_failed);
}

std::vector<uint16_t> units(const std::vector<int> &items)
{
    // Items below 0 are tags (their negation), the others bytes.
    std::vector<uint16_t> u;
    // -3 becomes 0x8003, while 'a' stays as its byte value.
    for (int i : items) u.push_back(i < 0 ? (uint16_t)(0x8000 + -i) : (uint16_t)i);
    return u;
}

TEST(CheckTstring, RendersAndComparesTheSecondResult)
{
    // right renders as "1 3 a 4 2 ", the expected text, and wrong as "1 a 2 ".
    const fake_tstring_t right{true, units({-1, -3, 'a', -4, -2})};
    const fake_tstring_t wrong{true, units({-1, 'a', -2})};
    const fake_tstring_t none{false, {}};
    struct row_t {
        const char *name;
        int compile_result;
        std::vector<fake_tstring_t> results;
        int result;
        const char *err;
    };
    const row_t rows[] = {
        {"right", 0, {right, right}, 0, ""},
        {"first wrong, second right", 0, {wrong, right}, 0, ""},
        {"wrong", 0, {right, wrong}, 1,
         "incorrect t-string for RE (a) and string a:\n\texpect: 1 3 a 4 2 \n\tactual: 1 a 2 \n"},
        {"no first result", 0, {none}, 1, "regtstring() failed for RE (a) and string a\n"},
        {"no second result", 0, {right, none}, 1, "regtstring() failed for RE (a) and string a\n"},
        {"regcomp fails", 3, {}, 3, "[t-string] regcomp() failed for RE (a)\n"},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        reset();
        fake.compile_result = r.compile_result;
        for (const fake_tstring_t &t : r.results) fake.tstrings.push_back(t);
        int result = -1;
        // Only the second result is compared, as the rows "first wrong, second right" and "wrong"
        // show; a missing result at either call fails.
        const std::string err = capture_stderr([&] { result = check_tstring("(a)", "a", "1 3 a 4 2 "); });
        EXPECT_EQ(r.result, result);
        EXPECT_EQ(r.err, err);
        ASSERT_FALSE(fake.compile_flags.empty());
        // Tagged strings are compiled with TSTRING and REGLESS whatever the row.
        EXPECT_EQ(flag::TSTRING | flag::REGLESS, fake.compile_flags[0]);
        // Tagged strings are not table cases.
        EXPECT_EQ(0u, cases_run);
        EXPECT_EQ(0u, cases_failed);
    }
}

TEST(CheckTstring, RendersTagsAboveNineAndBytesAsThemselves)
{
    reset();
    // Tags 10 and above print as their decimal numbers and bytes as themselves, as the expected
    // "... 9 b 10 ..." requires.
    const fake_tstring_t t{true, units({-1, -3, -5, 'a', -6, -7, -9, 'b', -10, -8, -4, -2})};
    fake.tstrings.push_back(t);
    fake.tstrings.push_back(t);
    int result = -1;
    const std::string err =
        capture_stderr([&] { result = check_tstring("(a(b)?)*", "ab", "1 3 5 a 6 7 9 b 10 8 4 2 "); });
    EXPECT_EQ(0, result);
    EXPECT_EQ("", err);
}

// The whole run: 21 flag sets in a fixed order with the right table and its
// conditional cases, then the 13 tagged strings.  Against a library that
// never matches, every case that expects a match fails.
TEST(CheckAll, RunsEveryFlagSetInOrderThenTheTaggedStrings)
{
    // ncases is the number of compiles the fake library sees under that flag set, one per
    // applicable case.
    struct run_t { int flags; size_t ncases; };
    // Applicable cases per flag set: the always-run cases plus the
    // conditional ones whose condition holds.
    const run_t runs[] = {
        {0, 468},
        {flag::STADFA, 468},
        {flag::REGLESS, 468},
        {flag::SUBHIST, 468},
        {flag::REGLESS | flag::SUBHIST, 468},
        {flag::LEFTMOST, 387},
        {flag::LEFTMOST | flag::STADFA, 386},
        {flag::LEFTMOST | flag::REGLESS, 387},
        {flag::LEFTMOST | flag::SUBHIST, 387},
        {flag::LEFTMOST | flag::REGLESS | flag::SUBHIST, 387},
        {flag::NFA, 471},
        {flag::NFA | flag::GTOP, 471},
        {flag::NFA | flag::KUKLEWICZ, 467},
        {flag::NFA | flag::KUKLEWICZ | flag::GTOP, 467},
        {flag::NFA | flag::TRIE, 471},
        {flag::NFA | flag::TRIE | flag::GTOP, 471},
        {flag::NFA | flag::NAIVEPREC, 467},
        {flag::NFA | flag::LEFTMOST, 387},
        {flag::NFA | flag::LEFTMOST | flag::TRIE, 387},
        {flag::NFA | flag::BACKWARD, 461},
        {flag::NFA | flag::BACKWARD | flag::GTOP, 463},
    };
    std::vector<int> expected_flags;
    size_t total = 0, nomatch = 0;
    for (const run_t &r : runs) {
        // The fake library's flag log must hold each set's flags ncases times, in the order of
        // runs.
        expected_flags.insert(expected_flags.end(), r.ncases, r.flags);
        total += r.ncases;
        // Each flag set has 30 cases that expect no match; only these pass against a library that
        // never matches.
        nomatch += 30;
    }
    // The tagged strings come last, each compiled once under TSTRING and REGLESS.
    expected_flags.insert(expected_flags.end(), 13, flag::TSTRING | flag::REGLESS);

    reset();
    int result = -1;
    capture_stderr([&] { result = check_all(); });
    EXPECT_EQ(expected_flags, fake.compile_flags);
    EXPECT_EQ(total, cases_run);
    EXPECT_EQ(total - nomatch, cases_failed);
    // Results are 0, 1 or flag::NOMATCH, joined by bitwise OR; the exit status
    // is what the system keeps of it.
    EXPECT_EQ(flag::NOMATCH, result);
    EXPECT_EQ(255, result & 0xFF);
}

// A deliberately wrong expectation among right ones: its message, the
// "failed" line with the count so far, and a non-zero exit status.
TEST(CheckTable, OneWrongExpectationFailsTheRun)
{
    // The first two cases get two scripted answers each; the third expects no match and has none.
    const conf_case_t cases[] = {
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)", ALWAYS},
        {"(a)|b", "b", "(0,1),(0,1)", ALWAYS}, // wrong: the group does not take part
        {"[a]", "b", nullptr, ALWAYS},
        {"a", "a", "(0,1)", DFA_ONLY}, // skipped under flag::NFA
    };
    reset();
    fake.answers.push_back(answer("(0,4),(0,2),(2,3),(3,4)"));
    fake.answers.push_back(answer("(0,4),(0,2),(2,3),(3,4)"));
    fake.answers.push_back(answer("(0,1),(?,?)"));
    fake.answers.push_back(answer("(0,1),(?,?)"));
    // The table runs in a child so that its exit status and messages can be examined; two cases
    // have run at the failure, hence "failed 1 of 2".
    const child_t c = run_in_child([&] { return check_table(flag::NFA, cases, 4); });
    EXPECT_EQ(1, c.status);
    EXPECT_EQ("NFA: incorrect submatch for RE (a)|b and string b:\n"
              "\tpmatch[1].rm_so = -1 (expected 0)\n"
              "\tpmatch[1].rm_eo = -1 (expected 1)\n"
              "failed 1 of 2\n",
              c.err);
}

} // namespace
} // namespace tarvo
