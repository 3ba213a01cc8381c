// The DFA matchers through the library's interface: the tagged DFA and the
// registerless DFA under both policies, regexec against rows whose
// expectations come from the conformance tables' telling rows or from the
// brute-force reference, and the edge cases of the matchers' loops.
// regparse and regtstring are checked against the reference's whole
// histories and tagged strings.

#include <stdint.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/common/address_limit.h"
#include "tests/dfa_exec/hist_api.h"
#include "tests/interface/api.h"
#include "tests/reference/refmatch.h"

namespace {

using namespace tarvo::test;
namespace ref = tarvo::refmatch;

// The DFA flag sets of each policy that regcomp accepts.
const int POSIX_DFA_FLAGS[] = {0, STADFA, REGLESS, SUBHIST, REGLESS | SUBHIST, REGLESS | TSTRING};
const int LEFTMOST_DFA_FLAGS[] = {LEFTMOST, LEFTMOST | STADFA, LEFTMOST | REGLESS, LEFTMOST | SUBHIST,
                                  LEFTMOST | REGLESS | SUBHIST};

std::string text(const std::vector<match_t> &m)
{
    std::string s;
    for (size_t i = 0; i < m.size(); ++i) {
        if (i) s += ",";
        if (m[i].rm_so == -1 && m[i].rm_eo == -1) {
            s += "(?,?)";
        } else {
            s += "(" + std::to_string(m[i].rm_so) + "," + std::to_string(m[i].rm_eo) + ")";
        }
    }
    return s;
}

std::string text(const histories_t &h)
{
    std::string s;
    for (size_t i = 0; i < h.size(); ++i) {
        if (i) s += ",";
        for (const auto &p : h[i]) {
            if (p.first == -1 && p.second == -1) {
                s += "(?,?)";
            } else {
                s += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
            }
        }
    }
    return s;
}

// The last pair of every group of a submatch text: what regexec reports.
std::string last_pairs(const std::string &history)
{
    std::string out;
    size_t i = 0;
    while (i < history.size()) {
        // A group is a run of pairs; the comma after its last ')' ends it.
        size_t end = i;
        size_t last = i;
        while (end < history.size() && history[end] == '(') {
            last = end;
            end = history.find(')', end) + 1;
        }
        if (!out.empty()) out += ",";
        out += history.substr(last, end - last);
        i = end + 1;
    }
    return out;
}

std::string exec_text(const char *re, int flags, const char *subject, int *rc)
{
    compiled_t *c = compile(re, flags);
    std::vector<match_t> m(nsub(c), match_t{-2, -2});
    exec(c, subject, m.size(), m.data());  // the second match is compared
    *rc = exec(c, subject, m.size(), m.data());
    release(c);
    return *rc == 0 ? text(m) : std::string();
}

struct row_t {
    const char *re;
    const char *subject;
    const char *posix;     // null: no match
    const char *leftmost;  // null: no match
};

// Telling rows of the conformance tables, whole histories included.
const row_t TELLING_ROWS[] = {
    {"(a|aa)*", "", "(0,0),(?,?)", "(0,0),(?,?)"},
    {"(a|aa)*", "aaa", "(0,3),(0,2)(2,3)", "(0,3),(0,1)(1,2)(2,3)"},
    {"(a|ab)(c|bcd)(d*)", "abcd", "(0,4),(0,2),(2,3),(3,4)", "(0,4),(0,1),(1,4),(4,4)"},
    {"(.|..)(.*)", "ab", "(0,2),(0,2),(2,2)", "(0,2),(0,1),(1,2)"},
    {"((a)|(b))*", "ab", "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)",
     "(0,2),(0,1)(1,2),(0,1)(?,?),(?,?)(1,2)"},
    {"(a)|(a)", "a", "(0,1),(0,1),(?,?)", "(0,1),(0,1),(?,?)"},
    {"(a*)*(x)", "axa", "(0,2),(0,1),(1,2)", "(0,2),(0,1),(1,2)"},
    {"[]-]*", "]-", "(0,2)", "(0,2)"},
    {"[a]", "b", nullptr, nullptr},
    {"(y){1,2}y", "y", nullptr, nullptr},
    {"X(.?){8,8}Y", "X1234567Y", "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)",
     "(0,9),(1,2)(2,3)(3,4)(4,5)(5,6)(6,7)(7,8)(8,8)"},
};

TEST(DfaExec, TellingRowsUnderEveryDfaFlagSet)
{
    for (int leftmost = 0; leftmost < 2; ++leftmost) {
        const std::vector<int> flag_sets = leftmost
            ? std::vector<int>(std::begin(LEFTMOST_DFA_FLAGS), std::end(LEFTMOST_DFA_FLAGS))
            : std::vector<int>(std::begin(POSIX_DFA_FLAGS), std::end(POSIX_DFA_FLAGS));
        for (int flags : flag_sets) {
            for (const row_t &r : TELLING_ROWS) {
                SCOPED_TRACE(std::string(r.re) + " on '" + r.subject + "', flags " + std::to_string(flags));
                const char *expect = leftmost ? r.leftmost : r.posix;
                int rc;
                const std::string got = exec_text(r.re, flags, r.subject, &rc);
                if (!expect) {
                    EXPECT_EQ(rc, NOMATCH);
                    histories_t h;
                    EXPECT_FALSE(parse_histories(r.re, flags, r.subject, 1, h));
                    continue;
                }
                ASSERT_EQ(rc, 0);
                EXPECT_EQ(got, last_pairs(expect));

                compiled_t *c = compile(r.re, flags);
                const size_t n = nsub(c);
                release(c);
                histories_t h;
                ASSERT_TRUE(parse_histories(r.re, flags, r.subject, n, h));
                EXPECT_EQ(text(h), expect);
            }
        }
    }
}

// Rows for the edge cases of the matchers' loops; expectations from the
// reference.
const char *const EDGE_ROWS[][2] = {
    // Empty subject: the initial state is final, or there is no match.
    {"a*", ""}, {"(a)*", ""}, {"(a*)(b*)", ""}, {"a", ""}, {"(a|b)?", ""},
    // A final state passed, then bytes that lead out of every final state:
    // the match falls back to it.
    {"(a|abcd)", "abc"}, {"(a)(bcd)?", "abc"}, {"((a)|(ab)c)(x)?", "abz"},
    {"(a*)(ab)*b", "aab"},
    // A byte without a transition stops the match even when later bytes
    // would match again.
    {"(a)*", "aabaa"}, {"a(b)?", "ac"},
    // Groups that do not take part, and positions fixed relative to the end
    // of the match or to other tags.
    {"(a)|b", "b"}, {"(a)bc", "abc"}, {"a(b)c(d)", "abcd"}, {"(ab|cd)(e)", "cde"},
    {"((a)|b)*(c)", "abc"}, {"(a(b)?)+", "aba"},
    // A match that falls back to a final state left behind reads the tag
    // values of that state, not registers that later transitions changed.
    {"(ab|a)(bc|c)*", "abcb"}, {"(a|ab)(c|bcd)*", "abcbc"},
    // An optional group inside an alternative: the negative tag that skips
    // the group also heads the alternative's block of tags, and must not
    // mark absent the groups that the path sets after it.
    {"([^!]+!)?([^!]+)|.+!([^!]+!)([^!]+)", "bas"}, {"((a)?(b)|(c))*", "bc"},
    // Repetitions, where the same tag is set many times.
    {"(a)*", "aaaa"}, {"((a)|(b))+", "abba"}, {"(a|b)*(b)", "abab"},
    {"(a{2})*", "aaaaa"}, {"((ab)*c)*", "abcabababc"},
    // Self-loops that the matcher scans through: the scan stops at the byte
    // that leaves the loop, at the end of the subject, and before a fall
    // back to the final state left behind.
    {"(a[^b]*b)*", "acccbaccb"}, {"(a[^b]*b)*", "acccbaccc"}, {"(x[^y]*y)*", "xaaaa"},
    {"([^,]*),([^,]*)", "abc,defg"}, {"(ab|a)(c[^d]*d|c)*", "acxxdcxx"},
    // Loops next to groups, entered and left at every kind of byte.
    {"([a-z]*)([0-9]*)", "abc12"}, {"([a-z]*)([0-9]*)", "abc"}, {"(a*)(b*)c", "aabbc"},
    {"((a*)b)*", "aabab"}, {"((a*)b)*", "aabaa"}, {"(x(a*)y|x)(a*)", "xaaa"},
    {"([^,]*,)*([^,]*)", "ab,cd,"}, {"(a*)*", "aaa"},
    // A self-loop whose staDFA state runs commands on every byte (the state
    // after "xy" on 'y'): scanned through, with the commands run as the last
    // byte of the run ran them, at the end of the subject, before a byte
    // that leaves the loop, and before a fall back to the final state.
    {"(x([a-z])*y)*", "xyyyy"}, {"(x([a-z])*y)*", "xyyyyxy"}, {"(x([a-z])*y)*", "xyyyyxa"},
    // Groups last set in an older iteration than the newest one.
    {"((a)|(b)c)*", "bcaa"}, {"((a)|(b)c)*d", "aabcd"},
    // Runs of plain steps, which the matcher may take two bytes at a time:
    // the subject ends on the first or the second byte of a pair, a byte
    // without a transition is the first or the second of a pair, a step
    // that needs attention is the second of a pair, and a match falls back
    // from the middle of a run.
    {"(abcdefgh)*", "abcdefgh"}, {"(abcdefgh)*", "abcdefghabc"}, {"(abcdefgh)*", "abcdefghabcd"},
    {"(abcdefgh)*", "abcdefghabcdx"}, {"(abcdefgh)*", "abcdefghabcxe"},
    {"([0-9]{4})-([0-9]{2})", "2023-12"}, {"([0-9]{4})-([0-9]{2})", "2023-1"},
    {"([0-9]{4})-([0-9]{2})", "2023-123"}, {"([0-9]{4})-([0-9]{2})", "202"},
    {"(ab)(cdef)(g)", "abcdefg"}, {"(ab)(cdef)(g)", "abcdefgx"}, {"(ab)(cdef)(g)", "abcdex"},
    {"x(abcdef|abcdxy)", "xabcdxy"}, {"x(abcdef|abcdxy)", "xabcdef"}, {"x(abcdef|abcdxy)", "xabcdx"},
    {"((abcd)|(abce))*", "abcdabceabc"}, {"((abcd)|(abce))*", "abceabcdabce"},
    {"(a|b)(cdefgh)(ij)*", "bcdefghijiji"}, {"(a|b)(cdefgh)(ij)*", "acdefghij"},
};

TEST(DfaExec, EdgeRowsAgreeWithTheReference)
{
    for (int leftmost = 0; leftmost < 2; ++leftmost) {
        const std::vector<int> flag_sets = leftmost
            ? std::vector<int>(std::begin(LEFTMOST_DFA_FLAGS), std::end(LEFTMOST_DFA_FLAGS))
            : std::vector<int>(std::begin(POSIX_DFA_FLAGS), std::end(POSIX_DFA_FLAGS));
        const ref::policy_t policy = leftmost ? ref::policy_t::LEFTMOST : ref::policy_t::POSIX;
        for (const auto &r : EDGE_ROWS) {
            ref::pattern_t pattern;
            std::string why;
            ASSERT_TRUE(ref::compile(r[0], pattern, why)) << r[0] << ": " << why;
            const ref::result_t expect = ref::match(pattern, r[1], policy);
            const std::string full = ref::submatch_text(expect);
            for (int flags : flag_sets) {
                SCOPED_TRACE(std::string(r[0]) + " on '" + r[1] + "', flags " + std::to_string(flags));
                int rc;
                const std::string got = exec_text(r[0], flags, r[1], &rc);
                if (!expect.matched) {
                    EXPECT_EQ(rc, NOMATCH);
                    continue;
                }
                ASSERT_EQ(rc, 0);
                EXPECT_EQ(got, last_pairs(full));
                histories_t h;
                ASSERT_TRUE(parse_histories(r[0], flags, r[1], pattern.ngroups + 1, h));
                EXPECT_EQ(text(h), full);
            }
        }
    }
}

TEST(DfaExec, NoMatchLeavesPmatchUntouched)
{
    for (int flags : {0, STADFA, REGLESS, LEFTMOST, LEFTMOST | STADFA, LEFTMOST | REGLESS}) {
        SCOPED_TRACE(flags);
        compiled_t *c = compile("(a)(b)", flags);
        for (const char *s : {"", "a", "b", "ac", "ba"}) {
            std::vector<match_t> m(3, match_t{-7, -7});
            EXPECT_EQ(exec(c, s, m.size(), m.data()), NOMATCH) << s;
            for (const match_t &x : m) EXPECT_TRUE(x.rm_so == -7 && x.rm_eo == -7) << s;
        }
        release(c);
    }
}

TEST(DfaExec, NmatchBoundsTheEntriesWritten)
{
    for (int flags : {0, STADFA, REGLESS, LEFTMOST, LEFTMOST | STADFA, LEFTMOST | REGLESS}) {
        SCOPED_TRACE(flags);
        compiled_t *c = compile("((a)(b))(c)", flags);
        ASSERT_EQ(nsub(c), 5u);
        for (size_t n = 1; n <= 5; ++n) {
            SCOPED_TRACE(n);
            std::vector<match_t> m(6, match_t{-7, -7});
            ASSERT_EQ(exec(c, "abcd", n, m.data()), 0);
            const match_t want[] = {{0, 3}, {0, 2}, {0, 1}, {1, 2}, {2, 3}};
            for (size_t i = 0; i < 6; ++i) {
                if (i < n) {
                    EXPECT_TRUE(m[i].rm_so == want[i].rm_so && m[i].rm_eo == want[i].rm_eo) << i;
                } else {
                    EXPECT_TRUE(m[i].rm_so == -7 && m[i].rm_eo == -7) << i;
                }
            }
        }
        // nmatch = 0 asks only whether there is a match: nothing is written.
        EXPECT_EQ(exec(c, "abc", 0, nullptr), 0);
        EXPECT_EQ(exec(c, "abd", 0, nullptr), NOMATCH);
        release(c);
    }
}

TEST(DfaExec, ReleasingOneRecordKeepsOthersUsable)
{
    for (int flags : {0, STADFA, REGLESS, LEFTMOST, LEFTMOST | STADFA, LEFTMOST | REGLESS}) {
        SCOPED_TRACE(flags);
        compiled_t *a = compile("(a|b)*c", flags);
        compiled_t *b = compile("(x)(y|z)+", flags);
        release(a);
        std::vector<match_t> m(3);
        ASSERT_EQ(exec(b, "xyzy", 3, m.data()), 0);
        EXPECT_EQ(text(m), "(0,4),(0,1),(3,4)");
        release(b);
    }
}

TEST(DfaExec, RegparseLeavesRegexecIntact)
{
    for (int flags : {SUBHIST, REGLESS | SUBHIST, LEFTMOST | SUBHIST, LEFTMOST | REGLESS | SUBHIST,
                      STADFA | SUBHIST, NFA | SUBHIST, NFA | KUKLEWICZ | SUBHIST, NFA | TRIE | SUBHIST,
                      NFA | BACKWARD | SUBHIST, NFA | LEFTMOST | SUBHIST, NFA | LEFTMOST | TRIE | SUBHIST}) {
        SCOPED_TRACE(flags);
        int64_t m[6];
        ASSERT_EQ(parse_then_exec("((a)|(b))*", flags, "aba", 3, m), 0);
        const int64_t want[] = {0, 3, 2, 3, 2, 3};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(m[i], want[i]) << i;
    }
}

TEST(DfaExec, RegparseSlotsBeyondTheExpressionAreEmptyPairs)
{
    histories_t h;
    ASSERT_TRUE(parse_histories("(a)*", REGLESS | SUBHIST, "aa", 4, h));
    EXPECT_EQ(text(h), "(0,2),(0,1)(1,2),(?,?),(?,?)");
    // One slot: the whole match only.
    ASSERT_TRUE(parse_histories("(a)*", SUBHIST, "aa", 1, h));
    EXPECT_EQ(text(h), "(0,2)");
    free_null_history();
}

// Every supported flag row of each policy. regparse and regtstring answer
// under each, whether or not the record was made for them.
const int POSIX_ROWS[] = {
    0, STADFA, REGLESS, NFA, NFA | GTOP, NFA | KUKLEWICZ, NFA | KUKLEWICZ | GTOP, NFA | TRIE,
    NFA | TRIE | GTOP, NFA | NAIVEPREC, NFA | BACKWARD, NFA | BACKWARD | GTOP,
};
const int LEFTMOST_ROWS[] = {LEFTMOST, LEFTMOST | STADFA, LEFTMOST | REGLESS, NFA | LEFTMOST,
                             NFA | LEFTMOST | TRIE};
const int QUERY_FLAGS[] = {0, SUBHIST, TSTRING, SUBHIST | TSTRING};

// Groups inside a part of the expression that the match skips, where that
// part also holds a group repeated zero times: each group that never took
// part is one absent pair, under every row.
const row_t SKIPPED_GROUP_ROWS[] = {
    {"((a){0}b)*", "", "(0,0),(?,?),(?,?)", "(0,0),(?,?),(?,?)"},
    {"((()){0}(a))*", "", "(0,0),(?,?),(?,?),(?,?),(?,?)", "(0,0),(?,?),(?,?),(?,?),(?,?)"},
};

// regparse under every row of each policy, on the telling rows, the rows
// above (histories from the tables' texts) and the edge rows (histories
// from the reference); the last pair of every slot is what the row's
// regexec reports, and under POSIX regtstring gives the reference's tagged
// string.
TEST(DfaExec, HistoriesUnderEveryFlagRow)
{
    struct expect_t { std::string re, subject, history, tstring; bool matched; };
    for (int leftmost = 0; leftmost < 2; ++leftmost) {
        const ref::policy_t policy = leftmost ? ref::policy_t::LEFTMOST : ref::policy_t::POSIX;
        std::vector<expect_t> rows;
        auto add = [&rows, leftmost](const row_t *t, const row_t *end) {
            for (; t != end; ++t) {
                const char *e = leftmost ? t->leftmost : t->posix;
                rows.push_back(expect_t{t->re, t->subject, e ? e : "", "", e != nullptr});
            }
        };
        add(std::begin(TELLING_ROWS), std::end(TELLING_ROWS));
        add(std::begin(SKIPPED_GROUP_ROWS), std::end(SKIPPED_GROUP_ROWS));
        for (const auto &r : EDGE_ROWS) {
            ref::pattern_t pattern;
            std::string why;
            ASSERT_TRUE(ref::compile(r[0], pattern, why)) << r[0] << ": " << why;
            const ref::result_t m = ref::match(pattern, r[1], policy);
            rows.push_back(expect_t{r[0], r[1], ref::submatch_text(m), m.tstring, m.matched});
        }
        const std::vector<int> flag_rows = leftmost
            ? std::vector<int>(std::begin(LEFTMOST_ROWS), std::end(LEFTMOST_ROWS))
            : std::vector<int>(std::begin(POSIX_ROWS), std::end(POSIX_ROWS));
        for (int row : flag_rows) {
            for (int query : QUERY_FLAGS) {
                const int flags = row | query;
                for (const expect_t &r : rows) {
                    SCOPED_TRACE(r.re + " on '" + r.subject + "', flags " + std::to_string(flags));
                    compiled_t *c = compile(r.re.c_str(), flags);
                    const size_t n = nsub(c);
                    release(c);
                    histories_t h;
                    std::string ts;
                    if (!r.matched) {
                        EXPECT_FALSE(parse_histories(r.re.c_str(), flags, r.subject.c_str(), n, h));
                        EXPECT_FALSE(tagged_string(r.re.c_str(), flags, r.subject.c_str(), ts));
                        continue;
                    }
                    ASSERT_TRUE(parse_histories(r.re.c_str(), flags, r.subject.c_str(), n, h));
                    EXPECT_EQ(text(h), r.history);
                    int rc;
                    EXPECT_EQ(exec_text(r.re.c_str(), flags, r.subject.c_str(), &rc), last_pairs(r.history));
                    ASSERT_TRUE(tagged_string(r.re.c_str(), flags, r.subject.c_str(), ts));
                    if (!r.tstring.empty() && !leftmost) {
                        EXPECT_EQ(ts, r.tstring);
                    }
                }
            }
        }
    }
}

// The conformance checker's tagged strings, which it asks of the registerless
// DFA only, under every POSIX row.
TEST(DfaExec, CheckerTaggedStringsUnderEveryPosixRow)
{
    for (int row : POSIX_ROWS) {
        for (size_t i = 0; i < tarvo::NTSTRING_CASES; ++i) {
            const tarvo::tstring_case_t &t = tarvo::TSTRING_CASES[i];
            SCOPED_TRACE(std::string(t.re) + " on '" + t.subject + "', flags " + std::to_string(row));
            std::string got;
            ASSERT_TRUE(tagged_string(t.re, row | TSTRING, t.subject, got));
            EXPECT_EQ(got, t.expect);
        }
    }
}

// The example of the interface: (a)* on "aa" under the NFA rows.
TEST(DfaExec, NfaRecordsAnswerQueries)
{
    for (int flags : {NFA | SUBHIST, NFA | LEFTMOST | SUBHIST, NFA | TSTRING, NFA | LEFTMOST | TSTRING,
                      NFA | BACKWARD, NFA | TRIE}) {
        SCOPED_TRACE(flags);
        histories_t h;
        ASSERT_TRUE(parse_histories("(a)*", flags, "aa", 2, h));
        EXPECT_EQ(text(h), "(0,2),(0,1)(1,2)");
        std::string ts;
        ASSERT_TRUE(tagged_string("(a)*", flags, "aa", ts));
        EXPECT_EQ(ts, "1 3 a 4 3 a 4 2 ");
        EXPECT_FALSE(parse_histories("(a)*b", flags, "aa", 2, h));
    }
}

TEST(DfaExec, TaggedStringsAgreeWithTheReference)
{
    const char *const rows[][2] = {
        {"(a)*", "aaa"}, {"(a(b)?)*", "aba"}, {"((a)|(b))*", "abba"}, {"(a|ab)(c|bcd)(d*)", "abcd"},
        {"x(a)?y", "xy"}, {"(a*)(b*)", "aab"}, {"a(b)c", "abcd"}, {"(a|aa)*", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r[0]) + " on '" + r[1] + "'");
        ref::pattern_t pattern;
        std::string why;
        ASSERT_TRUE(ref::compile(r[0], pattern, why)) << why;
        const ref::result_t expect = ref::match(pattern, r[1], ref::policy_t::POSIX);
        std::string got;
        ASSERT_TRUE(tagged_string(r[0], REGLESS | TSTRING, r[1], got));
        EXPECT_EQ(got, expect.tstring);
    }
    std::string got;
    EXPECT_FALSE(tagged_string("(a)b", REGLESS | TSTRING, "ac", got));
}

} // namespace

