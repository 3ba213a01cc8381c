// Size of the NFA of an intermediate form, before it is built.
//
// The NFA is one array that is never reallocated, so its size is computed
// from the RE beforehand: a SYM or TAG needs one state, an ALT one more than
// its operands, an unbounded repetition of body b with minimum m needs m
// copies of the body and the loop alternative (b * m + 1), and a bounded one
// with bounds m..n needs n copies and n - m optional alternatives
// (n + b * n - m). A fixed trailing-context tag gets no state, so the count
// may exceed what the construction uses, never fall short of it.
//
// Counted repetitions multiply, so a short pattern can ask for more states
// than any machine holds: all arithmetic saturates at UINT64_MAX instead of
// wrapping, and the caller compares the result with its limit.
//
// The tree is walked bottom-up with an explicit stack: its depth is the
// pattern's nesting, which the pattern controls.

#include "src/nfa/nfa.h"

#include <vector>

#include "src/parse/ast.h"
#include "src/re/re.h"

namespace tarvo {

namespace {

constexpr uint64_t SATURATED = UINT64_MAX;

uint64_t sat_add(uint64_t x, uint64_t y)
{
    return x > SATURATED - y ? SATURATED : x + y;
}

uint64_t sat_mul(uint64_t x, uint64_t y)
{
    if (x == 0 || y == 0) return 0;
    return x > SATURATED / y ? SATURATED : x * y;
}

// Size of one rule's RE. Nodes are visited twice: first to push the
// operands, then (once their sizes are on the value stack) to combine them.
struct item_t {
    const RE *re;
    bool combine;
};

uint64_t re_size(const RE *root, std::vector<item_t> &todo, std::vector<uint64_t> &sizes)
{
    todo.clear();
    sizes.clear();
    todo.push_back({root, false});
    while (!todo.empty()) {
        const item_t x = todo.back();
        todo.pop_back();
        const RE *re = x.re;

        if (!x.combine) {
            switch (re->type) {
            case RE::NIL:
                sizes.push_back(0);
                break;
            case RE::SYM:
            case RE::TAG:
                sizes.push_back(1);
                break;
            case RE::ALT:
                todo.push_back({re, true});
                todo.push_back({re->alt.re2, false});
                todo.push_back({re->alt.re1, false});
                break;
            case RE::CAT:
                todo.push_back({re, true});
                todo.push_back({re->cat.re2, false});
                todo.push_back({re->cat.re1, false});
                break;
            case RE::ITER:
                todo.push_back({re, true});
                todo.push_back({re->iter.re, false});
                break;
            default:
                sizes.push_back(0);
                break;
            }
            continue;
        }

        switch (re->type) {
        case RE::ALT:
        case RE::CAT: {
            const uint64_t s2 = sizes.back();
            sizes.pop_back();
            const uint64_t s1 = sizes.back();
            uint64_t s = sat_add(s1, s2);
            if (re->type == RE::ALT) s = sat_add(s, 1);
            sizes.back() = s;
            break;
        }
        case RE::ITER: {
            const uint64_t b = sizes.back();
            const uint64_t m = re->iter.min, n = re->iter.max;
            if (n == AST::MANY) {
                sizes.back() = sat_add(sat_mul(b, m), 1);
            } else {
                // Lowering guarantees m <= n.
                sizes.back() = sat_add(sat_mul(b, n), n - m);
            }
            break;
        }
        default:
            break;
        }
    }
    return sizes.empty() ? 0 : sizes.back();
}

} // namespace

uint64_t estimate_size(const std::vector<RE*> &res)
{
    if (res.empty()) return 0;

    // The walk's two stacks, shared by the rules; a usual expression nests
    // less deep than the room reserved, so they do not grow.
    std::vector<item_t> todo;
    std::vector<uint64_t> sizes;
    todo.reserve(64);
    sizes.reserve(64);
    uint64_t size = res.size() - 1;
    for (const RE *re : res) {
        size = sat_add(size, sat_add(re ? re_size(re, todo, sizes) : 0, 1));
    }
    return size;
}

} // namespace tarvo
