#ifndef TARVO_SRC_MSG_LOCATION_H
#define TARVO_SRC_MSG_LOCATION_H

#include <stdint.h>

namespace tarvo {

// A source location: line and column of the first character, and an index
// into the file-name list of the Msg that reports it.
struct loc_t {
    uint32_t line;
    uint32_t column;
    uint32_t file;

    constexpr loc_t(uint32_t l, uint32_t c, uint32_t f) : line(l), column(c), file(f) {}
};

// The location of everything the library parses: all fields 0xFFFFFFFF, so
// its file index is outside every file-name list.
constexpr loc_t NOWHERE(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

} // namespace tarvo

#endif // TARVO_SRC_MSG_LOCATION_H
