// The closure cache of the backward POSIX matcher and the lazy DFA of its
// forward pass: a record that replays cached closures and DFA steps, the
// same record with both shrunk to one entry and one state (so that they are
// emptied and refilled all the time) and the same record with both dropped
// (every closure and forward step run at match time, whatever way the cache
// and the DFA fill their entries) must report the same
// submatches on every subject, under both closure schedules. Where the
// schedules give the POSIX parse, the forward POSIX matcher must agree too.

#include <stdint.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/backward/cache_probe.h"
#include "tests/common/case_runner.h"
#include "tests/common/pattern_gen.h"
#include "tests/interface/api.h"

namespace {

using namespace tarvo::test;

const int FLAG_SETS[] = {NFA | BACKWARD, NFA | BACKWARD | GTOP};

std::string flag_name(int flags)
{
    return (flags & GTOP) ? "gtop" : "gor1";
}

// Holds the cached, the refilled and the uncached record to one result per
// subject, and (with `posix`) the forward POSIX matcher. Returns the
// cached record's hits, so that callers can check that the cache served.
uint64_t check_agree(const std::string &re, int flags, const std::vector<std::string> &subjects,
                     bool posix)
{
    SCOPED_TRACE("RE '" + re + "' " + flag_name(flags));
    cache_probe_t fast(re.c_str(), flags), small(re.c_str(), flags), run(re.c_str(), flags);
    cache_probe_t fwd(re.c_str(), NFA);
    if (!fast.ok()) {
        EXPECT_FALSE(fwd.ok());
        return 0;
    }
    EXPECT_TRUE(fast.cached());
    small.shrink();
    run.disable();
    for (const std::string &s : subjects) {
        SCOPED_TRACE("on '" + s + "'");
        const std::string expect = run.match(s);
        EXPECT_EQ(fast.match(s), expect);
        EXPECT_EQ(small.match(s), expect);
        if (posix) {
            EXPECT_EQ(fwd.match(s), expect);
        }
    }
    EXPECT_EQ(run.hits() + run.misses(), 0u);
    if (small.misses() > 1) {
        EXPECT_GT(small.flushes(), 0u);
    }
    EXPECT_GT(small.dfa_flushes(), 0u);
    return fast.hits();
}

TEST(BackwardCache, AgreesOnRealisticRecords)
{
    // Long runs inside a group (steps from one configuration), alternatives
    // that share a row (octets), optional groups that mark their tags
    // absent, and loops over whole records. Subjects hold several records,
    // so that later records replay what earlier ones stored.
    const struct { const char *re; std::vector<std::string> subjects; } rows[] = {
        {"(([a-z][a-z0-9+.-]*)://([a-z0-9.-]+)(:([0-9]+))?(/[^ ?#\n]*)?([?]([^ #\n]*))?(#([^ \n]*))?\n)*",
         {"http://a.b/c?d#e\n", "ftp://x:21/\nsvn+ssh://h/p/q?\nhttp://a.b/c?d#e\n",
          "a://b#\nx://y:\n", "", "a://b\na://b:1\na://b/\na://b?q\na://b#f\n"}},
        {"((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])[.](25[0-5]|2[0-4][0-9]|[0-9])\n)*",
         {"1.2\n255.249\n", "199.0\n25.5\n2.25\n", "250.251\n9.9\n10.200\n"}},
        {"(([^,\n]*),([^,\n]*),([^,\n]*)\n)*",
         {"a,b,c\n,,\nxyz,,q\n", "1,22,333\n4444,,\n,5,\n", ",,\n,,\n,,\n"}},
        {"((GET|POST) ([^ \r\n]*)\r\n(([A-Za-z-]+): ([^\r\n]*)\r\n)*\r\n)*",
         {"GET /a\r\nHost: x\r\n\r\nPOST /b\r\n\r\n", "GET /\r\nA: \r\nB-c: d e\r\n\r\n"}},
        {"(([0-9]{2})-([0-9]{2})(T([0-9]{2}))?([.]([0-9]+))?(Z|([+-])([0-9]{2}))\n)*",
         {"12-34T56.789Z\n01-02+03\n", "11-22\n33-44.5-66\n77-88T99Z\n"}},
    };
    for (int flags : FLAG_SETS) {
        for (const auto &row : rows) {
            // GOR1 can break ties between parses that the backward comparison
            // does not tell apart differently from the POSIX parse.
            const uint64_t hits = check_agree(row.re, flags, row.subjects, flags & GTOP);
            EXPECT_GT(hits, 0u) << row.re;
        }
    }
}

TEST(BackwardCache, AgreesOnSmallPatternsAndEverySubject)
{
    // Patterns where one closure meets the same closing tag on several
    // paths, or on one path and not another: empty groups, nested stars,
    // optional and counted groups, and alternatives of different lengths.
    const char *const patterns[] = {
        "(a*)*", "(a*)+", "((a)|b)*", "(a|ab)(c|bcd)?(d*)", "((a*)(b*))*", "(()|a)+b",
        "((a)|(b))*(b)?", "(a?){2,3}(a)", "((ab)|a|b)*", "(a|(b))+(a|b)*", "(()a|b())*",
        "((a|b){2})*(a)?", "((a)*(b)*)+", "(a(b)?)+", "(((a)|b)((a)|b))*",
        // Closures in which a path that writes a closing tag meets one that
        // keeps the row's value, so that the result depends on the class of
        // the row.
        "(b{2}[ab]*)+(b*)*", "((a{2})?((aba{0,2}[ab]{0,2})+)*(){0,2})*", "(a{2}[ab]*)+(a*)*",
        "((b)?(ab*)+)*(a*)*",
    };
    const std::vector<std::string> subjects = all_subjects(6, "abc");
    uint64_t hits = 0;
    for (int flags : FLAG_SETS) {
        for (const char *re : patterns) hits += check_agree(re, flags, subjects, false);
    }
    EXPECT_GT(hits, 0u);
}

TEST(BackwardCache, AgreesOnRandomPatterns)
{
    // Letters and a class over {a, b} (no '.'), repetitions up to {2,}.
    pattern_gen_t gen(20261214, {"a", "b", "[ab]"},
                      {"", "", "*", "+", "?", "{2}", "{0,2}", "{1,2}", "{2,}"});
    const std::vector<std::string> subjects = all_subjects(5, "ab");
    uint64_t hits = 0;
    for (int k = 0; k < 300; ++k) {
        const std::string re = gen.expr(2);
        for (int flags : FLAG_SETS) hits += check_agree(re, flags, subjects, false);
    }
    EXPECT_GT(hits, 0u);
}

} // namespace