namespace {

// Long subjects: the forward runs and the backward walk are loops, and the
// registerless log grows with the subject.
TEST(DfaExec, LongSubjects)
{
    const size_t n = 100000;
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i % 3 == 2 ? 'b' : 'a';
    s += 'c';
    const int64_t N = static_cast<int64_t>(n);
    // The last iteration reads an 'a' at n - 1, so the group of 'b' did not
    // take part in it.
    const std::string want = "(0," + std::to_string(N + 1) + "),(" + std::to_string(N - 1) + ","
        + std::to_string(N) + "),(" + std::to_string(N - 1) + "," + std::to_string(N) + "),(?,?)";
    for (int flags : {0, STADFA, REGLESS, LEFTMOST, LEFTMOST | STADFA, LEFTMOST | REGLESS}) {
        SCOPED_TRACE(flags);
        int rc;
        EXPECT_EQ(exec_text("((a)|(b))*c", flags, s.c_str(), &rc), want);
        EXPECT_EQ(rc, 0);
    }
    histories_t h;
    ASSERT_TRUE(parse_histories("((a)|(b))*c", REGLESS | SUBHIST, s.c_str(), 4, h));
    ASSERT_EQ(h[1].size(), n);
    ASSERT_EQ(h[3].size(), n);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(h[1][i], std::make_pair(static_cast<int64_t>(i), static_cast<int64_t>(i + 1))) << i;
        const bool b = i % 3 == 2;
        const std::pair<int64_t, int64_t> none(-1, -1);
        ASSERT_EQ(h[2][i], b ? none : h[1][i]) << i;
        ASSERT_EQ(h[3][i], b ? h[1][i] : none) << i;
    }
}

