// The compile budget of DFA construction.
//
// Patterns whose DFA would need too many states or bytes end the compile
// through the size-limit error, with status 1, under every DFA row. Each
// runs in a child process whose address space is limited to 1 GiB (in plain
// builds: a sanitizer's reservations are far larger) and whose CPU time is
// limited, so a compile that ran away would fail the test by a signal or an
// out-of-memory message rather than take the machine down.
// Patterns just inside the limits compile and match.
//
// The library is called through the wrapper of tests/interface/api.h.

#include <stdio.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "src/dfa/budget.h"
#include "tests/common/address_limit.h"
#include "tests/interface/api.h"
#include "tests/report/report_api.h"

namespace {

using namespace tarvo::test;

const std::string STATES_TEXT =
    "tarvo: error: regular expression is too large: its DFA would need more "
    "than 20000 states\n";
const std::string BYTES_TEXT =
    "tarvo: error: regular expression is too large: its DFA would need more "
    "than 268435456 bytes\n";

// Compiles in the calling (child) process under the limits. With
// `reporting`, compiles with regcompmsg and writes its result code, a bar and
// its message to standard error instead.
void compile_bounded(const std::string &pattern, int flags, bool reporting)
{
    const rlimit cpu = {120, 120};
    if (TARVO_TEST_ADDRESS_LIMIT) cap_address_space(rlim_t(1) << 30);
    setrlimit(RLIMIT_CPU, &cpu);
    if (!reporting) {
        compile_only(pattern.c_str(), flags);
        exit(0);
    }
    char msg[512];
    const report_t r = compile_report(pattern.c_str(), flags, msg, sizeof(msg));
    fprintf(stderr, "%d|%s", r.code, r.code != 0 && r.zeroed ? msg : "(record not zeroed)");
    exit(0);
}

std::string alternatives(size_t n)
{
    std::string s = "(a)";
    for (size_t i = 1; i < n; ++i) s += "|(a)";
    return s;
}

TEST(DfaBudget, LimitsAreTheDocumentedOnes)
{
    EXPECT_EQ(20000u, tarvo::DFA_MAX_STATES);
    EXPECT_EQ(size_t(256) << 20, tarvo::DFA_MAX_BYTES);
}

TEST(DfaBudgetDeathTest, CheckAcceptsTheLimitsAndRefusesMore)
{
    using tarvo::check_dfa_budget;
    EXPECT_EXIT({
        check_dfa_budget(tarvo::DFA_MAX_STATES, tarvo::DFA_MAX_BYTES);
        exit(0);
    }, testing::ExitedWithCode(0), testing::Eq(std::string()));
    EXPECT_EXIT(check_dfa_budget(tarvo::DFA_MAX_STATES + 1, 0),
                testing::ExitedWithCode(1), testing::Eq(STATES_TEXT));
    EXPECT_EXIT(check_dfa_budget(0, tarvo::DFA_MAX_BYTES + 1),
                testing::ExitedWithCode(1), testing::Eq(BYTES_TEXT));
    // States are checked first.
    EXPECT_EXIT(check_dfa_budget(tarvo::DFA_MAX_STATES + 1, tarvo::DFA_MAX_BYTES + 1),
                testing::ExitedWithCode(1), testing::Eq(STATES_TEXT));
}

struct blowup_case_t {
    const char *name;
    std::string pattern;
    int flags;
    // Either limit may be met first; null: the DFA budget's two messages.
    const std::string *text;
};

std::vector<blowup_case_t> blowup_rows()
{
    const int DFA_ROWS[] = {0, STADFA, LEFTMOST, LEFTMOST | STADFA, REGLESS, LEFTMOST | REGLESS};
    const std::string many = alternatives(20001);
    std::vector<blowup_case_t> rows;
#ifdef TARVO_BUDGET_ALL_ROWS
    for (int f : DFA_ROWS) {
        // 2^17 states.
        rows.push_back({"(a|b)*a(a|b){16}", "(a|b)*a(a|b){16}", f, nullptr});
        // Over 20000 states under every row.
        rows.push_back({"nested counted repetitions", "((a|[^\\x7f\\x7f]{2,3}.){2,3}){3,3}",
                        f, nullptr});
    }
    // POSIX DFAs keep a precedence table of 20001^2 entries; the leftmost
    // staDFA would start with a command per item and tag, 20001 x 40002.
    // (The leftmost register DFA compiles: see ManyAlternativesUnderLeftmost.)
    for (int f : {0, STADFA, REGLESS, LEFTMOST | STADFA}) {
        rows.push_back({"20001 alternatives", many, f, nullptr});
    }
#else
    (void)DFA_ROWS;
    rows.push_back({"(a|b)*a(a|b){16}", "(a|b)*a(a|b){16}", LEFTMOST | REGLESS, nullptr});
    rows.push_back({"20001 alternatives", many, 0, nullptr});
    rows.push_back({"20001 alternatives", many, REGLESS, nullptr});
#endif
    // Found by fuzzing: a window of 29 arbitrary bytes after an unanchored
    // prefix needs a state for every subset of the window (2^30).
    rows.push_back({"window after .*", ".*(/ab.............................cdXXX).*", 0, nullptr});
    // Found by fuzzing: under the leftmost policy the register DFA of these
    // counted groups needs over 20000 states (its registerless DFA and the
    // staDFA far fewer).
    rows.push_back({"counted groups, leftmost", "b{2}((a{0,2}.{2,3}a){2,3}a.)*[ab]+", LEFTMOST,
                    &STATES_TEXT});
    return rows;
}

// Runs compile_bounded in a child; returns its wait status and standard
// error.
int run_child(const std::string &pattern, int flags, bool reporting, std::string &err)
{
    int fd[2];
    if (pipe(fd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        dup2(fd[1], 2);
        compile_bounded(pattern, flags, reporting);
    }
    close(fd[1]);
    err.clear();
    char buf[4096];
    for (ssize_t n; (n = read(fd[0], buf, sizeof(buf))) > 0;) err.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(DfaBudgetDeathTest, BlowUpsEndWithTheSizeLimitMessage)
{
    for (const blowup_case_t &c : blowup_rows()) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        std::string err;
        const int status = run_child(c.pattern, c.flags, false, err);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(1, WEXITSTATUS(status));
        if (c.text) {
            EXPECT_EQ(*c.text, err);
        } else {
            EXPECT_TRUE(err == STATES_TEXT || err == BYTES_TEXT) << err;
        }
    }
}

// The reporting compile returns REG_ESIZE with the same text, leaves the
// record zeroed, and ends within the same bounds.
TEST(DfaBudget, ReportingCompileReturnsTheSizeLimit)
{
    const std::string esize = std::to_string(ESIZE) + "|";
    for (const blowup_case_t &c : blowup_rows()) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        std::string err;
        const int status = run_child(c.pattern, c.flags, true, err);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(0, WEXITSTATUS(status));
        if (c.text) {
            EXPECT_EQ(esize + *c.text, err);
        } else {
            EXPECT_TRUE(err == esize + STATES_TEXT || err == esize + BYTES_TEXT) << err;
        }
    }
}

// REG_NFA records build no DFA, but the NFA simulations precompute their
// closures at regcomp within a budget of their own. 20001 alternatives keep
// one closure of 20001 entries, each of which marks the groups of every
// other alternative absent: its tag operations alone would take gigabytes,
// so the budget must end the precomputation part-way through that closure.
// Each compile runs in a child (CPU-limited; the simulation's tables of
// 20001 x 20001 entries are reserved but never touched here, so an address
// cap does not fit), which exits with 0 if the compile succeeded and its
// resident peak grew by less than 1 GiB, 3 if it grew more, 2 if the
// compile failed. (The peak starts at what the child shares with the test
// process, hence the growth.) Under a sanitizer, which maps large blocks
// afresh and counts its own shadow, only the compile's success is checked.
TEST(NfaBudget, ManyAlternativesCompileWithinTheLimits)
{
    const std::string many = alternatives(20001);
    for (int flags : {NFA, NFA | GTOP, NFA | NAIVEPREC, NFA | LEFTMOST}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit cpu = {120, 120};
            setrlimit(RLIMIT_CPU, &cpu);
            rusage before = {}, after = {};
            getrusage(RUSAGE_SELF, &before);
            const int rc = compile_only(many.c_str(), flags);
            getrusage(RUSAGE_SELF, &after);
            // _exit: the record is not freed, and the status is all the
            // child reports (no leak check at exit under the sanitizers).
            if (rc != 0) _exit(2);
            const bool bounded = after.ru_maxrss - before.ru_maxrss < 1024L * 1024;
            _exit(bounded || !TARVO_TEST_ADDRESS_LIMIT ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_NE(2, WEXITSTATUS(status)) << "the compile failed";
        EXPECT_NE(3, WEXITSTATUS(status)) << "the compile's resident peak grew by 1 GiB or more";
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}

// Many alternatives of one group inside the limits: the registerless DFA
// and the leftmost register DFA have two states and no precedence table,
// and a register DFA marks the groups of the other alternatives absent with
// one negative node per alternative. The first alternative wins under both
// policies (the same match, and an earlier alternative is preferred).
TEST(DfaBudget, ManyAlternativesCompileAndTheFirstWins)
{
    const struct { size_t n; int flags; } rows[] = {
        {20001, LEFTMOST | REGLESS},
        {2000, 0},
        {2000, LEFTMOST},
#ifdef TARVO_BUDGET_ALL_ROWS
        {20001, LEFTMOST},
        {2000, REGLESS},
#endif
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.n) + " flags " + std::to_string(r.flags));
        const std::string p = alternatives(r.n);
        compiled_t *re = compile(p.c_str(), r.flags);
        ASSERT_NE(nullptr, re);
        std::vector<match_t> m(4, match_t{-2, -2});
        ASSERT_EQ(0, exec(re, "a", m.size(), m.data()));
        EXPECT_EQ(0, m[0].rm_so);
        EXPECT_EQ(1, m[0].rm_eo);
        EXPECT_EQ(0, m[1].rm_so);
        EXPECT_EQ(1, m[1].rm_eo);
        for (size_t i = 2; i < m.size(); ++i) {
            EXPECT_EQ(-1, m[i].rm_so);
            EXPECT_EQ(-1, m[i].rm_eo);
        }
        release(re);
    }
}

// Inside the limits: 2^14 + 1 states. On "a" followed by thirteen "b" the
// star takes nothing (the only "a" must be the one before the counted part),
// and the last iteration of the counted group is the last byte.
TEST(DfaBudget, LargeDfaInsideTheLimitsCompilesAndMatches)
{
#ifdef TARVO_BUDGET_ALL_ROWS
    const int rows[] = {0, STADFA, LEFTMOST, LEFTMOST | STADFA, REGLESS, LEFTMOST | REGLESS};
#else
    const int rows[] = {0};
#endif
    const std::string subject = "a" + std::string(13, 'b');
    for (int f : rows) {
        SCOPED_TRACE(f);
        compiled_t *re = compile("(a|b)*a(a|b){13}", f);
        ASSERT_NE(nullptr, re);
        match_t m[3];
        ASSERT_EQ(0, exec(re, subject.c_str(), 3, m));
        EXPECT_EQ(0, m[0].rm_so);
        EXPECT_EQ(14, m[0].rm_eo);
        EXPECT_EQ(-1, m[1].rm_so);
        EXPECT_EQ(-1, m[1].rm_eo);
        EXPECT_EQ(13, m[2].rm_so);
        EXPECT_EQ(14, m[2].rm_eo);
        release(re);
    }
}

} // namespace
