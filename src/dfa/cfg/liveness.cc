// Liveness of tag versions over the command-list graph.
//
// A version is live at a point when some path from there reads it (as the
// right-hand side of a command, or as the final register of a variable tag of
// the rule matched) before any command overwrites it.  The analysis is the
// classic backward data-flow fixpoint: the live-out row of a block is the
// union, over its successors, of the successor's live-out row passed back
// through the successor's list.  Final blocks are the sinks: their rows hold
// the final registers of their rule's variable tags.
//
// Blocks that share a successor array (every transition into one DFA state
// continues in that state) share their live-out row, so the fixpoint runs
// over these groups, not over blocks: a DFA with many transitions per state
// does the work of its states.  Groups are first visited in post-order of a
// depth-first walk from the root, so that successors are mostly done before
// their predecessors; after that a group is visited again only when the
// live-in set of a successor grows (a worklist).  Rows only grow, so the
// iteration ends.
//
// Each block keeps its live-in set (its live-out set passed back through
// its list), redone only when its live-out set grows.  When the rows of all
// blocks fit in a small table (bit_rows_t::DENSE_WORDS words) the sets are
// rows of bits: a union is an OR of words and a pass through a list a bit
// operation per command, with nothing allocated per row.  Otherwise they
// are sparse sorted sets.  Either way the result is the sorted set of
// versions live after each block.
//
// Cost: with rows of bits O(updates * (predecessors * V / 64 + commands));
// otherwise O(updates * (predecessors + live) * log live) with `live` the
// number of versions live at a block, and memory O(blocks * live): never
// versions x blocks, since both grow with the DFA.

#include "src/dfa/cfg/cfg.h"

#include <string.h>
#include <algorithm>
#include <iterator>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {

void cfg_marks_t::clear()
{
    for (int32_t v : touched) mark[static_cast<size_t>(v)] = false;
    touched.clear();
}

void cfg_marks_t::gather(std::vector<int32_t> &row)
{
    row.clear();
    if (touched.empty()) return;

    // When the entries set lie close together, a scan of their range of
    // marks gives them in order without sorting; otherwise sort the list.
    int32_t lo = touched[0], hi = touched[0];
    for (int32_t v : touched) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const size_t span = static_cast<size_t>(hi - lo) + 1;
    if (span <= 4 * touched.size()) {
        for (int32_t v = lo; v <= hi; ++v) {
            if (mark[static_cast<size_t>(v)]) row.push_back(v);
        }
        return;
    }

    row.reserve(touched.size());
    for (int32_t v : touched) {
        if (mark[static_cast<size_t>(v)]) row.push_back(v);
    }
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
}

void cfg_marks_t::through(const tcmd_t *cmd, std::vector<const tcmd_t *> &cmds)
{
    cmds.clear();
    for (const tcmd_t *p = cmd; p; p = p->next) cmds.push_back(p);
    for (size_t i = cmds.size(); i > 0; --i) {
        const tcmd_t *p = cmds[i - 1];
        if (!mark[static_cast<size_t>(p->lhs)]) continue;
        mark[static_cast<size_t>(p->lhs)] = false;
        if (p->rhs != 0) set(p->rhs);
    }
}

namespace {

// dst := src for rows that only grow: the capacity at least doubles when it
// must grow, so a row that grows by a few versions at a time is not
// reallocated at every step, and scratch rows keep their own buffers.
void assign_row(std::vector<int32_t> &dst, const std::vector<int32_t> &src)
{
    if (dst.capacity() < src.size()) dst.reserve(std::max(2 * dst.capacity(), src.size()));
    dst.assign(src.begin(), src.end());
}

// The final register of every variable tag of the rule.
void set_final_versions(const dfa_t &dfa, const Rule &rule, cfg_marks_t &row)
{
    for (size_t t = rule.ltag; t < rule.htag; ++t) {
        if (!fixed(dfa.tags[t])) row.set(dfa.final_versions[t]);
    }
}

} // namespace

