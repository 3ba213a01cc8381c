#ifndef TARVO_TESTS_COMMON_PATTERN_GEN_H
#define TARVO_TESTS_COMMON_PATTERN_GEN_H

// Random patterns for the exhaustive and differential tests: a few
// operators over a small alphabet, so that short subjects exercise every
// way two parses can differ. An expression is terms joined by '|', a term
// is factors in a row, a factor is a primary followed by one of `ops` (the
// empty operator among them), and a primary is one of `leaves`, an empty
// group "()" or a parenthesised expression one level down (at depth 0 only
// leaves). The same seed and lists give the same patterns.

#include <stddef.h>
#include <stdint.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarvo {
namespace test {

class pattern_gen_t {
public:
    // Letters, any byte and a class; every kind of repetition with small
    // counts, plain primaries twice as likely as any one operator.
    static std::vector<std::string> default_leaves() { return {"a", "b", ".", "[ab]"}; }
    static std::vector<std::string> default_ops()
    {
        return {"", "", "*", "+", "?", "{2}", "{0,2}", "{1,2}", "{2,}", "{2,3}"};
    }

    explicit pattern_gen_t(uint32_t seed,
                           std::vector<std::string> leaves = default_leaves(),
                           std::vector<std::string> ops = default_ops())
        : rng(seed), leaves(std::move(leaves)), ops(std::move(ops)) {}

    std::string expr(int depth)
    {
        std::string s = term(depth);
        while (pick(4) == 0) s += "|" + term(depth);
        return s;
    }

    // A subject over {a, b} of up to `max_len` bytes, 'a' twice as likely.
    std::string subject(size_t max_len)
    {
        std::string s(pick(static_cast<uint32_t>(max_len) + 1), 'a');
        for (char &c : s) c = pick(3) == 0 ? 'b' : 'a';
        return s;
    }

private:
    std::mt19937 rng;
    std::vector<std::string> leaves;
    std::vector<std::string> ops;

    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

    std::string term(int depth)
    {
        std::string s = factor(depth);
        while (pick(3) == 0) s += factor(depth);
        return s;
    }

    std::string factor(int depth)
    {
        return primary(depth) + ops[pick(static_cast<uint32_t>(ops.size()))];
    }

    // Leaves, then the empty group, then three chances of a nested group.
    std::string primary(int depth)
    {
        const uint32_t nleaves = static_cast<uint32_t>(leaves.size());
        const uint32_t k = depth > 0 ? pick(nleaves + 4) : pick(nleaves);
        if (k < nleaves) return leaves[k];
        if (k == nleaves) return "()";
        return "(" + expr(depth - 1) + ")";
    }
};

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_COMMON_PATTERN_GEN_H
