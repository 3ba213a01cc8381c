// Fixed tags: tags whose position is a constant number of code units before
// another tag, or before the end of the match.
//
// Such a tag needs no register and no command in the automaton: its value is
// computed from its base when the match is reported. Each rule is walked from
// right to left (from the end of the match towards its start), so that when a
// tag is met, the distance from it to the nearest tag on its right (or to the
// end) is already known.
//
// A frame describes the subexpression being walked: its base tag (or
// Tag::RIGHTMOST for the end of the match, Tag::NONE for none yet), the
// distance from the current position to that base, and the length of the
// part already walked. Each repetition body and each branch of an
// alternative gets a frame of its own, so a tag inside them can only be
// fixed relative to a tag of the same iteration or branch. Tag::VARDIST
// marks an unknown distance or length and absorbs every addition.
//
// Both stacks are explicit: their depth follows the nesting of the RE.

#include "src/re/re.h"

#include <assert.h>
#include <vector>

#include "src/options/opt.h"
#include "src/util/small_stack.h"

namespace tarvo {

namespace {

struct frame_t {
    size_t base;
    uint32_t dist;
    uint32_t len;
};

struct work_t {
    RE *re;
    uint32_t state;
};

// Saturating sum: VARDIST absorbs everything, and a sum too large to be a
// distance is not one.
uint32_t add_dist(uint32_t x, uint32_t y)
{
    if (x == Tag::VARDIST || y == Tag::VARDIST) return Tag::VARDIST;
    const uint64_t s = uint64_t(x) + y;
    return s >= Tag::VARDIST ? Tag::VARDIST : static_cast<uint32_t>(s);
}

uint32_t mul_dist(uint32_t x, uint32_t y)
{
    if (x == Tag::VARDIST || y == Tag::VARDIST) return Tag::VARDIST;
    const uint64_t p = uint64_t(x) * y;
    return p >= Tag::VARDIST ? Tag::VARDIST : static_cast<uint32_t>(p);
}

void extend(frame_t &f, uint32_t len)
{
    f.dist = add_dist(f.dist, len);
    f.len = add_dist(f.len, len);
}

} // namespace

void find_fixed_tags(RESpec &respec)
{
    const fixed_tags_policy_t policy = respec.opts->fixed_tags_policy;
    // A usual pattern nests less deep: the stacks stay in this frame.
    small_stack_t<frame_t, 64> frames;
    small_stack_t<work_t, 64> work;

    for (RE *root : respec.res) {
        if (!root) continue;
        frames.push_back({Tag::RIGHTMOST, 0, 0});
        work.push_back({root, 0});

        // A node that pushes children walks the last of them (the one it
        // would take next) at once instead of pushing it.
        while (!work.empty()) {
            work_t w = work.back();
            work.pop_back();
            for (bool descend = true; descend;) {
                descend = false;
                RE *re = w.re;

                switch (re->type) {
                case RE::NIL:
                    break;
                case RE::SYM:
                    extend(frames.back(), 1);
                    break;
                case RE::CAT:
                    // The second operand, later in the string, is walked first.
                    work.push_back({re->cat.re1, 0});
                    w = {re->cat.re2, 0};
                    descend = true;
                    break;
                case RE::ITER:
                    if (w.state == 0) {
                        work.push_back({re, 1});
                        frames.push_back({Tag::NONE, 0, 0});
                        w = {re->iter.re, 0};
                        descend = true;
                    } else {
                        const frame_t f = frames.back();
                        frames.pop_back();
                        const uint32_t len = re->iter.min == re->iter.max
                            ? mul_dist(f.len, re->iter.max) : Tag::VARDIST;
                        extend(frames.back(), len);
                    }
                    break;
                case RE::ALT:
                    if (w.state == 0) {
                        work.push_back({re, 1});
                        frames.push_back({Tag::NONE, 0, 0});
                        w = {re->alt.re1, 0};
                        descend = true;
                    } else if (w.state == 1) {
                        work.push_back({re, 2});
                        frames.push_back({Tag::NONE, 0, 0});
                        w = {re->alt.re2, 0};
                        descend = true;
                    } else {
                        const frame_t f2 = frames.back();
                        frames.pop_back();
                        const frame_t f1 = frames.back();
                        frames.pop_back();
                        extend(frames.back(), f1.len == f2.len ? f1.len : Tag::VARDIST);
                    }
                    break;
                case RE::TAG: {
                    Tag &tag = respec.tags[re->tag.idx];
                    frame_t &f = frames.back();
                    const bool toplevel = frames.size() == 1;

                    if (fictive(tag)) {
                        // Fictive tags steer disambiguation only and never need
                        // a register.
                        tag.base = 0;
                        tag.dist = 0;
                    } else if (tag.history || policy == FIXED_TAGS_NONE) {
                        // Tracked by the automaton.
                    } else if (f.base == Tag::NONE
                        || (!toplevel && policy != FIXED_TAGS_ALL)
                        || f.dist == Tag::VARDIST) {
                        f.base = re->tag.idx;
                        f.dist = 0;
                    } else {
                        tag.base = f.base;
                        tag.dist = f.dist;
                    }
                    // A trailing context restarts the distance: positions to its
                    // left are measured from it.
                    if (trailing(tag)) f.dist = 0;
                    break;
                }
                }
            }
        }

        assert(frames.size() == 1);
        frames.pop_back();
    }
}

} // namespace tarvo
