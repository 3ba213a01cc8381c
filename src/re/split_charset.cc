// Symbol classes: the coarsest partition of the code units into intervals
// that no character set of the expression tells apart.
//
// Every bound of every interval of every SYM set is a class boundary; so are
// 0 and the number of code units, and the end-of-input symbol (when there is
// one) gets a class of its own. Within one class, every SYM set contains
// either all code units or none, so a DFA needs one transition per class.

#include "src/re/re.h"

#include <set>
#include <vector>

#include "src/encoding/range.h"
#include "src/options/opt.h"

namespace tarvo {

void split_charset(RESpec &respec)
{
    std::set<uint32_t> bounds;
    std::vector<const RE*> stack;

    for (const RE *re : respec.res) {
        if (re) stack.push_back(re);
    }
    while (!stack.empty()) {
        const RE *re = stack.back();
        stack.pop_back();
        switch (re->type) {
            case RE::SYM:
                for (const Range *r = re->sym; r; r = r->next) {
                    bounds.insert(r->low);
                    bounds.insert(r->high);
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

    bounds.insert(0);
    bounds.insert(code_units(respec.opts));
    const uint32_t eof = respec.opts->eof;
    if (eof != NOEOF) {
        bounds.insert(eof);
        bounds.insert(eof + 1);
    }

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
