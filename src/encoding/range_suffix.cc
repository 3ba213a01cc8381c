// A suffix trie of code-unit ranges and its conversion into an RE.
//
// The trie holds the unit sequences of a multi-unit encoding, last unit at
// the top, so that sequences sharing their trailing units share nodes. The
// conversion walks it top down, building each sequence from its last unit
// towards the first: a node becomes a SYM of its range, concatenated in front
// of the suffix built so far, and the siblings become alternatives, adjacent
// SYM alternatives merged into one SYM.
//
// The recursion follows the depth of the trie, which is the number of units
// of the longest sequence (at most four), never the pattern.

#include "src/encoding/range_suffix.h"

#include "src/encoding/range.h"
#include "src/options/opt.h"
#include "src/re/re.h"

namespace tarvo {

free_list<RangeSuffix*> RangeSuffix::freeList;

static RE *emit(RESpec &spec, RangeSuffix *node, RE *suffix)
{
    RE *gathered = nullptr;
    for (; node; node = node->next) {
        RE *x = re_sym(spec, spec.rangemgr.ran(node->first, node->last + 1));
        if (suffix) {
            x = spec.opts->backward ? re_cat(spec, suffix, x) : re_cat(spec, x, suffix);
        }
        if (node->child) x = emit(spec, node->child, x);

        if (!gathered) {
            gathered = x;
        } else if (gathered->type == RE::SYM && x->type == RE::SYM) {
            gathered = re_sym(spec, spec.rangemgr.add(gathered->sym, x->sym));
        } else {
            gathered = re_alt(spec, gathered, x);
        }
    }
    return gathered;
}

RE *to_regexp(RESpec &spec, RangeSuffix *root)
{
    if (!root) return re_sym(spec, nullptr);
    return emit(spec, root, nullptr);
}

} // namespace tarvo
