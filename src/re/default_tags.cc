// Default tags: every alternative sets every tag of the alternation.
//
// For each alternative, the tags of the branch not taken are marked absent
// ("negative") on the branch that is taken. Afterwards every path through a
// rule's RE meets each tag of the rule, either as the tag itself or as a
// negative tag that covers it; the matchers rely on this to leave their
// offset rows uninitialised.
//
// The walk is depth first, left operand before right, with an explicit
// stack; it records the tags it meets in one buffer, so the tags of an
// operand are a range of the buffer. A negative tag is one node that stands
// for the operand's block of tag indices: register DFAs keep the block in
// the node (see neg_block_code) and expand it to one command per tag only
// on the transitions that cross it; the other matchers keep it in the tag.
//
// Tags that no node of a rule carries (the body of a repetition with at most
// zero iterations is dropped after lowering) are marked absent at the start
// of the rule, so the property holds for them as well.

#include "src/re/re.h"

#include <vector>

#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/util/small_stack.h"

namespace tarvo {

namespace {

// Marks of an alternative's operands in the buffer; NOMARK: not visited yet.
constexpr size_t NOMARK = ~size_t(0);

// Negative nodes of register DFAs are counted, and a pattern that needs
// more ends the compile before their nodes take the memory: each becomes an
// NFA state and a history entry per closure that crosses it. A node stands
// for a whole block of tags, so there are at most two per alternative, and
// the limit is far above what any pattern within the other limits needs; it
// stays as a safety net should a node ever be made per tag again.
constexpr size_t MAX_NEGATIVE_NODES = size_t(1) << 21;

// Smallest and largest tag index met in a buffer range; empty: lo > hi.
struct extent_t {
    size_t lo;
    size_t hi;

