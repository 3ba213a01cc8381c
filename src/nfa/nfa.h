#ifndef TARVO_SRC_NFA_NFA_H
#define TARVO_SRC_NFA_NFA_H

#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <vector>

#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {

struct RE;
struct RESpec;
struct Range;

// One state of the tagged NFA.
//
// `kind` selects the member of the payload that is valid. Alternatives have
// two epsilon successors, the first preferred; range states consume one code
// unit of their set; tag states record a tag (or mark a range of tags absent)
// on an epsilon arc; final states end a rule.
//
// The working marks (`closure_pos`, `status`, `next_arc`, `active`) belong to
// whichever closure is running: every closure restores them before it
// returns, so between closures they hold their construction values.
struct nfa_state_t {
    // `closure_pos` of a state that is in no closure.
    static constexpr uint32_t NOT_IN_CLOSURE = 0xFFFFFFFFu;

    enum kind_t : uint32_t {
        ALT = 0,  // alternative: out1 preferred, then out2
        RAN = 1,  // one code unit from a set of ranges
        TAG = 2,  // tag transition
        FIN = 3   // final state of a rule
    } kind;
    // RAN: the state's set of bytes in an NFA simulation's table, numbered
    // when the simulation context is made (it fills what would be padding).
    uint32_t byte_set;

    union {
        struct {
            nfa_state_t *out1;
            nfa_state_t *out2;
        } alt;
        struct {
            nfa_state_t *out;
            const Range *ranges;
        } ran;
        struct {
            nfa_state_t *out;
            tag_info_t info;
            uint32_t neg_code;  // what it marks absent (neg_block_code)
        } tag;
    };

    size_t rule;           // index of the rule the state belongs to
    uint32_t closure_pos;  // entry in the closure being built, or NOT_IN_CLOSURE

    // Marks of the closure algorithms, one byte each: the closures read and
    // write them on every state they visit, and whole bytes spare them the
    // masking of bit fields. They fill what would be padding.
    uint8_t status;          // GOR1: 0 unvisited, 1 on the top-sort stack, 2 done
    uint8_t next_arc;        // next outgoing epsilon arc to scan (0, 1 or 2)
    uint8_t active;          // queued (GTOP) or to be rescanned (GOR1)
    uint32_t in_degree;      // incoming arcs from reachable states, +1 for the root

    uint32_t topo_num;     // post-order number of the statistics walk

    void make_alt(size_t r, nfa_state_t *s1, nfa_state_t *s2)
    {
        kind = ALT;
        rule = r;
        alt.out1 = s1;
        alt.out2 = s2;
    }

    void make_ran(size_t r, nfa_state_t *s, const Range *p)
    {
        kind = RAN;
        rule = r;
        ran.out = s;
        ran.ranges = p;
    }

    void make_tag(size_t r, nfa_state_t *s, tag_info_t info, uint32_t neg_code)
    {
        kind = TAG;
        rule = r;
        tag.out = s;
        tag.info = info;
        tag.neg_code = neg_code;
    }

    void make_fin(size_t r)
    {
        kind = FIN;
        rule = r;
        alt.out1 = alt.out2 = nullptr;
    }

    nfa_state_t()
        : kind(FIN), byte_set(0), alt{nullptr, nullptr}, rule(Rule::NONE)
        , closure_pos(NOT_IN_CLOSURE), status(0), next_arc(0), active(0)
        , in_degree(0), topo_num(0) {}
};

// Orders NFA states by their post-order number. A priority queue with this
// comparator yields the greatest number first, which is a topological order
// of the epsilon graph apart from the arcs that close loops.
struct cmp_gtop_t {
    bool operator()(const nfa_state_t *a, const nfa_state_t *b) const
    {
        return a->topo_num < b->topo_num;
    }
};

// Max-queue of NFA states by post-order number (GTOP closures), with room
// reserved up front so that a closure does not allocate.
class gtop_queue_t {
    std::vector<nfa_state_t*> heap;

public:
    gtop_queue_t() : heap() {}
    void reserve(size_t n) { heap.reserve(n); }
    bool empty() const { return heap.empty(); }
    size_t size() const { return heap.size(); }
    nfa_state_t *top() const { return heap.front(); }
    void push(nfa_state_t *s)
    {
        heap.push_back(s);
        std::push_heap(heap.begin(), heap.end(), cmp_gtop_t());
    }
    void pop()
    {
        std::pop_heap(heap.begin(), heap.end(), cmp_gtop_t());
        heap.pop_back();
    }
    void clear() { heap.clear(); }
};

// The tagged NFA of all rules of one RESpec (Thompson construction over the
// intermediate form, with tag transitions).
//
// All states live in one array sized in advance by estimate_size and never
// reallocated, so state pointers are stable. The charset, rule and tag
// tables are the RESpec's: the NFA refers to them but does not free them;
// its owner frees them (the tables first, then the NFA).
struct nfa_t {
    // At most this many states. Each state has at most two outgoing arcs, so
    // every `in_degree` (at most 2 * states + 1) stays far below 2^32; the
    // limit keeps the state array of one expression within a few gigabytes. An expression that needs more is rejected before
    // anything is allocated for it.
    static constexpr uint64_t MAX_STATES = (uint64_t(1) << 26) - 1;

    size_t max_size;        // states allocated (the estimate)
    size_t size;            // states used
    nfa_state_t *states;    // owned

    std::vector<uint32_t> &charset;
    std::vector<Rule> &rules;
    std::vector<Tag> &tags;

    nfa_state_t *root;
    uint32_t ncores;        // reachable RAN and FIN states

    // Builds the NFA of every rule of `respec`; earlier rules are preferred.
    // An expression whose NFA would exceed MAX_STATES ends the process with
    // an error message and exit status 1.
    explicit nfa_t(const RESpec &respec);
    ~nfa_t();
    nfa_t(const nfa_t &) = delete;
    nfa_t &operator=(const nfa_t &) = delete;
};

// Number of states the NFA of these rules needs: (rules - 1) root
// alternatives plus, per rule, the size of its RE and one final state.
// Computed without overflow: a count that does not fit 64 bits is reported
// as UINT64_MAX.
uint64_t estimate_size(const std::vector<RE*> &res);

// Frees the tables an NFA refers to (charset, rules, tags) and then the NFA.
void delete_nfa(nfa_t *nfa);

} // namespace tarvo

#endif // TARVO_SRC_NFA_NFA_H
