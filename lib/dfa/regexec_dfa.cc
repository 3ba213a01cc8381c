// Submatch extraction with a tagged DFA (TDFA).
//
// The DFA runs over the subject byte by byte through the byte-to-class
// table. Transitions (or, for a staDFA, states) carry tag commands that
// write input positions into registers; the final state's final commands
// move the tag values into the final registers, from which pmatch is read.
// This is the register DFA of Laurikari ("NFAs with tagged transitions,
// their conversion to deterministic automata and application to regular
// expressions", 2000), with lookahead and POSIX disambiguation resolved at
// determinization time (Trofimovich, "Tagged deterministic finite automata
// with lookahead", 2017); the staDFA variant keeps one register per tag and
// NFA state and runs its commands on states (Chowdhury, "staDFA: an
// efficient subexpression matching method", 2018).
//
// The match is anchored at offset 0 and is the longest matching prefix: the
// last final state passed is remembered, and when the DFA stops elsewhere
// the match falls back to it. The transitions taken after that final state
// may overwrite registers that its final commands read (register versions
// are shared between states, and nothing on this path tells the allocator
// that a match can fall back). So a fallback replays the DFA from the start
// up to the end of the match, which is the same path and leaves the
// registers as they were in that final state, and runs the final commands
// then. Leaving a final state costs two stores; a fallback costs at most a
// second pass over the bytes already read, so matching stays linear.
//
// The matcher does not walk dfa_t itself: regcomp flattens it once into the
// tables of dfa_matcher_t (prepare_dfa_matcher), where every entry starts
// with the offset of the next row, a step with nothing else to do is that
// offset alone, a single set or the entry into a scanned self-loop carries
// its register and loop table, and every other step that needs attention
// (commands, a final state left, a stop) carries the ATTENTION bit and the
// offset of its action. The end of the subject is a column of its own, so
// the inner loop tests nothing but that bit, and the next row never waits
// for the test. In a small DFA where runs of plain steps are common, pair
// entries take two plain steps with one load. In a small DFA without them,
// a run whose sets come densely goes on in a second copy of the table where
// single sets are stores on the way, not exits from the loop.
//
// Registers are not cleared between calls; every register a match reads is
// written first on its path (initial commands, transition commands, final
// commands). Cost: one class lookup and one table load per plain byte (two
// lookups and one load per pair of plain bytes), one load and test per byte
// inside a scanned self-loop, an action and its commands per other step,
// and the replay of a fallback; no allocation. The tables take
// O(states * classes) 64-bit entries, as many as the DFA's own arcs, and
// pair entries and the straight copy only within fixed sizes (PAIR_BYTES,
// STRAIGHT_BYTES).

#include "lib/dfa/regexec_dfa.h"

#include <assert.h>
#include <string.h>

#include <algorithm>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

void execute_commands(const tcmd_t *cmd, regoff_t *regs, regoff_t pos)
{
    for (; cmd; cmd = cmd->next) {
        const int32_t h = cmd->history[0];
        if (cmd->rhs == 0 || h != 0) {
            regs[cmd->lhs] = h == TAGVER_BOTTOM ? -1 : pos;
        } else {
            regs[cmd->lhs] = regs[cmd->rhs];
        }
    }
}

regoff_t getoff_dfa_t::operator()(const std::vector<Tag> &tags, size_t t) const
{
    const Tag &tag = tags[t];
    if (tag.dist == Tag::VARDIST) return regs[dfa->final_versions[t]];

    const regoff_t v = tag.base == Tag::RIGHTMOST ? len : regs[dfa->final_versions[tag.base]];
    return v == -1 ? -1 : v - static_cast<regoff_t>(tag.dist);
}

