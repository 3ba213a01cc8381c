// The reference's dynamic programs against the plain definitions: every parse
// tree of the longest matching prefix is enumerated, POSIX takes the greatest
// under the pre-order comparison of subtree lengths and leftmost-greedy takes
// the first in priority order.  Small random patterns over {a, b} are run on
// every subject of up to four letters.
#include "tests/common/pattern_gen.h"
#include "tests/reference/refmatch.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace refmatch {
namespace {

typedef std::vector<uint32_t> path_t; // position of a subtree: child indices from the root

struct tree_t {
    size_t end;
    std::vector<std::pair<path_t, int64_t>> norms; // every subtree present, with its length
    std::vector<std::vector<pair_t>> hist;         // events of each group, in order
};

class enumerator_t {
public:
    enumerator_t(const pattern_t &p, const std::string &s, policy_t pol)
        : pat(p), subj(s), policy(pol), made(0)
    {}

    // Enumeration is exponential; a pattern and subject whose parses exceed
    // this many partial trees are skipped rather than enumerated.
    static constexpr size_t BUDGET = 20000;
    bool over_budget() const { return made > BUDGET; }

    // Every parse of node n from position i, in priority order.
    std::vector<tree_t> trees(uint32_t n, size_t i, const path_t &path)
    {
        const node_t &x = pat.nodes[n];
        std::vector<tree_t> out;
        if (over_budget()) return out;
        switch (x.kind) {
        case node_t::EMPTY: out.push_back(leaf(i, i, path)); break;
        case node_t::SET:
            if (i < subj.size() && x.bytes.test((unsigned char)subj[i])) out.push_back(leaf(i, i + 1, path));
            break;
        case node_t::GROUP:
            for (tree_t &t : trees(x.sub1, i, child(path, 1))) {
                t.norms.emplace_back(path, (int64_t)(t.end - i));
                t.hist[x.group].insert(t.hist[x.group].begin(), pair_t((int64_t)i, (int64_t)t.end));
                out.push_back(std::move(t));
            }
            break;
        case node_t::ALT:
            for (tree_t &t : trees(x.sub1, i, child(path, 1))) {
                t.norms.emplace_back(path, (int64_t)(t.end - i));
                negate(t, x.sub2);
                out.push_back(std::move(t));
            }
            for (tree_t &t : trees(x.sub2, i, child(path, 2))) {
                t.norms.emplace_back(path, (int64_t)(t.end - i));
                negate(t, x.sub1);
                out.push_back(std::move(t));
            }
            break;
        case node_t::CAT:
            for (tree_t &l : trees(x.sub1, i, child(path, 1))) {
                for (tree_t &r : trees(x.sub2, l.end, child(path, 2))) {
                    tree_t t = join(l, r);
                    t.norms.emplace_back(path, (int64_t)(t.end - i));
                    out.push_back(std::move(t));
                }
            }
            break;
        case node_t::REPEAT:
            if (x.max == 0) {
                out.push_back(leaf(i, i, path));
                break;
            }
            out = iterations(x, i, 0, path);
            for (tree_t &t : out) t.norms.emplace_back(path, (int64_t)(t.end - i));
            if (x.min == 0) {
                tree_t t = leaf(i, i, path);
                negate(t, x.sub1);
                out.push_back(std::move(t));
            }
            break;
        }
        made += out.size();
        return out;
    }

private:
    const pattern_t &pat;
    const std::string &subj;
    const policy_t policy;
    size_t made;

    static path_t child(path_t p, uint32_t k)
    {
        p.push_back(k);
        return p;
    }

    tree_t leaf(size_t i, size_t e, const path_t &path) const
    {
        tree_t t;
        t.end = e;
        t.norms.emplace_back(path, (int64_t)(e - i));
        t.hist.resize(pat.ngroups + 1);
        return t;
    }

    void negate(tree_t &t, uint32_t n) const
    {
        const node_t &x = pat.nodes[n];
        for (uint32_t g = x.group_lo; g < x.group_hi; ++g) t.hist[g].push_back(pair_t(-1, -1));
    }

    static tree_t join(const tree_t &l, const tree_t &r)
    {
        tree_t t = l;
        t.end = r.end;
        t.norms.insert(t.norms.end(), r.norms.begin(), r.norms.end());
        for (size_t g = 0; g < t.hist.size(); ++g) {
            t.hist[g].insert(t.hist[g].end(), r.hist[g].begin(), r.hist[g].end());
        }
        return t;
    }

