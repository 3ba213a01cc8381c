// tarvo-match as its users run it: a child process with arguments and
// standard input, judged by its standard output, standard error and exit
// status.
//
// Expected submatches come from the conformance tables and from the
// brute-force reference matcher; the tests only lay them out in the tool's
// documented format (a subject line, then "$g = (start,end) text" per group,
// or one line per algorithm under --all).

#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "selfcheck/conformance_check/cases.h"
#include "tests/conformance/flags.h"
#include "tests/reference/refmatch.h"

namespace tarvo {
namespace {

namespace flag = tarvo::flag;

struct tool_result_t {
    int status;  // exit status, or -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

std::string read_all(FILE *f)
{
    std::string s;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

tool_result_t run_tool(const std::vector<std::string> &args, const std::string &input = "")
{
    FILE *in = tmpfile(), *out = tmpfile(), *err = tmpfile();
    if (in == nullptr || out == nullptr || err == nullptr) abort();
    fwrite(input.data(), 1, input.size(), in);
    fflush(in);
    rewind(in);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(TARVO_MATCH_PATH));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) {
        dup2(fileno(in), STDIN_FILENO);
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        execv(TARVO_MATCH_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) abort();
    }
    fclose(in);
    tool_result_t r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
}

// The tool's quoting of subjects and group texts: printable ASCII as itself,
// '"' and '\' escaped, tab and newline as \t and \n, other bytes as \xHH.
std::string quoted(const std::string &s)
{
    std::string r = "\"";
    for (unsigned char c : s) {
        char buf[8];
        if (c == '"' || c == '\\') {
            snprintf(buf, sizeof(buf), "\\%c", c);
        } else if (c == '\t') {
            snprintf(buf, sizeof(buf), "\\t");
        } else if (c == '\n') {
            snprintf(buf, sizeof(buf), "\\n");
        } else if (c >= 0x20 && c < 0x7F) {
            snprintf(buf, sizeof(buf), "%c", c);
        } else {
            snprintf(buf, sizeof(buf), "\\x%02X", c);
        }
        r += buf;
    }
    return r + "\"";
}

typedef std::vector<std::vector<std::pair<long, long>>> groups_t;

// An expected text of the tables: groups separated by ',', each a run of
// "(start,end)" pairs, "(?,?)" for -1.
groups_t parse_expect(const char *text)
{
    groups_t g;
    if (text == nullptr) return g;
    const char *p = text;
    g.emplace_back();
    while (*p != 0) {
        if (*p == ',') {
            g.emplace_back();
            ++p;
            continue;
        }
        EXPECT_EQ(*p, '(') << text;
        if (*p != '(') return g;
        long so = -1, eo = -1;
        if (strncmp(p, "(?,?)", 5) == 0) {
            p += 5;
        } else {
            char *end;
            so = strtol(p + 1, &end, 10);
            eo = strtol(end + 1, &end, 10);
            p = end + 1;
        }
        g.back().push_back({so, eo});
    }
    return g;
}

std::string pair_text(std::pair<long, long> x)
{
    if (x.first == -1) return "(?,?)";
    return "(" + std::to_string(x.first) + "," + std::to_string(x.second) + ")";
}

// The last pair of every group, as regexec reports them; "no match" for none.
std::string summary(const groups_t &g)
{
    if (g.empty()) return "no match";
    std::string s;
    for (size_t i = 0; i < g.size(); ++i) {
        s += (i > 0 ? "," : "") + pair_text(g[i].back());
    }
    return s;
}

struct algorithm_t {
    const char *name;
    int flags;
};

// Every algorithm name the tool must accept, with the flag row it stands for.
const algorithm_t POSIX_ROWS[] = {
    {"tdfa", 0},
    {"stadfa", flag::STADFA},
    {"regless", flag::REGLESS},
    {"nfa", flag::NFA},
    {"nfa-gtop", flag::NFA | flag::GTOP},
    {"nfa-naiveprec", flag::NFA | flag::NAIVEPREC},
    {"kuklewicz", flag::NFA | flag::KUKLEWICZ},
    {"kuklewicz-gtop", flag::NFA | flag::KUKLEWICZ | flag::GTOP},
    {"trie", flag::NFA | flag::TRIE},
    {"trie-gtop", flag::NFA | flag::TRIE | flag::GTOP},
    {"backward", flag::NFA | flag::BACKWARD},
    {"backward-gtop", flag::NFA | flag::BACKWARD | flag::GTOP},
};
const algorithm_t LEFTMOST_ROWS[] = {
    {"tdfa", flag::LEFTMOST},
    {"stadfa", flag::LEFTMOST | flag::STADFA},
    {"regless", flag::LEFTMOST | flag::REGLESS},
    {"nfa", flag::LEFTMOST | flag::NFA},
    {"trie", flag::LEFTMOST | flag::NFA | flag::TRIE},
};

std::vector<algorithm_t> rows(bool leftmost)
{
    if (leftmost) return {std::begin(LEFTMOST_ROWS), std::end(LEFTMOST_ROWS)};
    return {std::begin(POSIX_ROWS), std::end(POSIX_ROWS)};
}

std::string padded(const char *name)
{
    std::string s = name;
    s.resize(15, ' ');
    return s;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> v;
    size_t b = 0;
    for (size_t e; (e = text.find('\n', b)) != std::string::npos; b = e + 1) {
        v.push_back(text.substr(b, e - b));
    }
    if (b < text.size()) v.push_back(text.substr(b));
    return v;
}

std::vector<std::string> policy_args(bool leftmost, std::vector<std::string> rest)
{
    if (leftmost) rest.insert(rest.begin(), "--leftmost");
    return rest;
}

// Rows of a table that a run checks: all of them in the large test; the
// telling rows at the head of each table and a spread of the others in the
// default one.
bool selected(size_t i)
{
#ifdef TARVO_MATCH_ALL_ROWS
    (void)i;
    return true;
#else
    return i < 13 || i % 9 == 0;
#endif
}

// One case that every algorithm of the policy runs: --all prints one line
// per algorithm with the table's submatches and no mark.
void check_all_agree(bool leftmost, const conf_case_t &c)
{
    SCOPED_TRACE(std::string(c.re) + " on " + quoted(c.subject));
    const std::string expect = summary(parse_expect(c.expect));
    std::string want = quoted(c.subject) + ":\n";
    for (const algorithm_t &a : rows(leftmost)) {
        want += "  " + padded(a.name) + " " + expect + "\n";
    }
    const tool_result_t r = run_tool(policy_args(leftmost, {"--all", "--", c.re, c.subject}));
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.expect ? 0 : 1);
}

// A case that only some flag rows run: the rows it applies to print the
// table's submatches; a row that gives something else is marked, and the
// tool exits with 3 exactly when some row is marked.
void check_conditional(bool leftmost, const conf_case_t &c)
{
    SCOPED_TRACE(std::string(c.re) + " on " + quoted(c.subject));
    const std::string expect = summary(parse_expect(c.expect));
    const tool_result_t r = run_tool(policy_args(leftmost, {"--all", "--", c.re, c.subject}));
    const std::vector<algorithm_t> algs = rows(leftmost);
    const std::vector<std::string> ls = lines(r.out);
    ASSERT_EQ(ls.size(), algs.size() + 1) << r.out;
    EXPECT_EQ(ls[0], quoted(c.subject) + ":");
    const std::string mark = "  <- differs";
    bool marked = false;
    for (size_t i = 0; i < algs.size(); ++i) {
        const std::string head = "  " + padded(algs[i].name) + " ";
        ASSERT_EQ(ls[i + 1].substr(0, head.size()), head);
        std::string result = ls[i + 1].substr(head.size());
        const bool m = result.size() >= mark.size()
            && result.compare(result.size() - mark.size(), mark.size(), mark) == 0;
        if (m) result.resize(result.size() - mark.size());
        marked = marked || m;
        if (case_applies(c.cond, algs[i].flags)) {
            EXPECT_EQ(result, expect) << algs[i].name;
        }
    }
    EXPECT_EQ(r.status, marked ? 3 : (c.expect ? 0 : 1));
}

TEST(TarvoMatchTables, PosixRowsAgreeUnderEveryAlgorithm)
{
    for (size_t i = 0; i < NPOSIX_CASES; ++i) {
        const conf_case_t &c = POSIX_CASES[i];
        if (c.cond == ALWAYS && selected(i)) check_all_agree(false, c);
    }
}

TEST(TarvoMatchTables, LeftmostRowsAgreeUnderEveryAlgorithm)
{
    for (size_t i = 0; i < NLEFTMOST_CASES; ++i) {
        const conf_case_t &c = LEFTMOST_CASES[i];
        if (c.cond == ALWAYS && selected(i)) check_all_agree(true, c);
    }
}

// Cases kept from some flag rows because those rows take too long on them
// (the DFA of a deeply nested repetition, say) run through the first row
// they apply to on its own: the library's tables test every row, and one
// slow compile per case is enough for the tool's report.
bool too_slow_for_all(case_cond_t cond)
{
    return cond == DFA_ONLY || cond == NFA_PLAIN || cond == NFA_PLAIN_NOT_BACKWARD_GOR1;
}

void check_first_applicable(bool leftmost, const conf_case_t &c)
{
    const std::string expect = summary(parse_expect(c.expect));
    for (const algorithm_t &a : rows(leftmost)) {
        if (!case_applies(c.cond, a.flags)) continue;
        SCOPED_TRACE(std::string(c.re) + " on " + quoted(c.subject) + " by " + a.name);
        const tool_result_t r = run_tool(policy_args(leftmost,
            {"--algorithm", a.name, "--", c.re, c.subject}));
        const std::vector<std::string> ls = lines(r.out);
        ASSERT_FALSE(ls.empty());
        EXPECT_EQ(ls[0], quoted(c.subject) + ": " + expect);
        EXPECT_EQ(r.status, c.expect ? 0 : 1);
        break;
    }
}

TEST(TarvoMatchTables, ConditionalRowsAreMarkedHonestly)
{
    struct table_t { bool leftmost; const conf_case_t *cases; size_t n; };
    const table_t tables[] = {{false, POSIX_CASES, NPOSIX_CASES},
                              {true, LEFTMOST_CASES, NLEFTMOST_CASES}};
    for (const table_t &t : tables) {
        for (size_t i = 0; i < t.n; ++i) {
            const conf_case_t &c = t.cases[i];
            if (c.cond == ALWAYS) continue;
#ifndef TARVO_MATCH_ALL_ROWS
            // The two rows on which the backward GOR1 matcher is known to
            // give other submatches; every conditional row in the large run.
            if (c.cond != NOT_BACKWARD_GOR1) continue;
#endif
            if (too_slow_for_all(c.cond)) {
                check_first_applicable(t.leftmost, c);
            } else {
                check_conditional(t.leftmost, c);
            }
        }
    }
}

// --history prints every pair of every group, which is what the tables list.
TEST(TarvoMatchTables, HistoriesAreTheTablesPairs)
{
    struct table_t { bool leftmost; const conf_case_t *cases; size_t n; };
    const table_t tables[] = {{false, POSIX_CASES, NPOSIX_CASES},
                              {true, LEFTMOST_CASES, NLEFTMOST_CASES}};
    for (const table_t &t : tables) {
        for (size_t i = 0; i < t.n; ++i) {
            const conf_case_t &c = t.cases[i];
            if (c.cond != ALWAYS || !(i < 13 || i % 9 == 0)) continue;
            for (const char *alg : {"tdfa", "regless", "nfa"}) {
                SCOPED_TRACE(std::string(c.re) + " on " + quoted(c.subject) + " by " + alg);
                const tool_result_t r = run_tool(policy_args(t.leftmost,
                    {"--history", "--algorithm", alg, "--", c.re, c.subject}));
                const std::vector<std::string> ls = lines(r.out);
                ASSERT_FALSE(ls.empty());
                EXPECT_EQ(ls[0], quoted(c.subject) + ": "
                          + (c.expect ? std::string(c.expect) : "no match"));
                EXPECT_EQ(r.status, c.expect ? 0 : 1);
            }
        }
    }
}

// The tagged string of each tagged-string case: the table's rendering lists
// tag numbers and subject bytes separated by blanks; the tool writes a tag
// as <n> and a byte as itself.
TEST(TarvoMatchTables, TaggedStringsAreTheTablesRenderings)
{
    for (size_t i = 0; i < NTSTRING_CASES; ++i) {
        const tstring_case_t &c = TSTRING_CASES[i];
        SCOPED_TRACE(std::string(c.re) + " on " + c.subject);
        std::string want = "  tagged: ";
        for (const char *p = c.expect; *p != 0;) {
            const char *e = strchr(p, ' ');
            const std::string tok(p, static_cast<size_t>(e - p));
            const bool tag = !tok.empty() && isdigit(static_cast<unsigned char>(tok[0]));
            want += tag ? "<" + tok + ">" : tok;
            p = e + 1;
        }
        const tool_result_t r = run_tool({"--tstring", "--", c.re, c.subject});
        const std::vector<std::string> ls = lines(r.out);
        ASSERT_FALSE(ls.empty());
        EXPECT_EQ(ls.back(), want);
        EXPECT_EQ(r.status, 0);
    }
}

// The full report of one subject, every group with its text, against the
// brute-force reference: absent groups, no match, and bytes 0x80-0xFF both
// in the pattern and in the subject (printed escaped).
TEST(TarvoMatch, ReportsMatchTheReference)
{
    struct row_t { const char *re; std::string subject; };
    const row_t ROWS[] = {
        {"(a|ab)(c|bcd)", "abcd"},
        {"(a|ab)(c|bcd)(d*)", "abcd"},
        {"((a)|(b))*", "ab"},
        {"(a)|(b)", "b"},
        {"a(b)?c", "ac"},
        {"[a]", "b"},
        {"(y){1,2}y", "y"},
        {"([\\x80-\\xff]+)(z)?", "\xC3\xA9!"},
        {"(.)(.*)", "\xFF\x80\x7F\"\\"},
        {"(.*)", "tab\there"},
    };
    for (refmatch::policy_t pol : {refmatch::policy_t::POSIX, refmatch::policy_t::LEFTMOST}) {
        const bool leftmost = pol == refmatch::policy_t::LEFTMOST;
        for (const row_t &row : ROWS) {
            refmatch::pattern_t pat;
            std::string error;
            ASSERT_TRUE(refmatch::compile(row.re, pat, error)) << error;
            const refmatch::result_t ref = refmatch::match(pat, row.subject, pol);

            std::string want = quoted(row.subject) + ": ";
            if (!ref.matched) {
                want += "no match\n";
            } else {
                groups_t g;
                for (const auto &h : ref.history) {
                    g.emplace_back();
                    for (const auto &x : h) g.back().push_back({x.first, x.second});
                }
                want += summary(g) + "\n";
                for (size_t i = 0; i < g.size(); ++i) {
                    const auto x = g[i].back();
                    want += "  $" + std::to_string(i) + " = " + pair_text(x);
                    want += x.first == -1 ? std::string(" absent")
                        : " " + quoted(row.subject.substr(static_cast<size_t>(x.first),
                                       static_cast<size_t>(x.second - x.first)));
                    want += "\n";
                }
            }
            for (const algorithm_t &a : rows(leftmost)) {
                SCOPED_TRACE(std::string(row.re) + " on " + quoted(row.subject) + " by "
                             + a.name + (leftmost ? " (leftmost)" : ""));
                const tool_result_t r = run_tool(policy_args(leftmost,
                    {"--algorithm", a.name, "--", row.re, row.subject}));
                EXPECT_EQ(r.out, want);
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.status, ref.matched ? 0 : 1);
            }
        }
    }
}

