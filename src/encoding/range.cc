#include "src/encoding/range.h"

#include <assert.h>

// Set operations over chains of half-open code-point intervals.
//
// Union and difference are single linear merges over both operands; each
// builds a fresh chain front to back and leaves its operands untouched.
// Nodes come from blocks that double from RangeMgr::FIRST_BLOCK to
// RangeMgr::BLOCK_SIZE nodes, by a pointer bump.
//
// Cost: O(|x| + |y|) time and at most |x| + |y| new nodes per operation.

namespace tarvo {

bool well_formed(const Range *r)
{
    for (; r; r = r->next) {
        if (r->low >= r->high) return false;
        if (r->next && r->high >= r->next->low) return false;
    }
    return true;
}

void RangeMgr::clear()
{
    for (Range *b : blocks) delete[] b;
    blocks.clear();
    used = 0;
    capacity = 0;
}

Range *RangeMgr::make(Range *next, uint32_t low, uint32_t high)
{
    assert(low < high && "empty or inverted range");
    if (used >= capacity) {
        const size_t n = block_nodes(blocks.size());
        blocks.push_back(new Range[n]);
        used = 0;
        capacity = n;
    }
    Range *r = &blocks.back()[used++];
    r->next = next;
    r->low = low;
    r->high = high;
    return r;
}

void RangeMgr::append(Range **&link, uint32_t low, uint32_t high)
{
    Range *r = make(nullptr, low, high);
    *link = r;
    link = &r->next;
}

void RangeMgr::append_overlapping(Range *&head, Range *&tail, const Range *r)
{
    if (!head) {
        head = tail = make(nullptr, r->low, r->high);
    } else if (tail->high < r->low) {
        tail->next = make(nullptr, r->low, r->high);
        tail = tail->next;
    } else if (tail->high < r->high) {
        // Touching or overlapping: the tail grows.  A tail that already
        // covers r stays as it is.
        tail->high = r->high;
    }
}

Range *RangeMgr::add(const Range *x, const Range *y)
{
    assert(well_formed(x) && well_formed(y));
    Range *head = nullptr, *tail = nullptr;

    // Merge by ascending low; on a tie y goes first (either order gives the
    // same set, this one fixes which node is copied).
    while (x && y) {
        if (x->low < y->low) {
            append_overlapping(head, tail, x);
            x = x->next;
        } else {
            append_overlapping(head, tail, y);
            y = y->next;
        }
    }
    for (; x; x = x->next) append_overlapping(head, tail, x);
    for (; y; y = y->next) append_overlapping(head, tail, y);

    assert(well_formed(head));
    return head;
}

Range *RangeMgr::sub(const Range *x, const Range *y)
{
    assert(well_formed(x) && well_formed(y));
    Range *head = nullptr, **link = &head;

    // The cursor s into y only moves forward: an s that reaches past the end
    // of r may still cut into the next r.
    const Range *s = y;
    for (const Range *r = x; r; r = r->next) {
        while (s && s->high <= r->low) s = s->next;

        if (!s || s->low >= r->high) {
            append(link, r->low, r->high);
            continue;
        }

        if (r->low < s->low) append(link, r->low, s->low);
        while (s->high < r->high) {
            // The gap after s, up to the next s or the end of r.
            const uint32_t d = s->high;
            s = s->next;
            uint32_t e = r->high;
            if (s && s->low < e) e = s->low;
            append(link, d, e);
            if (!s) break;
        }
    }

    assert(well_formed(head));
    return head;
}

} // namespace tarvo
