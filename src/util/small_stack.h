#ifndef TARVO_SRC_UTIL_SMALL_STACK_H
#define TARVO_SRC_UTIL_SMALL_STACK_H

#include <stddef.h>
#include <string.h>
#include <new>
#include <type_traits>

namespace tarvo {

// The explicit stack of a tree walk: its first N entries live inside the
// object, which the walk keeps in its own frame, so a walk that never goes
// deeper than N allocates nothing; a deeper one moves to the heap, doubling
// its room each time it is full. The walks over syntax trees and the
// intermediate form run once or twice per compile and rarely nest more than
// a few dozen levels, where a heap-allocated stack would cost an
// allocation of its own every time.
//
// Entries are trivially copyable (they move by copying bytes). As with a
// vector, a push may move the entries, so a reference to one is valid only
// until the next push.
template<typename T, size_t N>
class small_stack_t {
    static_assert(std::is_trivially_copyable<T>::value, "entries move by copying bytes");
    static_assert(N > 0, "room for at least one entry");

    alignas(T) unsigned char local[N * sizeof(T)];
    T *items;
    size_t count;
    size_t room;

    void grow() {
        T *bigger = static_cast<T *>(::operator new(2 * room * sizeof(T)));
        memcpy(static_cast<void *>(bigger), static_cast<const void *>(items), count * sizeof(T));
        if (items != reinterpret_cast<T *>(local)) ::operator delete(items);
        items = bigger;
        room *= 2;
    }

public:
    small_stack_t(): items(reinterpret_cast<T *>(local)), count(0), room(N) {}
    ~small_stack_t() {
        if (items != reinterpret_cast<T *>(local)) ::operator delete(items);
    }
    small_stack_t(const small_stack_t &) = delete;
    small_stack_t &operator=(const small_stack_t &) = delete;

    void push_back(const T &x) {
        if (count == room) grow();
        new (items + count) T(x);
        ++count;
    }
    void pop_back() { --count; }
    T &back() { return items[count - 1]; }
    const T &back() const { return items[count - 1]; }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    void clear() { count = 0; }
};

} // namespace tarvo

#endif // TARVO_SRC_UTIL_SMALL_STACK_H
