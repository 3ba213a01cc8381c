#ifndef TARVO_SRC_ENCODING_EBCDIC_H
#define TARVO_SRC_ENCODING_EBCDIC_H

#include <stdint.h>

namespace tarvo {

// EBCDIC byte to ISO 8859-1 byte: IBM code page 037, except that EBCDIC 0x8E
// maps to 0xDE and 0xAE to 0xFE.  A permutation of 0 to 255.
extern const uint32_t ebc2asc[256];

// ISO 8859-1 byte to EBCDIC byte: the exact inverse of ebc2asc.
extern const uint32_t asc2ebc[256];

} // namespace tarvo

#endif // TARVO_SRC_ENCODING_EBCDIC_H
