// The tagged DFA record and its states.
#include "src/dfa/dfa.h"

#include <assert.h>
#include <algorithm>
#include <new>

#include "src/nfa/nfa.h"
#include "src/util/free_list.h"

namespace tarvo {

namespace {

// Freed state records are kept for the thread's next DFA in the pool that
// syntax-tree nodes use (free_list's kept blocks: bounded, released at
// thread exit, and bypassed under AddressSanitizer); no record is ever a
// member of the list.
thread_local free_list<dfa_state_t *> state_pool;

} // namespace

void *dfa_state_t::operator new(size_t size)
{
    assert(size == sizeof(dfa_state_t));
    static_cast<void>(size);
    return state_pool.take_block();
}

void dfa_state_t::operator delete(void *p, size_t size)
{
    assert(size == sizeof(dfa_state_t));
    static_cast<void>(size);
    if (p) state_pool.give_block(p);
}

// The arcs and the command lists share one block of raw storage (arcs
// first, then the lists): one allocation per state instead of two, or none
// when the caller provides the block.
size_t dfa_state_t::block_size(size_t nchars)
{
    return nchars * sizeof(size_t) + (nchars + 2) * sizeof(tcmd_t *);
}

dfa_state_t::dfa_state_t(size_t nchars, void *block)
    : arcs(static_cast<size_t *>(block ? block : ::operator new(block_size(nchars))))
    , commands(reinterpret_cast<tcmd_t **>(arcs + nchars))
    , command_ids(nullptr)
    , state_commands(nullptr)
    , state_commands_id(0)
    , rule(Rule::NONE)
    , falls_through(false)
    , needs_fallback(false)
    , owns_block(block == nullptr)
{
    static_assert(alignof(size_t) >= alignof(tcmd_t *), "the lists follow the arcs unpadded");
    std::fill(arcs, arcs + nchars, size_t(dfa_t::NIL));
    std::fill(commands, commands + nchars + 2, nullptr);
}

dfa_state_t::~dfa_state_t()
{
    if (owns_block) ::operator delete(arcs);  // and the command lists, in the same block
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
    , eof_rule(eof_rule)
    , state_blocks() {}

dfa_t::~dfa_t()
{
    for (dfa_state_t *s : states) delete s;
}

} // namespace tarvo
