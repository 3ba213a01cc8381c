// The library's flag bits for test sources.  GoogleTest's headers include the
// C library's <regex.h>, whose names collide with the public header's, so
// files that use GoogleTest take the values from here; flags_check.cc, which
// sees the public header, asserts that they are the same.
#ifndef TARVO_TESTS_CONFORMANCE_FLAGS_H
#define TARVO_TESTS_CONFORMANCE_FLAGS_H

namespace tarvo {
namespace flag {

constexpr int NFA = 0x40;
constexpr int LEFTMOST = 0x80;
constexpr int TRIE = 0x100;
constexpr int GTOP = 0x200;
constexpr int NAIVEPREC = 0x400;
constexpr int BACKWARD = 0x800;
constexpr int KUKLEWICZ = 0x1000;
constexpr int STADFA = 0x2000;
constexpr int REGLESS = 0x4000;
constexpr int SUBHIST = 0x8000;
constexpr int TSTRING = 0x10000;
constexpr int NOMATCH = 0x7FFFFFFF;

} // namespace flag
} // namespace tarvo

#endif // TARVO_TESTS_CONFORMANCE_FLAGS_H
