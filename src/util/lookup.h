#ifndef TARVO_SRC_UTIL_LOOKUP_H
#define TARVO_SRC_UTIL_LOOKUP_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <vector>

namespace tarvo {

// Shift-add-xor hash (Ramakrishna and Zobel, "Performance in practice of
// string hashing functions", 1997), left shift 5, right shift 2:
// h := h ^ ((h << 5) + (h >> 2) + u) for every unit u. Bytes before the first
// 4-byte-aligned address and after the last whole aligned word are fed one
// at a time; the aligned middle is fed as native 32-bit words. For arrays of
// aligned 32-bit integers every integer is thus one unit.
inline uint32_t hash32(uint32_t h, const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data), *e = p + size;

    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uint8_t *w = p + ((4 - (a & 3)) & 3);
    if (w > e) w = e;
    for (; p < w; ++p) h ^= (h << 5) + (h >> 2) + *p;

    for (; e - p >= 4; p += 4) {
        uint32_t u;
        memcpy(&u, p, 4);
        h ^= (h << 5) + (h >> 2) + u;
    }

    for (; p < e; ++p) h ^= (h << 5) + (h >> 2) + *p;
    return h;
}

// A hash-consing index: data in insertion order, with a chain per hash value
// from the newest element to the oldest.
//
// An element's index is its position in insertion order and never changes,
// so structures stored once can be named by their index and compared by it.
// The table neither owns nor compares the data: callers look up with `find`
// (operator== on the datum) or `find_with` (their own predicate) and `push`
// what is not there yet.
//
// The heads of the chains are found through an open-addressing table of
// (hash, newest element) slots, linear probing, at most half full: a lookup
// touches one or two adjacent slots instead of a tree path, which matters
// once tens of thousands of kernels or version vectors are stored.
template<typename data_t, typename hash_t = uint32_t>
class lookup_t {
public:
    // End of a chain, and the result of a failed search.
    static constexpr uint32_t NIL = 0xFFFFFFFFu;

private:
    struct elem_t {
        uint32_t next;  // older element with the same hash, or NIL
        data_t data;
    };

    struct slot_t {
        hash_t hash;
        uint32_t head;  // newest element with this hash, NIL for a free slot
    };

    std::vector<elem_t> elems;
    std::vector<slot_t> slots;  // a power of two, at most half used
    size_t nused;

    static size_t mix(hash_t h)
    {
        uint64_t k = static_cast<uint64_t>(h);
        k *= 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(k >> 32);
    }

    // The slot of hash h, or the free slot where it would go.
    size_t probe(hash_t h) const
    {
        const size_t mask = slots.size() - 1;
        size_t i = mix(h) & mask;
        while (slots[i].head != NIL && slots[i].hash != h) i = (i + 1) & mask;
        return i;
    }

    void grow()
    {
        std::vector<slot_t> old(slots.empty() ? 16 : 2 * slots.size(), slot_t{hash_t(), NIL});
        old.swap(slots);
        for (const slot_t &s : old) {
            if (s.head != NIL) slots[probe(s.hash)] = s;
        }
    }

    uint32_t head(hash_t h) const
    {
        return slots.empty() ? NIL : slots[probe(h)].head;
    }

public:
    lookup_t() : elems(), slots(), nused(0) {}

    uint32_t size() const { return static_cast<uint32_t>(elems.size()); }

    const data_t &operator[](uint32_t idx) const { return elems[idx].data; }
    data_t &operator[](uint32_t idx) { return elems[idx].data; }

    // Index of the newest element with hash h equal to d, or NIL.
    uint32_t find(hash_t h, const data_t &d) const
    {
        for (uint32_t i = head(h); i != NIL; i = elems[i].next) {
            if (elems[i].data == d) return i;
        }
        return NIL;
    }

    // Index of the newest element x with hash h for which pred(x, d) holds,
    // or NIL. The predicate may have side effects (a state mapping records
    // commands as it succeeds); it is not called after the first success.
    template<typename pred_t>
    uint32_t find_with(hash_t h, const data_t &d, pred_t &pred) const
    {
        for (uint32_t i = head(h); i != NIL; i = elems[i].next) {
            if (pred(elems[i].data, d)) return i;
        }
        return NIL;
    }

    // Room for n elements without growing; called on an empty table.
    void reserve(size_t n)
    {
        elems.reserve(n);
        size_t m = 16;
        while (m < 2 * n) m *= 2;
        if (slots.size() < m) slots.assign(m, slot_t{hash_t(), NIL});
    }

    // Appends d as the newest element of hash h and returns its index.
    uint32_t push(hash_t h, const data_t &d)
    {
        // Indices are 32-bit and NIL is reserved.
        assert(elems.size() < NIL && "lookup table full");
        const uint32_t i = static_cast<uint32_t>(elems.size());
        if (2 * (nused + 1) > slots.size()) grow();
        slot_t &s = slots[probe(h)];
        if (s.head == NIL) {
            s.hash = h;
            ++nused;
        }
        elems.push_back(elem_t{s.head, d});
        s.head = i;
        return i;
    }
};

template<typename data_t, typename hash_t>
constexpr uint32_t lookup_t<data_t, hash_t>::NIL;

} // namespace tarvo

#endif // TARVO_SRC_UTIL_LOOKUP_H
