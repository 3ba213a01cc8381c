#ifndef TARVO_SRC_DFA_SKELETON_H
#define TARVO_SRC_DFA_SKELETON_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <map>
#include <string>
#include <vector>

#include "src/dfa/tcmd.h"
#include "src/msg/location.h"

namespace tarvo {

struct dfa_t;
struct dfa_state_t;
struct opt_t;
struct Rule;
struct Tag;
class Msg;

// A bump allocator of elements in chunks of `N`.  Elements are never freed
// one by one: they all go with the allocator, last chunk first.
template<typename elem_t, size_t N>
struct fixed_allocator_t {
    std::vector<elem_t *> chunks;
    size_t count;  // elements taken from the last chunk

    fixed_allocator_t() : chunks(), count(N) {}
    ~fixed_allocator_t()
    {
        for (size_t i = chunks.size(); i-- > 0;) delete[] chunks[i];
    }
    fixed_allocator_t(const fixed_allocator_t &) = delete;
    fixed_allocator_t &operator=(const fixed_allocator_t &) = delete;

    elem_t *alloc()
    {
        if (count >= N) {
            chunks.push_back(new elem_t[N]);
            count = 0;
        }
        return &chunks.back()[count++];
    }
};

// One node of the skeleton: a DFA state with its transitions grouped by
// target.  Each arc is a circular list of code-unit ranges in increasing
// order; the map holds the first (lowest) range and the last range points
// back to it.  Adjacent classes with different transition commands stay
// separate ranges, so ranges of one arc may be adjacent.
struct Node {
    struct range_t {
        uint32_t lower;     // first code unit
        uint32_t upper;     // last code unit, inclusive
        tcmd_t *commands;   // commands of the transition
        range_t *next;      // next range of the arc, circularly
    };
    typedef fixed_allocator_t<range_t, 4096> range_allocator_t;

    std::map<size_t, range_t *> arcs;  // target node -> first range
    size_t rule;                       // Rule::NONE for a non-final state
    tcmd_t *final_commands;
    tcmd_t *state_commands;

    Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Arcs of `state` over the classes of `charset`; missing transitions go
    // to `sink`, except that a state whose every class goes nowhere with the
    // same commands gets no arcs at all.
    void init(const dfa_state_t *state, const std::vector<uint32_t> &charset,
              size_t sink, range_allocator_t &alc);

    bool end() const { return arcs.empty(); }
};

// A path of skeleton nodes from the initial node 0.  Paths order by length
// first, then by their nodes in turn.
struct path_t {
    std::vector<size_t> nodes;

    void push(size_t node) { nodes.push_back(node); }
    size_t len() const { return nodes.size(); }
    size_t operator[](size_t i) const { return nodes[i]; }
    bool operator<(const path_t &other) const
    {
        if (nodes.size() != other.nodes.size()) return nodes.size() < other.nodes.size();
        return nodes < other.nodes;
    }
};

// A compact graph view of a finished tagged DFA, built before freeze_tags
// (it reads the command lists): one node per DFA state and a sink node,
// index nstates, that stands for a missing transition.  It refers to the
// DFA's tables, so the DFA must outlive it.
struct Skeleton {
    const opt_t *opts;
    const std::string name;
    const std::string cond;
    const loc_t loc;
    Msg &msg;
    Node::range_allocator_t range_allocator;
    const size_t nodes_count;  // DFA states + the sink
    Node *nodes;
    tcmd_t *init_commands;
    size_t sizeof_key;         // 1, 2, 4 or 8 bytes
    const size_t default_rule;
    const size_t eof_rule;
    const size_t ntagver;
    const std::vector<uint32_t> &charset;
    const std::vector<Rule> &rules;
    const std::vector<Tag> &tags;
    const tagver_t *final_versions;
    uint32_t *tag_values;      // scratch of ntagver values

    // Builds the graph and measures its longest path, which ends the
    // process when the path is too long (see maxpath).
    Skeleton(const dfa_t &dfa, const opt_t *opts, const std::string &name,
             const std::string &cond, const loc_t &loc, Msg &msg);
    ~Skeleton();
    Skeleton(const Skeleton &) = delete;
    Skeleton &operator=(const Skeleton &) = delete;
};

// The arc labels along `path` on `f`, quoted: "'\x61 [\x0-\x60\x62-\xFF]'".
// A label is one code unit "\x%X", or a bracketed list of "\x%X" and
// "\x%X-\x%X" ranges.
void fprint_default_path(FILE *f, const Skeleton &skel, const path_t &path);

// A rule number as a key of `width` bytes (1, 2, 4 or 8): all ones for
// Rule::NONE, all ones minus one for the default rule, else the rule
// truncated to the width.  Any other width gives 0.
size_t rule2key(size_t rule, size_t width, size_t default_rule);

} // namespace tarvo

#endif // TARVO_SRC_DFA_SKELETON_H
