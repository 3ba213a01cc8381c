// Construction of intermediate-form nodes.
//
// Every node is carved from the slab of its RESpec and dies with it; nothing
// here frees a node one by one. Range lists of SYM nodes are not copied: they
// belong to the range manager and are immutable once built, so a list may be
// shared by several nodes.

#include "src/re/re.h"

#include "src/encoding/enc.h"
#include "src/options/opt.h"

namespace tarvo {

static RE *new_re(RESpec &respec, RE::type_t type)
{
    RE *re = respec.allocator.alloct<RE>(1);
    re->type = type;
    re->neg_code = 0;
    return re;
}

RE *re_nil(RESpec &respec)
{
    return new_re(respec, RE::NIL);
}

RE *re_sym(RESpec &respec, const Range *r)
{
    RE *re = new_re(respec, RE::SYM);
    re->sym = r;
    return re;
}

RE *re_alt(RESpec &respec, RE *re1, RE *re2)
{
    RE *re = new_re(respec, RE::ALT);
    re->alt.re1 = re1;
    re->alt.re2 = re2;
    return re;
}

RE *re_cat(RESpec &respec, RE *re1, RE *re2)
{
    RE *re = new_re(respec, RE::CAT);
    re->cat.re1 = re1;
    re->cat.re2 = re2;
    return re;
}

RE *re_iter(RESpec &respec, RE *sub, uint32_t min, uint32_t max)
{
    RE *re = new_re(respec, RE::ITER);
    re->iter.re = sub;
    re->iter.min = min;
    re->iter.max = max;
    return re;
}

RE *re_tag(RESpec &respec, size_t idx, bool neg)
{
    RE *re = new_re(respec, RE::TAG);
    re->tag.idx = static_cast<uint32_t>(idx) & 0x7FFFFFFFu;
    re->tag.neg = neg ? 1u : 0u;
    re->neg_code = neg ? 1u : 0u;
    return re;
}

RE *re_join(RESpec &respec, RE *re1, RE *re2)
{
    if (!re1) return re2;
    if (!re2) return re1;
    return respec.opts->backward ? re_cat(respec, re2, re1) : re_cat(respec, re1, re2);
}

uint32_t code_units(const opt_t *opts)
{
    return opts->encoding.nCodeUnits();
}

} // namespace tarvo
