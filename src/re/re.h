#ifndef TARVO_SRC_RE_RE_H
#define TARVO_SRC_RE_RE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "src/msg/location.h"
#include "src/parse/ast.h"
#include "src/re/rule.h"
#include "src/re/tag.h"
#include "src/util/slab_allocator.h"

namespace tarvo {

class Msg;
struct opt_t;
struct Range;
struct RangeMgr;

// The intermediate form: a tree over code units with six kinds of node.
// Character sets are already expanded for the encoding, and submatch
// boundaries are explicit TAG nodes. Nodes live in the slab of their RESpec
// and die with it; the Range lists of SYM nodes belong to the range manager
// and outlive the tree (NFA range states point into them).
struct RE {
    enum type_t : uint32_t {
        NIL = 0,   // the empty string
        SYM = 1,   // one code unit from a set; an empty (null) set matches nothing
        ALT = 2,   // alternative, the first operand preferred
        CAT = 3,   // concatenation, first then second
        ITER = 4,  // repetition; min >= 1, max may be AST::MANY
        TAG = 5    // sets a tag to the current position, or marks it absent
    } type;
    // TAG: the node's negative code (neg_block_code); 0 for other nodes.
    uint32_t neg_code;

    union {
        const Range *sym;
        struct {
            RE *re1;
            RE *re2;
        } alt;
        struct {
            RE *re1;
            RE *re2;
        } cat;
        struct {
            RE *re;
            uint32_t min;
            uint32_t max;
        } iter;
        tag_info_t tag;
    };
};

// Everything lowered from the rules of one compilation.
//
// The node slab and `res` belong to the RESpec. The charset, tag and rule
// tables are created by the constructor on the heap and are NOT freed by the
// destructor: the NFA built from the RESpec references them, and the owner of
// the NFA frees them (delete &charset, &tags, &rules).
struct RESpec {
    slab_allocator_t<4096, 8> allocator;
    RangeMgr &rangemgr;
    std::vector<RE*> res;               // one RE per rule
    std::vector<uint32_t> &charset;     // symbol-class boundaries (split_charset)
    std::vector<Tag> &tags;
    std::vector<Rule> &rules;           // one per rule
    const opt_t *opts;
    Msg &msg;

    // Lowers every rule: tags and rules are filled, res holds one RE per rule.
    // Bad input prints a located error and exits with status 1.
    RESpec(const std::vector<ASTRule> &ast, const opt_t *opts, Msg &msg,
           RangeMgr &rangemgr);
    RESpec(const RESpec &) = delete;
    RESpec &operator=(const RESpec &) = delete;
};

// Node constructors; nodes are carved from the RESpec's slab.
RE *re_nil(RESpec &respec);
RE *re_sym(RESpec &respec, const Range *r);
RE *re_alt(RESpec &respec, RE *re1, RE *re2);
RE *re_cat(RESpec &respec, RE *re1, RE *re2);
RE *re_iter(RESpec &respec, RE *re, uint32_t min, uint32_t max);
RE *re_tag(RESpec &respec, size_t idx, bool neg);

// Concatenation in the direction of the input: null operands are absent,
// otherwise CAT(re1, re2), or CAT(re2, re1) when the option `backward` is set.
RE *re_join(RESpec &respec, RE *re1, RE *re2);

// The RE for a set of code points, expanded for the encoding of the options.
// A null (empty) set is decided by the empty-class policy: it matches the
// empty string (NIL), matches nothing, or is an error.
RE *re_class(RESpec &respec, const loc_t &loc, const Range *r);

// Fixed tags: sets `base` and `dist` of every tag that is a fixed number of
// code units before another tag of the same iteration or branch, or before
// the end of the match.
void find_fixed_tags(RESpec &respec);

// Default tags: makes every alternative mark absent the tags of the branch it
// does not take, so that every path through a rule meets each of its tags,
// positive or negative.
void insert_default_tags(RESpec &respec);

// Symbol classes: fills `charset` with the ascending boundaries of the
// coarsest partition of the code units that no SYM set splits.
void split_charset(RESpec &respec);

// The byte-to-class table of the symbol classes: every byte value x with
// charset[i] <= x < charset[i + 1] maps to class i. `char2class` has 256
// entries.
void fill_char2class(const std::vector<uint32_t> &charset, uint64_t *char2class);

// The number of code units of the encoding that `opts` selects (0 for an
// unknown encoding).
uint32_t code_units(const opt_t *opts);

} // namespace tarvo

#endif // TARVO_SRC_RE_RE_H
