/*
 * Compiles a real record for a twelve-group pattern under the leftmost trie policy, overwrites its
 * tag heights and runs init on its trie context, so tests can append history nodes by hand and
 * call the whole-history comparison on them directly. The record stays behind an opaque pointer
 * from construction to destruction, and add, compare and cache_size all reach the same context
 * through it.
 */
#include "tests/trie/ztrie_probe.h"

#include <assert.h>

#include "lib/nfa/regexec_nfa_trie.h"
#include "src/nfa/nfa.h"
#include "src/nfa/zhistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace test {

namespace {

// Twelve groups: 24 capture tags, more than any probe asks for.
const char *const PATTERN = "(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)";

libtarvo::zctx_t &context(void *record)
{
    return *static_cast<libtarvo::zctx_t*>(static_cast<regex_t*>(record)->simctx);
}

} // namespace

ztrie_probe_t::ztrie_probe_t(const std::vector<int32_t> &heights)
    : record(new regex_t)
{
    regex_t *re = static_cast<regex_t*>(record);
    // Either policy gives a trie context; the leftmost one has no fictive tags.
    regcomp(re, PATTERN, REG_NFA | REG_LEFTMOST | REG_TRIE);
    assert(re->nfa->tags.size() >= heights.size());
    // Only the first heights.size() tags are overwritten; the rest keep their compiled heights.
    for (size_t i = 0; i < heights.size(); ++i) re->nfa->tags[i].height = heights[i];
    libtarvo::init(context(record), "");
}

ztrie_probe_t::~ztrie_probe_t()
{
    regex_t *re = static_cast<regex_t*>(record);
    regfree(re);
    delete re;
}

int32_t ztrie_probe_t::add(const znode_spec_t &n)
{
    zhistory_t &h = context(record).history;
    // Fields go in the order tag, neg as 1 or 0, pred, origin, step; the returned index is the
    // node's position in the history.
    h.nodes.push_back({n.tag, n.neg ? 1u : 0u, n.pred, n.origin, n.step});
    return static_cast<int32_t>(h.nodes.size() - 1);
}

zcmp_t ztrie_probe_t::compare(int32_t a, int32_t b)
{
    zcmp_t r;
    // The two heights come back in r.ha and r.hb.
    r.result = libtarvo::zprecedence1(context(record), a, b, r.ha, r.hb);
    return r;
}

size_t ztrie_probe_t::cache_size() const
{
    // This counts the memoised comparisons.
    return context(record).history.cache.size();
}

} // namespace test
} // namespace tarvo
