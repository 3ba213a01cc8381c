#include "src/dfa/dead_rules.h"

// Dead rules: which rule can each state of a finished DFA still end with?
//
// live[s, r] says that some input reaching state s can go on until a missing
// transition and then report rule r (the rule of the last accepting state on
// the way; row nrules stands for no rule at all).  It is computed backwards
// from every state with a missing transition over the reversed DFA: the rule
// carried back is replaced by the first accepting state met.  Each (state,
// rule) pair is marked once, so the walk costs nstates * (nrules + 1) times
// the in-degree, and it runs on an explicit stack: the DFA, not the call
// stack, decides how far back it goes.
//
// From live the pass derives the shadowed rules and unreachable rules, the
// accepting states whose rule can never be reported, the rules that contain
// the sentinel symbol in the middle, and the falls_through / needs_fallback
// marks read by the fallback pass.  With an end-of-input symbol configured
// the input never stops on a missing transition, and only the fallback marks
// and the rule of the initial state are decided.

#include <stdint.h>
#include <memory>
#include <vector>

#include "src/dfa/dfa.h"
#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/re/rule.h"

namespace tarvo {

rdfa_t::rdfa_t(const dfa_t &dfa)
    : nstates(dfa.states.size())
    , nrules(dfa.rules.size())
    , states(new reverse_state_t[nstates])
    , arcs(new reverse_arc_t[nstates * dfa.nchars])
{
    for (size_t i = 0; i < nstates; ++i) {
        const size_t r = dfa.states[i]->rule;
        states[i].arcs = nullptr;
        states[i].rule = r == Rule::NONE ? nrules : r;
        states[i].has_missing_arc = false;
    }
    reverse_arc_t *a = arcs;
    for (size_t i = 0; i < nstates; ++i) {
        const dfa_state_t *s = dfa.states[i];
        for (size_t k = 0; k < dfa.nchars; ++k) {
            const size_t t = s->arcs[k];
            if (t == dfa_t::NIL) {
                states[i].has_missing_arc = true;
                continue;
            }
            a->dest = i;
            a->next = states[t].arcs;
            states[t].arcs = a++;
        }
    }
}

rdfa_t::~rdfa_t()
{
    delete[] states;
    delete[] arcs;
}

void backprop(const rdfa_t &rdfa, bool *live, size_t rule, size_t state)
{
    // Every push follows a newly set (state, rule) pair, so the stack holds
    // at most nstates * (nrules + 1) * in-degree entries.
    std::vector<std::pair<size_t, size_t>> stack;
    stack.push_back({rule, state});
    while (!stack.empty()) {
        size_t r = stack.back().first;
        const size_t s = stack.back().second;
        stack.pop_back();

        if (r == rdfa.nrules) r = rdfa.states[s].rule;
        bool &l = live[s + rdfa.nstates * r];
        if (l) continue;
        l = true;
        for (const rdfa_t::reverse_arc_t *a = rdfa.states[s].arcs; a; a = a->next) {
            stack.push_back({r, a->dest});
        }
    }
}

static void cutoff_with_eof(dfa_t &dfa)
{
    const size_t nchars = dfa.nchars;
    for (dfa_state_t *s : dfa.states) {
        if (nchars == 0 || s->rule == Rule::NONE || s->rule == dfa.eof_rule) continue;
        for (size_t k = 0; k < nchars; ++k) {
            const size_t t = s->arcs[k];
            if (t != dfa_t::NIL && dfa.states[t]->rule == Rule::NONE) {
                s->needs_fallback = true;
                break;
            }
        }
    }

    dfa_state_t *s0 = dfa.states[0];
    if (s0->rule != Rule::NONE && s0->rule != dfa.eof_rule && !s0->needs_fallback) {
        s0->rule = dfa.eof_rule;
    }
}

void cutoff_dead_rules(dfa_t &dfa, const opt_t *opts, const std::string &condname, Msg &msg)
{
    if (dfa.states.empty()) return;
    if (opts->eof != NOEOF) {
        cutoff_with_eof(dfa);
        return;
    }

    const size_t nstates = dfa.states.size();
    const size_t nrules = dfa.rules.size();
    const size_t nchars = dfa.nchars;
    const rdfa_t rdfa(dfa);
    const std::unique_ptr<bool[]> table(new bool[nstates * (nrules + 1)]());
    bool *live = table.get();
    auto is_live = [&](size_t s, size_t r) { return live[s + nstates * r]; };

    // Live rules, from every state where the input can stop.
    for (size_t i = 0; i < nstates; ++i) {
        if (rdfa.states[i].has_missing_arc) backprop(rdfa, live, rdfa.states[i].rule, i);
    }

    // Shadowing: a state whose own rule is never the one reported records
    // the rules that win there instead.
    for (size_t i = 0; i < nstates; ++i) {
        const size_t r = dfa.states[i]->rule;
        if (r == Rule::NONE || is_live(i, r)) continue;
        for (size_t x = 0; x < nrules; ++x) {
            if (is_live(i, x)) dfa.rules[r].shadow.insert(dfa.rules[x].semact->loc.line);
        }
    }

    // Unreachable rules: not reported for any input from the initial state.
    for (size_t x = 0; x < nrules; ++x) {
        if (x != dfa.default_rule && !is_live(0, x)) {
            msg.warn.unreachable_rule(condname, dfa.rules[x]);
        }
    }

    // Useless accepting states: every transition is defined and leads where
    // the input can never fall through, so a longer match always wins.
    for (dfa_state_t *s : dfa.states) {
        if (s->rule == Rule::NONE) continue;
        bool useless = true;
        for (size_t k = 0; k < nchars && useless; ++k) {
            const size_t t = s->arcs[k];
            useless = t != dfa_t::NIL && !is_live(t, nrules);
        }
        if (useless) {
            s->rule = Rule::NONE;
            s->commands[nchars] = nullptr;
        }
    }

    // The sentinel symbol read and then followed by more of a rule.
    if (!opts->fill_use) {
        const uint32_t sentinel = opts->sentinel == NOSENTINEL ? 0 : opts->sentinel;
        // q = nchars when the sentinel lies above every class: no transition
        // reads it.
        size_t q = 0;
        while (q < nchars && dfa.charset[q + 1] <= sentinel) ++q;
        std::vector<bool> marked(nrules, false);
        for (size_t i = 0; i < nstates && q < nchars; ++i) {
            const size_t t = dfa.states[i]->arcs[q];
            if (t == dfa_t::NIL) continue;
            for (size_t k = 0; k < nchars; ++k) {
                const size_t u = dfa.states[t]->arcs[k];
                if (u == dfa_t::NIL) continue;
                for (size_t x = 0; x < nrules; ++x) {
                    if (is_live(u, x)) marked[x] = true;
                }
            }
        }
        for (size_t x = 0; x < nrules; ++x) {
            if (marked[x]) {
                msg.warn.sentinel_in_midrule(dfa.rules[x].semact->loc, condname, opts->sentinel);
            }
        }
    }

    // Marks for the fallback pass.
    for (size_t i = 0; i < nstates; ++i) {
        dfa_state_t *s = dfa.states[i];
        s->falls_through = is_live(i, nrules);
        if (nchars == 0 || s->rule == Rule::NONE) continue;
        for (size_t k = 0; k < nchars; ++k) {
            const size_t t = s->arcs[k];
            if (t != dfa_t::NIL && is_live(t, nrules)) {
                s->needs_fallback = true;
                break;
            }
        }
    }
}

} // namespace tarvo
