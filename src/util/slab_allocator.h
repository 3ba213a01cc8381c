#ifndef TARVO_SRC_UTIL_SLAB_ALLOCATOR_H
#define TARVO_SRC_UTIL_SLAB_ALLOCATOR_H

#include <stdint.h>
#include <cstddef>
#include <new>
#include <vector>

namespace tarvo {

// A bump allocator over slabs of up to SLAB_SIZE bytes, freed as a whole.
//
// Every request is rounded up to a multiple of ALIGN and carved from the
// current slab.  When it does not fit, a request above a quarter of SLAB_SIZE
// gets a block of its own (the current slab stays current, so a large request
// wastes nothing), and a smaller one opens a new slab (the rest of the old one
// is abandoned, at most a quarter of SLAB_SIZE per request).
//
// Slabs grow geometrically: the first is min(SLAB_SIZE, FIRST_SLAB) bytes and
// each next one twice the previous, up to SLAB_SIZE.  A short-lived owner that
// needs a few kilobytes (most compiles) then takes a block the C library and
// sanitizer runtimes serve from their pools instead of a fresh mapping, while
// a large owner still reaches full slabs after a handful of blocks.  A slab is
// always large enough for the request that opens it (it is at most a quarter
// of SLAB_SIZE).
//
// Memory goes with its owner: nothing is freed one by one, no destructor of an
// allocated object ever runs, and every block is released when the allocator
// is destroyed, in reverse order of allocation.  Only trivially destructible
// data belongs here.
template<size_t SLAB_SIZE, size_t ALIGN>
class slab_allocator_t {
    static_assert(ALIGN > 0 && (ALIGN & (ALIGN - 1)) == 0, "alignment is a power of two");
    static_assert(ALIGN <= alignof(std::max_align_t),
        "operator new aligns blocks to max_align_t only");
    static_assert(SLAB_SIZE % ALIGN == 0, "a slab holds whole aligned units");

    static constexpr size_t FIRST_SLAB = 65536;

    std::vector<char *> blocks; // every block, slabs and single blocks alike
    char *current;              // free part of the current slab
    char *last;                 // end of the current slab
    size_t next_slab;           // size of the next slab to open

public:
    slab_allocator_t()
        : blocks(), current(nullptr), last(nullptr)
        , next_slab(SLAB_SIZE < FIRST_SLAB ? SLAB_SIZE : FIRST_SLAB)
    {}

    ~slab_allocator_t()
    {
        for (size_t i = blocks.size(); i > 0; --i) {
            ::operator delete(blocks[i - 1]);
        }
    }

    slab_allocator_t(const slab_allocator_t &) = delete;
    slab_allocator_t &operator=(const slab_allocator_t &) = delete;

    // n bytes aligned to ALIGN, valid until the allocator is destroyed.  A size
    // that cannot be rounded up throws std::bad_alloc, as operator new would.
    void *alloc(size_t n)
    {
        if (n > SIZE_MAX - (ALIGN - 1)) throw std::bad_alloc();
        n = (n + ALIGN - 1) & ~(ALIGN - 1);

        if (!current || n > static_cast<size_t>(last - current)) {
            if (n > SLAB_SIZE / 4) {
                char *b = static_cast<char *>(::operator new(n));
                blocks.push_back(b);
                return b;
            }
            size_t size = next_slab;
            while (size < n) size *= 2;  // n <= SLAB_SIZE / 4: stays in bounds
            char *s = static_cast<char *>(::operator new(size));
            blocks.push_back(s);
            current = s;
            last = s + size;
            next_slab = size < SLAB_SIZE / 2 ? 2 * size : SLAB_SIZE;
        }

        void *p = current;
        current += n;
        return p;
    }

    // Uninitialised room for count objects of type T.  A count whose size
    // overflows throws std::bad_array_new_length, as new T[count] would.
    template<typename T>
    T *alloct(size_t count)
    {
        static_assert(alignof(T) <= ALIGN, "type needs a stricter alignment");
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T *>(alloc(count * sizeof(T)));
    }

    // Number of blocks obtained so far, slabs and single blocks together.
    size_t nblocks() const { return blocks.size(); }
};

} // namespace tarvo

#endif // TARVO_SRC_UTIL_SLAB_ALLOCATOR_H
