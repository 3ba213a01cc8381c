// The tagged DFA record and its states.
#include "src/dfa/dfa.h"

#include <algorithm>

#include "src/nfa/nfa.h"

namespace tarvo {

dfa_state_t::dfa_state_t(size_t nchars)
    : arcs(new size_t[nchars])
    , commands(new tcmd_t *[nchars + 2]())
    , command_ids(nullptr)
    , state_commands(nullptr)
    , state_commands_id(0)
    , rule(Rule::NONE)
    , falls_through(false)
    , needs_fallback(false)
{
    std::fill(arcs, arcs + nchars, size_t(dfa_t::NIL));
}

dfa_state_t::~dfa_state_t()
{
    delete[] arcs;
    delete[] commands;
    delete[] command_ids;
}

dfa_t::dfa_t(const nfa_t &nfa, size_t default_rule, size_t eof_rule)
    : states()
    , nchars(nfa.charset.size() - 1)
    , charset(nfa.charset)
    , rules(nfa.rules)
    , tags(nfa.tags)
    , history_versions(*new std::set<tagver_t>)
    , final_versions(nullptr)
    , tcpool(*new tcpool_t)
    , maxtagver(0)
    , init_commands(nullptr)
    , init_commands_id(0)
    , default_rule(default_rule)
    , eof_rule(eof_rule) {}

dfa_t::~dfa_t()
{
    for (dfa_state_t *s : states) delete s;
}

} // namespace tarvo
