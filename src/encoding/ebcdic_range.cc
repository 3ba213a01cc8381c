// A set of code points (ISO 8859-1) translated to EBCDIC bytes.
//
// The EBCDIC table is a permutation of the bytes, so an interval of code
// points scatters into many byte values: every code point is translated on
// its own and the results are united into one set.

#include "src/encoding/ebcdic_range.h"

#include <assert.h>

#include "src/encoding/ebcdic.h"
#include "src/encoding/range.h"
#include "src/re/re.h"

namespace tarvo {

RE *EBCDICRange(RESpec &respec, const Range *r)
{
    if (!r) return nullptr;
    RangeMgr &rm = respec.rangemgr;
    Range *s = nullptr;
    for (; r; r = r->next) {
        for (uint32_t u = r->low; u < r->high; ++u) {
            assert(u < 0x100 && "EBCDIC code points are validated below 0x100");
            s = rm.add(s, rm.sym(asc2ebc[u]));
        }
    }
    return re_sym(respec, s);
}

} // namespace tarvo
