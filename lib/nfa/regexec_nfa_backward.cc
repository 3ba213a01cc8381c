// POSIX submatches by a forward end search and a backward pass that carries
// tag positions per NFA state.
//
// Two passes over the subject:
//
// 1. Forward, over the forward NFA (the expression as written, without
//    tags): a plain NFA simulation anchored at offset 0 that only finds L,
//    the end of the longest match. No match here means no match at all, and
//    the backward pass does not run.
//
// 2. Backward, over the primary NFA (built from the reversed expression),
//    from offset L down to offset 0. Every configuration in the closure owns
//    one row of position pairs, one pair per tag: [0] is the leftmost
//    occurrence of the tag met so far on the configuration's path (rewritten
//    at every occurrence, since the pass moves leftwards) and [1] the
//    rightmost one (written at the first occurrence only); an occurrence as a
//    negative tag counts as -1, and -2 means not met yet. When two paths meet
//    in a state with more than one incoming arc, the closing tags are
//    compared in tag order on their leftmost occurrences: at the first one
//    that differs, the new path wins if the one already in the closure met
//    the tag further left (absent counts as leftmost of all); one that has
//    not met it yet is kept, and so is the first arrival when no closing tag
//    differs. The final state's configuration at offset 0 gives the result:
//    the rightmost occurrence of every tag, which is the tag's value in the
//    last iteration.
//
// The closure of the backward pass follows either the Goldberg-Radzik
// schedule (GOR1: a depth-first topological pass, then a linear pass that
// rescans states whose configuration improved) or, with REG_GTOP, a priority
// queue that takes states in decreasing post-order number. Both restore
// every state's `status` and `active` before they return; the step and end
// walks restore `closure_pos` and `next_arc`. Since a tie keeps the first
// arrival, the two schedules can report different parses where two paths
// differ only in what the comparison does not look at, such as an extra
// empty iteration of a counted group, which repeats the group's last closing
// position and marks its inner groups absent.
//
// The position-pair arrays belong to the record's simulation context, so
// backward matches on different records never share state:
//   offsets4  the rows of the closure being built
//   offsets5  the candidate row of a state about to be relaxed
//   offsets6  the rows that the configurations of `reach` continue: a copy,
//             taken before the closure, of the rows of the previous closure
// A row is indexed by the NFA state's position in the state array; in the
// backward pass a configuration's `origin` is the position of the range
// state it came from (0, the final state's row, for the first closure).
//
// Invariant between matches: no state of either NFA is marked as being in a
// closure, and every state's `status`, `next_arc` and `active` are 0.
// Cost: the forward pass is O(bytes * states); the backward pass is
// O(bytes * (states + rescans) * ntags) time, since every relaxation copies
// one row; memory is 3 * nstates * ntags position pairs, allocated with the
// context.

#include "lib/nfa/regexec_nfa_backward.h"

#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <vector>

#include "lib/nfa/simctx.h"
#include "src/encoding/range.h"
#include "src/nfa/conf.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

