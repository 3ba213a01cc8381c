#ifndef TARVO_SRC_UTIL_FREE_LIST_H
#define TARVO_SRC_UTIL_FREE_LIST_H

#include <stddef.h>
#include <set>
#include <type_traits>

namespace tarvo {

// An ordered set of owned pointers that are deleted together.
//
// Objects whose lifetime is bound to a whole compilation rather than to one
// owner (syntax-tree nodes, semantic actions) register themselves here when
// they are constructed and unregister in their destructor. `clear` deletes
// every member at once; the list's own destructor does the same at exit
// (at thread exit for a thread_local list). A list is not synchronised: it
// belongs to one thread.
//
// Invariant: while `clear` runs, `clearing()` is true and `erase` does
// nothing, so a member's destructor may call `erase` on itself without
// invalidating the walk over the set.
template<typename T>
class free_list {
    static_assert(std::is_pointer<T>::value, "free_list holds pointers");

    std::set<T> members;
    bool in_clear;

public:
    free_list(): members(), in_clear(false) {}
    ~free_list() { clear(); }
    free_list(const free_list &) = delete;
    free_list &operator=(const free_list &) = delete;

    void insert(T p) { members.insert(p); }

    // Called from a member's destructor; ignored while the list is clearing.
    void erase(T p) {
        if (!in_clear) members.erase(p);
    }

    // Hands a member over to another owner: the list forgets it without
    // deleting it. Its destructor's `erase` then finds nothing to do.
    void release(T p) {
        if (!in_clear) members.erase(p);
    }

    // Deletes every member and empties the set.
    void clear() {
        in_clear = true;
        for (T p : members) delete p;
        members.clear();
        in_clear = false;
    }

    bool clearing() const { return in_clear; }
    bool contains(T p) const { return members.find(p) != members.end(); }
    size_t size() const { return members.size(); }
    bool empty() const { return members.empty(); }
};

} // namespace tarvo

#endif // TARVO_SRC_UTIL_FREE_LIST_H
