// POSIX and leftmost-greedy submatches by NFA simulation over a trie of
// whole tag histories.
//
// Both matchers run one step per input byte over the live configurations,
// anchored at offset 0, until the input ends or no configuration is left; the
// last position at which the final state was reached ends the match. Unlike
// the other NFA matchers they keep no offset rows: every tag transition taken
// in any closure appends a node to one trie (zhistory_t), and a
// configuration carries only the index of its newest node. Between steps the
// nodes that no live configuration reaches are reclaimed and the history all
// of them share is folded into a short stem (compact_history). The offsets
// are read once, at the end, off the path of the configuration that reached
// the final state last, then the stem (finalize).
//
// Leftmost-greedy: the closure is walked depth first, out1 before out2, and
// the first arrival at a state wins, exactly as in the leftmost matcher with
// offset rows.
//
// POSIX: the closure is built by GOR1 (or GTOP) and two configurations that
// meet in one state are compared by zprecedence1 over their whole histories.
// A comparison walks both histories back one step at a time: within the
// newest step of the two, the side whose tags since the parting point keep
// the greater minimum height wins (a closing tag of lower height means a
// subexpression was left earlier); with equal heights, the comparison of the
// older parts decides, or, when both parts descend from one configuration
// of that step, the first tags after the parting point (a negative tag
// loses, a closing tag beats an opening one, the smaller tag index wins).
// This is the comparison of the precedence-table matcher (after Okui and
// Suzuki, "Disambiguation in regular expression matching via position
// automata with augmented transitions", 2010, and Borsotti and Trofimovich,
// "Efficient POSIX submatch extraction on NFA", 2019) with the table
// replaced by a memo of results per pair of history nodes.
//
// Precomputed closures (zclosure_t, POSIX only). A step that starts from a
// single configuration compares only paths of that configuration, and
// their comparisons read the trie no further back than the configuration's
// own node H, whose tag height counts only where two paths part right at H.
// Such a step replays the closure of its start state run at regcomp (by the
// same closure, with the same comparison, from the root) when H is the root
// or its tag height is above every height those comparisons set against it:
// the nodes of the kept paths are appended after H, made in this step, and
// the kernel states step on as after a closure at match time. Other steps
// run the closure at match time.
//
// Invariant between matches: every NFA state has closure_pos ==
// NOT_IN_CLOSURE, status == 0, next_arc == 0 and active == 0.
// Cost: O(bytes * (states + tag transitions)) steps; the trie holds the
// nodes of the live histories since the deepest node they share (at most
// four times that, between compactions), and a comparison costs the length
// of the histories back to the point where they part, bounded by the memo,
// which holds one entry per pair of live nodes compared.

#include "lib/nfa/regexec_nfa_trie.h"

#include <assert.h>
#include <string.h>
#include <algorithm>
#include <vector>

