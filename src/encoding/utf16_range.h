#ifndef TARVO_SRC_ENCODING_UTF16_RANGE_H
#define TARVO_SRC_ENCODING_UTF16_RANGE_H

namespace tarvo {

struct RE;
struct RESpec;
struct Range;

// A set of code points as alternatives of UTF-16 unit sequences (one unit,
// or a lead and a trail surrogate); null for a null set.
RE *UTF16Range(RESpec &respec, const Range *r);

} // namespace tarvo

#endif // TARVO_SRC_ENCODING_UTF16_RANGE_H
