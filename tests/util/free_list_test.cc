#include "src/util/free_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tarvo {
namespace {

// An object that registers itself on a list and counts its deaths.
struct tracked_t {
    static free_list<tracked_t*> list;
    static int ndead;
    static bool erased_while_clearing;

    tracked_t() { list.insert(this); }
    ~tracked_t() {
        ++ndead;
        if (list.clearing()) erased_while_clearing = true;
        list.erase(this);
    }
};

free_list<tracked_t*> tracked_t::list;
int tracked_t::ndead = 0;
bool tracked_t::erased_while_clearing = false;

TEST(FreeList, ClearDeletesEveryMember) {
    tracked_t::ndead = 0;
    tracked_t::erased_while_clearing = false;
    for (int i = 0; i < 100; ++i) new tracked_t;
    EXPECT_EQ(tracked_t::list.size(), 100u);
    EXPECT_FALSE(tracked_t::list.clearing());

    tracked_t::list.clear();
    EXPECT_EQ(tracked_t::ndead, 100);
    EXPECT_TRUE(tracked_t::list.empty());
    EXPECT_TRUE(tracked_t::erased_while_clearing);
    EXPECT_FALSE(tracked_t::list.clearing());

    // clearing an empty list, and clearing twice, is harmless
    tracked_t::list.clear();
    EXPECT_EQ(tracked_t::ndead, 100);
}

// A member deleted on its own leaves the list, so clear does not delete it
// a second time.
TEST(FreeList, MemberDeletedAloneLeavesList) {
    tracked_t::ndead = 0;
    tracked_t *a = new tracked_t;
    tracked_t *b = new tracked_t;
    delete a;
    EXPECT_EQ(tracked_t::list.size(), 1u);
    EXPECT_FALSE(tracked_t::list.contains(a));
    EXPECT_TRUE(tracked_t::list.contains(b));
    tracked_t::list.clear();
    EXPECT_EQ(tracked_t::ndead, 2);
}

struct local_t {
    static int ndead;
    ~local_t() { ++ndead; }
};
int local_t::ndead = 0;

// The list's destructor deletes what is still on it.
TEST(FreeList, DestructorClears) {
    local_t::ndead = 0;
    {
        free_list<local_t*> l;
        l.insert(new local_t);
        l.insert(new local_t);
    }
    EXPECT_EQ(local_t::ndead, 2);
}

// A member whose storage comes from the list's kept blocks: clearing
// destroys every member and keeps its block, and the next members are made
// in those blocks before any new storage is asked for.
struct pooled_t {
    static constexpr bool pooled = true;
    static free_list<pooled_t*> list;
    static int ndead;
    long payload[3];

    explicit pooled_t(long x): payload{x, x, x} { list.insert(this); }
    ~pooled_t() { ++ndead; }
    static pooled_t *make(long x) { return new (list.take_block()) pooled_t(x); }
};
free_list<pooled_t*> pooled_t::list;
int pooled_t::ndead = 0;

TEST(FreeList, ClearKeepsTheBlocksOfPooledMembers) {
    pooled_t::ndead = 0;
    std::vector<void *> first;
    for (long i = 0; i < 10; ++i) first.push_back(pooled_t::make(i));
    pooled_t::list.clear();
    EXPECT_EQ(pooled_t::ndead, 10);
    EXPECT_TRUE(pooled_t::list.empty());

#if !defined(__SANITIZE_ADDRESS__)
    std::vector<void *> second;
    for (long i = 0; i < 10; ++i) second.push_back(pooled_t::make(i));
    for (void *p : second) {
        EXPECT_NE(std::find(first.begin(), first.end(), p), first.end());
    }
    pooled_t::list.clear();
    EXPECT_EQ(pooled_t::ndead, 20);
#endif
}

} // namespace
} // namespace tarvo
