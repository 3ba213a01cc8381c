// A set of code points as alternatives of UTF-8 byte sequences.
//
// Each interval is first cut where the length of the encoding changes. An
// interval of one length is then split by continuity until each piece is a
// "rectangle": the set of sequences whose i-th byte ranges over an interval
// independently of the other bytes. A piece [lo, hi] is a rectangle when, for
// every j, lo and hi either agree on all bits above the low 6j bits, or lo has
// those low bits clear and hi has them set. Rectangles go into a suffix trie
// (last byte at the top) that shares common tails, and the trie becomes the
// RE.
//
// The split recurses once per byte position at most, so its depth is
// bounded by the length of a sequence (four), not by the pattern.

#include "src/encoding/utf8_range.h"

#include "src/encoding/range.h"
#include "src/encoding/range_suffix.h"
#include "src/encoding/utf8.h"
#include "src/re/re.h"

namespace tarvo {

namespace {

// Adds the rectangle of sequences of length n from units lo[i]..hi[i] to the
// trie, last unit first, reusing nodes with the same bounds.
void insert_sequence(RangeSuffix *&root, const uint32_t *lo, const uint32_t *hi, uint32_t n)
{
    RangeSuffix **list = &root;
    for (uint32_t i = n; i > 0; --i) {
        const uint32_t f = lo[i - 1], l = hi[i - 1];
        RangeSuffix **p = list;
        while (*p && !((*p)->first == f && (*p)->last == l)) p = &(*p)->next;
        if (!*p) *p = new RangeSuffix(f, l);
        list = &(*p)->child;
    }
}

// Splits [lo, hi] (code points whose encodings all have n bytes) into
// rectangles and adds them to the trie.
void split_by_continuity(RangeSuffix *&root, uint32_t lo, uint32_t hi, uint32_t n)
{
restart:
    for (uint32_t j = 1; j < n; ++j) {
        const uint32_t low = (1u << (6 * j)) - 1;  // the low 6j bits
        if ((lo & ~low) == (hi & ~low)) continue;
        if (lo & low) {
            split_by_continuity(root, lo, lo | low, n);
            lo = (lo | low) + 1;
            goto restart;
        }
        if ((hi & low) != low) {
            split_by_continuity(root, lo, (hi & ~low) - 1, n);
            lo = hi & ~low;
            goto restart;
        }
    }
    uint32_t blo[utf8::MAX_RUNE_LENGTH], bhi[utf8::MAX_RUNE_LENGTH];
    utf8::rune_to_bytes(blo, lo);
    utf8::rune_to_bytes(bhi, hi);
    insert_sequence(root, blo, bhi, n);
}

} // namespace

RE *UTF8Range(RESpec &respec, const Range *r)
{
    if (!r) return nullptr;

    if (!r->next && r->high - r->low == 1) {
        uint32_t bytes[utf8::MAX_RUNE_LENGTH];
        const uint32_t n = utf8::rune_to_bytes(bytes, r->low);
        RE *x = nullptr;
        for (uint32_t i = 0; i < n; ++i) {
            x = re_join(respec, x, re_sym(respec, respec.rangemgr.sym(bytes[i])));
        }
        return x;
    }

    RangeSuffix *root = nullptr;
    for (; r; r = r->next) {
        uint32_t lo = r->low;
        const uint32_t hi = r->high - 1;
        const uint32_t n = utf8::rune_length(hi);
        for (uint32_t k = utf8::rune_length(lo); k < n; ++k) {
            const uint32_t max = utf8::max_rune(k);
            split_by_continuity(root, lo, max, k);
            lo = max + 1;
        }
        split_by_continuity(root, lo, hi, n);
    }
    return to_regexp(respec, root);
}

} // namespace tarvo
