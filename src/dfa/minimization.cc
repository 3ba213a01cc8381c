#include "src/dfa/minimization.h"

// DFA minimisation of a frozen tagged DFA.
//
// States are equivalent when they accept the same rule with the same final
// commands, run the same state commands, and on every symbol class run the
// same transition commands into equivalent targets (or both have no
// transition).  Command lists are compared by their pool identifiers, which
// are hash-consed: equal identifiers mean equal lists.
//
// Table method: a triangular table of distinguishable pairs, seeded by the
// acceptance data and refined by passes over all pairs until a pass changes
// nothing.  O(n^2) memory, O(n^2 * nchars) per pass.
//
// Moore's method (E. F. Moore, "Gedanken-experiments on sequential
// machines", 1956): an initial partition by acceptance data, then passes
// that re-split every class of two or more states by the classes of the
// targets and the transition commands, until a pass splits nothing.  Each
// class is a member list threaded through next_member, headed by its
// representative, the smallest state of the class.
//
// Both end with class_of[i], the representative of state i, and renumber:
// representatives keep their order, the others are deleted.

#include <assert.h>
#include <stdlib.h>
#include <map>
#include <tuple>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/msg/msg.h"

namespace tarvo {

namespace {

typedef std::tuple<size_t, uint32_t, uint32_t> moore_key_t;  // rule, final, state commands

void minimization_table(const dfa_t &dfa, std::vector<size_t> &class_of)
{
    const size_t n = dfa.states.size();
    const size_t nchars = dfa.nchars;
    const std::vector<dfa_state_t *> &states = dfa.states;

    // distinct[i][j] for j < i lives at i * (i - 1) / 2 + j.
    std::vector<bool> distinct(n * (n - 1) / 2);
    auto at = [](size_t i, size_t j) { return i * (i - 1) / 2 + j; };

    for (size_t i = 1; i < n; ++i) {
        const dfa_state_t *s1 = states[i];
        for (size_t j = 0; j < i; ++j) {
            const dfa_state_t *s2 = states[j];
            distinct[at(i, j)] = s1->rule != s2->rule
                || s1->command_ids[nchars] != s2->command_ids[nchars]
                || s1->state_commands_id != s2->state_commands_id;
        }
    }

    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 1; i < n; ++i) {
            const dfa_state_t *s1 = states[i];
            for (size_t j = 0; j < i; ++j) {
                if (distinct[at(i, j)] || nchars == 0) continue;
                const dfa_state_t *s2 = states[j];
                for (size_t k = 0; k < nchars; ++k) {
                    const size_t a = s1->arcs[k], b = s2->arcs[k];
                    const size_t hi = a > b ? a : b, lo = a > b ? b : a;
                    if (s1->command_ids[k] != s2->command_ids[k]
                        || (a != b && (a == dfa_t::NIL || b == dfa_t::NIL
                                       || distinct[at(hi, lo)]))) {
                        distinct[at(i, j)] = true;
                        changed = true;
                        break;
                    }
                }
            }
        }
    }

    class_of[0] = 0;
    for (size_t i = 1; i < n; ++i) {
        size_t j = 0;
        while (j < i && distinct[at(i, j)]) ++j;
        class_of[i] = j;
    }
}

void minimization_moore(const dfa_t &dfa, std::vector<size_t> &class_of)
{
    const size_t n = dfa.states.size();
    const size_t nchars = dfa.nchars;
    const std::vector<dfa_state_t *> &states = dfa.states;
    std::vector<size_t> next_member(n);
    std::vector<size_t> target_class(n * nchars);
    std::vector<size_t> new_reps;

    // Initial partition by acceptance data; a class is its representative
    // followed by the later members in reverse order of arrival.
    std::map<moore_key_t, size_t> init;
    for (size_t i = 0; i < n; ++i) {
        const dfa_state_t *s = states[i];
        const moore_key_t key(s->rule, s->command_ids[nchars], s->state_commands_id);
        const auto found = init.insert({key, i});
        if (found.second) {
            class_of[i] = i;
            next_member[i] = dfa_t::NIL;
        } else {
            const size_t r = found.first->second;
            class_of[i] = r;
            next_member[i] = next_member[r];
            next_member[r] = i;
        }
    }

    auto same_row = [&](size_t u, size_t w) {
        const size_t *x = &target_class[u * nchars], *y = &target_class[w * nchars];
        const uint32_t *cu = states[u]->command_ids, *cw = states[w]->command_ids;
        for (size_t k = 0; k < nchars; ++k) {
            if (x[k] != y[k] || cu[k] != cw[k]) return false;
        }
        return true;
    };

    for (bool split = true; split;) {
        split = false;
        for (size_t v = 0; v < n; ++v) {
            if (class_of[v] != v || next_member[v] == dfa_t::NIL) continue;

            // Classes of the targets of every member.
            for (size_t u = v; u != dfa_t::NIL; u = next_member[u]) {
                const size_t *arcs = states[u]->arcs;
                for (size_t k = 0; k < nchars; ++k) {
                    target_class[u * nchars + k] =
                        arcs[k] == dfa_t::NIL ? dfa_t::NIL : class_of[arcs[k]];
                }
            }

            // Re-split: each member joins the first new class it agrees with.
            new_reps.clear();
            for (size_t u = v, succ; u != dfa_t::NIL; u = succ) {
                succ = next_member[u];
                size_t w = dfa_t::NIL;
                for (size_t r : new_reps) {
                    if (same_row(u, r)) {
                        w = r;
                        break;
                    }
                }
                if (w != dfa_t::NIL) {
                    class_of[u] = w;
                    next_member[u] = next_member[w];
                    next_member[w] = u;
                } else {
                    new_reps.push_back(u);
                    class_of[u] = u;
                    next_member[u] = dfa_t::NIL;
                }
            }
            if (new_reps.size() > 1) split = true;
        }
    }
}

} // namespace

void minimization(dfa_t &dfa, dfa_minimization_t method)
{
    const size_t n = dfa.states.size();
    if (n == 0) return;
    assert(dfa.states[0]->command_ids && "minimization needs a frozen DFA");

    std::vector<size_t> class_of(n);
    switch (method) {
    case MINIMIZATION_TABLE:
        minimization_table(dfa, class_of);
        break;
    case MINIMIZATION_MOORE:
        minimization_moore(dfa, class_of);
        break;
    default:
        error("unknown DFA minimization method %u", method);
        fail_compile();
    }

    // Representatives are numbered in order; the rest go.
    std::vector<size_t> number(n, dfa_t::NIL);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (class_of[i] == i) number[i] = count++;
    }
    size_t top = 0;
    for (size_t i = 0; i < n; ++i) {
        dfa_state_t *s = dfa.states[i];
        if (class_of[i] != i) {
            delete s;
            continue;
        }
        for (size_t k = 0; k < dfa.nchars; ++k) {
            if (s->arcs[k] != dfa_t::NIL) s->arcs[k] = number[class_of[s->arcs[k]]];
        }
        dfa.states[top++] = s;
    }
    dfa.states.resize(count);
}

} // namespace tarvo
