#include "src/util/small_stack.h"

#include <gtest/gtest.h>

#include <stdint.h>

namespace tarvo {
namespace {

struct entry_t {
    uint32_t a;
    uint64_t b;
};

// Entries come back last in, first out, with their values, whether the
// stack still holds them in its own room or has moved them to the heap
// (once, or several times), and it can fill up again after emptying.
TEST(SmallStack, KeepsEntriesAcrossGrowth) {
    for (size_t n : {size_t(0), size_t(1), size_t(4), size_t(5), size_t(9), size_t(100)}) {
        SCOPED_TRACE(n);
        small_stack_t<entry_t, 4> s;
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < n; ++i) {
                s.push_back({static_cast<uint32_t>(i), 1000 + i});
                EXPECT_EQ(s.size(), i + 1);
                EXPECT_EQ(s.back().b, 1000 + i);
            }
            for (size_t i = n; i > 0; --i) {
                ASSERT_FALSE(s.empty());
                EXPECT_EQ(s.back().a, i - 1);
                EXPECT_EQ(s.back().b, 1000 + i - 1);
                s.pop_back();
            }
            EXPECT_TRUE(s.empty());
        }
    }
}

// clear empties the stack, which then takes new entries on top of nothing.
TEST(SmallStack, ClearEmpties) {
    small_stack_t<int, 2> s;
    for (int i = 0; i < 7; ++i) s.push_back(i);
    s.clear();
    EXPECT_TRUE(s.empty());
    s.push_back(42);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.back(), 42);
}

} // namespace
} // namespace tarvo
