/*
 * Builds the tagged DFA of one pattern under one variant of determinization options, runs it over
 * a subject by interpreting its register commands itself, and prints the submatches as "(so,eo)"
 * pairs. built_dfa_t owns every stage: options snapshot, parsed rule, RESpec, NFA, symbol-class
 * table and DFA. Tags are analysed (fixed, default) before the NFA is made from the RESpec. run
 * fills a register vector through execute, then submatches reads the final registers. dump and
 * show_commands print a DFA's states, arcs and commands as text that tests compare whole.
 */
#include "tests/dfa/harness.h"

#include <stdlib.h>

#include "src/parse/parse.h"
#include "tests/interface/api.h"
#include "tests/interface/submatch.h"

namespace tarvo {
namespace dfatest {

// Fields in order: posix, stadfa, gtop, naiveprec, lookahead, name; the constructor maps the
// middle four onto closure, precedence-table and lookahead options.
const variant_t VARIANTS[] = {
    {true, false, false, false, true, "posix"},
    {true, false, true, false, true, "posix gtop"},
    {true, false, false, true, true, "posix naiveprec"},
    {true, false, false, false, false, "posix tdfa0"},
    {true, true, false, false, true, "posix stadfa"},
    {true, true, true, true, true, "posix stadfa gtop naiveprec"},
    {false, false, false, false, true, "leftmost"},
    {false, false, false, false, false, "leftmost tdfa0"},
    {false, true, false, false, true, "leftmost stadfa"},
};
const size_t NVARIANTS = sizeof(VARIANTS) / sizeof(VARIANTS[0]);
// Indexes into VARIANTS: posix, posix stadfa, leftmost, leftmost stadfa.
const size_t LIBRARY_VARIANTS[] = {0, 4, 6, 8};
const size_t NLIBRARY_VARIANTS = sizeof(LIBRARY_VARIANTS) / sizeof(LIBRARY_VARIANTS[0]);

// With determinize false the DFA is left empty, so a test can drive the construction step by step
// or call determinization later.
built_dfa_t::built_dfa_t(const char *pattern, const variant_t &v, bool determinize)
    : con(), opts(nullptr), msg(), rm(), rules(), respec(nullptr), nfa(nullptr), dfa(nullptr)
{
    con.stadfa = v.stadfa;
    con.expand_negative_tags = true;
    con.closure_algorithm = v.gtop ? CLOSURE_GTOP : CLOSURE_GOR1;
    con.prectable_algorithm = v.naiveprec ? PRECTABLE_NAIVE : PRECTABLE_COMPLEX;
    con.tdfa_lookahead = v.lookahead;
    Opt opt(con);
    opt.set_posix_syntax(true);
    opt.set_posix_semantics(v.posix);
    opts = opt.snapshot();

    rules.push_back(ASTRule(parse(pattern), new SemAct(NOWHERE)));
    respec = new RESpec(rules, opts, msg, rm);
    find_fixed_tags(*respec);
    insert_default_tags(*respec);
    nfa = new nfa_t(*respec);
    split_charset(*respec);
    fill_char2class(nfa->charset, char2class);

    dfa = new dfa_t(*nfa, Rule::NONE, Rule::NONE);
    if (determinize) determinization(*nfa, *dfa, opts, msg, std::string());
}

built_dfa_t::~built_dfa_t()
{
    // The DFA refers to these two objects by reference; they are deleted through it before the DFA
    // itself goes.
    delete[] dfa->final_versions;  // null if never determinized
    delete &dfa->history_versions;
    delete &dfa->tcpool;
    delete dfa;
    delete respec;
    delete_nfa(nfa);
    delete opts;
}

// Commands run in list order, so a copy reads any register written earlier in the same list. A
// command with no source register, or with a history, sets the register: -1 if its newest history
// entry is bottom, otherwise pos.
void execute(std::vector<int64_t> &regs, const tcmd_t *p, int64_t pos)
{
    for (; p; p = p->next) {
        if (p->rhs == 0 || p->history[0] != 0) {
            regs[static_cast<size_t>(p->lhs)] = p->history[0] == TAGVER_BOTTOM ? -1 : pos;
        } else {
            regs[static_cast<size_t>(p->lhs)] = regs[static_cast<size_t>(p->rhs)];
        }
    }
}

std::string run(const built_dfa_t &b, const std::string &subject)
{
    const dfa_t &dfa = *b.dfa;
    const bool stadfa = b.opts->stadfa;
    // Sized maxtagver+1 so the highest version is a valid index; -2 marks a register never
    // written.
    std::vector<int64_t> regs(static_cast<size_t>(dfa.maxtagver) + 1, -2);
    const char *str = subject.c_str(), *p = str;
    int64_t len = -1;  // end of the last match, -1 for none

    // The final commands run as soon as a final state is entered: they
    // write only the final registers, and the transitions that follow may
    // overwrite the registers they read before the match falls back.
    auto accept = [&](const dfa_state_t *s) {
        if (s->rule == Rule::NONE) return;
        // p is already past the current symbol, so this counts symbols consumed: after reading 'a'
        // of "a", p-str is 1 and the initial state would accept at length 0.
        len = p - str - 1;
        execute(regs, s->commands[dfa.nchars], len);
    };

    const dfa_state_t *s = dfa.states[0];
    if (!stadfa) {
        execute(regs, dfa.init_commands, 0);
        // The first symbol is fetched before accept so that len is computed against the advanced
        // p.
        uint8_t c = static_cast<uint8_t>(*p++);
        accept(s);
        for (;;) {
            if (c == 0) break;
            const size_t k = b.char2class[c];
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL) break;
            // With lookahead a transition applies the tags met before its
            // symbol; without, the tags of the closure after it.
            execute(regs, s->commands[k], p - str - (b.opts->tdfa_lookahead ? 1 : 0));
            s = dfa.states[t];
            c = static_cast<uint8_t>(*p++);
            accept(s);
        }
    } else {
        // The terminating zero is read as a symbol too, so the last state's commands and its
        // acceptance still run before the loop stops; state commands run before accept, which
        // reads their registers.
        for (;;) {
            const uint8_t c = static_cast<uint8_t>(*p++);
            const size_t t = s->arcs[b.char2class[c]];
            execute(regs, s->state_commands, p - str - 2);
            accept(s);
            if (c == 0 || t == dfa_t::NIL) break;
            s = dfa.states[t];
        }
    }
    if (len < 0) return "no match";