// Long subjects on which the register DFA meets a tag every few bytes, so
// that it leaves its scanning loop for its straight table; between phases of
// long fields, in which it goes back to scanning, and with a last record
// that is cut short, so that the match falls back to the end of the record
// before it. Records are fields joined by `sep` and ended by a newline; the
// expected groups are those of the last whole record, as the subject was
// built.
struct records_t {
    std::string subject;
    std::string want;  // the submatch text of the whole records
};

records_t build_records(const std::vector<size_t> &phases, const char *alphabet, char sep,
                        size_t nfields, const char *tail)
{
    std::mt19937 rng(7);
    records_t r;
    std::string last;
    size_t start = 0;
    std::vector<std::pair<size_t, size_t>> fields;
    const std::string a(alphabet);
    for (size_t i = 0; i < phases.size(); i += 3) {
        // phases[i] bytes of records whose fields take phases[i + 1] to
        // phases[i + 2] bytes.
        const size_t until = r.subject.size() + phases[i];
        while (r.subject.size() < until) {
            start = r.subject.size();
            fields.clear();
            for (size_t f = 0; f < nfields; ++f) {
                if (f > 0) r.subject += sep;
                const size_t lo = r.subject.size();
                const size_t n = phases[i + 1] + rng() % (phases[i + 2] - phases[i + 1] + 1);
                for (size_t k = 0; k < n; ++k) r.subject += a[rng() % a.size()];
                fields.push_back({lo, r.subject.size()});
            }
            r.subject += '\n';
        }
    }
    const size_t end = r.subject.size();
    r.want = "(0," + std::to_string(end) + "),(" + std::to_string(start) + "," + std::to_string(end) + ")";
    for (const auto &f : fields) {
        r.want += ",(" + std::to_string(f.first) + "," + std::to_string(f.second) + ")";
    }
    r.subject += tail;
    return r;
}