namespace {

using matcher_t = dfa_matcher_t;

// The fields of a FAST entry's high half do not overlap its flags.
static_assert(((matcher_t::FAST_REG_MASK << matcher_t::FAST_REG_SHIFT)
               & (matcher_t::FAST_LOOP_MASK << matcher_t::FAST_LOOP_SHIFT)) == 0
              && ((matcher_t::FAST_LOOP_MASK << matcher_t::FAST_LOOP_SHIFT)
                  & (matcher_t::PAIRS_NEXT | matcher_t::FAST | matcher_t::ATTENTION)) == 0
              && matcher_t::FAST_REG_SHIFT >= 32,
              "FAST entry fields overlap");

uint32_t narrow(size_t x)
{
    assert(x <= 0xFFFFFFFFu && "flat DFA table index overflow");
    return static_cast<uint32_t>(x);
}

// Appends a command list as an array of copies and returns its range.
matcher_t::range_t append_commands(matcher_t &dfa, const tcmd_t *cmd)
{
    const uint32_t lo = narrow(dfa.cmds.size());
    for (; cmd; cmd = cmd->next) {
        const int32_t h = cmd->history[0];
        uint32_t rhs = static_cast<uint32_t>(cmd->rhs);
        if (cmd->rhs == 0 || h != 0) rhs = h == TAGVER_BOTTOM ? dfa.nil_slot : dfa.pos_slot;
        dfa.cmds.push_back({static_cast<uint32_t>(cmd->lhs), rhs});
    }
    return {lo, narrow(dfa.cmds.size())};
}

// Runs commands whose POS slot has been set.
inline void run_copies(const matcher_t::cmd_t *c, const matcher_t::cmd_t *e, regoff_t *regs)
{
    for (; c < e; ++c) regs[c->lhs] = regs[c->rhs];
}

inline void run_commands(const matcher_t &dfa, matcher_t::range_t r, regoff_t *regs, regoff_t pos)
{
    regs[dfa.pos_slot] = pos;
    run_copies(dfa.cmds.data() + r.lo, dfa.cmds.data() + r.hi, regs);
}

matcher_t::tagoff_t tag_offset(const dfa_t &dfa, size_t t)
{
    const Tag &tag = dfa.tags[t];
    if (tag.dist == Tag::VARDIST) return {static_cast<uint32_t>(dfa.final_versions[t]), 0, 0};
    const regoff_t dist = static_cast<regoff_t>(tag.dist);
    if (tag.base == Tag::RIGHTMOST) return {0, 1, dist};
    return {static_cast<uint32_t>(dfa.final_versions[tag.base]), 0, dist};
}

inline regoff_t tag_value(const matcher_t::tagoff_t &o, const regoff_t *regs, regoff_t len)
{
    if (o.from_end) return len - o.dist;
    const regoff_t v = regs[o.reg];
    return v == -1 ? -1 : v - o.dist;
}

// pmatch from the register values, by the plan that prepare_dfa_matcher
// made from the tags in the order of tags_to_submatch.
void write_submatches(const matcher_t &dfa, size_t nmatch, regmatch_t *pmatch, regoff_t len,
                      const regoff_t *regs)
{
    if (nmatch == 0) return;
    pmatch[0].rm_so = 0;
    pmatch[0].rm_eo = len;
    const size_t n = std::min(nmatch - 1, dfa.submatches.size());
    const matcher_t::submatch_t *sub = dfa.submatches.data();
    for (size_t i = 0; i < n; ++i) {
        pmatch[i + 1].rm_so = tag_value(sub[i].so, regs, len);
        pmatch[i + 1].rm_eo = tag_value(sub[i].eo, regs, len);
    }
}

} // namespace

