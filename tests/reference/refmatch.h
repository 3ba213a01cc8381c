// Brute-force reference for anchored submatch extraction, written from the
// definitions of the two disambiguation policies rather than from automata.
//
// It parses the library's pattern syntax into a plain tree and answers, for a
// subject, the longest prefix that the pattern matches and the one parse of
// that prefix that the policy prefers, with the full history of every group:
//
// - POSIX: parse trees are compared position by position in pre-order (a node
//   before its children, left operands and earlier iterations first); at the
//   first position where the two trees cover strings of different lengths,
//   the longer one wins, and an alternative or iteration that was not taken
//   counts as length -1.  So every subexpression, outer before inner and left
//   to right, takes the longest match it can, earlier iterations first.
// - Leftmost-greedy: the first parse in priority order: the left alternative
//   before the right one, one more iteration before stopping.
//
// Iterations that match the empty string are restricted as the library's
// automata restrict them: an iteration beyond the minimum of a repetition
// must be non-empty, except under leftmost-greedy in a bounded repetition,
// whose optional copies are distinct states and may all match empty; and in
// an unbounded repetition, an empty pass through the body that all
// iterations from the minimum on share ends the repetition.
//
// Group histories follow the library's tag semantics: a group records a pair
// each time it matches, and records "(?,?)" when its alternative is not taken
// or when its repetition runs zero times.  Skipping the optional iterations of
// a bounded repetition records nothing.
//
// Both searches are dynamic programs over (node, position) end sets, so they
// are polynomial; they still serve small cases only and are never linked into
// the library.
#ifndef TARVO_TESTS_REFERENCE_REFMATCH_H
#define TARVO_TESTS_REFERENCE_REFMATCH_H

#include <stddef.h>
#include <stdint.h>

#include <bitset>
#include <string>
#include <utility>
#include <vector>

namespace tarvo {
namespace refmatch {

// Every recursion in the reference follows the parse tree, whose depth is
// below the pattern length; capping the pattern bounds the stack.
static constexpr size_t MAX_PATTERN = 1024;
// Sets of subject positions are fixed-size bitsets.
static constexpr size_t MAX_SUBJECT = 255;
// Repetition bounds above this would only make the iteration tables large;
// no case needs more.
static constexpr uint32_t MAX_COUNT = 1000;
static constexpr uint32_t UNBOUNDED = 0xFFFFFFFFu;

enum class policy_t { POSIX, LEFTMOST };

typedef std::bitset<MAX_SUBJECT + 1> posset_t;

struct node_t {
    enum kind_t { EMPTY, SET, CAT, ALT, REPEAT, GROUP };
    kind_t kind;
    std::bitset<256> bytes; // SET: the bytes it matches
    uint32_t sub1;          // CAT, ALT: left operand; REPEAT, GROUP: body
    uint32_t sub2;          // CAT, ALT: right operand
    uint32_t min, max;      // REPEAT; max may be UNBOUNDED
    uint32_t group;         // GROUP: group number, 1-based
    // Groups inside the subtree, the node itself included: [group_lo, group_hi).
    // Groups are numbered by their opening parenthesis, so the range is dense.
    uint32_t group_lo, group_hi;
    // Tag numbers as the tagged string shows them (0 = none): a fictive pair
    // around an operand of a concatenation or alternative that contains
    // groups, and the capture pair of the outermost of directly nested groups.
    uint32_t ftag_open, ftag_close;
    uint32_t tag_open, tag_close;
};

struct pattern_t {
    std::vector<node_t> nodes;
    uint32_t root;
    uint32_t ngroups; // capturing groups, not counting the whole match
};

typedef std::pair<int64_t, int64_t> pair_t; // (-1, -1): did not take part

struct result_t {
    bool matched;
    // One list per slot (0 = whole match), each the positions in match order.
    std::vector<std::vector<pair_t>> history;
    // The subject interleaved with tag numbers, every item followed by a
    // blank; the whole match opens with 1 and closes with 2.
    std::string tstring;
};

// Parses `pattern`; on failure returns false and describes why in `error`.
// Refuses what the library rejects (anchors, empty alternatives, stacked
// operators, named classes, ...) and, besides, patterns longer than
// MAX_PATTERN, counts above MAX_COUNT and groups repeated zero times (whose
// capture the two policies of the library report differently).
bool compile(const std::string &pattern, pattern_t &out, std::string &error);

// Matches `subject` (at most MAX_SUBJECT bytes, no NUL) from offset 0.
result_t match(const pattern_t &pattern, const std::string &subject, policy_t policy);

// Leftmost-greedy as automata compute it, by a depth-first closure in which
// the first arrival at a state wins (closure.cc); the submatch text, empty
// for no match.  It differs from match(..., LEFTMOST) only where the first
// parse would pass one automaton state twice without consuming input; cases
// of that kind are kept out of the leftmost table.
std::string leftmost_by_closure(const pattern_t &pattern, const std::string &subject);

// "(0,2),(0,1)(1,2)": groups separated by commas, each a run of pairs, and
// "(?,?)" for a pair of -1.  Empty for no match.
std::string submatch_text(const result_t &result);

} // namespace refmatch
} // namespace tarvo

#endif // TARVO_TESTS_REFERENCE_REFMATCH_H
