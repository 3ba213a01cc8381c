// Heap allocations counted through a replacement of the global operator new
// (count_new.cc, compiled into the test program that uses it). Compiled
// without GoogleTest, so that probes that see the library's public header
// can use it. The sanitizers replace operator new themselves: programs that
// count run in plain builds only.
#ifndef TARVO_TESTS_COMMON_COUNT_NEW_H
#define TARVO_TESTS_COMMON_COUNT_NEW_H

#include <stddef.h>

namespace tarvo {
namespace test {

// Number of calls of the global operator new (any form) so far.
size_t allocations();

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_COMMON_COUNT_NEW_H
