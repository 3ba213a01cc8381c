// Leftmost-greedy matching as a depth-first closure over a Thompson automaton,
// the way automata compute it: threads are kept in priority order, the
// closure of each step is walked preferred edge first, and the first arrival
// at a state wins, so a later path through an already visited state is
// dropped.  This differs from "the first parse in priority order" exactly
// where a path would pass the same automaton state twice without consuming
// input, for instance '(()|a)*' on "a": the parse that takes the empty
// alternative and then iterates again is dropped, and the first iteration
// takes the letter instead.
//
// The automaton repeats a bounded body once per copy (optional copies prefer
// to be taken) and shares one body between all iterations of an unbounded
// loop past its minimum; a repetition with minimum 0 is an alternative of the
// iterations (preferred) and the empty string.  The branch not taken of an
// alternative marks its groups as not taking part.
//
// Used only to tell which cases the two readings of leftmost-greedy agree on.
#include "tests/reference/refmatch.h"

#include <assert.h>

#include <algorithm>

namespace tarvo {
namespace refmatch {
namespace {

struct state_t {
    enum kind_t { ALT, RAN, OPEN, CLOSE, NEG, FIN };
    kind_t kind;
    uint32_t out1, out2;           // ALT: both; others: out1
    const std::bitset<256> *bytes; // RAN
    uint32_t lo, hi;               // OPEN, CLOSE: group lo; NEG: groups [lo, hi)
};

struct thread_t {
    uint32_t state;
    std::vector<std::vector<pair_t>> hist;
    std::vector<int64_t> open; // pending start of each group
};

class automaton_t {
public:
    explicit automaton_t(const pattern_t &p) : pat(p)
    {
        const uint32_t fin = add(state_t::FIN, 0, 0);
        root = build(p.root, fin);
    }

    std::vector<state_t> states;
    uint32_t root;

private:
    const pattern_t &pat;

    uint32_t add(state_t::kind_t kind, uint32_t out1, uint32_t out2)
    {
        state_t s;
        s.kind = kind;
        s.out1 = out1;
        s.out2 = out2;
        s.bytes = nullptr;
        s.lo = s.hi = 0;
        states.push_back(s);
        return (uint32_t)states.size() - 1;
    }

    uint32_t negate(uint32_t n, uint32_t next)
    {
        const node_t &x = pat.nodes[n];
        if (x.group_lo == x.group_hi) return next;
        const uint32_t s = add(state_t::NEG, next, 0);
        states[s].lo = x.group_lo;
        states[s].hi = x.group_hi;
        return s;
    }

    // Entry state of node n followed by `next`; recursion follows the tree.
    uint32_t build(uint32_t n, uint32_t next)
    {
        const node_t &x = pat.nodes[n];
        switch (x.kind) {
        case node_t::EMPTY: return next;
        case node_t::SET: {
            const uint32_t s = add(state_t::RAN, next, 0);
            states[s].bytes = &x.bytes;
            return s;
        }
        case node_t::GROUP: {
            const uint32_t close = add(state_t::CLOSE, next, 0);
            states[close].lo = x.group;
            const uint32_t body = build(x.sub1, close);
            const uint32_t open = add(state_t::OPEN, body, 0);
            states[open].lo = x.group;
            return open;
        }
        case node_t::CAT: return build(x.sub1, build(x.sub2, next));
        case node_t::ALT: {
            const uint32_t left = build(x.sub1, negate(x.sub2, next));
            const uint32_t right = negate(x.sub1, build(x.sub2, next));
            return add(state_t::ALT, left, right);
        }
        case node_t::REPEAT: {
            if (x.max == 0) return next;
            const uint32_t m1 = std::max<uint32_t>(x.min, 1);
            uint32_t cur;
            if (x.max == UNBOUNDED) {
                const uint32_t loop = add(state_t::ALT, 0, next);
                cur = build(x.sub1, loop);
                states[loop].out1 = cur;
            } else {
                cur = build(x.sub1, next);
                for (uint32_t k = m1; k < x.max; ++k) {
                    const uint32_t a = add(state_t::ALT, cur, next);
                    cur = build(x.sub1, a);
                }
            }
            for (uint32_t k = 1; k < m1; ++k) cur = build(x.sub1, cur);
            if (x.min > 0) return cur;
            return add(state_t::ALT, cur, negate(x.sub1, next));
        }
        }
        return next;
    }
};

} // namespace

std::string leftmost_by_closure(const pattern_t &pattern, const std::string &subject)
{
    const automaton_t a(pattern);
    const size_t nstates = a.states.size();

    bool matched = false;
    size_t match_end = 0;
    std::vector<std::vector<pair_t>> match_hist;

    thread_t start;
    start.state = a.root;
    start.hist.resize(pattern.ngroups + 1);
    start.open.assign(pattern.ngroups + 1, -1);
    std::vector<thread_t> threads(1, start);

    for (size_t pos = 0;; ++pos) {
        // Closure: every thread in priority order, depth first, preferred
        // edge first; a state is entered at most once per closure, so the
        // stack never holds more than one entry per state and edge.
        std::vector<char> visited(nstates, 0);
        std::vector<thread_t> cores;
        bool fin_seen = false;
        for (const thread_t &t : threads) {
            std::vector<thread_t> stack(1, t);
            while (!stack.empty()) {
                thread_t cur = std::move(stack.back());
                stack.pop_back();
                if (visited[cur.state]) continue;
                visited[cur.state] = 1;
                const state_t &s = a.states[cur.state];
                switch (s.kind) {
                case state_t::ALT: {
                    thread_t second = cur;
                    second.state = s.out2;
                    cur.state = s.out1;
                    stack.push_back(std::move(second));
                    stack.push_back(std::move(cur));
                    break;
                }
                case state_t::RAN: cores.push_back(std::move(cur)); break;
                case state_t::OPEN:
                    cur.open[s.lo] = (int64_t)pos;
                    cur.state = s.out1;
                    stack.push_back(std::move(cur));
                    break;
                case state_t::CLOSE:
                    cur.hist[s.lo].push_back(pair_t(cur.open[s.lo], (int64_t)pos));
                    cur.state = s.out1;
                    stack.push_back(std::move(cur));
                    break;
                case state_t::NEG:
                    for (uint32_t g = s.lo; g < s.hi; ++g) cur.hist[g].push_back(pair_t(-1, -1));
                    cur.state = s.out1;
                    stack.push_back(std::move(cur));
                    break;
                case state_t::FIN:
                    if (!fin_seen) {
                        fin_seen = matched = true;
                        match_end = pos;
                        match_hist = cur.hist;
                    }
                    break;
                }
            }
        }
        if (pos == subject.size() || cores.empty()) break;
        // Step over one byte, keeping the order.
        threads.clear();
        for (thread_t &t : cores) {
            const state_t &s = a.states[t.state];
            if (!s.bytes->test((unsigned char)subject[pos])) continue;
            t.state = s.out1;
            threads.push_back(std::move(t));
        }
        if (threads.empty()) break;
    }

    if (!matched) return "";
    result_t r;
    r.matched = true;
    r.history = match_hist;
    r.history[0].assign(1, pair_t(0, (int64_t)match_end));
    for (std::vector<pair_t> &h : r.history) {
        if (h.empty()) h.push_back(pair_t(-1, -1));
    }
    return submatch_text(r);
}

} // namespace refmatch
} // namespace tarvo