void cfg_t::live_through_bblock(const tcmd_t *cmd, bool *live)
{
    // Commands run first to last, so liveness flows last to first.
    std::vector<const tcmd_t*> cmds;
    for (const tcmd_t *p = cmd; p; p = p->next) cmds.push_back(p);

    for (size_t i = cmds.size(); i > 0; --i) {
        const tcmd_t *p = cmds[i - 1];
        // A dead result does not make its source live.
        if (!live[p->lhs]) continue;
        live[p->lhs] = false;
        if (p->rhs != 0) live[p->rhs] = true;
    }
}

// The graph of the fixpoint: blocks below nbb_arc with the same successor
// array (the root and the transitions into one state) have the same
// live-out row, so they form one group; `leader` holds a block of each
// group, whose successor list is the group's. Groups are found by the
// offset of their successor array in the graph's pool (the blocks without
// successors share the null array, which takes the last slot).
struct cfg_groups_t {
    std::vector<uint32_t> group;  // per block below nbb_arc
    std::vector<const cfg_bb_t *> leader;
    // Members of each group, and the groups that have each block as a
    // successor (its predecessors), both by counting sort:
    // members[mfirst[g] .. mfirst[g + 1]) and gpreds[pfirst[c] .. pfirst[c + 1]).
    std::vector<uint32_t> mfirst, members, pfirst, gpreds;
    // The groups in post-order of a depth-first walk from the root's group
    // along successor lists, so that successors mostly come before their
    // predecessors.
    std::vector<uint32_t> order;

    explicit cfg_groups_t(const cfg_t &cfg);
    uint32_t size() const { return static_cast<uint32_t>(leader.size()); }
};

cfg_groups_t::cfg_groups_t(const cfg_t &cfg)
    : group(cfg.nbb_arc), leader(), mfirst(), members(cfg.nbb_arc), pfirst(), gpreds(), order()
{
    static constexpr uint32_t NONE = ~uint32_t(0);
    const uint32_t *pool = cfg.succ_pool.data();
    const size_t npool = cfg.succ_pool.size();
    std::vector<uint32_t> ids(npool + 1, NONE);
    leader.reserve(cfg.nbb_arc);
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) {
        const uint32_t *s = cfg.bblocks[b].succ_begin;
        const size_t k = s ? static_cast<size_t>(s - pool) : npool;
        if (ids[k] == NONE) {
            ids[k] = static_cast<uint32_t>(leader.size());
            leader.push_back(&cfg.bblocks[b]);
        }
        group[b] = ids[k];
    }
    const uint32_t ngroups = size();

    mfirst.assign(ngroups + 2, 0);
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) ++mfirst[group[b] + 2];
    for (size_t g = 2; g < mfirst.size(); ++g) mfirst[g] += mfirst[g - 1];
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) members[mfirst[group[b] + 1]++] = b;

    pfirst.assign(cfg.nbb_all + 2, 0);
    for (uint32_t g = 0; g < ngroups; ++g) {
        for (const uint32_t *s = leader[g]->succ_begin; s != leader[g]->succ_end; ++s) {
            ++pfirst[*s + 2];
        }
    }
    for (size_t c = 2; c < pfirst.size(); ++c) pfirst[c] += pfirst[c - 1];
    gpreds.resize(pfirst.back());
    for (uint32_t g = 0; g < ngroups; ++g) {
        for (const uint32_t *s = leader[g]->succ_begin; s != leader[g]->succ_end; ++s) {
            gpreds[pfirst[*s + 1]++] = g;
        }
    }

    // An explicit depth-first walk; each group is pushed once, so the stack
    // holds at most ngroups entries.
    order.reserve(ngroups);
    std::vector<uint8_t> seen(ngroups, 0);
    struct frame_t { uint32_t g; const uint32_t *succ; };
    std::vector<frame_t> stack;
    stack.reserve(ngroups);
    seen[group[0]] = 1;
    stack.push_back({group[0], leader[group[0]]->succ_begin});
    while (!stack.empty()) {
        frame_t &f = stack.back();
        if (f.succ == leader[f.g]->succ_end) {
            order.push_back(f.g);
            stack.pop_back();
            continue;
        }
        const uint32_t c = *f.succ++;
        if (c >= cfg.nbb_arc || seen[group[c]]) continue;
        seen[group[c]] = 1;
        stack.push_back({group[c], leader[group[c]]->succ_begin});
    }
}

