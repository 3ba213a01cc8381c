#include "src/util/free_list.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tarvo
