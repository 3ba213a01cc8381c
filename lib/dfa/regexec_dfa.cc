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
// Registers are not cleared between calls; every register a match reads is
// written first on its path (initial commands, transition commands, final
// commands). Cost: one lookup, one transition and its commands per byte,
// plus O(tags) when a final state is left; no allocation.

#include "lib/dfa/regexec_dfa.h"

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

// The tag values of a match that ends in final state `s` at position `pos`,
// computed into `saved` (indexed by register like `regs`) without touching
// `regs`: every final register and every register that the final commands
// read is copied, then the final commands run on the copy.
void save_final(const dfa_t &dfa, const dfa_state_t *s, const regoff_t *regs,
                regoff_t *saved, regoff_t pos)
{
    const tcmd_t *fin = s->commands[dfa.nchars];
    for (size_t t = 0; t < dfa.tags.size(); ++t) {
        const tagver_t f = dfa.final_versions[t];
        if (f != 0) saved[f] = regs[f];
    }
    for (const tcmd_t *c = fin; c; c = c->next) {
        if (c->rhs != 0) saved[c->rhs] = regs[c->rhs];
    }
    execute_commands(fin, saved, pos);
}

} // namespace

template<bool stadfa>
int regexec_dfa(const regex_t *preg, const char *string, size_t nmatch,
                regmatch_t pmatch[], int /* eflags */)
{
    const dfa_t &dfa = *preg->dfa;
    regoff_t *regs = preg->regs;
    // regcomp allocates twice maxtagver + 1 registers: the second half holds
    // the tag values of the last final state left behind.
    regoff_t *saved = regs + dfa.maxtagver + 1;
    const size_t *char2class = preg->char2class;

    const char *p = string;
    const dfa_state_t *s = dfa.states[0];
    const dfa_state_t *fin = nullptr;  // last final state passed
    const char *marker = nullptr;      // p when it was passed
    unsigned char b;

    if (!stadfa) {
        execute_commands(dfa.init_commands, regs, 0);
        b = static_cast<unsigned char>(*p++);
        if (s->rule != Rule::NONE) {
            fin = s;
            marker = p;
        }
        for (;;) {
            if (b == 0) break;
            const size_t k = char2class[b];
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL) break;
            if (s == fin) save_final(dfa, s, regs, saved, p - string - 1);
            execute_commands(s->commands[k], regs, p - string - 1);
            s = dfa.states[t];
            b = static_cast<unsigned char>(*p++);
            if (s->rule != Rule::NONE) {
                fin = s;
                marker = p;
            }
        }
    } else {
        // State commands run with the offset of the byte that led into the
        // state: -1 in the initial state.
        for (;;) {
            b = static_cast<unsigned char>(*p++);
            const size_t t = s->arcs[char2class[b]];
            if (s->rule != Rule::NONE) {
                fin = s;
                marker = p;
            }
            execute_commands(s->state_commands, regs, p - string - 2);
            if (b == 0 || t == dfa_t::NIL) break;
            if (s == fin) save_final(dfa, s, regs, saved, p - string - 1);
            s = dfa.states[t];
        }
    }

    if (!fin) return REG_NOMATCH;

    const regoff_t len = marker - string - 1;
    if (fin == s) {
        execute_commands(fin->commands[dfa.nchars], regs, len);
        tags_to_submatch(dfa.tags, nmatch, pmatch, len, getoff_dfa_t{&dfa, regs, len});
    } else {
        tags_to_submatch(dfa.tags, nmatch, pmatch, len, getoff_dfa_t{&dfa, saved, len});
    }
    return 0;
}

template int regexec_dfa<false>(const regex_t *, const char *, size_t, regmatch_t[], int);
template int regexec_dfa<true>(const regex_t *, const char *, size_t, regmatch_t[], int);

} // namespace libtarvo
} // namespace tarvo
