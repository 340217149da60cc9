#include "math/QuickSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Increasing keys, each value still naming the place its key came from, on inputs that make a
// careless quicksort deep or slow.
TEST(QuickSortKeys, SortsKeysUpAndCarriesValues) {
    std::mt19937 random(44);
    for (int n : {0, 1, 2, 4, 5, 100, 100000}) {
        for (int shape = 0; shape < 4; shape++) {
            std::vector<float> keys(n);
            for (int i = 0; i < n; i++) {
                float value[] = {float(i), float(n - i), float(random() % 7),
                                 float(random()) * 1e-3f};
                keys[i] = value[shape];
            }
            std::vector<float> original = keys;
            std::vector<int> values(n);
            std::iota(values.begin(), values.end(), 0);
            quickSort(keys.data(), values.data(), n);
            std::vector<float> expected = original;
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(keys, expected) << n << " " << shape;
            for (int i = 0; i < n; i++)
                ASSERT_EQ(original[values[i]], keys[i]) << n << " " << shape << " " << i;
        }
    }
}

// The four children of a bounds-tree node: missing ones carry 1e9 and go last.
TEST(QuickSortKeys, MissingChildrenGoLast) {
    float keys[4] = {1e9f, 25.0f, 1e9f, 4.0f};
    int values[4] = {0, 1, 2, 3};
    quickSort(keys, values, 4);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(keys[2], 1e9f);
    EXPECT_EQ(keys[3], 1e9f);
}

} // namespace
