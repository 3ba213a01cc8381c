// Symbol classes: the coarsest partition of the code units into intervals
// that no character set of the expression tells apart.
//
// Every bound of every interval of every SYM set is a class boundary; so are
// 0 and the number of code units, and the end-of-input symbol (when there is
// one) gets a class of its own. Within one class, every SYM set contains
// either all code units or none, so a DFA needs one transition per class.
//
// Bounds up to 256 (all of them, for a byte encoding) are marked in a bitmap
// and read back in ascending order, which sorts and deduplicates them in one
// pass over five words; larger bounds are sorted apart and follow them.

#include "src/re/re.h"

#include <algorithm>
#include <vector>

#include "src/encoding/range.h"
#include "src/options/opt.h"
#include "src/util/small_stack.h"

namespace tarvo {

void split_charset(RESpec &respec)
{
    // Bounds 0 to SMALL in a bitmap, larger ones as they are met.
    constexpr uint32_t SMALL = 256;
    constexpr size_t NWORDS = SMALL / 64 + 1;
    uint64_t small[NWORDS] = {};
    std::vector<uint32_t> large;
    small_stack_t<const RE*, 64> stack;
    auto add = [&small, &large](uint32_t x) {
        if (x <= SMALL) {
            small[x / 64] |= uint64_t(1) << (x % 64);
        } else {
            large.push_back(x);
        }
    };

    for (const RE *re : respec.res) {
        if (re) stack.push_back(re);
    }
    // The walk goes straight down the first operand of every node and
    // stacks only the second ones; the order does not matter to the bitmap.
    while (!stack.empty()) {
        const RE *re = stack.back();
        stack.pop_back();
        for (;;) {
            if (re->type == RE::ALT) {
                stack.push_back(re->alt.re2);
                re = re->alt.re1;
            } else if (re->type == RE::CAT) {
                stack.push_back(re->cat.re2);
                re = re->cat.re1;
            } else if (re->type == RE::ITER) {
                re = re->iter.re;
            } else {
                if (re->type == RE::SYM) {
                    for (const Range *r = re->sym; r; r = r->next) {
                        add(r->low);
                        add(r->high);
                    }
                }
                break;
            }
        }
    }

    add(0);
    add(code_units(respec.opts));
    const uint32_t eof = respec.opts->eof;
    if (eof != NOEOF) {
        add(eof);
        add(eof + 1);
    }

    std::sort(large.begin(), large.end());
    large.erase(std::unique(large.begin(), large.end()), large.end());
    size_t n = large.size();
    for (uint64_t w : small) n += static_cast<size_t>(__builtin_popcountll(w));
    std::vector<uint32_t> &charset = respec.charset;
    charset.reserve(charset.size() + n);
    for (size_t i = 0; i < NWORDS; ++i) {
        for (uint64_t w = small[i]; w != 0; w &= w - 1) {
            charset.push_back(static_cast<uint32_t>(i * 64 + __builtin_ctzll(w)));
        }
    }
    charset.insert(charset.end(), large.begin(), large.end());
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