    static extent_t empty() { return {~size_t(0), 0}; }
    void add(size_t t)
    {
        if (t < lo) lo = t;
        if (t > hi) hi = t;
    }
    void add(const extent_t &e)
    {
        if (e.lo < lo) lo = e.lo;
        if (e.hi > hi) hi = e.hi;
    }
};

struct work_t {
    RE *re;
    size_t mark1;
    size_t mark2;
    extent_t ext1;  // ALT: extent of the first operand's tags
};

// Range form: one negative node whose tag v stands for [lo, hi). Register
// DFAs keep the block in the node (its negative code), since they need each
// node's own block; the other matchers keep it in the tag.
RE *negative_range(RESpec &respec, size_t v, size_t lo, size_t hi)
{
    RE *re = re_tag(respec, v, true);
    if (respec.opts->expand_negative_tags) {
        re->neg_code = neg_block_code(v, lo, hi);
    } else {
        respec.tags[v].neg_lo = lo;
        respec.tags[v].neg_hi = hi;
    }
    return re;
}

// Negative tags for the buffer range [first, last), whose tags span `ext`.
RE *negative_tags(RESpec &respec, const std::vector<size_t> &buf, size_t first,
    size_t last, const extent_t &ext)
{
    if (first == last) return nullptr;

    // The tags of an operand are a contiguous block of indices made in pairs
    // (capture or fictive), and the walk meets the pair's opening tag first,
    // or its closing tag first when concatenations are reversed. The node is
    // the second tag of the block; it stands for the whole block.
    const size_t t0 = buf[first];
    const size_t b = respec.opts->backward ? 1 : 0;
    if (t0 >= b && t0 - b >= ext.lo && t0 + 1 - b <= ext.hi) {
        return negative_range(respec, t0 + 1 - b, t0 - b, ext.hi + 1);
    }
    // A block that is not made of pairs (a single named tag): its smallest
    // tag stands for it.
    return negative_range(respec, ext.lo, ext.lo, ext.hi + 1);
}

// Negative tags at the start of rule i for its tags that no node carries.
void negate_dropped_tags(RESpec &respec, size_t i, const std::vector<bool> &met)
{
    const Rule &rule = respec.rules[i];
    RE *neg = nullptr;
    for (size_t t = rule.ltag; t < rule.htag;) {
        if (met[t]) {
            ++t;
            continue;
        }
        size_t u = t;
        while (u < rule.htag && !met[u]) ++u;
        neg = re_join(respec, neg, negative_range(respec, t, t, u));
        t = u;
    }
    if (neg) respec.res[i] = re_join(respec, neg, respec.res[i]);
}

} // namespace

void insert_default_tags(RESpec &respec)
{
    const bool posix_syntax = respec.opts->posix_syntax;
    std::vector<size_t> buf;
    buf.reserve(respec.tags.size());
    small_stack_t<work_t, 64> stack;
    // Extents of the alternative operands being walked, innermost on top; a
    // tag extends the top one, and a finished operand extends its parent,
    // so that each extent costs O(1) rather than a scan of its range.
    small_stack_t<extent_t, 64> open;
    // Negative nodes made for a register DFA.
    size_t nnegative = 0;

    for (size_t i = respec.res.size(); i > 0; --i) {
        if (respec.res[i - 1]) {
            stack.push_back({respec.res[i - 1], NOMARK, NOMARK, extent_t::empty()});
        }
    }

    // A leaf (NIL, SYM or TAG) is done where it would be pushed: its frame
    // would be the very next one taken, so nothing else happens in between.
    auto leaf = [&buf, &open](const RE *re) {
        switch (re->type) {
        case RE::NIL:
        case RE::SYM:
            return true;
        case RE::TAG:
            buf.push_back(re->tag.idx);
            if (!open.empty()) open.back().add(re->tag.idx);
            return true;
        default:
            return false;
        }
    };
    auto push = [&stack, &leaf](RE *re) {
        if (!leaf(re)) stack.push_back({re, NOMARK, NOMARK, extent_t::empty()});
    };

    while (!stack.empty()) {
        work_t &w = stack.back();
        RE *re = w.re;
        switch (re->type) {
        case RE::NIL:
        case RE::SYM:
        case RE::TAG:
            leaf(re);
            stack.pop_back();
            break;
        case RE::CAT:
            // The first operand, then the second in this frame.
            w = {re->cat.re2, NOMARK, NOMARK, extent_t::empty()};
            push(re->cat.re1);
            break;
        case RE::ITER:
            w = {re->iter.re, NOMARK, NOMARK, extent_t::empty()};
            break;
        case RE::ALT:
            if (w.mark1 == NOMARK) {
                w.mark1 = buf.size();
                open.push_back(extent_t::empty());
                push(re->alt.re1);
            } else if (w.mark2 == NOMARK) {
                w.mark2 = buf.size();
                w.ext1 = open.back();
                open.back() = extent_t::empty();
                push(re->alt.re2);
            } else {
                const size_t mark1 = w.mark1, mark2 = w.mark2, out = buf.size();
                const extent_t ext1 = w.ext1, ext2 = open.back();
                stack.pop_back();
                open.pop_back();
                if (!open.empty()) {
                    open.back().add(ext1);
                    open.back().add(ext2);
                }
                if (respec.opts->expand_negative_tags) {
                    nnegative += (mark2 > mark1) + (out > mark2);
                    if (nnegative > MAX_NEGATIVE_NODES) {
                        error(fault_t::TOO_LARGE, "regular expression is too large: its "
                              "NFA would need more than %zu negative tags", MAX_NEGATIVE_NODES);
                        fail_compile(fault_t::TOO_LARGE);
                    }
                }
                RE *m = negative_tags(respec, buf, mark1, mark2, ext1);
                RE *o = negative_tags(respec, buf, mark2, out, ext2);
                re->alt.re1 = re_join(respec, re->alt.re1, o);
                re->alt.re2 = posix_syntax
                    ? re_join(respec, m, re->alt.re2)
                    : re_join(respec, re->alt.re2, m);
            }
            break;
        }
    }

    std::vector<bool> met(respec.tags.size(), false);
    for (size_t t : buf) met[t] = true;
    for (size_t i = 0; i < respec.res.size(); ++i) {
        negate_dropped_tags(respec, i, met);
    }
}

} // namespace tarvo