    // One or more iterations, c done so far: another iteration first, then
    // stopping.  Iterations past the minimum must consume input, except the
    // optional copies of a bounded repetition under leftmost-greedy; an empty
    // iteration of an unbounded repetition is the last.
    std::vector<tree_t> iterations(const node_t &x, size_t i, uint32_t c, const path_t &path)
    {
        const uint32_t m1 = std::max<uint32_t>(x.min, 1);
        const bool bounded = x.max != UNBOUNDED;
        std::vector<tree_t> out;
        if (!bounded || c < x.max) {
            const bool consume = c + 1 > m1 && (policy == policy_t::POSIX || !bounded);
            for (tree_t &t : trees(x.sub1, i, child(path, c + 1))) {
                if (consume && t.end == i) continue;
                // An empty pass through an unbounded loop ends it.
                const bool last = !bounded && t.end == i && c + 1 >= m1;
                for (tree_t &rest : iterations(x, t.end, c + 1, path)) {
                    if (last && !rest.norms.empty()) continue;
                    out.push_back(join(t, rest));
                }
            }
        }
        if (c >= m1) {
            tree_t t;
            t.end = i;
            t.hist.resize(pat.ngroups + 1);
            out.push_back(std::move(t));
        }
        return out;
    }
};

// Pre-order comparison: at the first position where the lengths differ
// (a missing subtree counting -1), the longer one is better.
bool posix_better(const tree_t &a, const tree_t &b)
{
    std::vector<std::pair<path_t, int64_t>> x = a.norms, y = b.norms;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    size_t i = 0, j = 0;
    while (i < x.size() || j < y.size()) {
        int64_t nx = -1, ny = -1;
        if (j == y.size() || (i < x.size() && x[i].first < y[j].first)) {
            nx = x[i++].second;
        } else if (i == x.size() || y[j].first < x[i].first) {
            ny = y[j++].second;
        } else {
            nx = x[i++].second;
            ny = y[j++].second;
        }
        if (nx != ny) return nx > ny;
    }
    return false;
}

std::string text_of(const tree_t &t)
{
    result_t r;
    r.matched = true;
    r.history = t.hist;
    r.history[0].push_back(pair_t(0, (int64_t)t.end));
    for (std::vector<pair_t> &h : r.history) {
        if (h.empty()) h.push_back(pair_t(-1, -1));
    }
    return submatch_text(r);
}

// Longest prefix, then the policy's choice among its parses; "" for no match.
// Sets `skipped` when the parses were too many to enumerate.
std::string by_definition(const pattern_t &p, const std::string &s, policy_t policy, bool &skipped)
{
    enumerator_t en(p, s, policy);
    const std::vector<tree_t> all = en.trees(p.root, 0, path_t());
    skipped = en.over_budget();
    if (skipped || all.empty()) return "";
    size_t e = 0;
    for (const tree_t &t : all) e = std::max(e, t.end);
    const tree_t *best = nullptr;
    for (const tree_t &t : all) {
        if (t.end != e) continue;
        if (!best) {
            best = &t;
            if (policy == policy_t::LEFTMOST) break;
        } else if (posix_better(t, *best)) {
            best = &t;
        }
    }
    return text_of(*best);
}

TEST(RefmatchExhaustive, DynamicProgramsAgreeWithEnumeration)
{
    static const char *const FIXED[] = {
        "(a|ab)(c|bcd)(d*)", "(a*)*", "(a*)+", "(a?)*", "(a?){2,3}", "((a)|(b))*", "(a|b)*(a?)",
        "((a*)(b*))*", "(a{0,2}){2}", "(()|a)+", "(a|())*", "((a?)|(b?)){2,3}", "(a(b)?)*",
    };
    std::vector<std::string> patterns(FIXED, FIXED + sizeof(FIXED) / sizeof(FIXED[0]));
    test::pattern_gen_t gen(20240229);
    for (int k = 0; k < 400; ++k) patterns.push_back(gen.expr(2));

    std::vector<std::string> subjects;
    for (size_t n = 0; n <= 4; ++n) {
        for (uint32_t bits = 0; bits < (1u << n); ++bits) {
            std::string s;
            for (size_t i = 0; i < n; ++i) s += (bits >> i) & 1 ? 'b' : 'a';
            subjects.push_back(s);
        }
    }

    size_t compared = 0, skipped = 0;
    for (const std::string &re : patterns) {
        pattern_t p;
        std::string error;
        ASSERT_TRUE(compile(re, p, error)) << re << ": " << error;
        for (const std::string &s : subjects) {
            for (policy_t policy : {policy_t::POSIX, policy_t::LEFTMOST}) {
                SCOPED_TRACE(re + " on '" + s + (policy == policy_t::POSIX ? "' (POSIX)" : "' (leftmost)"));
                bool too_many = false;
                const std::string expect = by_definition(p, s, policy, too_many);
                if (too_many) {
                    ++skipped;
                    continue;
                }
                ++compared;
                EXPECT_EQ(expect, submatch_text(match(p, s, policy)));
            }
        }
    }
    // The budget must leave the bulk of the cases enumerated.
    EXPECT_GT(compared, 20 * skipped) << compared << " compared, " << skipped << " skipped";
}

} // namespace
} // namespace refmatch
} // namespace tarvo
