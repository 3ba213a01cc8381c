#include "src/dfa/fallback_tags.h"

// Fallback commands.
//
// A state that accepts a rule but can move on into states from which the
// input falls through must be able to come back to its own match: its
// fallback commands redo its final commands after the matcher returns to it.
// The final commands read registers that the transitions taken after the
// state may have overwritten by then.  A copy L := V whose source V is
// overwritten on such a path is done early instead, as a backup on the
// transitions into falling states (or, under staDFA, in the state's own
// commands); an add L := V + H with overwritten V backs up L := V early and
// becomes L := L + H.  Set commands only depend on the position and stay.
//
// The fallback list is the copies first and the rest after, each in the
// order of the final commands, so that the copies read their sources before
// anything of the list writes.  The walk over the falling states uses an
// explicit stack of at most nstates entries (each state is visited once).

#include <algorithm>
#include <memory>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/options/opt.h"

namespace tarvo {

void find_overwritten_tags(const dfa_t &dfa, size_t state, bool *visited, bool *overwritten)
{
    std::vector<size_t> stack;
    stack.push_back(state);
    while (!stack.empty()) {
        const size_t s = stack.back();
        stack.pop_back();
        if (visited[s]) continue;
        visited[s] = true;

        const dfa_state_t *st = dfa.states[s];
        for (size_t k = 0; k < dfa.nchars; ++k) {
            for (const tcmd_t *p = st->commands[k]; p; p = p->next) overwritten[p->lhs] = true;

            const size_t t = st->arcs[k];
            if (t == dfa_t::NIL || !dfa.states[t]->falls_through) continue;
            for (const tcmd_t *p = dfa.states[t]->state_commands; p; p = p->next) {
                overwritten[p->lhs] = true;
            }
            stack.push_back(t);
        }
    }
}

namespace {

// A copy of `list` with a copy command lhs := rhs at its end.  Lists may be
// shared between states, so they are never changed in place.
tcmd_t *append_copy(tcpool_t &pool, const tcmd_t *list, tagver_t lhs, tagver_t rhs)
{
    std::vector<const tcmd_t *> cmds;
    for (const tcmd_t *p = list; p; p = p->next) cmds.push_back(p);
    tcmd_t *head = pool.make_copy(nullptr, lhs, rhs);
    for (size_t i = cmds.size(); i-- > 0;) {
        head = pool.copy_add(head, cmds[i]->lhs, cmds[i]->rhs, cmds[i]->history);
    }
    return head;
}

// The list of `cmds` in their order.
tcmd_t *make_list(tcpool_t &pool, const std::vector<const tcmd_t *> &cmds, tcmd_t *tail)
{
    tcmd_t *head = tail;
    for (size_t i = cmds.size(); i-- > 0;) {
        head = pool.copy_add(head, cmds[i]->lhs, cmds[i]->rhs, cmds[i]->history);
    }
    return head;
}

} // namespace

void insert_fallback_tags(const opt_t *opts, dfa_t &dfa)
{
    const size_t nstates = dfa.states.size();
    const size_t nver = static_cast<size_t>(dfa.maxtagver) + 1;
    const size_t nchars = dfa.nchars;
    tcpool_t &pool = dfa.tcpool;
    const std::unique_ptr<bool[]> visited(new bool[nstates]);
    const std::unique_ptr<bool[]> overwritten(new bool[nver]);

    for (size_t i = 0; i < nstates; ++i) {
        dfa_state_t *s = dfa.states[i];
        if (!s->needs_fallback) continue;

        std::fill_n(visited.get(), nstates, false);
        std::fill_n(overwritten.get(), nver, false);
        find_overwritten_tags(dfa, i, visited.get(), overwritten.get());

        // Backs up L := V before the transitions that may overwrite V.
        auto backup = [&](tagver_t l, tagver_t v) {
            if (opts->stadfa) {
                s->state_commands = append_copy(pool, s->state_commands, l, v);
                return;
            }
            for (size_t k = 0; k < nchars; ++k) {
                const size_t t = s->arcs[k];
                if (t != dfa_t::NIL && dfa.states[t]->falls_through) {
                    s->commands[k] = pool.make_copy(s->commands[k], l, v);
                }
            }
        };

        // Copies (K) and the rest (M), each in command order; the records
        // collected here are templates, the lists are built afresh below.
        std::vector<const tcmd_t *> copies, rest;
        for (const tcmd_t *p = s->commands[nchars]; p; p = p->next) {
            const tagver_t l = p->lhs, v = p->rhs;
            if (tcmd_t::is_set(p)) {
                rest.push_back(p);
            } else if (tcmd_t::is_copy(p)) {
                if (overwritten[v]) {
                    backup(l, v);
                } else {
                    copies.push_back(p);
                }
            } else if (!overwritten[v]) {
                rest.push_back(p);
            } else {
                rest.push_back(pool.copy_add(nullptr, l, l, p->history));
                backup(l, v);
            }
        }
        s->commands[nchars + 1] = make_list(pool, copies, make_list(pool, rest, nullptr));
    }
}

} // namespace tarvo
