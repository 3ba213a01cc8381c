// Heap allocations of the query calls, counted through the test program's
// replacement of the global operator new. Compiled without GoogleTest, whose
// headers collide with the library's public header.
#ifndef TARVO_TESTS_DFA_EXEC_ALLOC_PROBE_H
#define TARVO_TESTS_DFA_EXEC_ALLOC_PROBE_H

#include <stddef.h>

#include "tests/common/count_new.h"

namespace tarvo {
namespace test {

// Allocations made by each query, summed over `rounds` calls on one record
// after one call of each to warm up (scratch that grows to the subject's
// size stays with the record).
struct query_allocations_t {
    size_t exec;
    size_t parse;    // regparse; its result is one block per call
    size_t tstring;
};

query_allocations_t count_query_allocations(const char *re, int flags, const char *subject,
                                            size_t rounds);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_DFA_EXEC_ALLOC_PROBE_H