    return submatches(dfa, regs, len, b.nsub());
}

std::string submatches(const dfa_t &dfa, const std::vector<int64_t> &regs, int64_t len,
                       size_t nsub)
{
    // Entry 0 is always the whole match; a fixed tag is its base's final value, or len for
    // RIGHTMOST, minus dist, keeping -1 as -1. For '(a)*' on "a", the closing tag at 1 gives the
    // opening tag 0.
    std::vector<std::pair<int64_t, int64_t>> pm(nsub, {-3, -3});
    pm[0] = {0, len};
    const std::vector<Tag> &tags = dfa.tags;
    auto value = [&](size_t u) -> int64_t {
        if (!fixed(tags[u])) return regs[static_cast<size_t>(dfa.final_versions[u])];
        const int64_t v = tags[u].base == Tag::RIGHTMOST ? len
            : regs[static_cast<size_t>(dfa.final_versions[tags[u].base])];
        return v == -1 ? -1 : v - tags[u].dist;
    };
    size_t e = 1;
    // Tags come in opening/closing pairs; a pair covering groups lsub..hsub fills (hsub-lsub)/2+1
    // entries with one value, e.g. 2..4 fills two.
    for (size_t t = 0; t + 1 < tags.size() && e < pm.size(); t += 2) {
        if (tags[t].lsub == Tag::FICTIVE) continue;
        const int64_t so = value(t), eo = value(t + 1);
        for (size_t i = 0; i < (tags[t].hsub - tags[t].lsub) / 2 + 1 && e < pm.size(); ++i) {
            pm[e++] = {so, eo};
        }
    }

    std::string out;
    for (const auto &x : pm) {
        out += x.first == -1 ? std::string("(?,?)")
            : "(" + std::to_string(x.first) + "," + std::to_string(x.second) + ")";
    }
    return out;
}

std::string show_commands(const tcmd_t *p)
{
    std::string s;
    for (; p; p = p->next) {
        if (!s.empty()) s += ' ';
        // Output is "lhs=" plus the source register for a copy, "+" when a copy also has history,
        // then C or B per history entry up to the zero terminator, as in "3=B".
        s += std::to_string(p->lhs) + "=";
        if (p->rhs != 0) s += std::to_string(p->rhs);
        if (p->rhs != 0 && p->history[0] != 0) s += "+";
        for (const tagver_t *h = p->history; *h; ++h) {
            s += *h == TAGVER_CURSOR ? "C" : *h == TAGVER_BOTTOM ? "B" : "?";
        }
    }
    return s;
}

std::string dump(const built_dfa_t &b)
{
    const dfa_t &dfa = *b.dfa;
    std::string s = "init: " + show_commands(dfa.init_commands) + "\n";
    for (size_t i = 0; i < dfa.states.size(); ++i) {
        const dfa_state_t *st = dfa.states[i];
        s += std::to_string(i);
        if (st->rule != Rule::NONE) s += " final: " + show_commands(st->commands[dfa.nchars]);
        if (st->state_commands) s += " state: " + show_commands(st->state_commands);
        s += "\n";
        for (size_t k = 0; k < dfa.nchars; ++k) {
            if (st->arcs[k] == dfa_t::NIL) continue;
            // Each symbol class is the half-open range between two charset bounds, printed as
            // "97-98" for 'a'.
            s += "  " + std::to_string(dfa.charset[k]) + "-" + std::to_string(dfa.charset[k + 1])
                + " -> " + std::to_string(st->arcs[k]);
            const std::string c = show_commands(st->commands[k]);
            if (!c.empty()) s += " " + c;
            s += "\n";
        }
    }
    return s;
}

std::string render_expect(const char *expect)
{
    // A null expectation stands for no match; otherwise only the last pair of each group is
    // printed.
    if (!expect) return "no match";
    std::vector<test::match_t> last;
    if (!test::last_pairs(expect, last)) return std::string("malformed: ") + expect;
    std::string s;
    for (const test::match_t &m : last) {
        s += m.rm_so < 0 ? std::string("(?,?)")
            : "(" + std::to_string(m.rm_so) + "," + std::to_string(m.rm_eo) + ")";
    }
    return s;
}

} // namespace dfatest
} // namespace tarvo