namespace {

// The straight table: a copy of the rows in which every FAST step (a single
// set, with or without the entry into a scanned self-loop) and every plain
// step is an entry without the ATTENTION bit whose high half is the slot
// that the step stores the position into: the set's register, or the POS
// slot, which a plain step may overwrite because every command list writes
// it before reading it. Self-loops are stepped through, not scanned.
//
// prepare_tables writes it along with the rows for a DFA too large for
// pair entries; for a smaller one (the table is not larger than the pair
// budget) it is made here from the rows if the DFA does not use pairs. Its
// column bases are set here.
void finish_straight(dfa_matcher_t &dfa)
{
    if (dfa.has_pairs) dfa.has_straight = false;
    if (!dfa.has_straight) return;
    if (dfa.straight.empty()) {
        dfa.straight = dfa.trans;
        for (uint64_t &x : dfa.straight) {
            if (!(x & matcher_t::ATTENTION)) {
                x |= static_cast<uint64_t>(dfa.pos_slot) << 32;
            } else if (x & matcher_t::FAST) {
                const uint64_t r = (x >> matcher_t::FAST_REG_SHIFT) & matcher_t::FAST_REG_MASK;
                x = r << 32 | static_cast<uint32_t>(x);
            }
        }
    }
    const char *const from = reinterpret_cast<const char *>(dfa.trans.data());
    const char *const to = reinterpret_cast<const char *>(dfa.straight.data());
    for (size_t b = 0; b < 256; ++b) dfa.straight_bases[b] = to + (dfa.bases[b] - from);
}

void prepare_tables(dfa_matcher_t &dfa, const size_t *char2class, bool stadfa)
{
    const size_t nstates = dfa.states.size();
    const size_t ncols = dfa.nchars + 1;
    // A row is its ncols entries and, if the DFA is small enough for the
    // rows to stay in the first-level cache with them, its pair entries:
    // ncols * ncols 32-bit entries, rounded up to whole 64-bit words.
    // The rows are built without that room first; they are laid out again
    // with it only if the pair entries are used (most DFAs that fit do not
    // use them, and their rows stay dense).
    const size_t pair_words = (ncols * ncols + 1) / 2;
    const bool pairs = nstates * (ncols + pair_words) * sizeof(uint64_t) <= matcher_t::PAIR_BYTES;
    const size_t stride = ncols;
    // Row offsets take the low half of an entry; registers and action
    // offsets the PAYLOAD bits of the high half. The DFA's size budget keeps
    // tables far below both.
    assert(nstates * (ncols + pair_words) * sizeof(uint64_t) <= 0xFFFFFFFFu
           && "flat DFA table overflow");
    assert(nstates * ncols * sizeof(matcher_t::action_t) <= matcher_t::PAYLOAD
           && "flat DFA table overflow");
    dfa.ncols = narrow(ncols);
    dfa.row_bytes = narrow(stride * sizeof(uint64_t));
    dfa.has_pairs = false;
    const size_t nchars = dfa.nchars;

    for (size_t b = 0; b < 256; ++b) dfa.columns[b] = narrow(char2class[b]);
    dfa.columns[0] = narrow(nchars);

    const size_t nregs = static_cast<size_t>(dfa.maxtagver) + 1;
    dfa.pos_slot = narrow(nregs);
    dfa.nil_slot = narrow(nregs + 1);
    dfa.nslots = nregs + 2;

    // The rows are filled with stops below, one row at a time, and then
    // every transition overwrites its entry. A stop keeps the DFA in its
    // state: its entry's row is its own.
    dfa.trans.assign(nstates * stride, 0);
    // The straight table (see finish_straight) is written with the rows: a
    // stop is the same in both, a plain step stores into the POS slot and a
    // FAST step into its register, without the ATTENTION bit.
    // A DFA small enough for pair entries gets it afterwards, only if it
    // does not use them (finish_straight).
    dfa.has_straight = !stadfa && dfa.trans.size() * sizeof(uint64_t) <= matcher_t::STRAIGHT_BYTES;
    dfa.straight.clear();
    if (dfa.has_straight && !pairs) dfa.straight.assign(nstates * stride, 0);
    uint64_t *const straight = dfa.has_straight && !pairs ? dfa.straight.data() : nullptr;
    const uint64_t pos_store = static_cast<uint64_t>(dfa.pos_slot) << 32;

    // Per state: whether it is final, its commands (staDFA), its loop table
    // and whether its loop reruns its commands. Per class: whether it stays
    // in place and whether some byte other than 0 reads it.
    struct info_t {
        matcher_t::range_t cmds;
        uint32_t loop;
        uint8_t fin;
        uint8_t rerun;
        uint8_t self;
    };
    std::vector<info_t> info(nstates);
    std::vector<uint8_t> per_class(2 * nchars, 0);
    uint8_t *const stays = per_class.data();
    uint8_t *const has_byte = stays + nchars;
    for (size_t b = 1; b < 256; ++b) has_byte[dfa.columns[b]] = 1;

    // Final states and self-loops, looked up for both ends of every
    // transition below.
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        info_t &n = info[i];
        n.cmds = {0, 0};
        n.loop = matcher_t::NO_LOOP;
        n.fin = s->rule != Rule::NONE;
        n.rerun = 0;
        // Four arcs a round: this runs over every transition of the DFA.
        const size_t *arcs = s->arcs;
        bool self = false;
        size_t k = 0;
        for (; k + 4 <= nchars; k += 4) {
            self |= (arcs[k] == i) | (arcs[k + 1] == i) | (arcs[k + 2] == i) | (arcs[k + 3] == i);
        }
        for (; k < nchars; ++k) self |= arcs[k] == i;
        n.self = self;
    }
    // Room for a few commands per state: most DFAs need no more, and the
    // array grows as usual if they do.
    dfa.cmds.clear();
    dfa.cmds.reserve(8 * nstates + 16);
    auto is_final = [&info](size_t i) { return info[i].fin != 0; };

    dfa.actions.clear();
    dfa.actions.reserve(nstates + 1);
    dfa.actions.push_back(matcher_t::action_t{matcher_t::HALT, dfa.pos_slot, {0, 0}, 0,
                                              matcher_t::NO_LOOP, 0});
    dfa.finals.assign(nstates, matcher_t::final_t{{0, 0}, false});