TEST(DfaExec, DenseTagsOnLongSubjects)
{
    const std::vector<size_t> dense = {40000, 0, 2};
    const std::vector<size_t> mixed = {30000, 0, 2, 30000, 20, 40, 30000, 0, 3};
    struct {
        const char *re;
        std::vector<size_t> phases;
        const char *alphabet;
        char sep;
        size_t nfields;
    } const cases[] = {
        // Self-loops entered by a set: scanned, or stepped through.
        {"(([^,\n]*),([^,\n]*),([^,\n]*)\n)*", dense, "ab1 ", ',', 3},
        {"(([^,\n]*),([^,\n]*),([^,\n]*)\n)*", mixed, "ab1 ", ',', 3},
        // No self-loop: every tag is a set on a plain step.
        {"(([0-9]{1,3})[.]([0-9]{1,3})[.]([0-9]{1,3})\n)*", {40000, 1, 3}, "0123456789", '.', 3},
    };
    for (const auto &c : cases) {
        for (const char *tail : {"", "12,x", "7."}) {
            const records_t r = build_records(c.phases, c.alphabet, c.sep, c.nfields, tail);
            SCOPED_TRACE(std::string(c.re) + " with tail '" + tail + "'");
            for (int flags : {0, LEFTMOST, STADFA, REGLESS, LEFTMOST | STADFA, LEFTMOST | REGLESS}) {
                SCOPED_TRACE(flags);
                int rc;
                EXPECT_EQ(exec_text(c.re, flags, r.subject.c_str(), &rc), r.want);
                EXPECT_EQ(rc, 0);
            }
        }
    }
}

} // namespace

