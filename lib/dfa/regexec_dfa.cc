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
// that a match can fall back). So when the DFA leaves a final state, the
// final registers and the registers its final commands read are copied into
// the second half of the register array, and the final commands run there;
// a fallback reads the tag values from that copy. A match that ends in the
// state where the DFA stops runs its final commands on the registers
// themselves.
//
// The matcher does not walk dfa_t itself: regcomp flattens it once into the
// tables of dfa_matcher_t (prepare_dfa_matcher), where a step with nothing
// to do is a bare row offset, and every step that needs attention (commands,
// a final state entered or left, a stop, a self-loop to scan) is an entry
// with the ATTENTION bit that indexes its action. The end of the subject is
// a column of its own, so the inner loop tests nothing but that bit.
//
// Registers are not cleared between calls; every register a match reads is
// written first on its path (initial commands, transition commands, final
// commands). Cost: one class lookup and one table load per plain byte, one
// load and test per byte inside a scanned self-loop, an action and its
// commands per other step, plus O(tags) when a final state is left; no
// allocation. The tables take O(states * classes) 32-bit entries, less than
// the DFA's own arcs.

#include "lib/dfa/regexec_dfa.h"

#include <assert.h>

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

uint32_t narrow(size_t x)
{
    assert(x <= 0xFFFFFFFFu && "flat DFA table index overflow");
    return static_cast<uint32_t>(x);
}

// Appends a command list as an array and returns its range.
matcher_t::range_t append_commands(matcher_t &dfa, const tcmd_t *cmd)
{
    const uint32_t lo = narrow(dfa.cmds.size());
    for (; cmd; cmd = cmd->next) {
        const int32_t h = cmd->history[0];
        uint32_t rhs = static_cast<uint32_t>(cmd->rhs);
        if (cmd->rhs == 0 || h != 0) rhs = h == TAGVER_BOTTOM ? matcher_t::SET_NIL : 0;
        dfa.cmds.push_back({static_cast<uint32_t>(cmd->lhs), rhs});
    }
    return {lo, narrow(dfa.cmds.size())};
}

inline void run_commands(const matcher_t &dfa, matcher_t::range_t r, regoff_t *regs, regoff_t pos)
{
    for (const matcher_t::cmd_t *c = dfa.cmds.data() + r.lo, *e = dfa.cmds.data() + r.hi; c < e; ++c) {
        const uint32_t rhs = c->rhs;
        regs[c->lhs] = rhs == 0 ? pos : rhs == matcher_t::SET_NIL ? -1 : regs[rhs];
    }
}

// The tag values of a match that ends in final state `f` at position `pos`,
// computed into `saved` (indexed by register like `regs`) without touching
// `regs`: every final register and every register that the final commands
// read is copied, then the final commands run on the copy.
void save_final(const matcher_t &dfa, uint32_t f, const regoff_t *regs, regoff_t *saved,
                regoff_t pos)
{
    const matcher_t::final_t &fin = dfa.finals[f];
    for (uint32_t i = fin.saves.lo; i < fin.saves.hi; ++i) {
        const uint32_t r = dfa.saves[i];
        saved[r] = regs[r];
    }
    run_commands(dfa, fin.cmds, saved, pos);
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

void prepare_dfa_matcher(dfa_matcher_t &dfa, const size_t *char2class, bool stadfa)
{
    const size_t nstates = dfa.states.size();
    const size_t ncols = dfa.nchars + 1;
    // Row offsets and action indices share 31 bits; the DFA's size budget
    // keeps tables far below that.
    assert(nstates * ncols < matcher_t::ATTENTION && "flat DFA table overflow");
    dfa.ncols = narrow(ncols);
    for (size_t b = 0; b < 256; ++b) dfa.columns[b] = narrow(char2class[b]);
    dfa.columns[0] = narrow(dfa.nchars);

    dfa.trans.assign(nstates * ncols, matcher_t::ATTENTION | matcher_t::STOP);
    dfa.actions.assign(1, matcher_t::action_t{0, 0, 0, 0, matcher_t::NO_LOOP, {0, 0}});
    dfa.finals.assign(nstates, matcher_t::final_t{{0, 0}, {0, 0}});
    dfa.saves.clear();
    dfa.cmds.clear();
    dfa.loops.clear();

    // Per state: its commands (staDFA) and, for a final state, what a match
    // ending there reads.
    std::vector<matcher_t::range_t> state_cmds(nstates, matcher_t::range_t{0, 0});
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        if (stadfa) state_cmds[i] = append_commands(dfa, s->state_commands);
        if (s->rule == Rule::NONE) continue;
        matcher_t::final_t &f = dfa.finals[i];
        f.saves.lo = narrow(dfa.saves.size());
        for (size_t t = 0; t < dfa.tags.size(); ++t) {
            const tagver_t v = dfa.final_versions[t];
            if (v != 0) dfa.saves.push_back(static_cast<uint32_t>(v));
        }
        for (const tcmd_t *c = s->commands[dfa.nchars]; c; c = c->next) {
            if (c->rhs != 0) dfa.saves.push_back(static_cast<uint32_t>(c->rhs));
        }
        f.saves.hi = narrow(dfa.saves.size());
        f.cmds = append_commands(dfa, s->commands[dfa.nchars]);
    }
    // The submatch plan: the walk of tags_to_submatch, done once.
    dfa.submatches.clear();
    for (size_t t = 0; t + 1 < dfa.tags.size(); t += 2) {
        const Tag &tag = dfa.tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;
        const matcher_t::submatch_t sub = {tag_offset(dfa, t), tag_offset(dfa, t + 1)};
        dfa.submatches.insert(dfa.submatches.end(), (tag.hsub - tag.lsub) / 2 + 1, sub);
    }

    dfa.init_final = nstates > 0 && dfa.states[0]->rule != Rule::NONE;
    dfa.init_cmds = stadfa
        ? (nstates > 0 ? state_cmds[0] : matcher_t::range_t{0, 0})
        : append_commands(dfa, dfa.init_commands);

    // Plain steps first: a transition with nothing to do is its target's
    // row offset.
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        if (s->rule != Rule::NONE) continue;
        for (size_t k = 0; k < dfa.nchars; ++k) {
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL || dfa.states[t]->rule != Rule::NONE) continue;
            if (stadfa ? state_cmds[t].lo != state_cmds[t].hi : s->commands[k] != nullptr) continue;
            dfa.trans[i * ncols + k] = narrow(t * ncols);
        }
    }

    // Loop tables of the states that stay in place on some byte by a plain
    // step.
    std::vector<uint32_t> loop(nstates, matcher_t::NO_LOOP);
    for (size_t i = 0; i < nstates; ++i) {
        const uint32_t self = narrow(i * ncols);
        bool any = false;
        for (size_t b = 1; b < 256; ++b) any |= dfa.trans[self + dfa.columns[b]] == self;
        if (!any) continue;
        loop[i] = narrow(dfa.loops.size());
        for (size_t b = 0; b < 256; ++b) {
            dfa.loops.push_back(b != 0 && dfa.trans[self + dfa.columns[b]] == self);
        }
    }

    // Then the actions: every other transition, and plain steps into a
    // state with a loop table.
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        const bool leaves = s->rule != Rule::NONE;
        for (size_t k = 0; k < dfa.nchars; ++k) {
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL) continue;
            uint32_t &entry = dfa.trans[i * ncols + k];
            const bool plain = !(entry & matcher_t::ATTENTION);
            const bool scans = loop[t] != matcher_t::NO_LOOP && t != i;
            if (plain && !scans) continue;
            const bool enters = dfa.states[t]->rule != Rule::NONE;
            const matcher_t::range_t c = plain ? matcher_t::range_t{0, 0}
                : stadfa ? state_cmds[t] : append_commands(dfa, s->commands[k]);
            entry = matcher_t::ATTENTION | narrow(dfa.actions.size());
            dfa.actions.push_back({narrow(t * ncols), narrow(t), narrow(i),
                                   (leaves ? matcher_t::LEAVES_FINAL : 0u)
                                       | (enters ? matcher_t::ENTERS_FINAL : 0u)
                                       | (scans ? matcher_t::SCANS : 0u),
                                   loop[t], c});
        }
    }
}