    // Per state: its commands (staDFA) and, for a final state, its final
    // commands.
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        if (stadfa) info[i].cmds = append_commands(dfa, s->state_commands);
        if (!is_final(i)) continue;
        dfa.finals[i].is_final = true;
        dfa.finals[i].cmds = append_commands(dfa, s->commands[nchars]);
    }
    // The submatch plan: the walk of tags_to_submatch, done once.
    size_t nsubs = 0;
    for (size_t t = 0; t + 1 < dfa.tags.size(); t += 2) {
        const Tag &tag = dfa.tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;
        nsubs += (tag.hsub - tag.lsub) / 2 + 1;
    }
    dfa.submatches.clear();
    dfa.submatches.reserve(nsubs);
    for (size_t t = 0; t + 1 < dfa.tags.size(); t += 2) {
        const Tag &tag = dfa.tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;
        const matcher_t::submatch_t sub = {tag_offset(dfa, t), tag_offset(dfa, t + 1)};
        dfa.submatches.insert(dfa.submatches.end(), (tag.hsub - tag.lsub) / 2 + 1, sub);
    }

    dfa.init_cmds = stadfa
        ? (nstates > 0 ? info[0].cmds : matcher_t::range_t{0, 0})
        : append_commands(dfa, dfa.init_commands);

    // A plain step is a transition without commands that does not leave a
    // final state for one that is not final: its entry is its target's row
    // offset.
    auto plain_step = [&](size_t i, size_t k, size_t t) {
        if (is_final(i) && !is_final(t)) return false;
        return stadfa ? info[t].cmds.lo == info[t].cmds.hi
                      : dfa.states[i]->commands[k] == nullptr;
    };

    // Loop tables of the states that stay in place on some byte by a plain
    // step. A staDFA state that stays in place runs its commands on every
    // byte; if they are idempotent up to the position (no command reads a
    // register that the list writes), running them once at the last byte of
    // the loop does the same, so such a state gets a table too and its
    // self-loop is scanned like a plain one. The tables are numbered first
    // and filled once their array has its size.
    size_t nloops = 0;
    for (size_t i = 0; i < nstates; ++i) {
        // Most states have no self-loop at all.
        if (!info[i].self) continue;
        const size_t *arcs = dfa.states[i]->arcs;
        const matcher_t::range_t c = info[i].cmds;
        bool again = stadfa && c.lo != c.hi;
        for (uint32_t j = c.lo; again && j < c.hi; ++j) {
            for (uint32_t l = c.lo; l < c.hi; ++l) again &= dfa.cmds[j].rhs != dfa.cmds[l].lhs;
        }
        // Per class first (there are fewer classes than bytes), then per
        // byte; byte 0 reads the end column and never stays.
        bool any = false;
        for (size_t k = 0; k < nchars; ++k) {
            any |= arcs[k] == i && (again || plain_step(i, k, i)) && has_byte[k];
        }
        if (!any) {
            info[i].self = 0;
            continue;
        }
        info[i].loop = narrow(nloops * 256);
        info[i].rerun = again;
        ++nloops;
    }
    dfa.loops.assign(nloops * 256, 0);
    // Bytes 1 to 255 as runs of bytes of one class. A class is usually one
    // range of bytes, so there are about as many runs as classes, and a
    // loop table is filled run by run rather than byte by byte.
    struct run_t {
        uint32_t lo, hi, k;
    } runs[255];
    size_t nruns = 0;
    if (nloops > 0) {
        uint32_t lo = 1, k = dfa.columns[1];
        for (uint32_t b = 2; b < 256; ++b) {
            if (dfa.columns[b] == k) continue;
            runs[nruns++] = {lo, b, k};
            lo = b;
            k = dfa.columns[b];
        }
        runs[nruns++] = {lo, 256, k};
    }
    for (size_t i = 0; i < nstates; ++i) {
        if (!info[i].self) continue;
        const size_t *arcs = dfa.states[i]->arcs;
        const bool again = info[i].rerun != 0;
        for (size_t k = 0; k < nchars; ++k) {
            stays[k] = arcs[k] == i && (again || plain_step(i, k, i));
        }
        // The table is all zeros (and byte 0 never stays).
        uint8_t *table = dfa.loops.data() + info[i].loop;
        for (size_t r = 0; r < nruns; ++r) {
            if (stays[runs[r].k]) memset(table + runs[r].lo, 1, runs[r].hi - runs[r].lo);
        }
    }

    // Then every entry in one pass: stops, plain steps, and actions for
    // every other transition and for plain steps into a state with a loop
    // table.
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        const bool fin = is_final(i);
        const uint64_t stop = matcher_t::STOP | (i * dfa.row_bytes);
        uint64_t *row = dfa.trans.data() + i * stride;
        uint64_t *srow = straight ? straight + i * stride : nullptr;
        std::fill_n(row, ncols, stop);
        if (srow) std::fill_n(srow, ncols, stop);
        for (size_t k = 0; k < nchars; ++k) {
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL) continue;
            uint64_t &entry = row[k];
            const uint64_t next = t * dfa.row_bytes;
            const bool plain = plain_step(i, k, t);
            const uint32_t tloop = info[t].loop;
            const bool trerun = info[t].rerun != 0;
            const bool scans = tloop != matcher_t::NO_LOOP && (t != i || trerun);
            if (plain && !scans) {
                entry = next;
                if (srow) srow[k] = next | pos_store;
                continue;
            }
            const bool leaves = fin && !is_final(t);
            const matcher_t::range_t c = plain ? matcher_t::range_t{0, 0}
                : stadfa ? info[t].cmds : append_commands(dfa, s->commands[k]);
            const uint32_t flags = (leaves ? matcher_t::LEAVES_FINAL : 0u)
                | (scans ? matcher_t::SCANS : 0u) | (scans && trerun ? matcher_t::RERUN : 0u);
            matcher_t::action_t a = {matcher_t::OTHER, dfa.pos_slot, c, flags, tloop, narrow(i)};
            const bool single = c.hi - c.lo == 1 && dfa.cmds[c.lo].rhs == dfa.pos_slot;
            if (single || c.lo == c.hi) {
                // Without a set, the store goes to the POS slot, which
                // every command list writes before it reads.
                const uint64_t r = single ? dfa.cmds[c.lo].lhs : dfa.pos_slot;
                const uint64_t l = scans ? tloop / 256 + 1 : 0;
                if ((flags & ~matcher_t::SCANS) == 0 && r <= matcher_t::FAST_REG_MASK
                    && l <= matcher_t::FAST_LOOP_MASK) {
                    entry = matcher_t::ATTENTION | matcher_t::FAST
                        | l << matcher_t::FAST_LOOP_SHIFT | r << matcher_t::FAST_REG_SHIFT | next;
                    if (srow) srow[k] = r << 32 | next;
                    continue;
                }
                if (flags == matcher_t::LEAVES_FINAL) a.kind = matcher_t::LEAVE1;
                a.set = narrow(r);
                a.cmds = {c.hi, c.hi};
            }
            const uint64_t offset = dfa.actions.size() * sizeof(matcher_t::action_t);
            entry = matcher_t::ATTENTION | (offset << 32) | next;
            if (srow) srow[k] = entry;
            dfa.actions.push_back(a);
        }
    }

    // The column bases, here and wherever the rows move to below; the pair
    // bases only where pair entries are used (nothing reads them otherwise).
    auto set_bases = [&dfa, ncols]() {
        const char *const t = reinterpret_cast<const char *>(dfa.trans.data());
        for (size_t b = 0; b < 256; ++b) dfa.bases[b] = t + dfa.columns[b] * sizeof(uint64_t);
        if (!dfa.has_pairs) return;
        for (size_t b = 0; b < 256; ++b) {
            dfa.pair_firsts[b] = t + ncols * sizeof(uint64_t)
                + dfa.columns[b] * ncols * sizeof(uint32_t);
            dfa.pair_seconds[b] = narrow(dfa.columns[b] * sizeof(uint32_t));
        }
    };
    set_bases();
    if (!pairs) return;

    // Pairs pay only where at least two plain steps follow: from a state
    // whose every step, other than a stop, is plain and leads to a state
    // whose every step, other than a stop, is plain again. Elsewhere (say a
    // run of digits that any '.' ends) a pair would fail as often as not,
    // so the matcher steps byte by byte. Each step that needs attention
    // says which way to go on from its target.
    auto all_plain = [&](size_t i, size_t *targets) {
        size_t n = 0;
        for (size_t k = 0; k < dfa.nchars; ++k) {
            const uint64_t x = dfa.trans[i * stride + k];
            if ((x & matcher_t::ATTENTION) && dfa.states[i]->arcs[k] == dfa_t::NIL) continue;
            if (x & matcher_t::ATTENTION) return false;
            if (targets) targets[n++] = x / dfa.row_bytes;
        }
        if (targets) targets[n] = nstates;
        return true;
    };
    std::vector<bool> plain(nstates), paired(nstates);
    std::vector<size_t> targets(dfa.nchars + 1);
    for (size_t i = 0; i < nstates; ++i) plain[i] = all_plain(i, nullptr);
    for (size_t i = 0; i < nstates; ++i) {
        if (!plain[i]) continue;
        all_plain(i, targets.data());
        bool ok = true;
        for (size_t j = 0; targets[j] != nstates; ++j) ok &= plain[targets[j]];
        paired[i] = ok;
    }
    dfa.start_paired = nstates > 0 && paired[0];
    // Switching between the two ways costs a test at every step that needs
    // attention, which pays only if runs of plain steps are common: so pairs
    // are used if at least a quarter of the states start such runs.
    // Otherwise the pair entries stay unused, and the matcher without them
    // runs on the same rows.
    const size_t npaired = static_cast<size_t>(std::count(paired.begin(), paired.end(), true));
    dfa.has_pairs = npaired > 0 && 4 * npaired >= nstates;
    if (!dfa.has_pairs) return;

    // Pair entries are used: the rows are laid out again, each followed by
    // its pair entries, and every row offset (the low half of every entry)
    // is scaled to the wider rows. Every word is written once, in order.
    const size_t wide = ncols + pair_words;
    const uint64_t narrow_bytes = dfa.row_bytes;
    dfa.row_bytes = narrow(wide * sizeof(uint64_t));
    auto widen = [&dfa, narrow_bytes](uint64_t x) {
        const uint64_t r = static_cast<uint32_t>(x) / narrow_bytes * dfa.row_bytes;
        return (x & ~uint64_t{0xFFFFFFFFu}) | r;
    };
    // Per entry, what a pair whose second step it is becomes: NO_PAIR (the
    // bit alone) if the step needs attention, else its target's wide row
    // offset.
    std::vector<uint32_t> seconds;
    seconds.reserve(nstates * ncols);
    for (const uint64_t x : dfa.trans) {
        seconds.push_back((x & matcher_t::ATTENTION) ? matcher_t::NO_PAIR
                          : static_cast<uint32_t>(widen(x)));
    }
    {
        std::vector<uint64_t> rows;
        rows.reserve(nstates * wide);
        // One row's pair entries, 32-bit words in the room of pair_words
        // 64-bit words; an odd count leaves the last half 0.
        std::vector<uint64_t> room(pair_words);
        uint32_t *const pair = reinterpret_cast<uint32_t *>(room.data());
        for (size_t i = 0; i < nstates; ++i) {
            const uint64_t *from = dfa.trans.data() + i * stride;
            for (size_t c = 0; c < ncols; ++c) rows.push_back(widen(from[c]));
            // The pair on columns c1, c2: NO_PAIR if the first step needs
            // attention (a whole line of ncols pairs), else the row after
            // both steps, or SECOND and the row after the first if only the
            // second step needs attention.
            room.back() = 0;
            for (size_t c1 = 0; c1 < ncols; ++c1) {
                uint32_t *line = pair + c1 * ncols;
                const uint64_t x = from[c1];
                if (x & matcher_t::ATTENTION) {
                    std::fill_n(line, ncols, matcher_t::NO_PAIR);
                    continue;
                }
                const uint32_t *next = seconds.data() + static_cast<uint32_t>(x) / narrow_bytes * ncols;
                const uint32_t second = matcher_t::SECOND | static_cast<uint32_t>(widen(x));
                for (size_t c2 = 0; c2 < ncols; ++c2) {
                    const uint32_t z = next[c2];
                    line[c2] = z == matcher_t::NO_PAIR ? second : z;
                }
            }
            rows.insert(rows.end(), room.begin(), room.end());
        }
        dfa.trans.swap(rows);
    }
    set_bases();

    for (size_t i = 0; i < nstates; ++i) {
        for (size_t k = 0; k < dfa.nchars; ++k) {
            uint64_t &x = dfa.trans[i * wide + k];
            const size_t t = dfa.states[i]->arcs[k];
            if (!(x & matcher_t::ATTENTION) || t == dfa_t::NIL || !paired[t]) continue;
            if (x & matcher_t::FAST) {
                x |= matcher_t::PAIRS_NEXT;
                continue;
            }
            matcher_t::action_t &a = *reinterpret_cast<matcher_t::action_t *>(
                reinterpret_cast<char *>(dfa.actions.data()) + ((x >> 32) & matcher_t::PAYLOAD));
            a.flags |= matcher_t::PAIRS;
        }
    }
}

} // namespace

