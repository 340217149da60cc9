#include "corelib/HeapAllocator.h"
#include "corelib/SystemAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t POOL_SIZE = 4096;

// The chunks of a pool in address order: "a64 f128 ..." (allocated or free, then the size).
std::string chain(const HeapPool &pool) {
    std::string text;
    for (HeapChunk *chunk = pool.first; chunk != nullptr; chunk = pool.at(chunk->next)) {
        text += text.empty() ? "" : " ";
        text += (chunk->isFree ? "f" : "a") + std::to_string(chunk->size);
    }
    return text;
}

// The free list: offsets of its chunks from the pool's start, in list order.
std::string freeList(const HeapPool &pool) {
    std::string text;
    for (HeapChunk *chunk = pool.freeHead; chunk != nullptr; chunk = pool.at(chunk->nextFree)) {
        text += text.empty() ? "" : " ";
        text += std::to_string(pool.offsetOf(chunk));
    }
    return text;
}

// Allocates blocks of the given sizes in a fresh pool, so their chunks lie in that order.
std::vector<void *> allocateAll(HeapAllocator &heap, const std::vector<size_t> &sizes) {
    std::vector<void *> blocks;
    for (size_t size : sizes) {
        blocks.push_back(heap.allocate(size));
    }
    return blocks;
}

TEST(HeapAllocatorTest, FirstBlockSplitsTheFreshPool) {
    HeapAllocator heap(POOL_SIZE);
    unsigned char *block = static_cast<unsigned char *>(heap.allocate(80));
    ASSERT_EQ(heap.getNumPools(), 1);
    const HeapPool &pool = heap.getPool(0);
    EXPECT_EQ(block, pool.begin + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(chain(pool), "a112 f3984");
    EXPECT_EQ(freeList(pool), "112");
    HeapTrailer trailer;
    memcpy(&trailer, pool.begin + 112 - 16, sizeof(trailer));
    EXPECT_EQ(trailer.guardA, MEMORY_GUARD_A);
    EXPECT_EQ(trailer.offset, 96u);
    EXPECT_EQ(trailer.request, 112u);
    EXPECT_EQ(trailer.guardB, MEMORY_GUARD_B);
    EXPECT_EQ(heap.deallocate(block), 80u);
    EXPECT_EQ(heap.getNumPools(), 0);
}

// A chunk of size s is split for a request r only when r + r / 2 < s.
TEST(HeapAllocatorTest, SplitsOnlyWhenTheRemainderIsLarge) {
    struct Case {
        size_t hole; // user size of the hole's block: the hole is hole + 32 bytes
        size_t size;
        const char *layout;
    };
    const Case cases[] = {
        {112, 112, "a144 a64 f3888"},    // exact fit
        {112, 64, "a144 a64 f3888"},     // 96 + 48 = 144: taken whole
        {112, 48, "a80 f64 a64 f3888"},  // 80 + 40 < 144: split
        {208, 144, "a240 a64 f3792"},    // 176 + 88 = 264 > 240: taken whole
        {208, 96, "a128 f112 a64 f3792"} // 128 + 64 < 240: split
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.layout);
        HeapAllocator heap(POOL_SIZE);
        std::vector<void *> blocks = allocateAll(heap, {test.hole, 32});
        heap.deallocate(blocks[0]);
        void *block = heap.allocate(test.size);
        EXPECT_EQ(block, blocks[0]);
        EXPECT_EQ(chain(heap.getPool(0)), test.layout);
        EXPECT_TRUE(heap.check());
        EXPECT_EQ(heap.deallocate(block), test.size);
        heap.deallocate(blocks[1]);
    }
}

