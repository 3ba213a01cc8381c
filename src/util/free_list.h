#ifndef TARVO_SRC_UTIL_FREE_LIST_H
#define TARVO_SRC_UTIL_FREE_LIST_H

#include <stddef.h>
#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace tarvo {

// A list of owned pointers that are deleted together.
//
// Objects whose lifetime is bound to a whole compilation rather than to one
// owner (syntax-tree nodes, semantic actions) register themselves here when
// they are constructed and unregister in their destructor. `clear` deletes
// every member at once; the list's own destructor does the same at exit
// (at thread exit for a thread_local list). A list is not synchronised: it
// belongs to one thread.
//
// Members are kept in order of registration in a vector, so registering
// costs no allocation of its own. Members leave the list one by one only
// rarely (a semantic action handed over to a compiled record, right after
// it was made): `erase` and `release` search from the newest member, and
// cost the number of members registered after the one they remove.
//
// Invariant: while `clear` runs, `clearing()` is true and `erase` does
// nothing, so a member's destructor may call `erase` on itself without
// invalidating the walk over the list. Every object registers once, in its
// constructor, so the list holds no pointer twice.
template<typename T>
class free_list {
    static_assert(std::is_pointer<T>::value, "free_list holds pointers");

    static constexpr size_t KEEP = 4096;  // members whose storage clear keeps

    // A freed block of a member's size, kept for the next member.
    struct block_t {
        block_t *next;
    };
    // The size of a block; the member type need not be complete before a
    // block is asked for.
    static constexpr size_t block_size() {
        using member_t = typename std::remove_pointer<T>::type;
        return sizeof(member_t) < sizeof(block_t) ? sizeof(block_t) : sizeof(member_t);
    }

    std::vector<T> members;
    bool in_clear;
    block_t *blocks;  // kept blocks, at most KEEP
    size_t nblocks;

    void remove(T p) {
        for (size_t i = members.size(); i > 0; --i) {
            if (members[i - 1] == p) {
                members.erase(members.begin() + static_cast<std::ptrdiff_t>(i - 1));
                return;
            }
        }
    }

public:
    free_list(): members(), in_clear(false), blocks(nullptr), nblocks(0) {}
    ~free_list() {
        clear();
        while (blocks) {
            block_t *b = blocks;
            blocks = b->next;
            ::operator delete(b);
        }
    }
    free_list(const free_list &) = delete;
    free_list &operator=(const free_list &) = delete;

    void insert(T p) { members.push_back(p); }

    // Called from a member's destructor; ignored while the list is clearing.
    void erase(T p) {
        if (!in_clear) remove(p);
    }

    // Hands a member over to another owner: the list forgets it without
    // deleting it. Its destructor's `erase` then finds nothing to do.
    void release(T p) {
        if (!in_clear) remove(p);
    }

    // Deletes every member and empties the list. The storage of a usual
    // compilation is kept for the next one; that of a large one is
    // released, so an idle thread holds little. A member type whose storage
    // comes from take_block says so with a static constexpr `pooled` that
    // is true: its members are destroyed here and their blocks given back
    // directly, without going through the type's operator delete (which,
    // for a thread-local list, has to find the list again).
    void clear() {
        in_clear = true;
        using member_t = typename std::remove_pointer<T>::type;
        if constexpr (is_pooled<member_t>::value) {
            // The kept blocks are threaded in locals: for a thread-local
            // list, every use of a member after a call out would look the
            // list up again.
            block_t *head = blocks;
            size_t n = nblocks;
            for (T p : members) {
                p->~member_t();
                keep_block(p, head, n);
            }
            blocks = head;
            nblocks = n;
        } else {
            for (T p : members) delete p;
        }
        if (members.capacity() > KEEP) {
            std::vector<T>().swap(members);
        } else {
            members.clear();
        }
        in_clear = false;
    }

    // Storage for a member, for a type whose operator new and delete go
    // through take_block and give_block: a compile makes its nodes by the
    // hundred and frees them together when it ends, so the next compile
    // on this thread takes their blocks back instead of asking the
    // allocator for each. At most KEEP blocks are kept; they are released
    // with the list. Under AddressSanitizer every block goes back to the
    // allocator, so that a use after free is still caught.
    void *take_block() {
        if (!blocks) return ::operator new(block_size());
        block_t *b = blocks;
        blocks = b->next;
        --nblocks;
        return b;
    }
    void give_block(void *p) noexcept { keep_block(p, blocks, nblocks); }

    bool clearing() const { return in_clear; }

private:
    template<typename U, typename = void>
    struct is_pooled : std::false_type {};
    template<typename U>
    struct is_pooled<U, typename std::enable_if<U::pooled>::type> : std::true_type {};

    // Puts a freed block on the kept list `head` of `n` blocks, or gives it
    // back to the allocator if KEEP are kept already.
    static void keep_block(void *p, block_t *&head, size_t &n) noexcept {
#if defined(__SANITIZE_ADDRESS__)
        const bool keep = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        const bool keep = false;
#else
        const bool keep = n < KEEP;
#endif
#else
        const bool keep = n < KEEP;
#endif
        if (!keep) {
            ::operator delete(p);
            return;
        }
        block_t *b = static_cast<block_t *>(p);
        b->next = head;
        head = b;
        ++n;
    }

public:
    bool contains(T p) const {
        return std::find(members.begin(), members.end(), p) != members.end();
    }
    size_t size() const { return members.size(); }
    bool empty() const { return members.empty(); }
};

} // namespace tarvo

#endif // TARVO_SRC_UTIL_FREE_LIST_H
