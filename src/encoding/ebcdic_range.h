#ifndef TARVO_SRC_ENCODING_EBCDIC_RANGE_H
#define TARVO_SRC_ENCODING_EBCDIC_RANGE_H

namespace tarvo {

struct RE;
struct RESpec;
struct Range;

// A set of code points (ISO 8859-1) as one SYM node over EBCDIC bytes; null
// for a null set.
RE *EBCDICRange(RESpec &respec, const Range *r);

} // namespace tarvo

#endif // TARVO_SRC_ENCODING_EBCDIC_RANGE_H