namespace {

// A ring of groups to revisit, each queued at most once at a time (so the
// ring of ngroups slots never overflows), seeded with every group in
// post-order.
struct worklist_t {
    std::vector<uint32_t> queue;
    std::vector<uint8_t> queued;  // bytes: tested per predecessor
    size_t head, tail, count;     // pop at head, push at tail

    explicit worklist_t(const cfg_groups_t &gs)
        : queue(gs.order), queued(gs.size(), 0), head(0), tail(0), count(gs.order.size())
    {
        queue.resize(std::max<size_t>(gs.size(), 1));
        tail = count == queue.size() ? 0 : count;
        for (uint32_t g : gs.order) queued[g] = 1;
    }
    bool empty() const { return count == 0; }
    uint32_t pop()
    {
        const uint32_t g = queue[head];
        if (++head == queue.size()) head = 0;
        --count;
        queued[g] = 0;
        return g;
    }
    // Queues the groups that have block b as a successor.
    void push_preds(const cfg_groups_t &gs, uint32_t b)
    {
        for (uint32_t i = gs.pfirst[b]; i < gs.pfirst[b + 1]; ++i) {
            const uint32_t p = gs.gpreds[i];
            if (queued[p]) continue;
            queued[p] = 1;
            queue[tail] = p;
            if (++tail == queue.size()) tail = 0;
            ++count;
        }
    }
};

// Liveness over rows of bits, for graphs whose rows of all blocks fit in
// DENSE_WORDS words: a union is an OR of `width` words and passing a row
// back through a list is a bit operation per command, whatever the number
// of versions live.
class bit_rows_t {
    std::vector<uint64_t> bits;

public:
    static constexpr size_t DENSE_WORDS = size_t(1) << 17;
    const size_t width;

    bit_rows_t(size_t nrows, size_t nver) : bits(), width((nver + 63) / 64)
    {
        bits.assign(nrows * width, 0);
    }
    uint64_t *row(size_t i) { return bits.data() + i * width; }

