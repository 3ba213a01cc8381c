/*
 * Keeps a compiled regex_t behind an opaque pointer, so tests can compile, inspect and match
 * records without including the library's regex header. The constructor allocates and compiles the
 * record. precomputed and drop read the record's simctx as the Kuklewicz or the trie context,
 * chosen by REG_KUKLEWICZ, and match formats each returned pair.
 */
#include "tests/kuklewicz/closure_probe.h"

#include "lib/nfa/kclosure.h"
#include "lib/nfa/regexec_nfa_kuklewicz.h"
#include "lib/nfa/regexec_nfa_trie.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace test {

namespace {

regex_t &re(void *record) { return *static_cast<regex_t*>(record); }

} // namespace

closure_probe_t::closure_probe_t(const char *pattern, int flags)
    : record(new regex_t), compiled(false)
{
    // A nonzero regcomp result leaves compiled false, so the destructor skips regfree and only
    // deletes the allocation.
    compiled = regcomp(&re(record), pattern, flags) == 0;
}

closure_probe_t::~closure_probe_t()
{
    if (compiled) regfree(&re(record));
    delete static_cast<regex_t*>(record);
}

bool closure_probe_t::precomputed() const
{
    const regex_t &r = re(record);
    if (r.flags & REG_KUKLEWICZ) {
        // Any record without REG_KUKLEWICZ is read as a trie context.
        return static_cast<const libtarvo::kctx_t*>(r.simctx)->kclosures.built;
    }
    return static_cast<const libtarvo::zctx_t*>(r.simctx)->zclosures.built;
}

void closure_probe_t::drop()
{
    regex_t &r = re(record);
    if (r.flags & REG_KUKLEWICZ) {
        static_cast<libtarvo::kctx_t*>(r.simctx)->kclosures.clear();
    } else {
        static_cast<libtarvo::zctx_t*>(r.simctx)->zclosures.clear();
    }
}

std::string closure_probe_t::match(const std::string &subject) const
{
    regex_t &r = re(record);
    // Formats one "(so,eo)" per slot with no separator, e.g. "(0,2)(0,1)".
    std::vector<regmatch_t> m(r.re_nsub);
    if (regexec(&r, subject.c_str(), m.size(), m.data(), 0) != 0) return "no match";
    std::string s;
    for (const regmatch_t &x : m) {
        s += "(" + std::to_string(x.rm_so) + "," + std::to_string(x.rm_eo) + ")";
    }
    return s;
}

uint64_t occurrence_key(const std::vector<int32_t> &list)
{
    return libtarvo::kclosure_key(list.data(), list.size());
}

} // namespace test
} // namespace tarvo