// Subjects from standard input, one per line, are the same as arguments;
// the status is 0 when any subject matched and 1 when none did.
TEST(TarvoMatch, SubjectsFromStandardInput)
{
    const tool_result_t args = run_tool({"(a|ab)(c|bcd)", "abcd", "x\xE9", ""});
    const tool_result_t in = run_tool({"(a|ab)(c|bcd)"}, "abcd\nx\xE9\n\n");
    EXPECT_EQ(in.out, args.out);
    EXPECT_EQ(in.status, 0);
    EXPECT_EQ(args.out,
              "\"abcd\": (0,4),(0,1),(1,4)\n"
              "  $0 = (0,4) \"abcd\"\n  $1 = (0,1) \"a\"\n  $2 = (1,4) \"bcd\"\n"
              "\"x\\xE9\": no match\n\"\": no match\n");

    const tool_result_t none = run_tool({"(a|ab)(c|bcd)"}, "abx\nx\n");
    EXPECT_EQ(none.out, "\"abx\": no match\n\"x\": no match\n");
    EXPECT_EQ(none.status, 1);
}

// A bad pattern prints the library's message (ended by a newline) and
// nothing else, with status 2, whatever the tool was asked to do.
TEST(TarvoMatch, BadPatternsExitWithTwo)
{
    struct row_t { const char *re, *message; };
    const row_t ROWS[] = {
        {"a**", "syntax error (on RE a**)\n"},
        {"(|a)", "syntax error (on RE (|a))\n"},
        {"", "syntax error (on RE )\n"},
        {"^a", "tarvo: error: anchors are not supported\nsyntax error (on RE ^a)\n"},
        {"a{4294967295}",
         "tarvo: error: repetition count overflow\nsyntax error (on RE a{4294967295})\n"},
    };
    const std::vector<std::vector<std::string>> modes = {
        {}, {"--all"}, {"--leftmost", "--algorithm", "nfa"}, {"--explain"},
        {"--dot", "dfa"}, {"--history", "--tstring"}};
    for (const row_t &row : ROWS) {
        for (const auto &mode : modes) {
            std::vector<std::string> args = mode;
            args.push_back("--");
            args.push_back(row.re);
            if (mode.empty() || mode[0] != "--dot") args.push_back("a");
            SCOPED_TRACE(std::string(row.re) + " with " + (mode.empty() ? "" : mode[0]));
            const tool_result_t r = run_tool(args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, row.message);
        }
    }
}

