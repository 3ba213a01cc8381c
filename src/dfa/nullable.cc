#include "src/dfa/nullable.h"

// Nullable rules of the lowered form.
//
// An RE is nullable when it can match the empty string: NIL and tags are,
// symbols are not, an alternative is when either side is, a concatenation
// when both are, and a repetition (min >= 1) when its operand is.  The
// operands are evaluated left to right with short cuts on an explicit stack
// (the RE's depth is the pattern's): an ALT or CAT is pushed back marked for
// its second visit before its first operand, and on that visit either
// finishes or is replaced by its second operand.  Meeting the trailing-
// context tag means everything before the context was nullable: the rule is
// reported at once and the rest of it is not looked at.

#include <utility>
#include <vector>

#include "src/msg/msg.h"
#include "src/re/re.h"

namespace tarvo {

namespace {

bool is_trailing_tag(const RESpec &respec, const RE *re)
{
    return re->type == RE::TAG && trailing(respec.tags[re->tag.idx]);
}

// Whether `re` matches the empty string before any trailing context.
bool nullable(const RESpec &respec, const RE *re, std::vector<std::pair<const RE *, bool>> &stack)
{
    stack.clear();
    stack.push_back({re, false});
    bool result = false;
    while (!stack.empty()) {
        const RE *x = stack.back().first;
        const bool second = stack.back().second;
        stack.pop_back();

        switch (x->type) {
        case RE::NIL:
            result = true;
            break;
        case RE::SYM:
            result = false;
            break;
        case RE::TAG:
            if (trailing(respec.tags[x->tag.idx])) return true;
            result = true;
            break;
        case RE::ITER:
            stack.push_back({x->iter.re, false});
            break;
        case RE::ALT:
            if (!second) {
                stack.push_back({x, true});
                stack.push_back({x->alt.re1, false});
            } else if (!result) {
                stack.push_back({x->alt.re2, false});
            }
            break;
        case RE::CAT:
            if (!second) {
                stack.push_back({x, true});
                stack.push_back({x->cat.re1, false});
            } else if (result) {
                stack.push_back({x->cat.re2, false});
            }
            break;
        }
    }
    return result;
}

} // namespace

void warn_nullable(const RESpec &respec, const std::string &cond)
{
    if (cond == "0") return;

    std::vector<std::pair<const RE *, bool>> stack;
    for (size_t i = 0; i < respec.res.size(); ++i) {
        const RE *re = respec.res[i];
        if (re->type == RE::NIL) continue;
        // The empty string followed by trailing context.
        if (re->type == RE::CAT && re->cat.re1->type == RE::NIL
            && re->cat.re2->type == RE::CAT && is_trailing_tag(respec, re->cat.re2->cat.re1)) {
            continue;
        }
        if (nullable(respec, re, stack)) {
            respec.msg.warn.match_empty_string(respec.rules[i].semact->loc, cond);
        }
    }
}

} // namespace tarvo