    static bool test(const uint64_t *r, size_t v) { return (r[v / 64] >> (v % 64)) & 1u; }
    static void set(uint64_t *r, size_t v) { r[v / 64] |= uint64_t(1) << (v % 64); }
    static void reset(uint64_t *r, size_t v) { r[v / 64] &= ~(uint64_t(1) << (v % 64)); }
    // Rows are mostly a word or two: plain loops, where std::copy and
    // std::equal would call memmove and memcmp for every row.
    static void copy(uint64_t *d, const uint64_t *r, size_t w)
    {
        for (size_t k = 0; k < w; ++k) d[k] = r[k];
    }
    static bool equal(const uint64_t *x, const uint64_t *y, size_t w)
    {
        for (size_t k = 0; k < w; ++k) {
            if (x[k] != y[k]) return false;
        }
        return true;
    }
};

// Gathers the lists below nbb_final into the scratch (see
// cfg_scratch_t::lists) and marks them valid. A first walk counts the
// commands of each list, so that the second one writes them in place with
// no growing of the array. Lists of one command (most lists of a tagged
// DFA, whose commands are on transitions) are read in place and not
// gathered.
void gather_lists(const cfg_t &cfg, cfg_scratch_t &w)
{
    const uint32_t nblocks = cfg.nbb_final;
    w.lists_first.resize(nblocks + 1);
    uint32_t *const first = w.lists_first.data();
    uint32_t n = 0;
    for (uint32_t b = 0; b < nblocks; ++b) {
        first[b] = n;
        const tcmd_t *p = *cfg.bblocks[b].cmd;
        if (!p || !p->next) continue;
        for (; p; p = p->next) ++n;
    }
    first[nblocks] = n;
    w.lists.resize(n);
    cfg_scratch_t::listed_t *q = w.lists.data();
    for (uint32_t b = 0; b < nblocks; ++b) {
        if (first[b] == first[b + 1]) continue;
        for (tcmd_t *p = *cfg.bblocks[b].cmd; p; p = p->next) *q++ = {p, p->lhs, p->rhs};
    }
    w.lists_valid = true;
}

// Passes the row of bits back through the gathered commands [b, e) (live
// after -> live before).
void through_listed(uint64_t *r, const cfg_scratch_t::listed_t *b, const cfg_scratch_t::listed_t *e)
{
    while (e != b) {
        --e;
        const size_t l = static_cast<size_t>(e->lhs);
        if (!bit_rows_t::test(r, l)) continue;
        bit_rows_t::reset(r, l);
        if (e->rhs != 0) bit_rows_t::set(r, static_cast<size_t>(e->rhs));
    }
}

// Appends the members of the row of bits, in increasing order, as a set of
// `live`, and returns its span. The members are gathered in `buf` (room for
// every version) and appended in one insertion, which grows the table as a
// resize to the final size would; rows of many versions are mostly zero
// words, which are skipped.
cfg_live_t::span_t append_bits(const uint64_t *r, size_t width, int32_t *buf, cfg_live_t &live)
{
    int32_t *out = buf;
    for (size_t k = 0; k < width; ++k) {
        for (uint64_t w = r[k]; w != 0; w &= w - 1) {
            *out++ = static_cast<int32_t>(64 * k + static_cast<size_t>(__builtin_ctzll(w)));
        }
    }
    const size_t at = live.items.size(), n = static_cast<size_t>(out - buf);
    live.items.insert(live.items.end(), buf, out);
    return cfg_live_t::span_t{at, n};
}

void liveness_bits(const cfg_t &cfg, const cfg_groups_t &gs, cfg_live_t &live)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;
    const uint32_t nbb = cfg.nbb_all, ngroups = gs.size();

    // Rows below nbb_final: the live-in sets of the root, state, transition
    // and final blocks; then one live-out row per group; then the live-out
    // rows of the final blocks; then a scratch row (and one spare, counted
    // by the choice of this form in liveness_sets).
    const size_t nfinal = cfg.nbb_final - cfg.nbb_arc;
    bit_rows_t rows(cfg.nbb_final + ngroups + nfinal + 2, nver);
    const size_t W = rows.width;
    auto in = [&rows](uint32_t b) { return rows.row(b); };
    auto glive = [&rows, &cfg](uint32_t g) { return rows.row(cfg.nbb_final + g); };
    auto flive = [&rows, &cfg, ngroups](uint32_t f) {
        return rows.row(cfg.nbb_final + ngroups + (f - cfg.nbb_arc));
    };
    uint64_t *tmp = rows.row(cfg.nbb_final + ngroups + nfinal);
    // The lists of several commands are gathered once into the scratch
    // (where dead-code elimination finds them too): a visit walks such a
    // list backwards in the array, with no chain of loads along `next`,
    // since following a list again on every visit costs more than the rest
    // of the visit. A list of one command is read in place.
    cfg_scratch_t &w = cfg.scratch;
    gather_lists(cfg, w);
    const cfg_scratch_t::listed_t *const lists = w.lists.data();
    const uint32_t *const lfirst = w.lists_first.data();
    auto through = [lists, lfirst, &cfg](uint64_t *r, uint32_t b) {
        if (lfirst[b] != lfirst[b + 1]) {
            through_listed(r, lists + lfirst[b], lists + lfirst[b + 1]);
            return;
        }
        const tcmd_t *p = *cfg.bblocks[b].cmd;
        if (!p) return;
        const size_t l = static_cast<size_t>(p->lhs);
        if (!bit_rows_t::test(r, l)) return;
        bit_rows_t::reset(r, l);
        if (p->rhs != 0) bit_rows_t::set(r, static_cast<size_t>(p->rhs));
    };

