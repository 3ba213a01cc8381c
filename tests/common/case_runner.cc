/*
 * Runs submatch cases against compiled records through exec and judges them with GoogleTest
 * assertions. check_case is the core: run_table feeds it the rows of a conformance table that
 * apply to the flags, while check_nmatch_limit and check_many_matches probe nmatch handling and
 * the reuse of one record. pairs_text and outcome render a match as the tables' text, so the
 * results of different flag sets compare as plain strings. With the NFA flag, the state marks read
 * right after compile are the reference that every later match must leave unchanged.
 */
#include "tests/common/case_runner.h"

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/cases.h"
#include "tests/interface/submatch.h"

namespace tarvo {
namespace test {

void check_case(int flags, const sub_case_t &c)
{
    SCOPED_TRACE(std::string("RE '") + c.re + "' on '" + c.subject + "'");

    std::vector<match_t> expect;
    if (c.expect) {
        // Parsed before compiling, so a malformed expected text stops the case while no record
        // exists yet to release.
        ASSERT_TRUE(last_pairs(c.expect, expect)) << c.expect;
    }

    compiled_t *re = compile(c.re, flags);
    ASSERT_NE(re, nullptr);
    const bool nfa_record = (flags & NFA) != 0;
    // Snapshot taken once after compile; both rounds compare against it, so a match that changes
    // any state's marks fails in whichever round it happens.
    const std::string built = nfa_record ? state_marks(re) : "";
    if (nfa_record) {
        EXPECT_EQ(stray_marks(re), "") << "after construction";
    }
    if (c.expect) {
        // Slot 0 counts as a group: "(0,2),(0,1),(1,2)" needs nsub 3.
        EXPECT_EQ(nsub(re), expect.size());
    }

    // The second round reuses the record, so anything the first match left behind that alters the
    // result shows up as a difference.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first match" : "second match");
        // Room for every slot and one more, which must stay untouched.
        std::vector<match_t> pmatch(nsub(re) + 1, match_t{UNTOUCHED, UNTOUCHED});
        // nmatch is nsub, so the extra last entry lies outside what exec may write.
        const int rc = exec(re, c.subject.c_str(), nsub(re), pmatch.data());
        if (nfa_record) {
            EXPECT_EQ(stray_marks(re), "");
            EXPECT_EQ(state_marks(re), built) << "matching changed the NFA's marks";
        }
        if (!c.expect) {
            EXPECT_EQ(rc, NOMATCH);
            for (const match_t &m : pmatch) {
                EXPECT_EQ(m.rm_so, UNTOUCHED);
                EXPECT_EQ(m.rm_eo, UNTOUCHED);
            }
            continue;
        }
        ASSERT_EQ(rc, 0);
        // Only slots both sides have are compared; a difference in count was already reported by
        // the nsub check.
        for (size_t i = 0; i < expect.size() && i < nsub(re); ++i) {
            EXPECT_EQ(pmatch[i].rm_so, expect[i].rm_so) << "group " << i;
            EXPECT_EQ(pmatch[i].rm_eo, expect[i].rm_eo) << "group " << i;
        }
        EXPECT_EQ(pmatch[nsub(re)].rm_so, UNTOUCHED);
        EXPECT_EQ(pmatch[nsub(re)].rm_eo, UNTOUCHED);
    }
    release(re);
}

void check_nmatch_limit(int flags)
{
    compiled_t *re = compile("((a)(b))(c)", flags);
    ASSERT_NE(re, nullptr);
    ASSERT_EQ(nsub(re), 5u);

    // Slot 0 is the whole match and slot 1 is "(a)(b)", then a, b and c; "abcd" gives the same
    // pairs because the match ends before the d.
    const match_t expect[] = {{0, 3}, {0, 2}, {0, 1}, {1, 2}, {2, 3}};
    for (const char *subject : {"abc", "abcd"}) {
        for (size_t nmatch = 0; nmatch <= 5; ++nmatch) {
            SCOPED_TRACE(std::string(subject) + ", nmatch " + std::to_string(nmatch));
            // Six entries, so index 5 stays beyond the largest nmatch and must keep UNTOUCHED.
            match_t pmatch[6];
            for (match_t &m : pmatch) m = {UNTOUCHED, UNTOUCHED};
            ASSERT_EQ(exec(re, subject, nmatch, pmatch), 0);
            for (size_t i = 0; i < 6; ++i) {
                const bool written = i < nmatch;
                EXPECT_EQ(pmatch[i].rm_so, written ? expect[i].rm_so : UNTOUCHED) << i;
                EXPECT_EQ(pmatch[i].rm_eo, written ? expect[i].rm_eo : UNTOUCHED) << i;
            }
        }
    }
    EXPECT_EQ(exec(re, "abc", 0, nullptr), 0);
    // Without a c the pattern cannot match.
    EXPECT_EQ(exec(re, "ab", 0, nullptr), NOMATCH);
    release(re);
}

void check_many_matches(int flags, const char *pattern, const std::vector<subject_case_t> &rows,
                        int rounds)
{
    compiled_t *re = compile(pattern, flags);
    ASSERT_NE(re, nullptr);
    const bool nfa_record = (flags & NFA) != 0;
    const std::string built = nfa_record ? state_marks(re) : "";
    for (int round = 0; round < rounds; ++round) {
        for (const subject_case_t &r : rows) {
            SCOPED_TRACE(r.subject.substr(0, 10));
            std::string expect = "no match";
            if (r.expect) {
                std::vector<match_t> last;
                ASSERT_TRUE(last_pairs(r.expect, last)) << r.expect;
                expect = pairs_text(last);
            }
            ASSERT_EQ(outcome(re, r.subject), expect);
            if (nfa_record) {
                ASSERT_EQ(stray_marks(re), "");
                ASSERT_EQ(state_marks(re), built);
            }
        }
    }
    release(re);
}

size_t run_table(int flags, const conf_case_t *cases, size_t ncases)
{
    size_t nrun = 0;
    for (size_t k = 0; k < ncases; ++k) {
        const conf_case_t &c = cases[k];
        if (!case_applies(c.cond, flags)) continue;
        ++nrun;
        SCOPED_TRACE("case " + std::to_string(k));
        check_case(flags, {c.re, c.subject, c.expect});
    }
    return nrun;
}

std::string pairs_text(const std::vector<match_t> &pmatch)
{
    std::string s;
    for (const match_t &m : pmatch) {
        if (!s.empty()) s += ",";
        // Only the pair (-1,-1) prints as (?,?); any other value, even a lone -1, prints as a
        // number.
        if (m.rm_so == -1 && m.rm_eo == -1) {
            s += "(?,?)";
        } else {
            s += "(" + std::to_string(m.rm_so) + "," + std::to_string(m.rm_eo) + ")";
        }
    }
    return s;
}

std::string outcome(const compiled_t *re, const std::string &subject)
{
    // Entries start at -2, so one that exec never writes prints as (-2,-2), distinct from a group
    // that did not take part.
    std::vector<match_t> pmatch(nsub(re), match_t{-2, -2});
    const int rc = exec(re, subject.c_str(), pmatch.size(), pmatch.data());
    if (rc == NOMATCH) return "no match";
    if (rc != 0) return "rc " + std::to_string(rc);
    return pairs_text(pmatch);
}

std::string whole_match(const std::string &outcome)
{
    // "(0,2),(1,2)" gives "(0,2)"; "no match" and "rc N" do not start with '(' and come back
    // whole.
    if (outcome.empty() || outcome[0] != '(') return outcome;
    return outcome.substr(0, outcome.find(')') + 1);
}

std::vector<std::string> all_subjects(size_t maxlen, const std::string &alphabet)
{
    std::vector<std::string> out = {""};
    // begin and end bound the strings of the previous length, and each is extended by every
    // letter: maxlen 2 over "ab" gives "", a, b, aa, ab, ba, bb.
    for (size_t begin = 0, len = 1; len <= maxlen; ++len) {
        const size_t end = out.size();
        for (size_t i = begin; i < end; ++i) {
            for (char c : alphabet) out.push_back(out[i] + c);
        }
        begin = end;
    }
    return out;
}

std::string repeat(const std::string &s, size_t n)
{
    std::string r;
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

} // namespace test
} // namespace tarvo