void prepare_dfa_matcher(dfa_matcher_t &dfa, const size_t *char2class, bool stadfa)
{
    prepare_tables(dfa, char2class, stadfa);
    finish_straight(dfa);
}

namespace {

// The first byte from p on that is not in the loop table.
inline const unsigned char *scan(const uint8_t *loop, const unsigned char *p)
{
    while (loop[p[0]]) {
        if (!loop[p[1]]) return p + 1;
        if (!loop[p[2]]) return p + 2;
        if (!loop[p[3]]) return p + 3;
        p += 4;
    }
    return p;
}

// A scan through a loop whose commands are idempotent, which then runs them
// once as the last byte of the loop would have.
const unsigned char *scan_and_rerun(
    const matcher_t &dfa, const matcher_t::action_t &a, regoff_t *regs,
    const unsigned char *str, const unsigned char *p)
{
    const unsigned char *const q = scan(dfa.loops.data() + a.loop, p);
    if (q == p) return q;
    const regoff_t last = q - 1 - str;
    regs[a.set] = last;
    run_copies(dfa.cmds.data() + a.cmds.lo, dfa.cmds.data() + a.cmds.hi, regs);
    return q;
}

// The entry of the step from the row at byte offset `row` on byte `b`.
// `base[b]` (the table plus the byte's column, which does not depend on the
// row) is summed apart, so that the row waits for a single load.
inline uint64_t entry(const char *const *base, uint64_t row, unsigned char b)
{
    return *reinterpret_cast<const uint64_t *>(base[b] + row);
}

inline const matcher_t::action_t &action(uintptr_t actions, uint64_t x)
{
    return *reinterpret_cast<const matcher_t::action_t *>(
        actions + ((x >> 32) & matcher_t::PAYLOAD));
}

// Runs the DFA over the first `len` bytes, which the match has already
// taken without a stop, executing every command on the way: the registers
// end as they were when the DFA first stood at `len`. Self-loops are taken
// one plain step at a time, and nothing is remembered of final states.
template<bool stadfa>
void replay(const matcher_t &dfa, const char *const *base, const unsigned char *str,
            regoff_t len, regoff_t *regs)
{
    const uintptr_t actions = reinterpret_cast<uintptr_t>(dfa.actions.data());
    const matcher_t::cmd_t *const cmds = dfa.cmds.data();
    run_commands(dfa, dfa.init_cmds, regs, stadfa ? -1 : 0);
    uint32_t row = 0;
    for (regoff_t pos = 0; pos < len; ++pos) {
        const uint64_t x = entry(base, row, str[pos]);
        row = static_cast<uint32_t>(x);
        if (!(x & matcher_t::ATTENTION)) continue;
        if (x & matcher_t::FAST) {
            regs[(x >> matcher_t::FAST_REG_SHIFT) & matcher_t::FAST_REG_MASK] = pos;
            continue;
        }
        const matcher_t::action_t &a = action(actions, x);
        assert(a.kind != matcher_t::HALT && "replay stopped before the end of the match");
        regs[a.set] = pos;
        run_copies(cmds + a.cmds.lo, cmds + a.cmds.hi, regs);
    }
}

// The pair entry of the steps on p[0] and p[1] from the row at offset
// `row`; p[1] is read only if p[0] is not the end. The column part is
// summed first, apart from the row, so that the row waits for one load.
inline uint32_t pair_entry(const matcher_t &dfa, uint64_t row, const unsigned char *p)
{
    const unsigned char b1 = p[0];
    const unsigned char b2 = p[b1 != 0];
    const char *q = dfa.pair_firsts[b1] + dfa.pair_seconds[b2];
#if defined(__GNUC__)
    asm("" : "+r"(q));  // keeps the compiler from adding the row first
#endif
    uint32_t y;
    memcpy(&y, q + row, sizeof y);
    return y;
}

// The run from `p` on through the straight table: a plain or FAST step
// stores the position (into the POS slot if it has no set) and goes on
// without a test beyond the ATTENTION bit; self-loops are stepped through.
// Returns where it ends: at the stop (`halted`), or at the first action at or
// after offset `limit`, before taking it, so that run_dfa takes it from the same row
// and position. `row`, `fin` and `len` go on as in run_dfa.
const unsigned char *run_straight(const matcher_t &dfa, regoff_t *regs,
                                  const unsigned char *str, const unsigned char *p,
                                  regoff_t limit, uint64_t &row, uint32_t &fin,
                                  regoff_t &len, bool &halted)
{
    const uintptr_t actions = reinterpret_cast<uintptr_t>(dfa.actions.data());
    const matcher_t::cmd_t *const cmds = dfa.cmds.data();
    const char *const *const base = dfa.straight_bases;
    for (;;) {
        // Four bytes per round, as in run_dfa; an entry without the
        // ATTENTION bit is the next row and, in its high half, the slot of
        // the store.
        uint64_t x;
        for (;;) {
            const regoff_t pos = p - str;
            x = entry(base, row, p[0]);
            if (x & matcher_t::ATTENTION) break;
            regs[x >> 32] = pos;
            row = static_cast<uint32_t>(x);
            x = entry(base, row, p[1]);
            if (x & matcher_t::ATTENTION) { p += 1; break; }
            regs[x >> 32] = pos + 1;
            row = static_cast<uint32_t>(x);
            x = entry(base, row, p[2]);
            if (x & matcher_t::ATTENTION) { p += 2; break; }
            regs[x >> 32] = pos + 2;
            row = static_cast<uint32_t>(x);
            x = entry(base, row, p[3]);
            if (x & matcher_t::ATTENTION) { p += 3; break; }
            regs[x >> 32] = pos + 3;
            row = static_cast<uint32_t>(x);
            p += 4;
        }

        // No FAST entry is left: this is an action, the same as in the
        // table of run_dfa.
        const matcher_t::action_t &a = action(actions, x);
        if (a.kind == matcher_t::HALT) {
            row = static_cast<uint32_t>(x);
            halted = true;
            return p;
        }
        if (p - str >= limit) {
            halted = false;
            return p;
        }
        row = static_cast<uint32_t>(x);
        const regoff_t pos = p - str;
        regs[a.set] = pos;
        if (a.kind == matcher_t::LEAVE1) {
            fin = a.from;
            len = pos;
            ++p;
            continue;
        }
        if (a.flags & matcher_t::LEAVES_FINAL) {
            fin = a.from;
            len = pos;
        }
        run_copies(cmds + a.cmds.lo, cmds + a.cmds.hi, regs);
        ++p;
    }
}

template<bool stadfa, bool pairs>
int run_dfa(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[])
{
    const matcher_t &dfa = *static_cast<const matcher_t *>(preg->dfa);
    regoff_t *const regs = preg->regs;
    const uintptr_t actions = reinterpret_cast<uintptr_t>(dfa.actions.data());
    const matcher_t::cmd_t *const cmds = dfa.cmds.data();
    const char *const *const base = dfa.bases;
    const uint8_t *const loops = dfa.loops.data();
    const unsigned char *const str = reinterpret_cast<const unsigned char *>(string);

    // The initial commands run at 0; a staDFA's state 0 commands at -1, the
    // offset of the byte that led into it.
    regs[dfa.nil_slot] = -1;
    run_commands(dfa, dfa.init_cmds, regs, stadfa ? -1 : 0);
    const unsigned char *p = str;
    uint64_t row = 0;
    uint32_t fin = dfa_t::NIL;  // the last final state left
    regoff_t len = 0;           // the length of the match that ends there
    bool paired = dfa.start_paired;  // whether the next steps go by pairs
    // FAST steps since `window` and the bytes that their scans took: when
    // the straight table would have cost less over the window, the run goes
    // on there for the next STRAIGHT_RUN bytes (see dfa_matcher_t).
    const bool may_straighten = !stadfa && !pairs && dfa.has_straight;
    ptrdiff_t nfast = 0, scanned = 0;
    const unsigned char *window = p;

    for (;;) {
        uint64_t x;
        if (pairs && paired) {
            // Plain steps, two bytes per entry. The byte after the end is
            // never read: on the end the second byte read is the end again,
            // and a pair on the end fails whatever follows it.
            uint32_t y;
            for (;;) {
                y = pair_entry(dfa, row, p);
                if (y & matcher_t::NO_PAIR) break;
                row = y;
                y = pair_entry(dfa, row, p + 2);
                if (y & matcher_t::NO_PAIR) { p += 2; break; }
                row = y;
                p += 4;
            }
            // If only the second step needs attention, the first is taken
            // here.
            if (y != matcher_t::NO_PAIR) {
                row = y & ~matcher_t::SECOND;
                ++p;
            }
            x = entry(base, row, p[0]);
            assert((x & matcher_t::ATTENTION) && "a failed pair of two plain steps");
        } else {
            // Plain steps, four bytes per round: nothing but the table. A
            // byte is read only after the one before it was taken by a
            // plain step, so never past the terminating 0. A plain entry is
            // the next row itself.
            for (;;) {
                x = entry(base, row, p[0]);
                if (x & matcher_t::ATTENTION) break;
                x = entry(base, x, p[1]);
                if (x & matcher_t::ATTENTION) { p += 1; break; }
                x = entry(base, x, p[2]);
                if (x & matcher_t::ATTENTION) { p += 2; break; }
                x = entry(base, x, p[3]);
                if (x & matcher_t::ATTENTION) { p += 3; break; }
                row = x;
                p += 4;
            }
        }
        // Every entry that needs attention holds the next row in its low
        // half (a stop its own row).
        row = static_cast<uint32_t>(x);

        // Commands run at the offset of the byte taken.
        const regoff_t pos = p - str;
        if (x & matcher_t::FAST) {
            regs[(x >> matcher_t::FAST_REG_SHIFT) & matcher_t::FAST_REG_MASK] = pos;
            ++p;
            const uint64_t l = (x >> matcher_t::FAST_LOOP_SHIFT) & matcher_t::FAST_LOOP_MASK;
            if (l != 0) {
                const unsigned char *const q = scan(loops + (l - 1) * 256, p);
                if (may_straighten) scanned += q - p;
                p = q;
            }
            if (pairs) paired = (x & matcher_t::PAIRS_NEXT) != 0;
            if (may_straighten && ++nfast == matcher_t::STRAIGHT_WINDOW) {
                if (matcher_t::straight_pays(nfast, scanned, p - window)) {
                    bool halted;
                    p = run_straight(dfa, regs, str, p, (p - str) + matcher_t::STRAIGHT_RUN,
                                     row, fin, len, halted);
                    if (halted) break;
                }
                nfast = scanned = 0;
                window = p;
            }
            continue;
        }
        const matcher_t::action_t &a = action(actions, x);
        const uint32_t flags = a.flags;
        if (pairs) paired = (flags & matcher_t::PAIRS) != 0;
        if (a.kind == matcher_t::LEAVE1) {
            regs[a.set] = pos;
            fin = a.from;
            len = pos;
            ++p;
            continue;
        }
        if (a.kind == matcher_t::HALT) break;

        // A final state that is left for one that is not final is the
        // match to fall back to.
        if (flags & matcher_t::LEAVES_FINAL) {
            fin = a.from;
            len = pos;
        }
        regs[a.set] = pos;
        run_copies(cmds + a.cmds.lo, cmds + a.cmds.hi, regs);
        ++p;
        // Only a staDFA has loops with commands.
        if (stadfa && (flags & matcher_t::RERUN)) {
            p = scan_and_rerun(dfa, a, regs, str, p);
        } else if (flags & matcher_t::SCANS) {
            p = scan(dfa.loops.data() + a.loop, p);
        }
    }

    // The match ends where the DFA stopped if that state is final, and
    // otherwise falls back to the last final state left: the path to it is
    // replayed, which leaves the registers as they were there.
    const uint32_t here = static_cast<uint32_t>(row / dfa.row_bytes);
    if (dfa.finals[here].is_final) {
        fin = here;
        len = p - str;
    } else if (fin == dfa_t::NIL) {
        return REG_NOMATCH;
    } else {
        replay<stadfa>(dfa, base, str, len, regs);
    }
    run_commands(dfa, dfa.finals[fin].cmds, regs, len);
    write_submatches(dfa, nmatch, pmatch, len, regs);
    return 0;
}

} // namespace

template<bool stadfa>
int regexec_dfa(const regex_t *preg, const char *string, size_t nmatch,
                regmatch_t pmatch[], int /* eflags */)
{
    return static_cast<const matcher_t *>(preg->dfa)->has_pairs
        ? run_dfa<stadfa, true>(preg, string, nmatch, pmatch)
        : run_dfa<stadfa, false>(preg, string, nmatch, pmatch);
}

template int regexec_dfa<false>(const regex_t *, const char *, size_t, regmatch_t[], int);
template int regexec_dfa<true>(const regex_t *, const char *, size_t, regmatch_t[], int);

} // namespace libtarvo
} // namespace tarvo