    for (uint32_t f = cfg.nbb_arc; f < cfg.nbb_final; ++f) {
        const Rule &rule = *cfg.bblocks[f].rule;
        uint64_t *r = flive(f);
        for (size_t t = rule.ltag; t < rule.htag; ++t) {
            if (!fixed(dfa.tags[t])) bit_rows_t::set(r, static_cast<size_t>(dfa.final_versions[t]));
        }
        bit_rows_t::copy(in(f), r, W);
        through(in(f), f);
    }

    worklist_t work(gs);
    while (!work.empty()) {
        const uint32_t g = work.pop();
        // The union goes straight into the group's row, noting whether a
        // successor brought a version the row lacked: rows only grow, so
        // that is whether the row changed.
        // Rows of one word (at most 64 versions) are united in a register.
        uint64_t *out = glive(g);
        const uint32_t *sb = gs.leader[g]->succ_begin, *se = gs.leader[g]->succ_end;
        if (W == 1) {
            uint64_t u = out[0];
            for (const uint32_t *s = sb; s != se; ++s) u |= *in(*s);
            if (u == out[0]) continue;
            out[0] = u;
        } else {
            uint64_t grew = 0;
            for (const uint32_t *s = sb; s != se; ++s) {
                const uint64_t *x = in(*s);
                for (size_t k = 0; k < W; ++k) {
                    grew |= x[k] & ~out[k];
                    out[k] |= x[k];
                }
            }
            if (grew == 0) continue;
        }

        for (uint32_t j = gs.mfirst[g]; j < gs.mfirst[g + 1]; ++j) {
            const uint32_t b = gs.members[j];
            if (W == 1) {
                uint64_t t = out[0];
                through(&t, b);
                if (t == *in(b)) continue;
                *in(b) = t;
            } else {
                bit_rows_t::copy(tmp, out, W);
                through(tmp, b);
                if (bit_rows_t::equal(tmp, in(b), W)) continue;
                bit_rows_t::copy(in(b), tmp, W);
            }
            work.push_preds(gs, b);
        }
    }

    // One set per group, shared by its members; fallback blocks have none.
    live.reset(nbb);
    std::vector<cfg_live_t::span_t> gspan(ngroups);
    std::vector<int32_t> buf(64 * W);
    for (uint32_t g = 0; g < ngroups; ++g) gspan[g] = append_bits(glive(g), W, buf.data(), live);
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) live.spans[b] = gspan[gs.group[b]];
    for (uint32_t f = cfg.nbb_arc; f < cfg.nbb_final; ++f) live.spans[f] = append_bits(flive(f), W, buf.data(), live);
}

