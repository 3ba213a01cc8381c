/*
 * Builds tagged DFAs by hand for tests and reads and prints tag command lists in the compact text
 * form of the header. The constructor lowers a dummy pattern to borrow its spec. It replaces the
 * tag table with ntags variable tags owned by rule 0 and fills the DFA with nstates states whose
 * arcs are NIL. arc, final and set_final_versions then write transitions, final commands and final
 * registers, with list turning text into commands from dfa->tcpool. The destructor frees the pool,
 * history versions and final versions before the DFA itself.
 */
#include "tests/dfa_cfg/hand_dfa.h"

#include <assert.h>
#include <stdlib.h>
#include <sstream>

#include "src/re/re.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {
namespace test {

// A command with rhs 0 prints only its first history element; a copy prints as x=y; an add appends
// its zero-terminated history, so lhs 3, rhs 2, history {cursor, bottom, 0} prints as "3=2+cb".
std::string dump(const tcmd_t *list)
{
    std::string s;
    for (const tcmd_t *p = list; p; p = p->next) {
        if (!s.empty()) s += ' ';
        s += std::to_string(p->lhs) + '=';
        if (p->rhs == 0) {
            // Any history value other than cursor or bottom prints as '?'.
            s += p->history[0] == TAGVER_CURSOR ? "c" : p->history[0] == TAGVER_BOTTOM ? "b" : "?";
            continue;
        }
        s += std::to_string(p->rhs);
        if (p->history[0] == 0) continue;
        s += '+';
        for (const tagver_t *h = p->history; *h; ++h) {
            s += *h == TAGVER_CURSOR ? 'c' : *h == TAGVER_BOTTOM ? 'b' : '?';
        }
    }
    return s;
}

static tagver_t hist_elem(char c)
{
    // Only 'c' and 'b' are valid letters; the assert checks this in debug builds only.
    assert(c == 'c' || c == 'b');
    return c == 'c' ? TAGVER_CURSOR : TAGVER_BOTTOM;
}

hand_dfa_t::hand_dfa_t(size_t nstates, size_t nchars, size_t ntags, tagver_t maxtagver,
                       bool stadfa)
    : low("a", config_t()), nfa(nullptr), dfa(nullptr), opts(nullptr)
{
    split_charset(*low.respec);
    nfa = new nfa_t(*low.respec);

    std::vector<Tag> &tags = low.respec->tags;
    tags.clear();
    // Rule 0 then spans tags [0, ntags), with htag and ttag both set to ntags.
    for (size_t t = 0; t < ntags; ++t) tags.push_back(Tag(2 * t, 2 * t, false, 0));
    Rule &rule = low.respec->rules[0];
    rule.ltag = 0;
    rule.htag = ntags;
    rule.ttag = ntags;

    dfa = new dfa_t(*nfa, Rule::NONE, Rule::NONE);
    dfa->nchars = nchars;
    dfa->maxtagver = maxtagver;
    // Zero-initialised, so every final register is 0 until set_final_versions writes it.
    dfa->final_versions = new tagver_t[ntags + 1]();
    for (size_t i = 0; i < nstates; ++i) {
        dfa_state_t *s = new dfa_state_t(nchars);
        for (size_t k = 0; k < nchars; ++k) s->arcs[k] = dfa_t::NIL;
        dfa->states.push_back(s);
    }

    conopt_t con;
    con.stadfa = stadfa;
    Opt opt(con);
    opt.set_posix_syntax(true);
    opt.set_posix_semantics(true);
    opts = opt.snapshot();
}

hand_dfa_t::~hand_dfa_t()
{
    // These are reached through dfa, so they must be deleted before `delete dfa`.
    delete &dfa->tcpool;
    delete &dfa->history_versions;
    delete[] dfa->final_versions;
    delete dfa;
    delete nfa;
    delete opts;
}

tcmd_t *hand_dfa_t::list(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);

    // Lists are built by prepending: last command first.
    tcmd_t *head = nullptr;
    for (size_t i = words.size(); i > 0; --i) {
        const std::string &w = words[i - 1];
        const size_t eq = w.find('=');
        assert(eq != std::string::npos);
        // atoi yields 0 for a left side without digits; no error is raised.
        const tagver_t lhs = atoi(w.substr(0, eq).c_str());
        const std::string r = w.substr(eq + 1);
        if (r == "c" || r == "b") {
            head = dfa->tcpool.make_set(head, lhs, hist_elem(r[0]));
            continue;
        }
        const size_t plus = r.find('+');
        // For "3=2+cb" this is 2; the letters after '+' become {cursor, bottom, 0}, kept in text
        // order.
        const tagver_t rhs = atoi(r.substr(0, plus).c_str());
        if (plus == std::string::npos) {
            head = dfa->tcpool.make_copy(head, lhs, rhs);
            continue;
        }
        std::vector<tagver_t> hist;
        for (char c : r.substr(plus + 1)) hist.push_back(hist_elem(c));
        hist.push_back(0);
        head = dfa->tcpool.copy_add(head, lhs, rhs, hist.data());
    }
    return head;
}

void hand_dfa_t::arc(size_t from, size_t k, size_t to, const std::string &cmds)
{
    // Overwrites any arc and list already set for class k.
    state(from).arcs[k] = to;
    state(from).commands[k] = list(cmds);
}

void hand_dfa_t::final(size_t s, const std::string &cmds)
{
    // Rule 0 marks the state final; slot nchars, past the character classes, holds its final
    // commands.
    state(s).rule = 0;
    state(s).commands[dfa->nchars] = list(cmds);
}

void hand_dfa_t::set_final_versions(const std::vector<tagver_t> &vers)
{
    // Entries past vers.size() keep their earlier values.
    for (size_t t = 0; t < vers.size(); ++t) dfa->final_versions[t] = vers[t];
}

std::vector<tagver_t> hand_dfa_t::final_versions() const
{
    // Returns as many entries as the DFA has tags.
    return std::vector<tagver_t>(dfa->final_versions,
                                 dfa->final_versions + dfa->tags.size());
}

} // namespace test
} // namespace tarvo
