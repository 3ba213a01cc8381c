// Both conformance tables through every flag set whose matcher is in place,
// against the real library.  A matcher joins by one line in the lists below
// once it passes its table; when all 21 flag sets are listed, the
// conformance_check program itself runs in CTest as well.
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "selfcheck/conformance_check/checker.h"
#include "tests/conformance/flags.h"

namespace tarvo {
namespace {

// Flag sets of the POSIX table whose matchers pass it; each matcher joins
// by one line, for instance "flag::NFA | flag::GTOP,".
const std::vector<int> IMPLEMENTED_POSIX_FLAGS = {
    0,
    flag::STADFA,
    flag::REGLESS,
    flag::SUBHIST,
    flag::REGLESS | flag::SUBHIST,
    flag::NFA,
    flag::NFA | flag::GTOP,
    flag::NFA | flag::KUKLEWICZ,
    flag::NFA | flag::KUKLEWICZ | flag::GTOP,
    flag::NFA | flag::TRIE,
    flag::NFA | flag::TRIE | flag::GTOP,
    flag::NFA | flag::NAIVEPREC,
    flag::NFA | flag::BACKWARD,
    flag::NFA | flag::BACKWARD | flag::GTOP,
};

// Flag sets of the leftmost table whose matchers pass it; each matcher
// joins by one line.
const std::vector<int> IMPLEMENTED_LEFTMOST_FLAGS = {
    flag::NFA | flag::LEFTMOST,
    flag::NFA | flag::LEFTMOST | flag::TRIE,
    flag::LEFTMOST,
    flag::LEFTMOST | flag::STADFA,
    flag::LEFTMOST | flag::REGLESS,
    flag::LEFTMOST | flag::SUBHIST,
    flag::LEFTMOST | flag::REGLESS | flag::SUBHIST,
};

// The checker asks regparse for histories under the DFA flag sets only; every
// NFA flag set answers it too, with the same histories.
const std::vector<int> NFA_HISTORY_POSIX_FLAGS = {
    flag::NFA | flag::SUBHIST,
    flag::NFA | flag::GTOP | flag::SUBHIST,
    flag::NFA | flag::KUKLEWICZ | flag::SUBHIST,
    flag::NFA | flag::KUKLEWICZ | flag::GTOP | flag::SUBHIST,
    flag::NFA | flag::TRIE | flag::SUBHIST,
    flag::NFA | flag::TRIE | flag::GTOP | flag::SUBHIST,
    flag::NFA | flag::NAIVEPREC | flag::SUBHIST,
    flag::NFA | flag::BACKWARD | flag::SUBHIST,
    flag::NFA | flag::BACKWARD | flag::GTOP | flag::SUBHIST,
};
const std::vector<int> NFA_HISTORY_LEFTMOST_FLAGS = {
    flag::NFA | flag::LEFTMOST | flag::SUBHIST,
    flag::NFA | flag::LEFTMOST | flag::TRIE | flag::SUBHIST,
};

// Whether regtstring answers the tagged-string cases.
const bool TSTRING_IMPLEMENTED = true;

std::string flag_name(int flags)
{
    static const struct { int bit; const char *name; } NAMES[] = {
        {flag::NFA, "REG_NFA"}, {flag::LEFTMOST, "REG_LEFTMOST"}, {flag::TRIE, "REG_TRIE"},
        {flag::GTOP, "REG_GTOP"}, {flag::NAIVEPREC, "REG_NAIVEPREC"}, {flag::BACKWARD, "REG_BACKWARD"},
        {flag::KUKLEWICZ, "REG_KUKLEWICZ"}, {flag::STADFA, "REG_STADFA"}, {flag::REGLESS, "REG_REGLESS"},
        {flag::SUBHIST, "REG_SUBHIST"}, {flag::TSTRING, "REG_TSTRING"},
    };
    std::string s;
    for (const auto &n : NAMES) {
        if (flags & n.bit) s += (s.empty() ? "" : " | ") + std::string(n.name);
    }
    return s.empty() ? "no flags" : s;
}

void run_table(const std::vector<int> &flag_sets, const conf_case_t *cases, size_t ncases)
{
    for (int flags : flag_sets) {
        SCOPED_TRACE(flag_name(flags));
        for (size_t i = 0; i < ncases; ++i) {
            const conf_case_t &c = cases[i];
            if (!case_applies(c.cond, flags)) continue;
            SCOPED_TRACE(std::string(c.re) + " on '" + c.subject + "'");
            EXPECT_EQ(0, check_case(flags, c.re, c.subject, c.expect));
        }
    }
}

TEST(Conformance, ListedFlagSetsAreRunsOfTheChecker)
{
    for (int posix = 0; posix < 2; ++posix) {
        for (int flags : posix ? IMPLEMENTED_POSIX_FLAGS : IMPLEMENTED_LEFTMOST_FLAGS) {
            SCOPED_TRACE(flag_name(flags));
            bool found = false;
            for (size_t i = 0; i < NCHECK_RUNS; ++i) {
                found |= CHECK_RUNS[i].flags == flags && CHECK_RUNS[i].posix == (posix != 0);
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST(Conformance, PosixTable)
{
    run_table(IMPLEMENTED_POSIX_FLAGS, POSIX_CASES, NPOSIX_CASES);
}

TEST(Conformance, LeftmostTable)
{
    run_table(IMPLEMENTED_LEFTMOST_FLAGS, LEFTMOST_CASES, NLEFTMOST_CASES);
}

// The cases that run with REG_NFA alone give the last value of each group,
// not its history (their histories are checked through the DFA-only
// variant of the same expression), so these runs skip them.
TEST(Conformance, HistoriesUnderNfaFlagSets)
{
    std::vector<conf_case_t> posix, leftmost;
    for (size_t i = 0; i < NPOSIX_CASES; ++i) {
        const case_cond_t c = POSIX_CASES[i].cond;
        if (c != NFA_PLAIN && c != NFA_PLAIN_NOT_BACKWARD_GOR1) posix.push_back(POSIX_CASES[i]);
    }
    EXPECT_EQ(posix.size() + 4, NPOSIX_CASES);
    run_table(NFA_HISTORY_POSIX_FLAGS, posix.data(), posix.size());
    run_table(NFA_HISTORY_LEFTMOST_FLAGS, LEFTMOST_CASES, NLEFTMOST_CASES);
}

TEST(Conformance, TaggedStrings)
{
    if (!TSTRING_IMPLEMENTED) GTEST_SKIP() << "regtstring is not answering yet";
    for (size_t i = 0; i < NTSTRING_CASES; ++i) {
        const tstring_case_t &t = TSTRING_CASES[i];
        SCOPED_TRACE(std::string(t.re) + " on '" + t.subject + "'");
        EXPECT_EQ(0, check_tstring(t.re, t.subject, t.expect));
    }
}

// A deliberately wrong expectation among right ones, against a real matcher:
// its message, the "failed" line with the count so far, and a non-zero exit
// status for the run, which happens in a child process as the program would.
TEST(Conformance, WrongExpectationFailsTheRun)
{
    if (IMPLEMENTED_LEFTMOST_FLAGS.empty()) GTEST_SKIP() << "no leftmost matcher listed yet";
    const int flags = IMPLEMENTED_LEFTMOST_FLAGS[0];
    const conf_case_t cases[] = {
        {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,1),(1,4),(4,4)", ALWAYS},
        {"(a)|b", "b", "(0,1),(0,1)", ALWAYS}, // wrong: the group does not take part
        {"[a]", "b", nullptr, ALWAYS},
    };

    fflush(stderr);
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        cases_run = cases_failed = 0;
        const int r = check_table(flags, cases, 3);
        fflush(stderr);
        _exit(r);
    }
    close(fds[1]);
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) err.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    const std::string kind = (flags & flag::NFA) ? "NFA" : "DFA";
    EXPECT_EQ(kind + ": incorrect submatch for RE (a)|b and string b:\n"
                     "\tpmatch[1].rm_so = -1 (expected 0)\n"
                     "\tpmatch[1].rm_eo = -1 (expected 1)\n"
                     "failed 1 of 2\n",
              err);
}

} // namespace
} // namespace tarvo
