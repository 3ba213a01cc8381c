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

thread_local free_list<RangeSuffix*> RangeSuffix::freeList;

static RE *emit(RESpec &respec, RangeSuffix *node, RE *suffix)
{
    RE *gathered = nullptr;
    for (; node; node = node->next) {
        RE *x = re_sym(respec, respec.rangemgr.ran(node->first, node->last + 1));
        if (suffix) {
            x = respec.opts->backward ? re_cat(respec, suffix, x) : re_cat(respec, x, suffix);
        }
        if (node->child) x = emit(respec, node->child, x);

        if (!gathered) {
            gathered = x;
        } else if (gathered->type == RE::SYM && x->type == RE::SYM) {
            gathered = re_sym(respec, respec.rangemgr.add(gathered->sym, x->sym));
        } else {
            gathered = re_alt(respec, gathered, x);
        }
    }
    return gathered;
}

RE *to_regexp(RESpec &respec, RangeSuffix *root)
{
    if (!root) return re_sym(respec, nullptr);
    return emit(respec, root, nullptr);
}

} // namespace tarvo
