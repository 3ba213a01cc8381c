// The closures that the Kuklewicz matcher (REG_KUKLEWICZ) and the POSIX trie
// matcher (REG_TRIE) precompute at regcomp for steps that start from one
// configuration: a record that replays them, the same record with them
// dropped (every closure run at match time) and the POSIX matcher with
// precedence tables must agree on every subject; records whose closures
// exceed the budget have none and still agree.

#include <stdint.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/interface/api.h"
#include "tests/kuklewicz/closure_probe.h"

namespace {

using namespace tarvo::test;

const int FLAG_SETS[] = {NFA | KUKLEWICZ, NFA | KUKLEWICZ | GTOP, NFA | TRIE, NFA | TRIE | GTOP};

std::string flag_name(int flags)
{
    std::string s = (flags & KUKLEWICZ) ? "kuklewicz" : "trie";
    return (flags & GTOP) ? s + "/gtop" : s + "/gor1";
}

// Holds a record with its closures, the same record without them and the
// POSIX matcher to one result per subject.
void check_agree(const std::string &re, int flags, const std::vector<std::string> &subjects,
                 bool precomputed)
{
    SCOPED_TRACE("RE '" + re + "' " + flag_name(flags));
    closure_probe_t fast(re.c_str(), flags), run(re.c_str(), flags), posix(re.c_str(), NFA);
    ASSERT_TRUE(fast.ok());
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(posix.ok());
    EXPECT_EQ(fast.precomputed(), precomputed);
    run.drop();
    ASSERT_FALSE(run.precomputed());
    for (const std::string &s : subjects) {
        SCOPED_TRACE("on '" + s + "'");
        const std::string expect = posix.match(s);
        EXPECT_EQ(fast.match(s), expect);
        EXPECT_EQ(run.match(s), expect);
    }
}

TEST(PrecomputedClosures, AgreeOnRealisticRecords)
{
    // Steps from one configuration (long runs inside a group), steps from
    // several (alternatives that share a prefix, as in the octets), empty
    // groups and optional groups that mark their tags absent.
    const struct { const char *re; std::vector<std::string> subjects; } rows[] = {
        {"(([a-z][a-z0-9+.-]*)://([a-z0-9.-]+)(:([0-9]+))?(/[^ ?#\n]*)?([?]([^ #\n]*))?(#([^ \n]*))?\n)*",
         {"http://a.b/c?d#e\n", "ftp://x:21/\nsvn+ssh://h/p/q?\n", "a://b#\nx://y:\n", ""}},
        {"((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])[.](25[0-5]|2[0-4][0-9]|[0-9])\n)*",
         {"255.249\n1.2\n", "250.25\n", "2.255\n199.0\n", "256.1\n"}},
        {"(([^,\n]*),([^,\n]*),([^,\n]*)\n)*", {"a,,b\n,,\n", "x,y\n", "1,2,3\n4,5,6\n"}},
        {"(((GET|POST) ([^ \r\n]*) HTTP/(1[.][01]))\r\n(([A-Za-z-]+): ([^\r\n]*)\r\n)*\r\n)*",
         {"GET /a HTTP/1.1\r\nHost: x\r\n\r\n", "POST  HTTP/1.0\r\n\r\nGET / HTTP/1.1\r\nA: \r\nB-c: d\r\n\r\n"}},
        {"(a|ab)(c|bcd)(d*)", {"abcd", "abcdd", "acd", "abd"}},
        {"((a*)(b|()))*(c?)", {"", "ab", "aab", "abab", "aabc", "bbc", "c"}},
        {"(()|a)*(a|b)*", {"", "a", "aa", "ab", "ba", "aab"}},
        {"((a)|(b)|())*", {"", "ab", "ba", "aab", "abba"}},
    };
    for (const int flags : FLAG_SETS) {
        for (const auto &row : rows) check_agree(row.re, flags, row.subjects, true);
    }
}

// A random pattern of at most `depth` levels of operators over {a, b}.
std::string random_pattern(std::mt19937 &rng, int depth)
{
    static const char *const leaves[] = {"a", "b", "[ab]", "()"};
    static const char *const postfix[] = {"*", "+", "?", "{0,2}", "{2}", "{1,3}"};
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };

    if (depth == 0) return leaves[pick(4)];
    switch (pick(5)) {
    case 0: return random_pattern(rng, depth - 1) + random_pattern(rng, depth - 1);
    case 1: return random_pattern(rng, depth - 1) + "|" + random_pattern(rng, depth - 1);
    case 2: return "(" + random_pattern(rng, depth - 1) + ")";
    case 3: {
        std::string x = random_pattern(rng, depth - 1);
        if (x.size() > 1 && x != "[ab]") x = "(" + x + ")";
        return x + postfix[pick(6)];
    }
    default: return random_pattern(rng, depth - 1);
    }
}

TEST(PrecomputedClosures, AgreeOnRandomRecords)
{
    std::vector<std::string> subjects = {""};
    for (size_t i = 0; subjects.back().size() < 5; ++i) {
        // All subjects over {a, b} up to five letters, shortest first.
        const std::string s = subjects[i];
        subjects.push_back(s + "a");
        subjects.push_back(s + "b");
    }
    std::mt19937 rng(1307);
    for (int n = 0; n < 600; ++n) {
        const std::string re = random_pattern(rng, 1 + n % 5);
        for (const int flags : FLAG_SETS) check_agree(re, flags, subjects, true);
    }
}

TEST(PrecomputedClosures, RecordsOverBudgetRunTheirClosures)
{
    // Each optional copy starts a closure that reaches every later copy:
    // quadratic closures, over the budget. The smaller ones stay within it.
    const struct { const char *re; bool precomputed; } rows[] = {
        {"((a?){60})(a*)", false},
        {"((a?){1,60})*", false},
        {"(a?){80}(b)", false},
        {"((a?){8})(a*)", true},
        {"(a?){8}(b)", true},
    };
    std::vector<std::string> subjects;
    for (size_t n = 0; n <= 90; n += (n < 10 ? 1 : 40)) {
        for (const char *tail : {"", "b", "ab"}) subjects.push_back(std::string(n, 'a') + tail);
    }
    for (const int flags : FLAG_SETS) {
        for (const auto &row : rows) check_agree(row.re, flags, subjects, row.precomputed);
    }
}

TEST(PrecomputedClosures, OccurrenceKeysOrderAsTheListsCompare)
{
    // Every list of up to five occurrences, against the order of the
    // matcher's comparison written out: from the oldest entry (the last)
    // on, the first difference decides, and a list that runs out first
    // is the greater.
    std::vector<std::vector<int32_t>> lists = {{}};
    for (size_t i = 0; lists.back().size() < 5; ++i) {
        for (const int32_t v : {-1, 1}) {
            std::vector<int32_t> l = lists[i];
            l.push_back(v);
            lists.push_back(l);
        }
    }
    lists.push_back(std::vector<int32_t>(38, 1));
    lists.push_back(std::vector<int32_t>(38, -1));
    lists.push_back(std::vector<int32_t>(37, -1));
    auto less = [](const std::vector<int32_t> &l, const std::vector<int32_t> &r) {
        for (size_t i = l.size(), j = r.size(); ; ) {
            if (i == 0) return false;
            if (j == 0) return true;
            const int32_t a = l[--i], b = r[--j];
            if (a != b) return a < b;
        }
    };
    for (const auto &l : lists) {
        for (const auto &r : lists) {
            EXPECT_EQ(occurrence_key(l) < occurrence_key(r), less(l, r));
            EXPECT_EQ(occurrence_key(l) == occurrence_key(r), l == r);
        }
    }
}

} // namespace