namespace {

typedef simctx_t<phistory_t> bctx_t;

// Values of a position pair besides positions.
const regoff_t POS_ABSENT = -1;   // met as a negative tag
const regoff_t POS_UNSEEN = -2;   // not met yet

inline size_t state_index(const nfa_t &nfa, const nfa_state_t *s)
{
    return static_cast<size_t>(s - nfa.states);
}

// Row of position pairs of state number `i`: ntags pairs, [2t] the leftmost
// and [2t + 1] the rightmost occurrence of tag t.
inline regoff_t *row(regoff_t *pairs, size_t i, size_t ntags)
{
    return pairs + i * ntags * 2;
}

inline void copy_row(regoff_t *to, const regoff_t *from, size_t ntags)
{
    memcpy(to, from, ntags * 2 * sizeof(regoff_t));
}

bool contains(const Range *r, uint32_t c)
{
    for (; r; r = r->next) {
        if (r->low <= c && c < r->high) return true;
    }
    return false;
}

// Records the occurrence of a tag transition at the current position in a
// row: a positive tag at `step`, a negative one as absent, together with
// every tag of its range.
void apply_tag(const bctx_t &ctx, regoff_t *pairs, tag_info_t tag)
{
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t i = tag.idx;
    const regoff_t v = tag.neg ? POS_ABSENT : static_cast<regoff_t>(ctx.step);

    pairs[2 * i] = v;
    if (pairs[2 * i + 1] == POS_UNSEEN) pairs[2 * i + 1] = v;

    if (!tag.neg) return;
    for (size_t k = tags[i].neg_lo; k < tags[i].neg_hi; ++k) {
        pairs[2 * k] = POS_ABSENT;
        if (pairs[2 * k + 1] == POS_UNSEEN) pairs[2 * k + 1] = POS_ABSENT;
    }
}

// Whether the candidate row wins over the row of the configuration already
// in the closure: at the first closing tag whose leftmost occurrences
// differ, the candidate wins if the existing path has met the tag and met it
// further left. Equal rows keep the existing configuration.
bool candidate_wins(const regoff_t *cand, const regoff_t *cur, size_t ntags)
{
    for (size_t t = 1; t < ntags; t += 2) {
        const regoff_t c = cand[2 * t], e = cur[2 * t];
        if (c == e) continue;
        return e != POS_UNSEEN && e < c;
    }
    return false;
}

// The part of a relaxation that both closure schedules share: configuration
// y enters the closure or replaces the configuration there. Its row is
// `src` (the row of the state it comes from, or of the configuration it
// continues) with `tag` applied when it comes through a tag state. The
// candidate row is built in offsets5 only when it must be compared with the
// row of the configuration already in the closure; otherwise it is written
// in place. Returns false if y is discarded.
bool take(bctx_t &ctx, const conf_t &y, const regoff_t *src, const tag_info_t *tag)
{
    nfa_state_t *t = y.state;
    const size_t ntags = ctx.nfa.tags.size();
    const size_t i = state_index(ctx.nfa, t);
    regoff_t *cur = row(ctx.offsets4, i, ntags);

    if (t->closure_pos == nfa_state_t::NOT_IN_CLOSURE) {
        t->closure_pos = static_cast<uint32_t>(ctx.closure.size());
        ctx.closure.push_back(y);
        copy_row(cur, src, ntags);
        if (tag) apply_tag(ctx, cur, *tag);
        return true;
    }

    // A state with one incoming arc is reached by one path only: the new
    // configuration is an improvement of the same path, taken unchecked.
    if (t->in_degree < 2) {
        ctx.closure[t->closure_pos] = y;
        if (src != cur) copy_row(cur, src, ntags);
        if (tag) apply_tag(ctx, cur, *tag);
        return true;
    }

    if (ntags == 0) return false;
    regoff_t *cand = row(ctx.offsets5, i, ntags);
    copy_row(cand, src, ntags);
    if (tag) apply_tag(ctx, cand, *tag);
    if (!candidate_wins(cand, cur, ntags)) return false;
    ctx.closure[t->closure_pos] = y;
    copy_row(cur, cand, ntags);
    return true;
}

// The row that a configuration coming out of state `from` starts with, and
// the tag it meets on the way (null unless `from` is a tag state).
inline const regoff_t *source_row(const bctx_t &ctx, const nfa_state_t *from)
{
    return row(ctx.offsets4, state_index(ctx.nfa, from), ctx.nfa.tags.size());
}

inline const tag_info_t *arc_tag(const nfa_state_t *from)
{
    return from->kind == nfa_state_t::TAG ? &from->tag.info : nullptr;
}

// GOR1 relaxation: returns true if the state was pushed onto the top-sort
// stack. A state on that stack is being scanned, so a path back to it closes
// a loop and is dropped; a finished state that improved is marked for the
// linear pass to rescan.
bool relax_gor1(bctx_t &ctx, const conf_t &y, const regoff_t *src, const tag_info_t *tag)
{
    nfa_state_t *t = y.state;
    if (t->status == 1) return false;
    if (!take(ctx, y, src, tag)) return false;

    if (t->status == 0) {
        ctx.topsort_stack.push_back(t);
        t->next_arc = 0;
        return true;
    }
    t->active = 1;
    return false;
}

// GTOP relaxation: a state that improved is queued unless it already is.
void relax_gtop(bctx_t &ctx, const conf_t &y, const regoff_t *src, const tag_info_t *tag)
{
    nfa_state_t *t = y.state;
    if (!take(ctx, y, src, tag)) return;

    if (!t->active) {
        t->active = 1;
        ctx.gtop_queue.push(t);
    }
}

// GOR1 scan of state `s` from its next unscanned arc. With `all` false it
// stops after the first arc that pushes a state, so that the depth-first
// pass descends there first. Returns whether any arc pushed a state.
bool scan(bctx_t &ctx, nfa_state_t *s, bool all)
{
    const conf_t x = ctx.closure[s->closure_pos];
    const regoff_t *src = source_row(ctx, s);
    bool pushed = false;

    switch (s->kind) {
    case nfa_state_t::ALT:
        if (s->next_arc == 0) {
            pushed = relax_gor1(ctx, {s->alt.out1, x.origin, x.hidx}, src, nullptr);
            s->next_arc = 1;
            if (pushed && !all) return true;
        }
        if (s->next_arc == 1) {
            pushed = relax_gor1(ctx, {s->alt.out2, x.origin, x.hidx}, src, nullptr)
                || pushed;
            s->next_arc = 2;
        }
        return pushed;
    case nfa_state_t::TAG:
        if (s->next_arc == 0) {
            pushed = relax_gor1(ctx, {s->tag.out, x.origin, 0}, src, arc_tag(s));
            s->next_arc = 1;
        }
        return pushed;
    case nfa_state_t::RAN:
    case nfa_state_t::FIN:
        break;
    }
    return false;
}

// The row that configuration x of `reach` continues.
inline const regoff_t *seed_row(const bctx_t &ctx, const conf_t &x)
{
    return row(ctx.offsets6, x.origin, ctx.nfa.tags.size());
}

void closure_gor1(bctx_t &ctx)
{
    std::vector<nfa_state_t*> &topsort = ctx.topsort_stack;
    std::vector<nfa_state_t*> &linear = ctx.linear_stack;

    for (size_t i = ctx.reach.size(); i > 0; --i) {
        const conf_t x = ctx.reach[i - 1];
        relax_gor1(ctx, x, seed_row(ctx, x), nullptr);
    }

    for (;;) {
        // Top-sort pass: depth first; a state whose arcs push nothing more is
        // finished and goes onto the linear stack, which thus holds the
        // states in reverse topological order.
        while (!topsort.empty()) {
            nfa_state_t *s = topsort.back();
            if (s->status == 2) {
                topsort.pop_back();
                continue;
            }
            s->status = 1;
            if (!scan(ctx, s, false)) {
                s->status = 2;
                topsort.pop_back();
                linear.push_back(s);
            }
        }
        if (linear.empty()) break;

        // Linear pass: in topological order, rescan the states that improved
        // after they were finished; a state reset to unvisited that improves
        // again starts a new top-sort pass.
        while (!linear.empty()) {
            nfa_state_t *s = linear.back();
            linear.pop_back();
            if (s->active) {
                s->active = 0;
                s->next_arc = 0;
                scan(ctx, s, true);
            }
            s->status = 0;
        }
        if (topsort.empty()) break;
    }
}

void closure_gtop(bctx_t &ctx)
{
    for (const conf_t &x : ctx.reach) {
        relax_gtop(ctx, x, seed_row(ctx, x), nullptr);
    }

    while (!ctx.gtop_queue.empty()) {
        nfa_state_t *s = ctx.gtop_queue.top();
        ctx.gtop_queue.pop();
        s->active = 0;
        const conf_t x = ctx.closure[s->closure_pos];
        const regoff_t *src = source_row(ctx, s);

        switch (s->kind) {
        case nfa_state_t::ALT:
            relax_gtop(ctx, {s->alt.out1, x.origin, x.hidx}, src, nullptr);
            relax_gtop(ctx, {s->alt.out2, x.origin, x.hidx}, src, nullptr);
            break;
        case nfa_state_t::TAG:
            relax_gtop(ctx, {s->tag.out, x.origin, 0}, src, arc_tag(s));
            break;
        case nfa_state_t::RAN:
        case nfa_state_t::FIN:
            break;
        }
    }
}

// The epsilon closure of the forward pass: depth first from `reach`, first
// arrival wins. Tags are passed over; only reachability matters here.
void closure_forward(bctx_t &ctx)
{
    std::vector<conf_t> &reach = ctx.reach, &closure = ctx.closure;

    closure.clear();
    while (!reach.empty()) {
        const conf_t x = reach.back();
        reach.pop_back();
        nfa_state_t *s = x.state;
        if (s->closure_pos != nfa_state_t::NOT_IN_CLOSURE) continue;

        s->closure_pos = static_cast<uint32_t>(closure.size());
        closure.push_back(x);

        switch (s->kind) {
        case nfa_state_t::ALT:
            reach.push_back({s->alt.out2, 0, 0});
            reach.push_back({s->alt.out1, 0, 0});
            break;
        case nfa_state_t::TAG:
            reach.push_back({s->tag.out, 0, 0});
            break;
        case nfa_state_t::RAN:
        case nfa_state_t::FIN:
            break;
        }
    }
}

// The final state is in the backward closure: the reversed expression
// matches from the current position to the end of the match. The rightmost
// occurrence of every tag is its value; only the record made at offset 0,
// the last one, is reported.
void record_match(bctx_t &ctx, const nfa_state_t *fin)
{
    const size_t ntags = ctx.nfa.tags.size();
    const regoff_t *pairs = row(ctx.offsets4, state_index(ctx.nfa, fin), ntags);

    ctx.marker = ctx.cursor;
    ctx.rule = 0;
    for (size_t t = 0; t < ntags; ++t) {
        ctx.match_offsets[t] = pairs[2 * t + 1];
    }
}

} // namespace