// Six 64-byte chunks at offsets 0, 64, ... 320, then the free rest at 384.
TEST(HeapAllocatorTest, FreedChunksMergeWithFreeNeighbours) {
    struct Case {
        std::vector<int> frees;
        const char *layout;
        const char *freeList;
    };
    const Case cases[] = {
        {{1}, "a64 f64 a64 a64 a64 a64 f3712", "64 384"},
        // The predecessor absorbs the chunk and keeps its place in the list.
        {{0, 1}, "f128 a64 a64 a64 a64 f3712", "0 384"},
        {{3, 0, 1}, "f128 a64 f64 a64 a64 f3712", "0 192 384"},
        // The chunk absorbs its successor and takes the successor's place in the list.
        {{2, 1}, "a64 f128 a64 a64 a64 f3712", "64 384"},
        {{2, 4, 1}, "a64 f128 a64 f64 a64 f3712", "256 64 384"},
        {{5}, "a64 a64 a64 a64 a64 f3776", "320"},
        // Both neighbours free: the successor leaves the list.
        {{0, 2, 1}, "f192 a64 a64 a64 f3712", "0 384"},
        {{4, 5}, "a64 a64 a64 a64 f3840", "256"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.layout);
        HeapAllocator heap(POOL_SIZE);
        std::vector<void *> blocks = allocateAll(heap, std::vector<size_t>(6, 32));
        for (int index : test.frees) {
            EXPECT_EQ(heap.deallocate(blocks[index]), 32u);
            EXPECT_TRUE(heap.check());
        }
        EXPECT_EQ(chain(heap.getPool(0)), test.layout);
        EXPECT_EQ(freeList(heap.getPool(0)), test.freeList);
    }
}

TEST(HeapAllocatorTest, BestFitPrefersTheSmallestAndThenTheEarliestInTheList) {
    HeapAllocator heap(POOL_SIZE);
    // Holes of 96 (a), 96 (b) and 128 (c) bytes between allocated guards.
    std::vector<void *> blocks = allocateAll(heap, {64, 32, 64, 32, 96, 32});
    heap.deallocate(blocks[0]);
    heap.deallocate(blocks[4]);
    heap.deallocate(blocks[2]);
    EXPECT_EQ(freeList(heap.getPool(0)), "160 320 0 512");
    EXPECT_EQ(heap.allocate(64), blocks[2]);
    EXPECT_EQ(heap.allocate(64), blocks[0]);
    EXPECT_EQ(heap.allocate(64), blocks[4]); // 96 + 48 = 144 > 128: the whole hole
    EXPECT_EQ(chain(heap.getPool(0)), "a96 a64 a96 a64 a128 a64 f3584");
}

TEST(HeapAllocatorTest, PoolsAreAddedWhenFullAndReleasedWhenEmpty) {
    HeapAllocator heap(POOL_SIZE);
    EXPECT_EQ(heap.allocate(POOL_SIZE - 16), nullptr);
    EXPECT_EQ(heap.getNumPools(), 0);
    std::vector<void *> blocks = allocateAll(heap, std::vector<size_t>(3, POOL_SIZE - 32));
    ASSERT_EQ(heap.getNumPools(), 3);
    unsigned char *second = heap.getPool(1).begin;
    unsigned char *third = heap.getPool(2).begin;
    EXPECT_EQ(chain(heap.getPool(2)), "a4096");
    // The last pool moves into the released pool's slot.
    heap.deallocate(blocks[0]);
    ASSERT_EQ(heap.getNumPools(), 2);
    EXPECT_EQ(heap.getPool(0).begin, third);
    EXPECT_EQ(heap.getPool(1).begin, second);
    EXPECT_TRUE(heap.contains(blocks[1]));
    EXPECT_TRUE(heap.contains(blocks[2]));
    EXPECT_FALSE(heap.contains(blocks[0]));
    heap.deallocate(blocks[2]);
    heap.deallocate(blocks[1]);
    EXPECT_EQ(heap.getNumPools(), 0);
}

// Cells of 512 bytes over a 4096-byte pool.
TEST(HeapAllocatorTest, MapCountsTheAllocatedChunksOfEachCell) {
    HeapAllocator heap(POOL_SIZE);
    // Ten 64-byte chunks (0..640), a free 64-byte hole, then a 1056-byte chunk (704..1760).
    std::vector<void *> blocks = allocateAll(heap, std::vector<size_t>(11, 32));
    blocks.push_back(heap.allocate(1024));
    heap.deallocate(blocks[10]);
    unsigned char counts[8] = {};
    EXPECT_EQ(heap.getPool(0).map(0, POOL_SIZE, 8, counts), 640u + 1056u);
    const unsigned char expected[8] = {8, 3, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(counts, expected, sizeof(counts)), 0);
    unsigned char half[4] = {};
    EXPECT_EQ(heap.getPool(0).map(1024, 2048, 4, half), 1760u - 1024u);
    const unsigned char expectedHalf[4] = {1, 1, 0, 0};
    EXPECT_EQ(memcmp(half, expectedHalf, sizeof(half)), 0);
    HeapPoolStats stats = heap.getPool(0).getStats();
    EXPECT_EQ(stats.numChunks, 13);
    EXPECT_EQ(stats.numAllocated, 11);
    EXPECT_EQ(stats.allocatedBytes, 640u + 1056u);
}

