#ifndef TARVO_LIB_DFA_REGEXEC_DFA_H
#define TARVO_LIB_DFA_REGEXEC_DFA_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/re/tag.h"
#include "tarvo/regex.h"

namespace tarvo {

struct tcmd_t;

namespace libtarvo {

// A tagged DFA together with the flat tables its matcher runs on, built once
// by prepare_dfa_matcher after the registers are optimised. The dfa_t part
// keeps its meaning; the tables are a second, denser view of it:
//
// - `columns` maps a byte to a column: the DFA's symbol class, except that
//   byte 0 (the end of the subject) has a column of its own, after the
//   classes, whose every entry stops the match.
// - `trans` has one row of `row_bytes` bytes per state: an entry of 64 bits
//   per column, then one that no byte reaches, then (if the DFA has pair
//   entries) ncols * ncols 32-bit pair entries. Every entry keeps the byte
//   offset of its target's row (state * row_bytes) in its low half, so the
//   next row is known as soon as the entry is loaded, whatever the step
//   has to do besides. The high half says what that is: 0 for a plain
//   step with nothing else to do; ATTENTION | FAST | l | r for a step whose
//   only work is to store the position in register r (the POS slot if it
//   has no set) and, if l is not 0, to scan the self-loop of loop table
//   l - 1; ATTENTION | the byte offset of its action in `actions` for any
//   other step that stops, runs commands or leaves a final state for a
//   state that is not final. The action at offset 0 is the stop.
// - A pair entry for columns c1, c2 takes two steps at once (a DFA of
//   stride two, as in Brodie, Taylor and Cytron, "A scalable architecture
//   for high-throughput regular-expression pattern matching", 2006; here
//   only where both steps are plain): the row offset after both; or, if only
//   the second step needs attention, SECOND and the row after the first; or
//   NO_PAIR if the first does. A small DFA whose rows fit in the first-level
//   cache with their pairs gets them if runs of plain steps are common (see
//   prepare_dfa_matcher); then the steps that need attention also say
//   whether the steps after them go by pairs or byte by byte.
// - Commands are arrays of cmd_t, sliced by [lo, hi) ranges. Every command
//   is a copy between slots of the register array: a set copies from the
//   POS slot, which holds the current position while commands run, and an
//   unset from the NIL slot, which holds -1. So running a list is a loop
//   without a test.
// - A state with a plain self-loop (`[^\r\n]*` and the like) has a 256-byte
//   table in `loops`, non-zero for the bytes that keep it in place; the
//   actions that enter it scan through those bytes with one load and one
//   test per byte, without touching the transition table. Byte 0 is never
//   in a loop. A staDFA state whose commands can run once for a whole run
//   of its self-loop is scanned too; its self-loop stays an action, so
//   that every step that stays in place is either scanned or runs the
//   commands.
// - Small DFAs without pair entries also get `straight`, a copy of the rows
//   in which no plain or FAST step needs attention: such an entry holds in
//   its high half the slot that the step stores the position into (the
//   FAST step's register, or the POS slot for a plain step), and self-loops
//   are stepped through instead of scanned. Where tags come every few bytes
//   (short fields, dotted quads) a store on every byte costs less than
//   leaving the loop at each set; the matcher measures which as it runs
//   (see straight_pays).
//
// So the inner loop is one class lookup, one table load and one sign test per
// byte (or per two bytes), and every other test waits for an entry that asks
// for it; the most common actions, one set or the entry into a self-loop or
// both, are one store and a scan without a lookup. The chain of dependent
// operations from step to step is the table load alone: its address is the
// row offset plus a column base that does not depend on the row. Entering a final state needs no action: the last final
// state passed matters only once the DFA has left it for a state that is not
// final, and that step is an action.
// Invariant: every transition with commands (or, for a staDFA, into a state
// with commands), every transition from a final state to a state that is not
// final, every NIL transition, every entry of the end column and every
// transition into a state with a loop table (other than the loop itself)
// carries the ATTENTION bit.
//
// The register array (`nslots` entries, allocated by regcomp) holds the
// registers 0 to maxtagver, then the POS and NIL slots.
struct dfa_matcher_t : dfa_t {
    // Bits of an entry's high half.
    static constexpr uint64_t ATTENTION = 1ull << 63;
    static constexpr uint64_t FAST = 1ull << 62;
    // With pair entries: after this FAST step, take pairs (see PAIRS).
    static constexpr uint64_t PAIRS_NEXT = 1ull << 61;
    static constexpr uint64_t STOP = ATTENTION;  // the entry of the stop
    // Action offsets take the 30 bits above the row; a FAST entry's register
    // the 15 bits above the row and its loop table number plus one the next
    // 14, below PAIRS_NEXT.
    static constexpr uint64_t PAYLOAD = (1ull << 30) - 1;
    static constexpr unsigned FAST_REG_SHIFT = 32;
    static constexpr uint64_t FAST_REG_MASK = (1ull << 15) - 1;
    static constexpr unsigned FAST_LOOP_SHIFT = 47;
    static constexpr uint64_t FAST_LOOP_MASK = (1ull << 14) - 1;
    // Pair entries that are not two plain steps: NO_PAIR if the first step
    // needs attention; SECOND and the row after the first if only the
    // second does. NO_PAIR's bit is in both.
    static constexpr uint32_t NO_PAIR = 0x80000000u;
    static constexpr uint32_t SECOND = 0xC0000000u;
    // The most that the rows may take with their pair entries. Most pair
    // entries are never read (pairs that no subject of the language
    // contains), so the part a match touches stays in a 32 KB first-level
    // data cache; larger tables would evict the single entries they save.
    static constexpr size_t PAIR_BYTES = 48 * 1024;
    // The straight table exists for DFAs without pair entries whose table
    // takes at most STRAIGHT_BYTES. After every STRAIGHT_WINDOW FAST steps
    // the run estimates what the window cost and what it would have cost in
    // the straight table: a FAST step leaves the plain-step loop at a
    // data-dependent place, about a mispredicted branch (some 16 cycles),
    // and a scan takes about a cycle per byte, where a step through the
    // straight table takes about half a cycle more than a plain one and a
    // loop stepped through about four more per byte than scanned. If the
    // straight table wins, the run goes on there for STRAIGHT_RUN bytes and
    // then measures again: a subject can change its character.
    static constexpr size_t STRAIGHT_BYTES = 1 << 20;
    static constexpr ptrdiff_t STRAIGHT_WINDOW = 64;
    static constexpr ptrdiff_t STRAIGHT_RUN = 16 * 1024;
    static bool straight_pays(ptrdiff_t nfast, ptrdiff_t scanned, ptrdiff_t bytes)
    {
        return 32 * nfast > 8 * scanned + bytes;
    }