namespace {

// A record made for the queries keeps its lazily built automaton between
// them and starts it anew once it has grown large; the answers must not
// depend on what earlier queries built. (a|b)*a(a|b){12} has thousands of
// DFA states, and long random subjects visit most of them. The match ends
// 13 bytes after the last 'a' that has 12 bytes after it, under both
// policies: the loop takes one byte per iteration up to that 'a', and each
// of the 12 copies of the last group one byte.
TEST(DfaExec, HistoriesDoNotDependOnEarlierQueries)
{
    std::mt19937 rng(7);
    std::vector<std::string> subjects;
    for (int k = 0; k < 6; ++k) {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += rng() % 2 ? 'a' : 'b';
        subjects.push_back(s);
    }
    subjects.push_back(subjects[0]);  // after the automaton has been started anew
    subjects.push_back(std::string(12, 'a'));  // no match

    for (int flags : {SUBHIST | TSTRING, NFA | SUBHIST, NFA | LEFTMOST | SUBHIST, LEFTMOST | SUBHIST}) {
        SCOPED_TRACE(flags);
        std::vector<bool> matched;
        std::vector<histories_t> histories;
        std::vector<std::string> tstrings;
        query_all("(a|b)*a(a|b){12}", flags, subjects, 3, matched, histories, tstrings);
        for (size_t k = 0; k < subjects.size(); ++k) {
            SCOPED_TRACE(k);
            const std::string &s = subjects[k];
            const size_t a = s.size() < 13 ? std::string::npos : s.rfind('a', s.size() - 13);
            ASSERT_EQ(matched[k], a != std::string::npos);
            if (!matched[k]) continue;
            const int64_t end = static_cast<int64_t>(a) + 13;
            ASSERT_EQ(histories[k][0].size(), 1u);
            EXPECT_EQ(histories[k][0][0], std::make_pair(int64_t(0), end));
            ASSERT_EQ(histories[k][1].size(), a);
            for (size_t i = 0; i < a; ++i) {
                ASSERT_EQ(histories[k][1][i], std::make_pair(int64_t(i), int64_t(i + 1))) << i;
            }
            ASSERT_EQ(histories[k][2].size(), 12u);
            for (int64_t i = 0; i < 12; ++i) {
                EXPECT_EQ(histories[k][2][i], std::make_pair(end - 12 + i, end - 11 + i)) << i;
            }
        }
    }
}

// A query is bounded like a compile. (a|b)*a(a|b){20} compiles under the NFA
// rows, but its DFA has 2^21 states and a random subject reaches a new one
// at almost every byte: the history automaton passes the 20000-state budget
// long before the end of a 100 KB subject, and the query fails with errno
// ENOMEM instead of growing without limit (or ending the process). The
// record then answers the next queries: 21 'a' match (the last group's
// copies take the 20 after the first), "b" does not. Each row runs in a
// child process limited to 1 GiB of address space (plain builds).
TEST(DfaExec, QueriesPastTheBudgetFailAndTheRecordRecovers)
{
    std::mt19937 rng(11);
    std::string big;
    for (int i = 0; i < 100000; ++i) big += rng() % 2 ? 'a' : 'b';
    const std::vector<std::string> subjects = {big, std::string(21, 'a'), "b", big};
    const std::vector<query_outcome_t> want = {QUERY_FAILED, QUERY_MATCH, QUERY_NOMATCH,
                                               QUERY_FAILED};
    const struct {
        int flags;
        bool tstring;
    } rows[] = {
        {NFA | SUBHIST, false},          // the record keeps the automaton
        {NFA, false},                    // one automaton per query
        {NFA | TSTRING, true},
        {NFA | LEFTMOST | SUBHIST, false},
        {NFA | BACKWARD | SUBHIST, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.flags);
        const pid_t pid = fork();
        ASSERT_NE(-1, pid);
        if (pid == 0) {
#if TARVO_TEST_ADDRESS_LIMIT
            cap_address_space(rlim_t(1) << 30);
#endif
            const std::vector<query_outcome_t> got =
                query_outcomes("(a|b)*a(a|b){20}", r.flags, subjects, r.tstring);
            _exit(got == want ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}

} // namespace
