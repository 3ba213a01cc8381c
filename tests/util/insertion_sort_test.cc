#include "src/util/insertion_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace tarvo {
namespace {

// Against std::stable_sort on random sequences with many equal keys: the
// same order, equal keys included (the callers rely on stability).
TEST(InsertionSort, OrdersLikeStableSort) {
    std::mt19937 rng(7);
    typedef std::pair<int, int> item_t;  // (key, position)
    auto by_key = [](const item_t &x, const item_t &y) { return x.first < y.first; };
    for (int n = 0; n <= 40; ++n) {
        for (int round = 0; round < 20; ++round) {
            std::vector<item_t> v;
            for (int i = 0; i < n; ++i) v.push_back({static_cast<int>(rng() % 5), i});
            std::vector<item_t> want = v;
            std::stable_sort(want.begin(), want.end(), by_key);
            insertion_sort(v.begin(), v.end(), by_key);
            EXPECT_EQ(v, want) << "n " << n << " round " << round;
        }
    }
}

} // namespace
} // namespace tarvo
