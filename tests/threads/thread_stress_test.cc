// Several threads compile and match at once, each with records of its own,
// under several flag sets of both policies; every result is checked against
// the submatches of the conformance tables. Failing compiles through the
// reporting entry point run among them, each thread expecting its own
// message. Built with -fsanitize=thread (make tsan) this shows that the
// compile pipeline shares no mutable state between threads.

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"
#include "tests/report/report_api.h"

namespace {

using namespace tarvo;
using namespace tarvo::test;

struct run_t {
    bool posix;  // which table
    int flags;
};

// One flag set of every kind of compiled form, for both tables.
const run_t RUNS[] = {
    {true, 0},
    {true, STADFA},
    {true, REGLESS},
    {true, NFA},
    {true, NFA | GTOP},
    {true, NFA | KUKLEWICZ},
    {true, NFA | TRIE},
    {true, NFA | BACKWARD},
    {false, LEFTMOST},
    {false, LEFTMOST | STADFA},
    {false, LEFTMOST | REGLESS},
    {false, NFA | LEFTMOST},
    {false, NFA | LEFTMOST | TRIE},
};
const size_t NRUNS = sizeof(RUNS) / sizeof(RUNS[0]);

// Bad patterns whose messages each thread expects back from regcompmsg.
const struct { const char *re; const char *text; } BAD[] = {
    {"(a|b$)", "tarvo: error: anchors are not supported\nsyntax error (on RE (a|b$))"},
    {"[[:alpha:]]", "tarvo: error: character classes not supported\n"
                    "tarvo: error: syntax error: alpha:]]\n\nsyntax error (on RE [[:alpha:]])"},
    {"a{67108863}", "tarvo: error: regular expression is too large: its NFA would need "
                    "more than 67108863 states\n"},
    {"a**", "syntax error (on RE a**)"},
};

struct failure_log_t {
    std::vector<std::string> lines;
    void add(const std::string &s) { if (lines.size() < 20) lines.push_back(s); }
};

// Compiles every case of one table that applies under `run.flags` (every
// `stride`-th one from `first`), matches it and compares the last pair of
// each group with the table.
void run_table(const run_t &run, size_t first, size_t stride, failure_log_t &log)
{
    const conf_case_t *cases = run.posix ? POSIX_CASES : LEFTMOST_CASES;
    const size_t ncases = run.posix ? NPOSIX_CASES : NLEFTMOST_CASES;
    for (size_t i = first; i < ncases; i += stride) {
        const conf_case_t &c = cases[i];
        if (!case_applies(c.cond, run.flags)) continue;
        const std::string where = std::string(c.re) + " on '" + c.subject + "' flags "
            + std::to_string(run.flags);

        std::vector<match_t> want;
        if (c.expect && !last_pairs(c.expect, want)) {
            log.add("malformed expectation: " + where);
            continue;
        }
        compiled_t *re = compile(c.re, run.flags);
        if (!re) {
            log.add("compile failed: " + where);
            continue;
        }
        std::vector<match_t> got(nsub(re), match_t{-7, -7});
        // Twice: the second match must not see the first one's scratch.
        exec(re, c.subject, got.size(), got.data());
        const int result = exec(re, c.subject, got.size(), got.data());
        release(re);

        if (!c.expect) {
            if (result != NOMATCH) log.add("unexpected match: " + where);
            continue;
        }
        if (result != 0 || got.size() < want.size()) {
            log.add("no match: " + where);
            continue;
        }
        for (size_t g = 0; g < want.size(); ++g) {
            if (got[g].rm_so != want[g].rm_so || got[g].rm_eo != want[g].rm_eo) {
                log.add("group " + std::to_string(g) + " differs: " + where);
                break;
            }
        }
    }
}

void run_bad_patterns(size_t seed, failure_log_t &log)
{
    char buf[256];
    for (size_t k = 0; k < 4; ++k) {
        const auto &b = BAD[(seed + k) % (sizeof(BAD) / sizeof(BAD[0]))];
        const report_t r = compile_report(b.re, NFA | LEFTMOST, buf, sizeof(buf));
        if (r.code == 0 || !r.zeroed || strcmp(buf, b.text) != 0) {
            log.add(std::string("wrong report for ") + b.re + ": " + buf);
        }
    }
}

TEST(Threads, CompileAndMatchConcurrently)
{
    // Each thread takes every flag set, starting at a different one, and a
    // different slice of each table, so that at any moment the threads are
    // in different stages of different pipelines.
    const size_t NTHREADS = 6;
    const size_t STRIDE = 3;
    std::vector<failure_log_t> logs(NTHREADS);
    std::atomic<size_t> ready(0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < NTHREADS; ++t) {
        threads.emplace_back([t, &logs, &ready]() {
            ++ready;
            while (ready.load() < NTHREADS) std::this_thread::yield();
            for (size_t k = 0; k < NRUNS; ++k) {
                const run_t &run = RUNS[(t + k) % NRUNS];
                run_table(run, (t + k) % STRIDE, STRIDE, logs[t]);
                run_bad_patterns(t + k, logs[t]);
            }
        });
    }
    for (std::thread &th : threads) th.join();

    for (size_t t = 0; t < NTHREADS; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        for (const std::string &line : logs[t].lines) ADD_FAILURE() << line;
    }
}

TEST(Threads, OneRecordPerThreadMatchesInParallel)
{
    // Records compiled up front on the main thread, then each matched on its
    // own thread many times while the others match theirs.
    struct row_t { const char *re; int flags; const char *subject; const char *expect; };
    const row_t rows[] = {
        {"(a|ab)(c|bcd)(d*)", 0, "abcd", "(0,4),(0,2),(2,3),(3,4)"},
        {"(a|ab)(c|bcd)(d*)", NFA, "abcd", "(0,4),(0,2),(2,3),(3,4)"},
        {"(a|ab)(c|bcd)(d*)", NFA | BACKWARD, "abcd", "(0,4),(0,2),(2,3),(3,4)"},
        {"(a|ab)(c|bcd)(d*)", REGLESS, "abcd", "(0,4),(0,2),(2,3),(3,4)"},
        {"(a|ab)(c|bcd)(d*)", NFA | LEFTMOST, "abcd", "(0,4),(0,1),(1,4),(4,4)"},
        {"(a|ab)(c|bcd)(d*)", LEFTMOST | STADFA, "abcd", "(0,4),(0,1),(1,4),(4,4)"},
    };
    const size_t n = sizeof(rows) / sizeof(rows[0]);
    std::vector<compiled_t *> records(n);
    for (size_t i = 0; i < n; ++i) {
        records[i] = compile(rows[i].re, rows[i].flags);
        ASSERT_NE(records[i], nullptr);
    }
    std::vector<int> bad(n, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < n; ++i) {
        threads.emplace_back([i, &rows, &records, &bad]() {
            std::vector<match_t> want;
            last_pairs(rows[i].expect, want);
            for (int k = 0; k < 200; ++k) {
                std::vector<match_t> got(want.size(), match_t{-7, -7});
                const int r = exec(records[i], rows[i].subject, got.size(), got.data());
                bool same = r == 0;
                for (size_t g = 0; same && g < want.size(); ++g) {
                    same = got[g].rm_so == want[g].rm_so && got[g].rm_eo == want[g].rm_eo;
                }
                if (!same) ++bad[i];
            }
        });
    }
    for (std::thread &th : threads) th.join();
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(bad[i], 0) << rows[i].re << " flags " << rows[i].flags;
        release(records[i]);
    }
}

} // namespace
