#include "src/dfa/skeleton.h"

// The skeleton: a DFA as a graph of nodes whose arcs are labelled with
// code-unit ranges.
//
// Node::init walks the symbol classes once, joining runs of adjacent classes
// that have the same target and the same command list into one range, and
// appends the range to the arc of that target.  Missing transitions become
// arcs to the sink node.  Ranges come from a fixed allocator in chunks of
// 4096, so a skeleton costs one allocation per 4096 ranges and one map node
// per arc.  The constructor then measures the longest path (maxpath) to pick
// the width of a key that can number every path step and every rule.

#include <algorithm>

#include "src/dfa/dfa.h"
#include "src/dfa/maxpath.h"
#include "src/re/rule.h"

namespace tarvo {

Node::Node()
    : arcs(), rule(Rule::NONE), final_commands(nullptr), state_commands(nullptr) {}

void Node::init(const dfa_state_t *state, const std::vector<uint32_t> &charset,
                size_t sink, range_allocator_t &alc)
{
    const size_t nchars = charset.size() - 1;
    std::map<size_t, range_t *> last;  // last range of each arc while building

    uint32_t lo = 0;
    for (size_t s = 0; s < nchars;) {
        const size_t arc = state->arcs[s];
        tcmd_t *cmd = state->commands[s];
        size_t e = s + 1;
        while (e < nchars && state->arcs[e] == arc && state->commands[e] == cmd) ++e;

        const size_t t = arc == dfa_t::NIL ? sink : arc;
        if (lo == 0 && e == nchars && t == sink) break;  // goes nowhere at all

        range_t *r = alc.alloc();
        r->lower = lo;
        r->upper = charset[e] - 1;
        r->commands = cmd;
        const auto found = arcs.find(t);
        if (found == arcs.end()) {
            r->next = r;
            arcs[t] = r;
        } else {
            r->next = found->second;
            last[t]->next = r;
        }
        last[t] = r;

        if (e == nchars) break;
        lo = charset[e];
        s = e;
    }

    rule = state->rule;
    final_commands = state->commands[nchars];
    state_commands = state->state_commands;
}

Skeleton::Skeleton(const dfa_t &dfa, const opt_t *opts, const std::string &name,
                   const std::string &cond, const loc_t &loc, Msg &msg)
    : opts(opts)
    , name(name)
    , cond(cond)
    , loc(loc)
    , msg(msg)
    , range_allocator()
    , nodes_count(dfa.states.size() + 1)
    , nodes(new Node[nodes_count])
    , init_commands(dfa.init_commands)
    , sizeof_key(8)
    , default_rule(dfa.default_rule)
    , eof_rule(dfa.eof_rule)
    , ntagver(static_cast<size_t>(dfa.maxtagver) + 1)
    , charset(dfa.charset)
    , rules(dfa.rules)
    , tags(dfa.tags)
    , final_versions(dfa.final_versions)
    , tag_values(new uint32_t[ntagver])
{
    const size_t sink = dfa.states.size();
    for (size_t i = 0; i < sink; ++i) {
        nodes[i].init(dfa.states[i], dfa.charset, sink, range_allocator);
    }

    // A key numbers every step of the longest path and every rule.
    const uint64_t maxlen = maxpath(*this);
    const uint64_t k = std::max<uint64_t>(maxlen, rules.size() + 1);
    if (k <= 0xFF) {
        sizeof_key = 1;
    } else if (k < 0x10000) {
        sizeof_key = 2;
    } else if (k < 0x100000000ull) {
        sizeof_key = 4;
    }
}

Skeleton::~Skeleton()
{
    delete[] nodes;
    delete[] tag_values;
}

void fprint_default_path(FILE *f, const Skeleton &skel, const path_t &path)
{
    fprintf(f, "'");
    for (size_t i = 0; i + 1 < path.len(); ++i) {
        if (i > 0) fprintf(f, " ");
        const Node::range_t *first = skel.nodes[path[i]].arcs.at(path[i + 1]);
        if (first->next == first && first->lower == first->upper) {
            fprintf(f, "\\x%X", first->lower);
            continue;
        }
        fprintf(f, "[");
        const Node::range_t *r = first;
        do {
            fprintf(f, "\\x%X", r->lower);
            if (r->upper != r->lower) fprintf(f, "-\\x%X", r->upper);
            r = r->next;
        } while (r != first);
        fprintf(f, "]");
    }
    fprintf(f, "'");
}

size_t rule2key(size_t rule, size_t width, size_t default_rule)
{
    uint64_t ones;
    switch (width) {
    case 1: ones = 0xFFu; break;
    case 2: ones = 0xFFFFu; break;
    case 4: ones = 0xFFFFFFFFu; break;
    case 8: ones = ~uint64_t(0); break;
    default: return 0;
    }
    if (rule == Rule::NONE) return ones;
    if (rule == default_rule) return ones - 1;
    return rule & ones;
}

} // namespace tarvo