    // regs[lhs] := regs[rhs]; rhs may be the POS or the NIL slot.
    struct cmd_t {
        uint32_t lhs;
        uint32_t rhs;
    };
    struct range_t {
        uint32_t lo;
        uint32_t hi;
    };
    // HALT stops the match. LEAVE1 leaves a final state with at most a
    // single set. OTHER runs its commands and tests its flags. (A single set
    // or a scan or both need no action: a FAST entry holds them.)
    enum kind_t : uint32_t { HALT, LEAVE1, OTHER };
    // RERUN: after a scan through at least one byte, the commands run
    // again at the last byte scanned (a staDFA loop whose state commands
    // are idempotent).
    // PAIRS: with pair entries, the steps after this one go by pairs.
    enum : uint32_t { LEAVES_FINAL = 1, SCANS = 2, RERUN = 4, PAIRS = 8 };
    static constexpr uint32_t NO_LOOP = 0xFFFFFFFFu;
    struct action_t {
        uint32_t kind;    // kind_t
        uint32_t set;     // the register of a single set, else the POS slot:
                          // storing the position there readies the commands
        range_t cmds;     // transition commands (staDFA: the target's state
                          // commands), empty if they are the single set
        uint32_t flags;   // LEAVES_FINAL, SCANS, RERUN
        uint32_t loop;    // with SCANS: offset of the target's table in `loops`
        uint32_t from;    // source state
    };
    // How to read one tag's value after a match of length len: len - dist
    // for a tag at a fixed distance from the end, otherwise register `reg`
    // (-1 stays -1) minus dist (0 for a tag with a register of its own).
    struct tagoff_t {
        uint32_t reg;
        uint32_t from_end;
        regoff_t dist;
    };
    struct submatch_t {
        tagoff_t so;
        tagoff_t eo;
    };
    // Per state: whether it is final and, for a final state, its final
    // commands.
    struct final_t {
        range_t cmds;
        bool is_final;
    };

