#ifndef TARVO_SRC_RE_TAG_H
#define TARVO_SRC_RE_TAG_H

#include <stddef.h>
#include <stdint.h>
#include <string>

namespace tarvo {

// A tag of the intermediate form: a position in the input that the automaton
// records.  Capture tags stand for the boundaries of capturing groups (the
// opening tag of group g for slot 2g, the closing tag for slot 2g+1; nested
// groups that enclose the same subexpression share one pair, so a tag may
// stand for several slots). Fictive tags only steer POSIX disambiguation and
// are never reported. Named tags and the trailing-context tag come from the
// generator front end.
//
// Tags of all rules live in one table; a rule owns the index range
// [Rule::ltag, Rule::htag). The table outlives the RE it was built with: the
// NFA references it and its owner frees it.
struct Tag {
    // lsub of a named tag or trailing context; base of a tag fixed relative to
    // the end of the match.
    static constexpr size_t RIGHTMOST = ~size_t(0);
    // lsub (and hsub) of a fictive tag.
    static constexpr size_t FICTIVE = RIGHTMOST - 1;
    // No tag: an empty base while fixed tags are computed.
    static constexpr size_t NONE = RIGHTMOST - 2;
    // dist of a tag whose position is not a fixed distance from another.
    static constexpr uint32_t VARDIST = ~uint32_t(0);

    const std::string *name;  // null for capture and fictive tags
    size_t lsub;              // first submatch slot, FICTIVE or RIGHTMOST
    size_t hsub;              // last submatch slot
    size_t base;              // fixed tag: the tag it is measured from
    uint32_t dist;            // fixed tag: code units before base
    size_t neg_lo;            // range-negative tag: the tags it marks absent
    size_t neg_hi;            //   are [neg_lo, neg_hi)
    bool history;             // keeps the history of all its values
    bool orbit;               // capture tag of a group repeated more than once
    int32_t height;           // nesting height for POSIX disambiguation

    // A named tag, or the unnamed trailing-context tag.
    Tag(const std::string *name, bool history, int32_t height)
        : name(name), lsub(RIGHTMOST), hsub(RIGHTMOST), base(RIGHTMOST)
        , dist(VARDIST), neg_lo(RIGHTMOST), neg_hi(RIGHTMOST)
        , history(history), orbit(false), height(height) {}

    // A capture tag standing for slots [lsub, hsub], or a fictive tag.
    Tag(size_t lsub, size_t hsub, bool orbit, int32_t height)
        : name(nullptr), lsub(lsub), hsub(hsub), base(RIGHTMOST)
        , dist(VARDIST), neg_lo(RIGHTMOST), neg_hi(RIGHTMOST)
        , history(false), orbit(orbit), height(height) {}
};

// The position of a fixed tag is computed from its base; it needs no register.
inline bool fixed(const Tag &tag) { return tag.dist != Tag::VARDIST; }

inline bool fictive(const Tag &tag) { return tag.lsub == Tag::FICTIVE; }

// A boundary of a capturing group (reported through pmatch).
inline bool capture(const Tag &tag)
{
    return tag.lsub != Tag::RIGHTMOST && tag.lsub != Tag::FICTIVE;
}

// The unnamed tag that marks the start of a trailing context.
inline bool trailing(const Tag &tag)
{
    return tag.lsub == Tag::RIGHTMOST && tag.name == nullptr;
}

// A reference to a tag from an RE node or an NFA state: its index in the tag
// table, and whether it marks the tag (or, in range form, the tags
// [neg_lo, neg_hi) of that index) absent instead of setting it.
struct tag_info_t {
    uint32_t idx : 31;
    uint32_t neg : 1;
};

// The negative code of a tag node: what the node marks absent, as one word
// that is nonzero exactly when the node is negative.
//   0          the node sets its tag
//   1          the node marks its tag absent (in range form: the range kept
//              in the tag, [neg_lo, neg_hi))
//   2hi + b    the node marks the block [idx - b, hi) absent (b is 0 or 1)
// Register DFAs need each node's own block: a tag heads every block that
// starts with its pair, so a range kept in the tag is the widest of them.
// The code keeps the node's block in the node, and a block of any size
// costs one node, one NFA state and one history entry.
inline uint32_t neg_block_code(size_t idx, size_t lo, size_t hi)
{
    return static_cast<uint32_t>(hi << 1) | static_cast<uint32_t>(idx - lo);
}

// The block [lo, hi) that a node with tag idx and code `neg` marks absent
// (for a code of 0 or 1, its own tag).
inline size_t neg_block_lo(size_t idx, uint32_t neg)
{
    return neg < 2 ? idx : idx - (neg & 1u);
}

inline size_t neg_block_hi(size_t idx, uint32_t neg)
{
    return neg < 2 ? idx + 1 : neg >> 1;
}

// The node (a tag index and a negative code) holds an entry for tag t.
inline bool has_entry(size_t idx, uint32_t neg, size_t t)
{
    return neg < 2 ? idx == t : neg_block_lo(idx, neg) <= t && t < (neg >> 1);
}

} // namespace tarvo

#endif // TARVO_SRC_RE_TAG_H
