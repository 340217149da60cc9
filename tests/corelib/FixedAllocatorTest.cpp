/*
 * Checks a pool that hands out blocks of one fixed size, carved from chunks of 255 blocks each. A
 * chunk is added when the existing ones are full and released once its last block comes back, so
 * tests that free everything can expect zero chunks at the end. The tests cover this life cycle
 * for several sizes, the order in which freed blocks return, and long random traffic compared with
 * the test's own record. The death tests pass in addresses that are no block and expect the
 * process to exit with an error message.
 */
#include "corelib/FixedAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

class FixedAllocatorSizeTest : public testing::TestWithParam<int> {};

TEST_P(FixedAllocatorSizeTest, ChunksHold255BlocksAndGoWhenAllAreFree) {
    const int size = GetParam();
    FixedAllocator pool(size);
    std::vector<unsigned char *> blocks;
    for (int i = 0; i < 255; i++) {
        blocks.push_back(static_cast<unsigned char *>(pool.allocate()));
    }
    EXPECT_EQ(pool.getNumChunks(), 1);
    // One chunk: the blocks tile 255 x size bytes, each aligned to its size (at most 16).
    auto [low, high] = std::minmax_element(blocks.begin(), blocks.end());
    // The first and last block start 254 sizes apart, for example 2032 bytes at size 8. The
    // distinct addresses below rule out a block handed out twice.
    EXPECT_EQ(*high - *low, 254 * size);
    EXPECT_EQ(std::set<unsigned char *>(blocks.begin(), blocks.end()).size(), 255u);
    for (unsigned char *block : blocks) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % std::min(size, 16), 0u);
    }
    // Block 256 no longer fits, so a second chunk appears: capacity doubles to 510 while only 256
    // are in use.
    void *next = pool.allocate();
    EXPECT_EQ(pool.getNumChunks(), 2);
    EXPECT_EQ(pool.getNumBlocks(), 510);
    EXPECT_EQ(pool.getNumUsedBlocks(), 256);
    EXPECT_EQ(pool.getReserved(), size_t(510) * size);
    // Empties the first chunk while next keeps the second alive, so exactly one chunk must go.
    for (unsigned char *block : blocks) {
        pool.deallocate(block);
    }
    EXPECT_EQ(pool.getNumChunks(), 1);
    EXPECT_TRUE(pool.contains(next));
    EXPECT_FALSE(pool.contains(blocks[0]));
    pool.deallocate(next);
    EXPECT_EQ(pool.getNumChunks(), 0);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, FixedAllocatorSizeTest, testing::Values(4, 8, 16, 32, 64));

TEST(FixedAllocatorTest, FreedBlockIsTheNextOneHandedOut) {
    FixedAllocator pool(16);
    void *first = pool.allocate();
    void *second = pool.allocate();
    // Keeps the chunk alive: with only two blocks, freeing both would release it and lose the
    // order under test.
    void *third = pool.allocate();
    // The last block freed comes back first: second then first go in, first then second come out.
    pool.deallocate(second);
    pool.deallocate(first);
    EXPECT_EQ(pool.allocate(), first);
    EXPECT_EQ(pool.allocate(), second);
    pool.deallocate(first);
    pool.deallocate(second);
    pool.deallocate(third);
}

// Random traffic over many chunks: blocks never overlap, keep their contents, and the chunk
// array stays sorted with sound free lists.
TEST(FixedAllocatorTest, RandomTrafficKeepsBlocksIntactAndTheChunksSorted) {
    struct Block {
        unsigned char *data;
        unsigned char fill;
    };
    const int size = 32;
    FixedAllocator pool(size);
    std::mt19937 random(7);
    std::vector<Block> live;
    std::set<unsigned char *> addresses;
    for (int step = 0; step < 20000; step++) {
        // Drifts up to about 2000 live blocks, then down again.
        int percent = step < 10000 ? 60 : 35;
        // The empty check comes first, so the modulo in the other branch never divides by zero. At
        // 60 percent the count gains about 0.2 a step, some 2000 after 10000 steps or about eight
        // full chunks.
        if (live.empty() || int(random() % 100) < percent) {
            Block block = {static_cast<unsigned char *>(pool.allocate()),
                           static_cast<unsigned char>(step)};
            // The set holds live addresses only, so a failed insert means the pool handed out a
            // block still in use.
            ASSERT_TRUE(addresses.insert(block.data).second) << "step " << step;
            memset(block.data, block.fill, size);
            live.push_back(block);
        } else {
            size_t index = random() % live.size();
            Block block = live[index];
            // Fills the gap with the last entry, which is why the block was copied out first.
            live[index] = live.back();
            live.pop_back();
            // The contents are compared before the free, while the block still belongs to the
            // test.
            for (int i = 0; i < size; i++) {
                ASSERT_EQ(block.data[i], block.fill) << "step " << step;
            }
            ASSERT_TRUE(pool.contains(block.data));
            pool.deallocate(block.data);
            addresses.erase(block.data);
        }
        ASSERT_EQ(pool.getNumUsedBlocks(), int(live.size()));
        if (step % 100 == 0) {
            ASSERT_TRUE(pool.check()) << "step " << step;
        }
    }
    for (const Block &block : live) {
        pool.deallocate(block.data);
    }
    EXPECT_EQ(pool.getNumChunks(), 0);
}

TEST(FixedAllocatorDeathTest, AddressesThatAreNoBlockAreReported) {
    const char *message = "FixedAllocator::deallocate\\(\\): bad pointer\n";
    // The statement runs in a child process, so the exit does not end the test run. The address
    // lies on the stack, outside the pool's chunk.
    EXPECT_EXIT(
        {
            FixedAllocator pool(16);
            int local = 0;
            pool.allocate();
            pool.deallocate(&local);
        },
        testing::ExitedWithCode(1), message);
    // This address is inside the chunk but 4 bytes into a 16-byte block, so a range check alone
    // would not catch it.
    EXPECT_EXIT(
        {
            FixedAllocator pool(16);
            unsigned char *block = static_cast<unsigned char *>(pool.allocate());
            pool.deallocate(block + 4);
        },
        testing::ExitedWithCode(1), message);
}

} // namespace
