// Tagged NFA construction from the intermediate form.
//
// Thompson's construction, built back to front: every RE is compiled with
// the state that follows it (its continuation) already known, so each state
// is written once and never patched, except the loop alternative of an
// unbounded repetition, which is allocated before its body. Counted
// repetitions are unrolled: 'x{m,n}' becomes m copies of x followed by
// n - m optional copies whose skip arcs all lead to the continuation (so
// 'a{1,3}' has the shape a(a(a)?)?), and 'x{m,}' becomes m copies of x of
// which the last loops back through the alternative L = (x L | next).
// Repeating is preferred in loops; optional copies prefer skipping under
// POSIX semantics (the disambiguation decides) and taking the copy under
// leftmost-greedy semantics.
//
// A statistics pass then numbers the states in post-order of a depth-first
// walk from the root, counts their incoming arcs and counts the core states
// (range and final), at which configurations rest between input symbols.
//
// Both passes use explicit stacks: the depth of the RE is the nesting of the
// pattern, and the length of a path in the NFA is the size of the unrolled
// repetitions, both controlled by the pattern.
//
// Invariant: states are taken from the array in order and never beyond the
// estimate, so `size <= max_size` and state pointers stay valid for the life
// of the NFA.

#include "src/nfa/nfa.h"

#include <inttypes.h>
#include <stdlib.h>
#include <assert.h>
#include <new>
#include <vector>

#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/re/re.h"
#include "src/util/small_stack.h"

namespace tarvo {

namespace {

struct builder_t {
    nfa_t &nfa;
    const std::vector<Tag> &tags;
    const bool posix_semantics;
    size_t rule;

