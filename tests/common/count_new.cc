/*
 * Replaces each global operator new and delete with malloc and free, counting every new call
 * atomically for allocations to read.
 */
#include "tests/common/count_new.h"

#include <stdlib.h>

#include <atomic>
#include <new>

namespace {

std::atomic<size_t> nnew(0);

void *counted(size_t n)
{
    ++nnew;
    // Zero bytes become one so a non-null pointer comes back; failure throws, as operator new
    // must.
    if (void *p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void *operator new(size_t n) { return counted(n); }
void *operator new[](size_t n) { return counted(n); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }

size_t tarvo::test::allocations() { return nnew.load(); }
