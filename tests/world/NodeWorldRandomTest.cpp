// The nodes' own random draws come from one 31-bit generator that simulations updated on
// workers share with the main thread: every draw must step it exactly once.

#include "world/NodeWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr int THREADS = 8;
constexpr int DRAWS = 20000;

TEST(NodeWorldRandomTest, DrawsFromManyThreadsNeverRepeatAState) {
    ASSERT_EQ(NodeWorld::get(), nullptr);
    // Over the whole 31-bit range each draw is the generator's new state, and a full-period
    // generator repeats none within its period: a repeat is two threads stepping one state.
    std::vector<std::vector<int>> draws(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&draws, t] {
            for (int i = 0; i < DRAWS; i++)
                draws[t].push_back(NodeWorld::randomInt(0, 0x7fffffff));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::vector<int> all;
    for (const std::vector<int> &own : draws)
        all.insert(all.end(), own.begin(), own.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

} // namespace
