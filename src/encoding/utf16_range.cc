// A set of code points as alternatives of UTF-16 unit sequences.
//
// Code points up to 0xFFFF are one unit; the others are a lead and a trail
// surrogate. A supplementary interval is cut into at most three rectangles
// of (lead range) x (trail range): a partial first lead, a run of whole
// leads and a partial last lead. One-unit intervals and rectangles go into a
// suffix trie (trail units at the top), which becomes the RE.

#include "src/encoding/utf16_range.h"

#include "src/encoding/range.h"
#include "src/encoding/range_suffix.h"
#include "src/encoding/utf16.h"
#include "src/re/re.h"

namespace tarvo {

namespace {

// The node with bounds [f, l] in the sibling list, appended if missing.
RangeSuffix *find_or_add(RangeSuffix *&list, uint32_t f, uint32_t l)
{
    RangeSuffix **p = &list;
    while (*p && !((*p)->first == f && (*p)->last == l)) p = &(*p)->next;
    if (!*p) *p = new RangeSuffix(f, l);
    return *p;
}

void add_rectangle(RangeSuffix *&root, uint32_t l1, uint32_t l2, uint32_t t1, uint32_t t2)
{
    RangeSuffix *trail = find_or_add(root, t1, t2);
    find_or_add(trail->child, l1, l2);
}

// Surrogate pairs from (l1, t1) to (l2, t2), in order.
void split_by_continuity(RangeSuffix *&root, uint32_t l1, uint32_t t1, uint32_t l2, uint32_t t2)
{
    using namespace utf16;
    if (l1 == l2) {
        add_rectangle(root, l1, l1, t1, t2);
        return;
    }
    if (t1 > MIN_TRAIL_SURR) {
        add_rectangle(root, l1, l1, t1, MAX_TRAIL_SURR);
        ++l1;
        if (l1 == l2) {
            add_rectangle(root, l2, l2, MIN_TRAIL_SURR, t2);
            return;
        }
    }
    if (t2 == MAX_TRAIL_SURR) {
        add_rectangle(root, l1, l2, MIN_TRAIL_SURR, MAX_TRAIL_SURR);
    } else {
        add_rectangle(root, l1, l2 - 1, MIN_TRAIL_SURR, MAX_TRAIL_SURR);
        add_rectangle(root, l2, l2, MIN_TRAIL_SURR, t2);
    }
}

} // namespace

RE *UTF16Range(RESpec &respec, const Range *r)
{
    using namespace utf16;
    if (!r) return nullptr;
    RangeMgr &rm = respec.rangemgr;

    if (!r->next && r->high - r->low == 1) {
        const uint32_t u = r->low;
        if (u <= MAX_1WORD_RUNE) return re_sym(respec, rm.sym(u));
        return re_join(respec, re_sym(respec, rm.sym(lead_surr(u))),
            re_sym(respec, rm.sym(trail_surr(u))));
    }

    RangeSuffix *root = nullptr;
    for (; r; r = r->next) {
        const uint32_t a = r->low, z = r->high - 1;
        if (a > MAX_1WORD_RUNE) {
            split_by_continuity(root, lead_surr(a), trail_surr(a), lead_surr(z), trail_surr(z));
        } else if (z > MAX_1WORD_RUNE) {
            find_or_add(root, a, MAX_1WORD_RUNE);
            split_by_continuity(root, MIN_LEAD_SURR, MIN_TRAIL_SURR, lead_surr(z), trail_surr(z));
        } else {
            find_or_add(root, a, z);
        }
    }
    return to_regexp(respec, root);
}

} // namespace tarvo
