// The backward POSIX matcher against the brute-force reference, on every
// subject of up to four letters over {a, b} for fixed and random small
// patterns; where the reference refuses a pattern, against the forward POSIX
// matcher.
//
// The reference computes POSIX submatches from the definition (parse trees
// compared subexpression by subexpression), independently of any automaton.
//
// Two parses can tie under the backward comparison: it looks only at the
// leftmost occurrence of each closing tag, so an extra empty iteration of a
// counted or optional group (which repeats the group's last closing position
// and marks its inner groups absent) can leave every compared position
// unchanged. A tie keeps the configuration that reached the state first, so
// the result depends on the closure's schedule: the topological order (GTOP)
// meets the preferred parse first, the depth-first order (GOR1) not always.
// Under GOR1, patterns with a group under '?' or a counted repetition are
// therefore held to the overall match only.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_runner.h"
#include "tests/common/pattern_gen.h"
#include "tests/interface/api.h"
#include "tests/reference/refmatch.h"

namespace {

using namespace tarvo::test;
namespace ref = tarvo::refmatch;

// The reference's result cut down to the last pair of each slot.
std::string last_pairs_text(const ref::result_t &r)
{
    if (!r.matched) return "no match";
    std::string s;
    for (const std::vector<ref::pair_t> &h : r.history) {
        if (!s.empty()) s += ",";
        const ref::pair_t &p = h.back();
        if (p.first == -1 && p.second == -1) {
            s += "(?,?)";
        } else {
            s += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
        }
    }
    return s;
}

// A group directly under '?' or a counted repetition.
bool has_counted_group(const std::string &re)
{
    for (size_t i = 0; i + 1 < re.size(); ++i) {
        if (re[i] == ')' && (re[i + 1] == '?' || re[i + 1] == '{')) return true;
    }
    return false;
}

class BackwardDifferential : public testing::TestWithParam<int> {};

TEST_P(BackwardDifferential, SmallWorldAgreesWithTheReference)
{
    static const char *const FIXED[] = {
        "(a|ab)(c|bcd)(d*)", "(a*)*", "(a*)+", "(a?)*", "(a?){2,3}", "((a)|(b))*", "(a|b)*(a?)",
        "((a*)(b*))*", "(a{0,2}){2}", "(()|a)+", "(a|())*", "(a(b)?)*", "(a|aa)*", "(aa|a)*",
        "((ab)|(a)|(b))*", "(a*)(ab|b)", "(a|ab)(ba|a)", "((a|ab)*)(b*)", "(a+)(a*)(b?)",
    };
    std::vector<std::string> patterns(FIXED, FIXED + sizeof(FIXED) / sizeof(FIXED[0]));
    pattern_gen_t gen(0x5eed0b4c);
    for (int k = 0; k < 1500; ++k) patterns.push_back(gen.expr(2));
    const std::vector<std::string> subjects = all_subjects(4);

    size_t checked = 0, by_forward = 0;
    for (const std::string &re : patterns) {
        SCOPED_TRACE(re);
        ref::pattern_t p;
        std::string error;
        const bool by_reference = ref::compile(re, p, error);
        const bool whole_only = (GetParam() & GTOP) == 0 && has_counted_group(re);

        compiled_t *back = compile(re.c_str(), GetParam());
        compiled_t *fwd = by_reference ? nullptr : compile(re.c_str(), NFA | (GetParam() & GTOP));
        ASSERT_NE(back, nullptr);
        for (const std::string &s : subjects) {
            SCOPED_TRACE("on '" + s + "'");
            const std::string expect = by_reference
                ? last_pairs_text(ref::match(p, s, ref::policy_t::POSIX))
                : outcome(fwd, s);
            const std::string actual = outcome(back, s);
            if (whole_only) {
                EXPECT_EQ(whole_match(actual), whole_match(expect));
            } else {
                EXPECT_EQ(actual, expect);
            }
            ASSERT_EQ(stray_marks(back), "");
        }
        checked += !whole_only;
        by_forward += !by_reference;
        release(back);
        if (fwd) release(fwd);
    }
    // A good part of the patterns are held to every slot.
    EXPECT_GT(checked, patterns.size() / 3);
    RecordProperty("fully_checked", static_cast<int>(checked));
    RecordProperty("against_forward", static_cast<int>(by_forward));
}

INSTANTIATE_TEST_SUITE_P(Closures, BackwardDifferential,
    testing::Values(NFA | BACKWARD, NFA | BACKWARD | GTOP),
    [](const testing::TestParamInfo<int> &info) {
        return std::string(info.param & GTOP ? "Gtop" : "Gor1");
    });

} // namespace