TEST(TarvoMatch, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> ROWS = {
        {},
        {"--frobnicate", "a"},
        {"--algorithm"},
        {"--algorithm", "dfa", "a", "a"},
        {"--leftmost", "--algorithm", "kuklewicz", "a", "a"},
        {"--leftmost", "--algorithm", "backward", "a", "a"},
        {"--dot", "tree", "a"},
        {"--dot", "nfa", "a", "a"},
        {"--all", "--algorithm", "nfa", "a", "a"},
    };
    for (const auto &args : ROWS) {
        std::string trace;
        for (const std::string &a : args) trace += a + " ";
        SCOPED_TRACE(trace);
        const tool_result_t r = run_tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("tarvo-match: ", 0), 0u) << r.err;
    }
    const tool_result_t help = run_tool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const algorithm_t &a : POSIX_ROWS) {
        EXPECT_NE(help.out.find(std::string(" ") + a.name), std::string::npos) << a.name;
    }
}

// --explain on patterns small enough to count by hand.
//
// "a": one RAN state and its FIN (2 NFA states); the DFA has the initial
// state and the state after 'a', which is final and has no arcs (2). No
// tags, so no registers. Minimisation keeps both (one is final, the other
// not). The initial state is the only fill point: one transition and the
// matcher runs out (length 1). Every subject that does not start with 'a'
// stops in the initial state without a rule: the one undefined path is the
// class of every byte but 0x61; the pattern cannot match the empty string.
//
// "a*" lowers to ALT(ITER(a, 1, many), NIL): the FIN, the loop ALT, the RAN
// and the outer ALT (4). The initial state is final and loops on 'a' to a
// state with the same NFA kernel and no tags, so it is the only one (1),
// and stays alone after minimisation. It is on a cycle: a fill point,
// reached again after one transition (length 1). It matches the empty
// string, and every input stops in an accepting state, so there is no
// undefined control flow.
//
// "a{2,3}": a a (a)?: three RAN states, one ALT for the optional copy, the
// FIN (5). DFA states after 0, 1, 2 and 3 letters; those after 2 and 3 are
// final, the last has no arcs (4). No two are equivalent: 0 and 1 need
// different numbers of letters to accept, 2 has an arc and 3 has none (4
// after minimisation). No cycle: the initial state is the one fill point,
// with the longest run of transitions, 3. Undefined control flow for a
// first byte other than 'a' and for 'a' followed by one; after "aa" the
// DFA accepts.
//
// "(a)*": the body is TAG(open) RAN TAG(close) (3 states), the loop ALT, the
// outer ALT, the FIN, and on the skipping branch the two tags marked absent
// by the default-tag pass (2): 8 NFA states. The DFA has the initial state
// (final: no iteration) and the state after one or more 'a', which loops on
// itself (2). After optimisation one register remains: the closing tag is
// either the end of the match or absent depending on the path, so it needs
// one; the opening tag is always one byte before it (the body is one byte)
// and is computed from it. The two states end with different final
// commands (no value against the position), so minimisation keeps both.
// Both are fill points: from either, one transition reaches the state on
// the cycle. It matches the empty string.
//
// "(a*)(b)": TAG a* TAG is 2 + 3 states (a* without its FIN), TAG b TAG is
// 3, plus the FIN: 9 NFA states.
TEST(TarvoMatch, ExplainFiguresWorkedOutByHand)
{
    const std::string EMPTY = "warning: rule matches empty string [-Wmatch-empty-string]";
    const std::string UNDEFINED = "warning: control flow is undefined for strings that match ";
    const std::string USE_DEFAULT = ", use default rule '*' [-Wundefined-control-flow]";
    struct row_t { const char *re; std::vector<std::string> lines, absent; };
    const row_t ROWS[] = {
        {"a", {"NFA states: 2", "DFA states: 2", "registers before tag optimisation: 0",
               "registers after tag optimisation: 0",
               "DFA states after minimisation (table): 2",
               "DFA states after minimisation (Moore): 2",
               "fill points: state 0 (length 1)",
               UNDEFINED + "'[\\x0-\\x60\\x62-\\xFF]'" + USE_DEFAULT},
         {EMPTY}},
        {"a*", {"NFA states: 4", "DFA states: 1", "registers before tag optimisation: 0",
                "registers after tag optimisation: 0",
                "DFA states after minimisation (table): 1",
                "DFA states after minimisation (Moore): 1",
                "fill points: state 0 (length 1)", EMPTY},
         {}},
        {"a{2,3}", {"NFA states: 5", "DFA states: 4", "registers before tag optimisation: 0",
                    "registers after tag optimisation: 0",
                    "DFA states after minimisation (table): 4",
                    "DFA states after minimisation (Moore): 4",
                    "fill points: state 0 (length 3)",
                    UNDEFINED, "\t'[\\x0-\\x60\\x62-\\xFF]'",
                    "\t'\\x61 [\\x0-\\x60\\x62-\\xFF]'", USE_DEFAULT},
         {EMPTY}},
        // One negative node marks the skipped group's two tags absent.
        {"(a)*", {"NFA states: 7", "DFA states: 2", "registers after tag optimisation: 1",
                  "DFA states after minimisation (table): 2",
                  "DFA states after minimisation (Moore): 2",
                  "fill points: state 0 (length 1), state 1 (length 1)", EMPTY},
         {}},
        {"(a*)(b)", {"NFA states: 9"}, {}},
    };
    for (const row_t &row : ROWS) {
        SCOPED_TRACE(row.re);
        const tool_result_t r = run_tool({"--explain", "--", row.re});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> ls = lines(r.out);
        for (const std::string &l : row.lines) {
            EXPECT_NE(std::find(ls.begin(), ls.end(), l), ls.end()) << l << "\n" << r.out;
        }
        for (const std::string &l : row.absent) {
            EXPECT_EQ(std::find(ls.begin(), ls.end(), l), ls.end()) << l << "\n" << r.out;
        }
        // No undefined control flow where every input ends in a rule.
        if (std::string(row.re) == "a*" || std::string(row.re) == "(a)*") {
            EXPECT_EQ(r.out.find(UNDEFINED), std::string::npos) << r.out;
        }
    }
    // Figures come first, then the subjects' reports.
    const tool_result_t r = run_tool({"--explain", "a", "a", "b"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("NFA states: 2\n"), std::string::npos);
    EXPECT_NE(r.out.find("\"a\": (0,1)\n  $0 = (0,1) \"a\"\n\"b\": no match\n"), std::string::npos);
}

bool have_program(const char *name)
{
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// --dot output rendered by Graphviz: the SVG parses as XML and has one node
// per state (plus the entry point) and one edge per arc, counted by hand.
//
// NFA of "(a)*" (8 states, see above): two ALT states with two arcs each,
// one RAN, four TAG states and the entry arrow: 9 edges... plus the FIN,
// which has none; 8 + 1 = 9 nodes and 2 * 2 + 1 + 4 + 1 = 10 edges.
// DFA of "(a)*": 2 states, the entry arrow, 0 -a-> 1 and 1 -a-> 1: 3 nodes,
// 3 edges. DFA of "a": 2 states, entry and 0 -a-> 1: 3 nodes, 2 edges.
TEST(TarvoMatch, DotOutputRendersWithGraphviz)
{
    if (!have_program("dot") || !have_program("python3")) {
        GTEST_SKIP() << "Graphviz dot or python3 is not installed";
    }
    struct row_t { const char *kind, *re; int nodes, edges; };
    const row_t ROWS[] = {
        {"nfa", "(a)*", 8, 9},
        {"dfa", "(a)*", 3, 3},
        {"dfa", "a", 3, 2},
        {"nfa", "(a|ab)(c|bcd)", -1, -1},
        {"dfa", "(a|ab)(c|bcd)", -1, -1},
        {"dfa", "([\\x00-\\x1f\"\\\\]|x)*", -1, -1},
    };
    char dir[] = "/tmp/tarvo_match_dotXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const row_t &row : ROWS) {
        SCOPED_TRACE(std::string(row.kind) + " of " + row.re);
        const tool_result_t r = run_tool({"--dot", row.kind, "--", row.re});
        ASSERT_EQ(r.status, 0);
        const std::string gv = std::string(dir) + "/g.gv", svg = std::string(dir) + "/g.svg";
        FILE *f = fopen(gv.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fwrite(r.out.data(), 1, r.out.size(), f);
        fclose(f);
        ASSERT_EQ(system(("dot -Tsvg " + gv + " -o " + svg).c_str()), 0) << r.out;
        const std::string count = "python3 -c \"import sys, xml.etree.ElementTree as E\n"
            "g = E.parse(sys.argv[1]).getroot()\n"
            "c = lambda k: sum(1 for e in g.iter() if e.get('class') == k)\n"
            "sys.exit(0 if (" + std::to_string(row.nodes) + " < 0 or c('node') == "
            + std::to_string(row.nodes) + ") and (" + std::to_string(row.edges)
            + " < 0 or c('edge') == " + std::to_string(row.edges) + ") else 1)\" " + svg;
        EXPECT_EQ(system(count.c_str()), 0) << r.out;
        unlink(gv.c_str());
        unlink(svg.c_str());
    }
    rmdir(dir);
}

} // namespace
} // namespace tarvo
