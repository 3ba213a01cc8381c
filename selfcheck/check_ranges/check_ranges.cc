// Checks RangeMgr::add and RangeMgr::sub against bit-mask arithmetic for
// every pair of sets over the code points 0 to 7.
//
// A set is a mask: bits 0 to 7 stand for code points 0 to 7, and each maximal
// run of set bits from k to l is the range [k, l + 1).  Bits above 7 are
// ignored, so the masks 0 to 256 give every set once and the empty set twice.
// The union must equal the set of a | b, the difference that of a & ~b.
//
// Silent on success.  Each disagreement is written on standard error; the exit
// status is 1 if there was one, 0 otherwise.

#include <stdint.h>
#include <stdio.h>

#include "src/encoding/range.h"

namespace {

using tarvo::Range;
using tarvo::RangeMgr;

const uint32_t NBITS = 8;
const uint32_t MAXMASK = 1u << NBITS; // inclusive: one mask beyond the 8 bits

// The chain of the mask's runs, appended in ascending order without merging
// (maximal runs never touch, so the chain is well formed by construction).
Range *mask_to_range(RangeMgr &rm, uint32_t mask)
{
    Range *head = nullptr, **link = &head;
    for (uint32_t k = 0; k < NBITS;) {
        if (!(mask & (1u << k))) {
            ++k;
            continue;
        }
        uint32_t l = k;
        while (l + 1 < NBITS && (mask & (1u << (l + 1)))) ++l;
        rm.append(link, k, l + 1);
        k = l + 1;
    }
    return head;
}

bool equal(const Range *x, const Range *y)
{
    for (; x && y; x = x->next, y = y->next) {
        if (x->low != y->low || x->high != y->high) return false;
    }
    return !x && !y;
}

void print(const Range *r)
{
    if (!r) {
        fprintf(stderr, "[]");
        return;
    }
    for (; r; r = r->next) {
        if (r->low < r->high - 1) {
            fprintf(stderr, "[%X-%X]", r->low, r->high - 1);
        } else {
            fprintf(stderr, "[%X]", r->low);
        }
    }
}

// Writes one disagreement; op is "U" for the union, "D" for the difference.
void report(const char *op, const Range *a, const Range *b, const Range *got,
    const Range *expected)
{
    fprintf(stderr, "%s error: ", op);
    print(a);
    fprintf(stderr, " %s ", op);
    print(b);
    fprintf(stderr, " ====> ");
    print(got);
    fprintf(stderr, " =/= ");
    print(expected);
    fprintf(stderr, "\n");
}

} // namespace

int main()
{
    bool failed = false;
    RangeMgr rm;

    for (uint32_t a = 0; a <= MAXMASK; ++a) {
        for (uint32_t b = 0; b <= MAXMASK; ++b) {
            Range *ra = mask_to_range(rm, a);
            Range *rb = mask_to_range(rm, b);

            Range *expected = mask_to_range(rm, a | b);
            Range *got = rm.add(ra, rb);
            if (!equal(got, expected)) {
                report("U", ra, rb, got, expected);
                failed = true;
            }

            expected = mask_to_range(rm, a & ~b);
            got = rm.sub(ra, rb);
            if (!equal(got, expected)) {
                report("D", ra, rb, got, expected);
                failed = true;
            }

            rm.clear();
        }
    }

    return failed ? 1 : 0;
}