    uint32_t columns[256];
    // Per byte: the address of its column in row 0 of `trans`, the base to
    // which a row offset is added. Points into `trans`, so the tables are
    // built in place and never copied.
    const char *bases[256];
    // With pair entries, the entry of the steps on bytes b1 b2 from the row
    // at offset r is the 32-bit word at pair_firsts[b1] + pair_seconds[b2]
    // + r.
    const char *pair_firsts[256];
    uint32_t pair_seconds[256];
    bool has_pairs;
    bool start_paired;     // with pair entries: the first steps go by pairs
    uint32_t ncols;
    uint32_t row_bytes;    // ncols * 8: the size of a row
    std::vector<uint64_t> trans;
    // The same rows with single sets folded into steps (see
    // prepare_dfa_matcher), and its column bases; empty unless has_straight.
    std::vector<uint64_t> straight;
    const char *straight_bases[256];
    bool has_straight;
    std::vector<action_t> actions;
    std::vector<final_t> finals;
    std::vector<cmd_t> cmds;
    std::vector<uint8_t> loops;
    std::vector<submatch_t> submatches;  // pmatch entries 1, 2, ... as tags_to_submatch fills them
    range_t init_cmds;     // initial commands (staDFA: state 0's state commands)
    uint32_t pos_slot;     // maxtagver + 1
    uint32_t nil_slot;     // maxtagver + 2
    size_t nslots;         // size of the register array

    dfa_matcher_t(const nfa_t &nfa, size_t default_rule, size_t eof_rule)
        : dfa_t(nfa, default_rule, eof_rule), columns(), bases(), pair_firsts(), pair_seconds(), has_pairs(false), start_paired(false), ncols(0), row_bytes(0),
          straight(), straight_bases(), has_straight(false), init_cmds{0, 0},
          pos_slot(0), nil_slot(0), nslots(0) {}
};

// Builds the flat tables of `dfa` from its states, classes and commands.
// `char2class` is the record's byte-to-class table; `stadfa` selects where
// the commands sit (states or transitions).
void prepare_dfa_matcher(dfa_matcher_t &dfa, const size_t *char2class, bool stadfa);

// Runs a list of tag commands at input position `pos` on the registers:
// a set (or an add, of which a last-value register keeps the newest
// element) writes pos, or -1 for a tag without value; a copy moves one
// register into another. Lists come topologically sorted, so running them
// in order is correct.
void execute_commands(const tcmd_t *cmd, regoff_t *regs, regoff_t pos);

// How tags_to_submatch reads tag values from a finished tagged-DFA match:
// a tag with a register of its own is read from its final register; a tag
// at a fixed distance is computed from its base (the end of the match for
// Tag::RIGHTMOST).
struct getoff_dfa_t {
    const dfa_t *dfa;
    const regoff_t *regs;
    regoff_t len;

    regoff_t operator()(const std::vector<Tag> &tags, size_t t) const;
};

// Writes pmatch from tag values: entry 0 is {0, len}; then each pair of
// capture tags (fictive pairs are skipped) fills one entry per group it
// stands for (nested groups with the same extent share a pair). At most
// `nmatch` entries are written: with nmatch = 0 the caller asks only whether
// there is a match, and its array may have no entry at all.
template<typename getoff_t>
void tags_to_submatch(const std::vector<Tag> &tags, size_t nmatch, regmatch_t *pmatch,
                      regoff_t len, const getoff_t &getoff)
{
    if (nmatch == 0) return;
    pmatch[0].rm_so = 0;
    pmatch[0].rm_eo = len;
    if (tags.empty() || nmatch < 2) return;

    size_t i = 1;
    for (size_t t = 0; t + 1 < tags.size() && i < nmatch; t += 2) {
        const Tag &tag = tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;
        const regoff_t so = getoff(tags, t);
        const regoff_t eo = getoff(tags, t + 1);
        for (size_t n = (tag.hsub - tag.lsub) / 2 + 1; n > 0 && i < nmatch; --n, ++i) {
            pmatch[i].rm_so = so;
            pmatch[i].rm_eo = eo;
        }
    }
}

// Submatches by running the tagged DFA: one class lookup, one transition and
// its commands per byte. With `stadfa` the commands sit on states and run
// while the matcher is in the state; otherwise they sit on transitions.
// The record's `dfa` must be a dfa_matcher_t whose tables are prepared.
template<bool stadfa>
int regexec_dfa(const regex_t *preg, const char *string, size_t nmatch,
                regmatch_t pmatch[], int eflags);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_DFA_REGEXEC_DFA_H
