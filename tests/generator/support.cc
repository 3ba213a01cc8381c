/*
 * Builds the DFA for a list of patterns for the generator tests, walks it, runs it and frees it.
 * The rules_dfa_t constructor sets options and parses pattern i as a rule at line FIRST_LINE + i
 * of RULES_FILE. It then goes from RESpec through tag passes and the NFA to the class split, DFA
 * and determinization, and keeps char2class so after() can walk by raw bytes. run_frozen simulates
 * a frozen DFA on a string and returns the submatches of its match.
 */
#include "tests/generator/support.h"

#include "src/dfa/determinization.h"
#include "tests/dfa/harness.h"
#include "src/parse/parse.h"

namespace tarvo {
namespace gentest {

const char *const RULES_FILE = "rules.re";

rules_dfa_t::rules_dfa_t(const std::vector<std::string> &patterns, const rules_options_t &o)
    : con(), opts(nullptr), msg(), rm(), rules(), respec(nullptr), nfa(nullptr), dfa(nullptr)
{
    con.stadfa = o.stadfa;
    con.expand_negative_tags = true;
    con.tdfa_lookahead = true;
    Opt opt(con);
    opt.set_posix_syntax(true);
    opt.set_posix_semantics(o.posix);
    if (o.eof != NOEOF) opt.set_eof(o.eof);
    if (o.sentinel != NOSENTINEL) opt.set_sentinel(o.sentinel);
    opt.set_fill_use(o.fill_use);
    opts = opt.snapshot();
    msg.filenames.push_back(RULES_FILE);

    for (size_t i = 0; i < patterns.size(); ++i) {
        const loc_t loc(FIRST_LINE + static_cast<uint32_t>(i), 1, 0);
        rules.push_back(ASTRule(parse(patterns[i].c_str()), new SemAct(loc)));
    }
    respec = new RESpec(rules, opts, msg, rm);
    find_fixed_tags(*respec);
    insert_default_tags(*respec);
    nfa = new nfa_t(*respec);
    split_charset(*respec);
    fill_char2class(nfa->charset, char2class);
    dfa = new dfa_t(*nfa, o.default_rule, o.eof_rule);
    // The unreachable-rules warning is on only during determinization, and only when shadows are
    // requested. It is turned off afterwards, so a test must enable it again to see the report.
    if (o.record_shadows) msg.warn.set(Warn::UNREACHABLE_RULES, Warn::OPT_WARNING);
    determinization(*nfa, *dfa, opts, msg, std::string());
    msg.warn.set(Warn::UNREACHABLE_RULES, Warn::OPT_NO_WARNING);
}

rules_dfa_t::~rules_dfa_t()
{
    delete_dfa(dfa);
    delete respec;
    delete_nfa(nfa);
    delete opts;
}

size_t rules_dfa_t::after(const std::string &input) const
{
    // Starts in state 0 and returns NIL as soon as a byte has no transition, so an empty input
    // gives 0.
    size_t s = 0;
    for (unsigned char c : input) {
        s = dfa->states[s]->arcs[char2class[c]];
        if (s == dfa_t::NIL) break;
    }
    return s;
}

void delete_dfa(dfa_t *dfa)
{
    delete[] dfa->final_versions;
    delete &dfa->history_versions;
    delete &dfa->tcpool;
    delete dfa;
}

std::string run_frozen(const dfa_t &dfa, const uint64_t *char2class, bool stadfa,
                       size_t nsub, const std::string &subject, bool *fell_back)
{
    const tcpool_t &pool = dfa.tcpool;
    const size_t nchars = dfa.nchars;
    // Every tag register starts at -2.
    std::vector<int64_t> regs(static_cast<size_t>(dfa.maxtagver) + 1, -2);
    const char *str = subject.c_str();

    // accepted tracks the last state that had a rule, and accepted_pos the position where it was
    // seen.
    size_t s = 0, accepted = dfa_t::NIL;
    int64_t pos = 0, accepted_pos = -1;
    if (!stadfa) dfatest::execute(regs, pool[dfa.init_commands_id], 0);
    for (;;) {
        const dfa_state_t *st = dfa.states[s];
        const uint8_t c = static_cast<uint8_t>(str[pos]);
        const size_t k = char2class[c];
        const size_t t = st->arcs[k];
        // In the stadfa mode, a state's own commands run on entry, at the position of the symbol
        // just read.
        if (stadfa) dfatest::execute(regs, pool[st->state_commands_id], pos - 1);
        if (st->rule != Rule::NONE) {
            accepted = s;
            accepted_pos = pos;
        }
        // The loop stops at a 0 byte or a missing transition, so a subject that contains byte 0 is
        // read only up to that byte.
        if (c == 0 || t == dfa_t::NIL) break;
        // With lookahead a transition applies the tags met before its symbol.
        if (!stadfa) dfatest::execute(regs, pool[st->command_ids[k]], pos);
        s = t;
        ++pos;
    }
    // fell_back is true when the match ended in an earlier accepting state rather than the one
    // where the loop stopped.
    if (fell_back) *fell_back = accepted != dfa_t::NIL && accepted != s;
    if (accepted == dfa_t::NIL) return "no match";
    if (accepted == s) {
        dfatest::execute(regs, pool[dfa.states[s]->command_ids[nchars]], pos);
    } else {
        // The fallback commands in slot nchars + 1 run at the position where the accepting state
        // was recorded, not where the loop stopped.
        dfatest::execute(regs, pool[dfa.states[accepted]->command_ids[nchars + 1]], accepted_pos);
    }
    return dfatest::submatches(dfa, regs, accepted_pos, nsub);
}

} // namespace gentest
} // namespace tarvo
