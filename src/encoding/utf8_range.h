#ifndef TARVO_SRC_ENCODING_UTF8_RANGE_H
#define TARVO_SRC_ENCODING_UTF8_RANGE_H

namespace tarvo {

struct RE;
struct RESpec;
struct Range;

// A set of code points as alternatives of UTF-8 byte sequences; null for a
// null set.
RE *UTF8Range(RESpec &respec, const Range *r);

} // namespace tarvo

#endif // TARVO_SRC_ENCODING_UTF8_RANGE_H