int regexec_nfa_posix_backward(const regex_t *preg, const char *string,
                               size_t nmatch, regmatch_t pmatch[], int /* eflags */)
{
    bctx_t &ctx = *static_cast<bctx_t*>(preg->simctx);
    const nfa_t &nfa = ctx.nfa;
    const nfa_t &fwd = *ctx.forward_nfa;
    const size_t ntags = nfa.tags.size();

    // Forward pass: the end of the longest match.
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
    ctx.hidx = 0;
    ctx.step = 0;
    ctx.rule = Rule::NONE;
    ctx.cursor = ctx.marker = string;
    ctx.sorted_confs.clear();
    if (!fwd.root || !nfa.root) return REG_NOMATCH;
    ctx.reach.push_back({fwd.root, 0, 0});

    for (;;) {
        closure_forward(ctx);

        const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
        if (c == 0 || ctx.closure.empty()) break;

        for (size_t i = ctx.closure.size(); i > 0; --i) {
            nfa_state_t *s = ctx.closure[i - 1].state;
            s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
            if (s->kind == nfa_state_t::FIN) {
                ctx.rule = 0;
                ctx.marker = ctx.cursor;
            } else if (s->kind == nfa_state_t::RAN && contains(s->ran.ranges, c)) {
                ctx.reach.push_back({s->ran.out, 0, 0});
            }
        }
        ++ctx.step;
    }

    // The loop ended on the terminating NUL (a match may reach the end of
    // the subject) or on an empty closure (nothing to restore).
    for (const conf_t &x : ctx.closure) {
        x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        if (x.state->kind == nfa_state_t::FIN) {
            ctx.rule = 0;
            ctx.marker = ctx.cursor;
        }
    }
    ctx.reach.clear();

    if (ctx.rule == Rule::NONE) return REG_NOMATCH;
    const uint32_t len = static_cast<uint32_t>(ctx.marker - string - 1);

    // Backward pass setup.
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
    ctx.hidx = 0;
    ctx.step = len;
    ctx.cursor = ctx.marker = string + len;
    ctx.rule = Rule::NONE;
    ctx.sorted_confs.clear();
    const size_t npairs = nfa.size * ntags * 2;
    std::fill(ctx.offsets4, ctx.offsets4 + npairs, POS_UNSEEN);
    std::fill(ctx.offsets5, ctx.offsets5 + npairs, POS_UNSEEN);
    ctx.reach.push_back({nfa.root, 0, 0});

    for (;;) {
        // Keep the rows that `reach` continues before the closure overwrites
        // them: a range state of the previous closure may enter this one.
        // Only those rows of offsets6 are ever read.
        ctx.closure.clear();
        for (const conf_t &x : ctx.reach) {
            copy_row(row(ctx.offsets6, x.origin, ntags),
                     row(ctx.offsets4, x.origin, ntags), ntags);
        }

        if (ctx.flags & REG_GTOP) {
            closure_gtop(ctx);
        } else {
            closure_gor1(ctx);
        }
        if (ctx.closure.empty()) break;

        // Offset 0 reached: the final state's configuration is the match.
        if (ctx.cursor == string) {
            for (const conf_t &x : ctx.closure) {
                nfa_state_t *s = x.state;
                s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
                s->next_arc = 0;
                if (s->kind == nfa_state_t::FIN) record_match(ctx, s);
            }
            break;
        }

        // Step one byte to the left.
        const uint32_t c = static_cast<unsigned char>(*--ctx.cursor);
        ctx.reach.clear();
        for (const conf_t &x : ctx.closure) {
            nfa_state_t *s = x.state;
            s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
            s->next_arc = 0;
            if (s->kind == nfa_state_t::FIN) {
                record_match(ctx, s);
            } else if (s->kind == nfa_state_t::RAN && contains(s->ran.ranges, c)) {
                const uint32_t origin = static_cast<uint32_t>(state_index(nfa, s));
                ctx.reach.push_back({s->ran.out, origin, 0});
            }
        }
        --ctx.step;
    }
    ctx.reach.clear();

    if (ctx.rule == Rule::NONE) return REG_NOMATCH;
    write_pmatch(nfa, ctx.match_offsets, string, string + len + 1, nmatch, pmatch);
    return 0;
}

} // namespace libtarvo
} // namespace tarvo