// Random allocations and frees against a record of what each live block holds.
TEST(HeapAllocatorTest, RandomTrafficKeepsBlocksIntactAndThePoolsSound) {
    struct Block {
        unsigned char *data;
        size_t size;
        unsigned char fill;
    };
    HeapAllocator heap(64 * 1024);
    std::mt19937 random(1);
    std::vector<Block> live;
    for (int step = 0; step < 4000; step++) {
        if (live.empty() || random() % 100 < 55) {
            size_t size = (random() % 256 + 1) * 16;
            Block block = {static_cast<unsigned char *>(heap.allocate(size)), size,
                           static_cast<unsigned char>(step)};
            ASSERT_NE(block.data, nullptr);
            memset(block.data, block.fill, size);
            live.push_back(block);
        } else {
            size_t index = random() % live.size();
            Block block = live[index];
            live[index] = live.back();
            live.pop_back();
            for (size_t i = 0; i < block.size; i++) {
                ASSERT_EQ(block.data[i], block.fill) << "step " << step;
            }
            ASSERT_EQ(heap.deallocate(block.data), block.size);
        }
        ASSERT_TRUE(heap.check()) << "step " << step;
    }
    for (const Block &block : live) {
        heap.deallocate(block.data);
    }
    EXPECT_EQ(heap.getNumPools(), 0);
}

// Expected text of the corruption report for found trailer values.
std::string corruptionMessage(unsigned int guardA, unsigned int guardB, unsigned int offset,
                              unsigned int expectedOffset) {
    char text[256];
    snprintf(text, sizeof(text),
             "HeapChunk::deallocate\\(\\): memory corruption detected\n"
             "begin: 0x%08x 0x%08x\nend:   0x%08x 0x%08x\nsize:  %08x %08x\n",
             guardA, MEMORY_GUARD_A, guardB, MEMORY_GUARD_B, offset, expectedOffset);
    return text;
}

TEST(HeapAllocatorDeathTest, OverwrittenTrailerIsReported) {
    struct Case {
        int byte; // past the end of the 80-byte block
        std::string message;
    };
    const Case cases[] = {
        {0, corruptionMessage(0xa110ca00, MEMORY_GUARD_B, 0x60, 0x60)},
        {4, corruptionMessage(MEMORY_GUARD_A, MEMORY_GUARD_B, 0x00, 0x60)},
        {15, corruptionMessage(MEMORY_GUARD_A, 0x000c6a2d, 0x60, 0x60)},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.byte);
        EXPECT_EXIT(
            {
                HeapAllocator heap(POOL_SIZE);
                unsigned char *block = static_cast<unsigned char *>(heap.allocate(80));
                block[80 + test.byte] = 0;
                heap.deallocate(block);
            },
            testing::ExitedWithCode(1), test.message);
    }
}

TEST(HeapAllocatorDeathTest, SecondFreeIsReported) {
    const char *message = "HeapChunk::deallocate\\(\\): chunk is not allocated\n";
    // Freed alone, and merged into its free predecessor.
    for (int merged = 0; merged < 2; merged++) {
        EXPECT_EXIT(
            {
                HeapAllocator heap(POOL_SIZE);
                std::vector<void *> blocks = allocateAll(heap, {32, 32, 32});
                if (merged) {
                    heap.deallocate(blocks[0]);
                }
                heap.deallocate(blocks[1]);
                heap.deallocate(blocks[1]);
            },
            testing::ExitedWithCode(1), message);
    }
}

TEST(HeapAllocatorDeathTest, AddressesThatAreNoUserBlockAreReported) {
    const char *message = "HeapAllocator::deallocate\\(\\): bad pointer\n";
    EXPECT_EXIT(
        {
            HeapAllocator heap(POOL_SIZE);
            int local = 0;
            heap.allocate(32);
            heap.deallocate(&local);
        },
        testing::ExitedWithCode(1), message);
    EXPECT_EXIT(
        {
            HeapAllocator heap(POOL_SIZE);
            unsigned char *block = static_cast<unsigned char *>(heap.allocate(32));
            heap.deallocate(block + 8);
        },
        testing::ExitedWithCode(1), message);
}

} // namespace