#include "src/dfa/posix_closure.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {
namespace libtarvo {

namespace {

// Height of "no tag": above every tag height (heights are nesting depths,
// far below this), and the largest value that the signed 30-bit height
// fields of precedence tables hold.
constexpr int32_t MAX_HEIGHT = 0x1fffffff;

// The epsilon closure of `reach` in leftmost-greedy order: `reach` is a
// stack, out1 is explored before out2, and the first arrival at a state wins.
void closure_leftmost(zctx_t &ctx)
{
    std::vector<conf_t> &reach = ctx.reach, &closure = ctx.closure;

    closure.clear();
    while (!reach.empty()) {
        const conf_t x = reach.back();
        reach.pop_back();
        nfa_state_t *s = x.state;

        // Reached before by a path of higher priority.
        if (s->closure_pos != nfa_state_t::NOT_IN_CLOSURE) continue;

        s->closure_pos = static_cast<uint32_t>(closure.size());
        closure.push_back(x);

        switch (s->kind) {
        case nfa_state_t::ALT:
            reach.push_back({s->alt.out2, x.origin, x.hidx});
            reach.push_back({s->alt.out1, x.origin, x.hidx});
            break;
        case nfa_state_t::TAG:
            reach.push_back({s->tag.out, x.origin, ctx.history.link(ctx, x)});
            break;
        case nfa_state_t::RAN:
        case nfa_state_t::FIN:
            break;
        }
    }
}

// Compacts the trie (and the memo) once either has grown past its mark.
void maybe_compact(zctx_t &ctx)
{
    if (ctx.history.nodes.size() >= ctx.history.compact_at
        || ctx.history.cache.size() >= ctx.history.compact_at) {
        compact_history(ctx);
    }
}

// One step of the POSIX trie matcher from the single configuration of
// `reach` by its precomputed closure j: the nodes of the paths that the
// step keeps are appended after the configuration's node, made in this step
// by origin 0 (the other paths end here, and nothing reads them); the final
// state records a match that ends before the byte, and the range states
// that accept it move on in closure order, as the step after a closure at
// match time does. Returns false where that loop ends: at the end of the
// input (after recording a match there).
bool replay_step(zctx_t &ctx, uint32_t j)
{
    zclosure_t &zc = ctx.zclosures;
    zhistory_t &hist = ctx.history;
    const conf_t x = ctx.reach[0];
    assert(x.origin == 0);

    // The trie node of slice node i in this step (placed[i], -1 until
    // placed), appended on first use after its predecessors, so that a node
    // still has a larger index than its predecessor and a path's nodes keep
    // their step. The nodes placed are listed in `touched` and unmarked when
    // the step ends.
    // The nodes of one path are staged in `fresh` and appended together.
    const uint32_t step = ctx.step;
    const uint32_t nfirst = zc.nfirst[j];
    std::vector<int32_t> &placed = zc.placed;
    std::vector<uint32_t> &touched = zc.touched;
    std::vector<zhistory_t::node_t> &fresh = zc.fresh;
    auto place = [&](int32_t node) -> int32_t {
        if (node == zclosure_t::START) return x.hidx;
        // Walk back to a placed node (or H), then append the rest oldest first.
        const size_t mark = touched.size();
        int32_t i = node;
        for (; i != zclosure_t::START && placed[static_cast<size_t>(i)] < 0;
             i = zc.nodes[nfirst + static_cast<uint32_t>(i)].pred) {
            touched.push_back(static_cast<uint32_t>(i));
        }
        int32_t pred = i == zclosure_t::START ? x.hidx : placed[static_cast<size_t>(i)];
        const int32_t first = static_cast<int32_t>(hist.nodes.size());
        zhistory_t::node_t *out = fresh.data();
        for (size_t k = touched.size(); k > mark; --k) {
            const uint32_t s = touched[k - 1];
            const zclosure_t::node_t &n = zc.nodes[nfirst + s];
            *out = {n.idx, n.neg, pred, 0, step};
            pred = first + static_cast<int32_t>(out++ - fresh.data());
            placed[s] = pred;
        }
        hist.nodes.insert(hist.nodes.end(), fresh.data(), out);
        return pred;
    };

    ctx.closure.clear();
    ctx.reach.clear();
    const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
    const uint64_t *sets = ctx.byte_sets.data();
    const uint64_t bit = uint64_t(1) << (c & 63);
    const uint32_t word = c >> 6;
    uint32_t moved = 0;
    for (uint32_t e = zc.first[j]; e < zc.first[j + 1]; ++e) {
        const zclosure_t::entry_t &y = zc.entries[e];
        if (y.byte_set == zclosure_t::FINAL) {
            ctx.marker = ctx.cursor;
            ctx.rule = 0;
            ctx.hidx = place(y.node);
        } else if (c != 0 && (sets[4 * y.byte_set + word] & bit)) {
            ctx.reach.push_back({ctx.nfa.states + y.out, moved++, place(y.node)});
        }
    }
    for (const uint32_t s : touched) placed[s] = -1;
    touched.clear();
    if (c == 0) return false;

    ++ctx.step;
    maybe_compact(ctx);
    return true;
}

} // namespace

void init(zctx_t &ctx, const char *string)
{
    ctx.reach.clear();
    ctx.closure.clear();
    ctx.history.init();
    ctx.rule = Rule::NONE;
    ctx.cursor = ctx.marker = string;
    ctx.hidx = HIST_ROOT;
    ctx.step = 0;
}

int finalize(zctx_t &ctx, const char *string, size_t nmatch, regmatch_t pmatch[])
{
    if (ctx.rule == Rule::NONE) return REG_NOMATCH;

    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size();
    const std::vector<zhistory_t::node_t> &stem = ctx.history.stem;
    bool *done = ctx.tag_done;
    regoff_t *offs = ctx.match_offsets;

    if (ntags > 0) memset(done, 0, ntags * sizeof(bool));

    auto apply = [&](const zhistory_t::node_t &n) {
        const uint32_t t = n.idx;
        assert(t < ntags);

        if (done[t]) return;
        if (!n.neg) {
            done[t] = true;
            offs[t] = n.step;
        } else {
            for (size_t u = tags[t].neg_lo; u < tags[t].neg_hi; ++u) {
                if (done[u]) continue;
                done[u] = true;
                offs[u] = -1;
            }
        }
    };

    // Newest node first, so the last occurrence of a tag on the path wins;
    // past the root the path goes on through the stem.
    for (int32_t i = ctx.hidx; i != HIST_ROOT; ) {
        const zhistory_t::node_t &n = ctx.history.node(i);
        i = n.pred;
        apply(n);
    }
    for (size_t i = stem.size(); i > 0; --i) apply(stem[i - 1]);

    write_pmatch(ctx.nfa, offs, string, ctx.marker, nmatch, pmatch);
    return 0;
}

// Reclaims the trie nodes that no live history can reach, between two
// steps (after `reach` is built, before its closure).
//
// The live histories are those of `reach` and, once the final state was
// reached, the recorded match. Counting the live histories through each node
// (children have larger indices than their parents, so one pass downwards
// over the indices adds each node's count to its parent's) finds the nodes
// on live paths, and the deepest node c that every live path crosses: the
// largest index whose count is the number of live histories.
//
// The new trie is the root, c (now a child of the root) and the nodes below
// c on live paths, in their old order, so indices still grow along paths and
// with age. Comparisons never walk above c: two live histories meet at c or
// below it, and a walk stops where they meet. The memo keeps the entries of
// pairs that both survive. The nodes strictly between the root and c go to
// the stem; finalize reads a path newest first, where a node is skipped once
// its tag index is done, so of the nodes for one tag index only the newest
// can act, and, if it is negative (which marks the same tags absent every
// time), the newest non-negative one before it. The stem keeps those and
// drops the rest: at most two entries per tag index.
//
// Cost: linear in the trie, the memo and the stem; the next compaction waits
// until the trie or the memo has grown fourfold, so the cost per node made
// is O(1).
void compact_history(zctx_t &ctx)
{
    zhistory_t &hist = ctx.history;
    std::vector<zhistory_t::node_t> &nodes = hist.nodes;
    std::vector<int32_t> &live = hist.live;
    const size_t nnodes = nodes.size();

    // Live histories through each node.
    live.assign(nnodes, 0);
    int32_t nlive = 0;
    for (const conf_t &x : ctx.reach) {
        ++live[static_cast<size_t>(x.hidx)];
        ++nlive;
    }
    if (ctx.rule != Rule::NONE) {
        ++live[static_cast<size_t>(ctx.hidx)];
        ++nlive;
    }
    size_t common = HIST_ROOT;
    for (size_t i = nnodes; i-- > 1; ) {
        const int32_t n = live[i];
        if (n == 0) continue;
        live[static_cast<size_t>(nodes[i].pred)] += n;
        if (n == nlive && common == HIST_ROOT) common = i;
    }

    // The path above the common node joins the stem, newest last.
    const size_t nstem = hist.stem.size();
    if (common != HIST_ROOT) {
        for (int32_t i = nodes[common].pred; i != HIST_ROOT; i = nodes[static_cast<size_t>(i)].pred) {
            hist.stem.push_back(nodes[static_cast<size_t>(i)]);
        }
        std::reverse(hist.stem.begin() + static_cast<ptrdiff_t>(nstem), hist.stem.end());
    }
    if (hist.stem.size() > nstem) {
        // Keep per tag index the newest entry and, if that one is negative,
        // the newest non-negative entry before it.
        const size_t ntags = ctx.nfa.tags.size();
        std::vector<uint8_t> seen(ntags, 0);  // bit 0: any entry, bit 1: non-negative
        std::vector<zhistory_t::node_t> &stem = hist.stem;
        size_t k = stem.size();
        for (size_t i = stem.size(); i-- > 0; ) {
            const zhistory_t::node_t &n = stem[i];
            uint8_t &f = seen[n.idx];
            const bool keep = !(f & 1) || (!n.neg && !(f & 2));
            f = static_cast<uint8_t>(f | 1 | (n.neg ? 0 : 2));
            if (keep) stem[--k] = n;
        }
        stem.erase(stem.begin(), stem.begin() + static_cast<ptrdiff_t>(k));
    }

    // Renumber the surviving nodes in order: `live` becomes the new index,
    // or -1 for a reclaimed node.
    size_t n = 1;
    live[HIST_ROOT] = HIST_ROOT;
    for (size_t i = 1; i < nnodes; ++i) {
        if (i < common || live[i] == 0) {
            live[i] = -1;
            continue;
        }
        zhistory_t::node_t x = nodes[i];
        x.pred = i == common ? HIST_ROOT : live[static_cast<size_t>(x.pred)];
        assert(x.pred >= 0);
        live[i] = static_cast<int32_t>(n);
        nodes[n++] = x;
    }
    nodes.resize(n);

    for (conf_t &x : ctx.reach) x.hidx = live[static_cast<size_t>(x.hidx)];
    ctx.hidx = live[static_cast<size_t>(ctx.hidx)];

    // The memo entries of surviving pairs, under the new indices (the
    // renumbering keeps the order, so each entry keeps its orientation).
    std::vector<std::pair<uint64_t, zhistory_t::cache_entry_t>> kept;
    for (const auto &e : hist.cache) {
        const int32_t a = live[e.first >> 32], b = live[e.first & 0xffffffffu];
        if (a >= 0 && b >= 0) kept.push_back({zhistory_t::cache_key(a, b), e.second});
    }
    hist.cache.clear();
    for (const auto &e : kept) hist.cache.emplace(e.first, e.second);

    hist.compact_at = std::max(zhistory_t::MIN_COMPACT, 4 * std::max(n, hist.cache.size()));
}

// One comparison in its own words. Let S be the newer of the two nodes'
// steps. Both sides walk back (the newer node first) over their nodes of
// step S and later until they meet or both reach older steps, keeping the
// minimum tag height met on each side and the last node left behind, which
// is the side's first node after the parting point.
//
// - If the two nodes were made in one step by one configuration ("same"),
//   the histories part in this step: the greater minimum height wins, and
//   with equal heights the shorter history (a prefix of the other), then the
//   first nodes after the parting point decide. The common node's own
//   height counts on both sides.
// - Otherwise the histories part earlier: the pair of nodes reached is
//   compared in turn (one step group further back), its heights join those
//   of this step, and its result decides only when this step's heights are
//   equal.
//
// The chain of pairs can be as long as the input, so it is kept on an
// explicit stack (history.pending) rather than in recursion: the pairs are
// walked back until one is decided (by the memo, by being one node, or by
// being "same"), then the pending pairs are decided from the innermost out,
// each entering the memo.
int zprecedence1(zctx_t &ctx, int32_t a, int32_t b, int32_t &ha, int32_t &hb)
{
    zhistory_t &hist = ctx.history;
    const std::vector<Tag> &tags = ctx.nfa.tags;
    std::vector<zhistory_t::pending_t> &pending = hist.pending;

    auto height = [&tags](const zhistory_t::node_t &n) {
        assert(n.idx < tags.size());
        return tags[n.idx].height;
    };

    // Outcome of the innermost pair decided: result and heights (ra for the
    // pair's first node, rb for its second).
    int result;
    int32_t ra, rb;

    pending.clear();
    for (;;) {
        const auto c = hist.cache.find(zhistory_t::cache_key(a, b));
        if (c != hist.cache.end()) {
            const zhistory_t::cache_entry_t &e = c->second;
            if (a <= b) {
                result = e.result;
                ra = e.height_lo;
                rb = e.height_hi;
            } else {
                result = -e.result;
                ra = e.height_hi;
                rb = e.height_lo;
            }
            break;
        }

        // A history compared with itself: no walk and no memo entry.
        if (a == b) {
            result = 0;
            ra = rb = MAX_HEIGHT;
            break;
        }

        const zhistory_t::node_t &na = hist.node(a), &nb = hist.node(b);
        const uint32_t step = std::max(na.step, nb.step);
        const bool same = na.origin == nb.origin && na.step == nb.step;

        // Walk back over the nodes of `step` and later.
        int32_t i = a, j = b, hi = MAX_HEIGHT, hj = MAX_HEIGHT;
        const zhistory_t::node_t *fi = nullptr, *fj = nullptr;
        while (i != j) {
            const zhistory_t::node_t &ni = hist.node(i), &nj = hist.node(j);
            const bool old_i = ni.step < step, old_j = nj.step < step;
            if (old_i && old_j) break;
            if (old_i || (!old_j && j > i)) {
                // The root has step 0 and the smallest index, so it is
                // never left behind.
                assert(nj.pred >= 0);
                hj = std::min(hj, height(nj));
                fj = &nj;
                j = nj.pred;
            } else {
                assert(ni.pred >= 0);
                hi = std::min(hi, height(ni));
                fi = &ni;
                i = ni.pred;
            }
        }

        if (!same) {
            // Decided by the older pair (i, j) together with these heights.
            pending.push_back({a, b, hi, hj});
            a = i;
            b = j;
            continue;
        }

        // One configuration of this step made both nodes, so the walk has
        // met at a node common to both histories.
        assert(i == j);
        if (i == HIST_ROOT && ctx.zclosures.recording) {
            // A precomputed closure under construction (see zclosure_t).
            ctx.zclosures.meet = std::max(ctx.zclosures.meet, std::min(hi, hj));
        }
        if (i != HIST_ROOT) {
            const int32_t h = height(hist.node(i));
            hi = std::min(hi, h);
            hj = std::min(hj, h);
        }
        if (hi > hj) {
            result = -1;
        } else if (hi < hj) {
            result = 1;
        } else if (!fi) {
            result = -1;  // a's history is a prefix of b's
        } else if (!fj) {
            result = 1;   // b's history is a prefix of a's
        } else if (fi->neg) {
            result = 1;
        } else if ((fi->idx & 1) || fj->neg) {
            result = -1;
        } else if (fj->idx & 1) {
            result = 1;
        } else {
            result = fi->idx < fj->idx ? -1 : (fi->idx > fj->idx ? 1 : 0);
        }
        ra = hi;
        rb = hj;
        hist.remember(a, b, result, ra, rb);
        break;
    }

    // Decide the pending pairs, innermost first.
    while (!pending.empty()) {
        const zhistory_t::pending_t p = pending.back();
        pending.pop_back();
        ra = std::min(ra, p.ha);
        rb = std::min(rb, p.hb);
        if (ra > rb) {
            result = -1;
        } else if (ra < rb) {
            result = 1;
        }
        hist.remember(p.a, p.b, result, ra, rb);
    }

    ha = ra;
    hb = rb;
    return result;
}

int regexec_nfa_posix_trie(const regex_t *preg, const char *string, size_t nmatch,
                           regmatch_t pmatch[], int /* eflags */)
{
    zctx_t &ctx = *static_cast<zctx_t*>(preg->simctx);
    const bool gtop = (ctx.flags & REG_GTOP) != 0;
    const zclosure_t &zc = ctx.zclosures;

    init(ctx, string);
    if (!ctx.nfa.root) return REG_NOMATCH;
    ctx.reach.push_back({ctx.nfa.root, 0, HIST_ROOT});

    for (;;) {
        if (zc.built && ctx.reach.size() == 1) {
            // One configuration starts the closure: replay the precomputed
            // closure of its state if its node allows (see zclosure_t).
            const conf_t &x = ctx.reach[0];
            const uint32_t cl = zc.closure_of[static_cast<size_t>(x.state - ctx.nfa.states)];
            assert(cl != zclosure_t::NONE);
            if (x.hidx == HIST_ROOT
                || ctx.nfa.tags[ctx.history.node(x.hidx).idx].height > zc.limit[cl]) {
                if (!replay_step(ctx, cl)) break;
                continue;
            }
        }

        // The configurations of `reach` carry their whole histories, so GOR1
        // starts by relaxing them in turn rather than by a table order.
        if (gtop) {
            closure_posix_gtop(ctx);
        } else {
            closure_posix_gor1(ctx, gor1_seed_t::BY_RELAX);
        }

        const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
        if (c == 0 || ctx.closure.empty()) break;

        // Step: the k-th configuration that moves on gets origin k, which
        // its nodes of the next closure record.
        ctx.reach.clear();
        uint32_t k = 0;
        for (const conf_t &x : ctx.closure) {
            nfa_state_t *s = x.state;
            s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
            s->next_arc = 0;

            if (s->kind == nfa_state_t::FIN) {
                ctx.marker = ctx.cursor;
                ctx.rule = 0;
                ctx.hidx = x.hidx;
            } else if (s->kind == nfa_state_t::RAN && ctx.accepts(s, c)) {
                ctx.reach.push_back({s->ran.out, k++, x.hidx});
            }
        }

        ++ctx.step;
        maybe_compact(ctx);
    }

    // End: restore the marks, and record a match that reaches the end.
    for (const conf_t &x : ctx.closure) {
        nfa_state_t *s = x.state;
        s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        s->next_arc = 0;
        if (s->kind == nfa_state_t::FIN) {
            ctx.marker = ctx.cursor;
            ctx.rule = 0;
            ctx.hidx = x.hidx;
        }
    }

    ctx.history.cache.clear();
    return finalize(ctx, string, nmatch, pmatch);
}

int regexec_nfa_leftmost_trie(const regex_t *preg, const char *string, size_t nmatch,
                              regmatch_t pmatch[], int /* eflags */)
{
    zctx_t &ctx = *static_cast<zctx_t*>(preg->simctx);

    init(ctx, string);
    if (!ctx.nfa.root) return REG_NOMATCH;
    ctx.reach.push_back({ctx.nfa.root, 0, HIST_ROOT});

    for (;;) {
        closure_leftmost(ctx);

        const uint32_t c = static_cast<unsigned char>(*ctx.cursor++);
        if (c == 0 || ctx.closure.empty()) break;

        // Step: walk the closure backwards so that the configuration of
        // highest priority is pushed last and popped first.
        for (size_t i = ctx.closure.size(); i > 0; --i) {
            const conf_t &x = ctx.closure[i - 1];
            nfa_state_t *s = x.state;
            s->closure_pos = nfa_state_t::NOT_IN_CLOSURE;

            if (s->kind == nfa_state_t::FIN) {
                ctx.marker = ctx.cursor;
                ctx.rule = 0;
                ctx.hidx = x.hidx;
            } else if (s->kind == nfa_state_t::RAN && ctx.accepts(s, c)) {
                ctx.reach.push_back({s->ran.out, 0, x.hidx});
            }
        }

        ++ctx.step;
        if (ctx.history.nodes.size() >= ctx.history.compact_at) compact_history(ctx);
    }

    // End: restore the marks, and record a match that reaches the end.
    for (const conf_t &x : ctx.closure) {
        x.state->closure_pos = nfa_state_t::NOT_IN_CLOSURE;
        if (x.state->kind == nfa_state_t::FIN) {
            ctx.marker = ctx.cursor;
            ctx.rule = 0;
            ctx.hidx = x.hidx;
        }
    }

    ctx.history.cache.clear();
    return finalize(ctx, string, nmatch, pmatch);
}

} // namespace libtarvo
} // namespace tarvo
