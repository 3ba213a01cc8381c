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
// The size is linear in the sizes of the parts, so it is summed top-down in
// one pass: every node adds what it needs itself, times the number of copies
// that the repetitions around it make (its multiplier), and passes its
// multiplier on to its operands, the body of a repetition times the number
// of copies of it. Saturating every sum and product gives the saturated
// total: the operations are monotone, a saturated multiplier only ever
// scales a part of one state or more (minimum and maximum are at least 1),
// and a part that needs no state adds nothing, however large its multiplier.
//
// The tree is walked with an explicit stack: its depth is the pattern's
// nesting, which the pattern controls.

#include "src/nfa/nfa.h"

#include <vector>

#include "src/parse/ast.h"
#include "src/re/re.h"
#include "src/util/small_stack.h"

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

// A node still to count and the number of copies of it the NFA has.
struct item_t {
    const RE *re;
    uint64_t copies;
};

// The walk goes down the first operand of every node at once and keeps only
// the second operands on the stack, so most nodes are never pushed. The
// order in which parts are summed does not matter: saturated sums of
// non-negative parts are the saturated total in any order.
uint64_t re_size(const RE *root, small_stack_t<item_t, 64> &todo)
{
    uint64_t size = 0;
    todo.clear();
    const RE *re = root;
    uint64_t copies = 1;
    for (;;) {
        switch (re->type) {
        case RE::SYM:
        case RE::TAG:
            size = sat_add(size, copies);
            break;
        case RE::ALT:
            size = sat_add(size, copies);
            todo.push_back({re->alt.re2, copies});
            re = re->alt.re1;
            continue;
        case RE::CAT:
            todo.push_back({re->cat.re2, copies});
            re = re->cat.re1;
            continue;
        case RE::ITER: {
            const uint64_t m = re->iter.min, n = re->iter.max;
            if (n == AST::MANY) {
                // m copies of the body and the loop alternative.
                size = sat_add(size, copies);
                copies = sat_mul(copies, m);
            } else {
                // n copies and n - m optional alternatives (lowering
                // guarantees m <= n).
                size = sat_add(size, sat_mul(copies, n - m));
                copies = sat_mul(copies, n);
            }
            re = re->iter.re;
            continue;
        }
        default:
            break;
        }
        if (todo.empty()) break;
        re = todo.back().re;
        copies = todo.back().copies;
        todo.pop_back();
    }
    return size;
}

} // namespace

uint64_t estimate_size(const std::vector<RE*> &res)
{
    if (res.empty()) return 0;

    // The walk's stack, shared by the rules; a usual expression nests less
    // deep than its room in this frame, so it allocates nothing.
    small_stack_t<item_t, 64> todo;
    uint64_t size = res.size() - 1;
    for (const RE *re : res) {
        size = sat_add(size, sat_add(re ? re_size(re, todo) : 0, 1));
    }
    return size;
}

} // namespace tarvo