template<bool stadfa>
int regexec_dfa(const regex_t *preg, const char *string, size_t nmatch,
                regmatch_t pmatch[], int /* eflags */)
{
    const matcher_t &dfa = *static_cast<const matcher_t *>(preg->dfa);
    regoff_t *regs = preg->regs;
    // regcomp allocates twice maxtagver + 1 registers: the second half holds
    // the tag values of the last final state left behind.
    regoff_t *saved = regs + dfa.maxtagver + 1;
    const uint32_t *trans = dfa.trans.data();
    const uint32_t *columns = dfa.columns;
    const uint8_t *loops = dfa.loops.data();
    const unsigned char *const str = reinterpret_cast<const unsigned char *>(string);

    // The initial commands run at 0; a staDFA's state 0 commands at -1, the
    // offset of the byte that led into it.
    const unsigned char *p = str;
    run_commands(dfa, dfa.init_cmds, regs, stadfa ? -1 : 0);
    uint32_t row = 0;
    uint32_t fin = dfa_t::NIL;  // last final state passed
    regoff_t len = 0;           // the length of the match that ends there
    if (dfa.init_final) fin = 0;

    for (;;) {
        // Plain steps, two bytes per round: nothing but the table.
        uint32_t x;
        for (;;) {
            x = trans[row + columns[p[0]]];
            if (x & matcher_t::ATTENTION) break;
            const uint32_t y = trans[x + columns[p[1]]];
            if (y & matcher_t::ATTENTION) {
                row = x;
                ++p;
                x = y;
                break;
            }
            row = y;
            p += 2;
        }
        if (x == (matcher_t::ATTENTION | matcher_t::STOP)) break;

        // Commands run at the offset of the byte taken; a final state that
        // is left first has its tag values put aside.
        const matcher_t::action_t &a = dfa.actions[x & ~matcher_t::ATTENTION];
        const regoff_t pos = p - str;
        if (a.flags & matcher_t::LEAVES_FINAL) save_final(dfa, a.from, regs, saved, pos);
        run_commands(dfa, a.cmds, regs, pos);
        row = a.next;
        ++p;
        if (a.flags & matcher_t::ENTERS_FINAL) {
            fin = a.target;
            len = pos + 1;
        }
        if (a.flags & matcher_t::SCANS) {
            const uint8_t *loop = loops + a.loop;
            while (loop[*p]) ++p;
        }
    }

    if (fin == dfa_t::NIL) return REG_NOMATCH;

    if (fin * dfa.ncols == row) {
        run_commands(dfa, dfa.finals[fin].cmds, regs, len);
        write_submatches(dfa, nmatch, pmatch, len, regs);
    } else {
        write_submatches(dfa, nmatch, pmatch, len, saved);
    }
    return 0;
}

template int regexec_dfa<false>(const regex_t *, const char *, size_t, regmatch_t[], int);
template int regexec_dfa<true>(const regex_t *, const char *, size_t, regmatch_t[], int);

} // namespace libtarvo
} // namespace tarvo