void liveness_rows(const cfg_t &cfg, const cfg_groups_t &gs, cfg_marks_t &marks,
                   std::vector<const tcmd_t *> &scratch, cfg_live_t &live)
{
    const dfa_t &dfa = cfg.dfa;
    const uint32_t nbb = cfg.nbb_all, ngroups = gs.size();

    live.reset(nbb);
    std::vector<int32_t> row, merged;
    for (uint32_t i = cfg.nbb_arc; i < cfg.nbb_final; ++i) {
        set_final_versions(dfa, *cfg.bblocks[i].rule, marks);
        marks.gather(row);
        marks.clear();
        live.spans[i] = live.append(row.begin(), row.end());
    }

    // Live-in sets: the live-out set passed back through the list.
    cfg_rows_t in(nbb);
    cfg_rows_t glive(ngroups);
    auto update_in = [&](const auto &out, uint32_t b) {
        marks.set_all(out);
        marks.through(*cfg.bblocks[b].cmd, scratch);
        marks.gather(row);
        marks.clear();
        assign_row(in[b], row);
    };
    for (uint32_t f = cfg.nbb_arc; f < cfg.nbb_final; ++f) update_in(live[f], f);

    worklist_t work(gs);
    while (!work.empty()) {
        const uint32_t g = work.pop();

        // The rows are sorted sets: their union is a merge.
        row = glive[g];
        for (const uint32_t *s = gs.leader[g]->succ_begin; s != gs.leader[g]->succ_end; ++s) {
            const std::vector<int32_t> &x = in[*s];
            if (std::includes(row.begin(), row.end(), x.begin(), x.end())) continue;
            merged.clear();
            std::set_union(row.begin(), row.end(), x.begin(), x.end(),
                std::back_inserter(merged));
            row.swap(merged);
        }
        if (row.size() == glive[g].size()) continue;
        assign_row(glive[g], row);

        for (uint32_t j = gs.mfirst[g]; j < gs.mfirst[g + 1]; ++j) {
            const uint32_t b = gs.members[j];
            const size_t nin = in[b].size();
            update_in(glive[g], b);
            // Sets only grow, so an unchanged size is an unchanged set.
            if (in[b].size() == nin) continue;
            work.push_preds(gs, b);
        }
    }
    std::vector<cfg_live_t::span_t> gspan(ngroups);
    for (uint32_t g = 0; g < ngroups; ++g) gspan[g] = live.append(glive[g].begin(), glive[g].end());
    for (uint32_t b = 0; b < cfg.nbb_arc; ++b) live.spans[b] = gspan[gs.group[b]];
}

} // namespace

void cfg_t::liveness_sets(const cfg_t &cfg, cfg_live_t &live)
{
    const dfa_t &dfa = cfg.dfa;
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;
    const uint32_t nbb = cfg.nbb_all;
    cfg_marks_t marks(nver);
    std::vector<const tcmd_t *> scratch;

    cfg.scratch.lists_valid = false;
    if (!cfg.groups) cfg.groups = std::make_shared<const cfg_groups_t>(cfg);
    const cfg_groups_t &gs = *cfg.groups;
    const size_t nrows = cfg.nbb_final + gs.size() + (cfg.nbb_final - cfg.nbb_arc) + 2;
    if (nrows * ((nver + 63) / 64) <= bit_rows_t::DENSE_WORDS) {
        liveness_bits(cfg, gs, live);
    } else {
        liveness_rows(cfg, gs, marks, scratch, live);
    }

    // Fallback commands run when the matcher falls back to the rule of their
    // state, and the lists after them may read what they wrote or read.
    // A successor whose set grows gets a new span of its own, since its
    // old one may be shared.
    std::vector<int32_t> fb, row;
    for (uint32_t i = cfg.nbb_final; i < nbb; ++i) {
        const cfg_bb_t &bb = cfg.bblocks[i];
        marks.set_all(live[i]);
        if (bb.rule) set_final_versions(dfa, *bb.rule, marks);
        for (const tcmd_t *p = *bb.cmd; p; p = p->next) {
            marks.mark[static_cast<size_t>(p->lhs)] = false;
        }
        for (const tcmd_t *p = *bb.cmd; p; p = p->next) {
            if (p->rhs != 0) marks.set(p->rhs);
        }
        marks.gather(fb);
        marks.clear();
        for (const uint32_t *s = bb.succ_begin; s != bb.succ_end; ++s) {
            marks.set_all(live[*s]);
            const size_t before = marks.touched.size();
            marks.set_all(fb);
            if (marks.touched.size() != before) {
                marks.gather(row);
                live.spans[*s] = live.append(row.begin(), row.end());
            }
            marks.clear();
        }
    }
}

void cfg_t::liveness_analysis(const cfg_t &cfg, bool *live)
{
    const size_t nver = static_cast<size_t>(cfg.dfa.maxtagver) + 1;
    cfg_live_t rows;
    liveness_sets(cfg, rows);
    memset(live, 0, cfg.nbb_all * nver * sizeof(bool));
    for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
        for (int32_t v : rows[b]) live[b * nver + static_cast<size_t>(v)] = true;
    }
}

} // namespace tarvo