    nfa_state_t *make()
    {
        assert(nfa.size < nfa.max_size && "NFA state estimate too small");
        return &nfa.states[nfa.size++];
    }
};

// One pending RE of re_to_nfa. `phase` says how far the node has come;
// `result` of the builder loop is the entry state of the RE just finished.
struct frame_t {
    const RE *re;
    nfa_state_t *next;   // continuation of this RE
    uint32_t phase;
    uint32_t count;      // copies of a repetition body still to build
    nfa_state_t *aux;    // ALT: entry of the first operand; ITER: loop state
    nfa_state_t *entry;  // ITER: entry of the copies built so far
};

// Phases of a repetition.
enum : uint32_t {
    ITER_START = 0,
    ITER_LOOP_DONE,   // the looping copy of an unbounded repetition is built
    ITER_OPTIONAL,    // an optional (or the last) copy of a bounded one is built
    ITER_REQUIRED,    // decide whether another required copy is needed
    ITER_REQUIRED_DONE
};

// The entry state of `re` followed by `next`.
nfa_state_t *re_to_nfa(builder_t &b, const RE *root, nfa_state_t *next)
{
    small_stack_t<frame_t, 64> stack;  // a usual pattern nests less deep
    nfa_state_t *result = nullptr;

    stack.push_back({root, next, 0, 0, nullptr, nullptr});
    while (!stack.empty()) {
        frame_t &f = stack.back();
        const RE *re = f.re;

        if (!re) {
            result = f.next;
            stack.pop_back();
            continue;
        }

        switch (re->type) {
        case RE::NIL:
            result = f.next;
            stack.pop_back();
            break;

        case RE::SYM: {
            nfa_state_t *s = b.make();
            s->make_ran(b.rule, f.next, re->sym);
            result = s;
            stack.pop_back();
            break;
        }

        case RE::TAG: {
            const Tag &tag = b.tags[re->tag.idx];
            if (fixed(tag) && tag.lsub == Tag::RIGHTMOST) {
                // Computed from its base at the end; no transition needed.
                result = f.next;
            } else {
                nfa_state_t *s = b.make();
                s->make_tag(b.rule, f.next, re->tag, re->neg_code);
                result = s;
            }
            stack.pop_back();
            break;
        }

        case RE::CAT:
            // Right to left: the second operand is the first one's continuation.
            if (f.phase == 0) {
                f.phase = 1;
                const frame_t g = {re->cat.re2, f.next, 0, 0, nullptr, nullptr};
                stack.push_back(g);
            } else if (f.phase == 1) {
                f.phase = 2;
                const frame_t g = {re->cat.re1, result, 0, 0, nullptr, nullptr};
                stack.push_back(g);
            } else {
                stack.pop_back();
            }
            break;

        case RE::ALT:
            if (f.phase == 0) {
                f.phase = 1;
                const frame_t g = {re->alt.re1, f.next, 0, 0, nullptr, nullptr};
                stack.push_back(g);
            } else if (f.phase == 1) {
                f.phase = 2;
                f.aux = result;
                const frame_t g = {re->alt.re2, f.next, 0, 0, nullptr, nullptr};
                stack.push_back(g);
            } else {
                nfa_state_t *s = b.make();
                s->make_alt(b.rule, f.aux, result);
                result = s;
                stack.pop_back();
            }
            break;

        case RE::ITER: {
            const uint32_t min = re->iter.min, max = re->iter.max;
            assert(min >= 1 && min <= max);

            switch (f.phase) {
            case ITER_START:
                if (max == AST::MANY) {
                    // The loop state first; the body loops back to it.
                    f.aux = b.make();
                    f.phase = ITER_LOOP_DONE;
                    const frame_t g = {re->iter.re, f.aux, 0, 0, nullptr, nullptr};
                    stack.push_back(g);
                } else {
                    // The last copy leads to the continuation.
                    f.phase = ITER_OPTIONAL;
                    f.count = max - min;
                    const frame_t g = {re->iter.re, f.next, 0, 0, nullptr, nullptr};
                    stack.push_back(g);
                }
                break;

            case ITER_LOOP_DONE:
                // L = (body L | next), repeating preferred. The loop is entered
                // through its body, so it consumes at least one iteration.
                f.aux->make_alt(b.rule, result, f.next);
                f.entry = result;
                f.count = min - 1;
                f.phase = ITER_REQUIRED;
                break;

            case ITER_OPTIONAL:
                f.entry = result;
                if (f.count > 0) {
                    --f.count;
                    nfa_state_t *a = b.make();
                    if (b.posix_semantics) {
                        a->make_alt(b.rule, f.next, f.entry);
                    } else {
                        a->make_alt(b.rule, f.entry, f.next);
                    }
                    const frame_t g = {re->iter.re, a, 0, 0, nullptr, nullptr};
                    stack.push_back(g);
                } else {
                    f.count = min - 1;
                    f.phase = ITER_REQUIRED;
                }
                break;

            case ITER_REQUIRED:
                if (f.count > 0) {
                    --f.count;
                    f.phase = ITER_REQUIRED_DONE;
                    const frame_t g = {re->iter.re, f.entry, 0, 0, nullptr, nullptr};
                    stack.push_back(g);
                } else {
                    result = f.entry;
                    stack.pop_back();
                }
                break;

            case ITER_REQUIRED_DONE:
                // A copy that made no state (its body is empty) leaves the
                // entry unchanged, and so would every further copy: stop
                // rather than spin through a huge count.
                if (result == f.entry) f.count = 0;
                f.entry = result;
                f.phase = ITER_REQUIRED;
                break;
            }
            break;
        }

        default:
            result = nullptr;
            stack.pop_back();
            break;
        }
    }
    return result;
}

// Post-order numbering, incoming arcs and core states, by a depth-first walk
// from the root that follows out1 before out2. A state is entered on its
// first arrival only, so the stack holds each state at most once.
void stats(nfa_t &nfa)
{
    struct visit_t {
        nfa_state_t *state;
        uint32_t arc;  // next successor to visit
    };
    std::vector<visit_t> stack;
    stack.reserve(nfa.size);
    uint32_t topo = 0;

    auto arrive = [&](nfa_state_t *s) {
        if (s->in_degree++ > 0) return;
        if (s->kind == nfa_state_t::RAN || s->kind == nfa_state_t::FIN) {
            ++nfa.ncores;
        }
        stack.push_back({s, 0});
    };

    arrive(nfa.root);
    while (!stack.empty()) {
        visit_t &v = stack.back();
        nfa_state_t *s = v.state, *succ = nullptr;
        switch (s->kind) {
        case nfa_state_t::ALT:
            if (v.arc == 0) succ = s->alt.out1;
            else if (v.arc == 1) succ = s->alt.out2;
            break;
        case nfa_state_t::RAN:
            if (v.arc == 0) succ = s->ran.out;
            break;
        case nfa_state_t::TAG:
            if (v.arc == 0) succ = s->tag.out;
            break;
        case nfa_state_t::FIN:
            break;
        }
        if (succ) {
            ++v.arc;
            arrive(succ);
        } else {
            s->topo_num = topo++;
            stack.pop_back();
        }
    }
}

} // namespace

nfa_t::nfa_t(const RESpec &respec)
    : max_size(0), size(0), states(nullptr), charset(respec.charset)
    , rules(respec.rules), tags(respec.tags), root(nullptr), ncores(0)
{
    const uint64_t estimate = estimate_size(respec.res);
    if (estimate > MAX_STATES) {
        error(fault_t::TOO_LARGE, "regular expression is too large: its NFA "
              "would need more than %" PRIu64 " states", MAX_STATES);
        fail_compile(fault_t::TOO_LARGE);
    }
    max_size = static_cast<size_t>(estimate);
    states = new (std::nothrow) nfa_state_t[max_size];
    if (!states) {
        error(fault_t::OUT_OF_MEMORY,
              "out of memory: cannot allocate an NFA of %zu states", max_size);
        fail_compile(fault_t::OUT_OF_MEMORY);
    }

    // A failed allocation in the construction ends the compile by throwing;
    // the state array goes with it.
    try {
        builder_t b = {*this, tags, respec.opts->posix_semantics, 0};
        for (size_t i = 0; i < respec.res.size(); ++i) {
            b.rule = i;
            nfa_state_t *fin = b.make();
            fin->make_fin(i);
            nfa_state_t *entry = re_to_nfa(b, respec.res[i], fin);
            if (root) {
                nfa_state_t *a = b.make();
                a->make_alt(i, root, entry);
                root = a;
            } else {
                root = entry;
            }
        }

        if (root) stats(*this);
    } catch (...) {
        delete[] states;
        throw;
    }
}

nfa_t::~nfa_t()
{
    delete[] states;
}

void delete_nfa(nfa_t *nfa)
{
    if (!nfa) return;
    delete &nfa->charset;
    delete &nfa->rules;
    delete &nfa->tags;
    delete nfa;
}

} // namespace tarvo
