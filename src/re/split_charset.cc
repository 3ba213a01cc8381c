// Symbol classes: the coarsest partition of the code units into intervals
// that no character set of the expression tells apart.
//
// Every bound of every interval of every SYM set is a class boundary; so are
// 0 and the number of code units, and the end-of-input symbol (when there is
// one) gets a class of its own. Within one class, every SYM set contains
// either all code units or none, so a DFA needs one transition per class.

#include "src/re/re.h"

#include <algorithm>
#include <vector>

#include "src/encoding/range.h"
#include "src/options/opt.h"

namespace tarvo {

void split_charset(RESpec &respec)
{
    // Every bound as it is met, then sorted without repeats: one array
    // instead of a tree node per bound.
    std::vector<uint32_t> bounds;
    std::vector<const RE*> stack;
    bounds.reserve(64);
    stack.reserve(64);

    for (const RE *re : respec.res) {
        if (re) stack.push_back(re);
    }
    while (!stack.empty()) {
        const RE *re = stack.back();
        stack.pop_back();
        switch (re->type) {
            case RE::SYM:
                for (const Range *r = re->sym; r; r = r->next) {
                    bounds.push_back(r->low);
                    bounds.push_back(r->high);
                }
                break;
            case RE::ALT:
                stack.push_back(re->alt.re2);
                stack.push_back(re->alt.re1);
                break;
            case RE::CAT:
                stack.push_back(re->cat.re2);
                stack.push_back(re->cat.re1);
                break;
            case RE::ITER:
                stack.push_back(re->iter.re);
                break;
            case RE::NIL:
            case RE::TAG:
                break;
        }
    }

    bounds.push_back(0);
    bounds.push_back(code_units(respec.opts));
    const uint32_t eof = respec.opts->eof;
    if (eof != NOEOF) {
        bounds.push_back(eof);
        bounds.push_back(eof + 1);
    }

    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    respec.charset.insert(respec.charset.end(), bounds.begin(), bounds.end());
}

void fill_char2class(const std::vector<uint32_t> &charset, uint64_t *char2class)
{
    constexpr uint32_t NBYTES = 256;
    for (size_t i = 1; i < charset.size() && charset[i - 1] < NBYTES; ++i) {
        const uint32_t hi = charset[i] < NBYTES ? charset[i] : NBYTES;
        for (uint32_t x = charset[i - 1]; x < hi; ++x) char2class[x] = i - 1;
    }
}

} // namespace tarvo
