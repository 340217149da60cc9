// The engine allocator behind the global operator new and delete. This file belongs to the
// program that is built with the allocator in force (no sanitizer replaces new and delete).

#include "corelib/Memory.h"
#include "corelib/Allocator.h"
#include "corelib/HeapAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t MB = 1 << 20;

// Hides a pointer from the optimizer, which may otherwise drop a new/delete pair or assume
// that new never gives null.
template <class Type>
Type *escape(Type *ptr) {
    asm volatile("" : "+r"(ptr) : : "memory");
    return ptr;
}

struct Counters {
    size_t usage;
    size_t allocations;
};

Counters counters() {
    return {Memory::getMemoryUsage(), Memory::getNumAllocations()};
}

// The heap pool holding ptr, or -1.
int findPool(const void *ptr) {
    for (int num = 0; num < Memory::getNumHeapPools(); num++) {
        const char *data = static_cast<const char *>(Memory::getHeapPoolData(num));
        if (ptr >= data && ptr < data + Memory::getHeapPoolSize(num)) {
            return num;
        }
    }
    return -1;
}

class MemoryTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Memory::init(); }
};

using MemoryDeathTest = MemoryTest;

TEST_F(MemoryTest, NewOfZeroBytesIsNull) {
    EXPECT_EQ(escape(::operator new(0)), nullptr);
    EXPECT_EQ(escape(::operator new[](0)), nullptr);
    EXPECT_EQ(escape(::operator new(0, std::nothrow)), nullptr);
    EXPECT_EQ(escape(::operator new[](0, std::nothrow)), nullptr);
    ::operator delete(nullptr);
    Memory::deallocate(nullptr, 16);
}

TEST_F(MemoryTest, OverAlignedObjectsKeepTheirAlignment) {
    struct alignas(64) Line {
        char bytes[64];
    };
    Counters before = counters();
    Line *line = escape(new Line);
    Line *lines = escape(new Line[3]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(line) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lines) % 64, 0u);
    delete line;
    delete[] lines;
    EXPECT_EQ(counters().allocations, before.allocations);
}

// Where each size goes: the counters grow by the pool block's size, heap blocks record their
// request (rounded size + 32) in the trailer, system blocks are not counted.
TEST_F(MemoryTest, SizesGoToTheirPools) {
    struct Case {
        size_t size;
        size_t usage;   // 0: a system block
        size_t request; // 0: a fixed block
        size_t alignment;
    };
    const Case cases[] = {
        {1, 4, 0, 4},
        {4, 4, 0, 4},
        {5, 8, 0, 8},
        {8, 8, 0, 8},
        {9, 16, 0, 16},
        {17, 32, 0, 16},
        {33, 64, 0, 16},
        {64, 64, 0, 16},
        {65, 80, 112, 16},
        {1024, 1024, 1056, 16},
        {1025, 1040, 1072, 16},
        {16384, 16384, 16416, 16},
        {16385, 16400, 16432, 16},
        {16 * MB, 16 * MB, 16 * MB + 32, 16},
        {16 * MB + 1, 0, 0, 16},
        {20 * MB, 0, 0, 16},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.size);
        Counters before = counters();
        unsigned char *block = static_cast<unsigned char *>(escape(::operator new(test.size)));
        Counters during = counters();
        int pool = findPool(block);
        memset(block, 0xab, test.size);
        EXPECT_EQ(during.usage - before.usage, test.usage);
        EXPECT_EQ(during.allocations - before.allocations, test.usage ? 1u : 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % test.alignment, 0u);
        EXPECT_EQ(pool >= 0, test.request != 0);
        if (test.request != 0) {
            const HeapChunk *chunk = reinterpret_cast<const HeapChunk *>(block - 16);
            HeapTrailer trailer;
            memcpy(&trailer, block - 16 + chunk->size - 16, sizeof(trailer));
            EXPECT_EQ(trailer.request, test.request);
        }
        ::operator delete(block);
        Counters after = counters();
        EXPECT_EQ(after.usage, before.usage);
        EXPECT_EQ(after.allocations, before.allocations);
    }
}

// Pools are numbered small heap first, then medium, then large: blocks live at the same time
// on both sides of a limit lie in pools of increasing number.
TEST_F(MemoryTest, HeapsAreChosenBySize) {
    const size_t sizes[] = {1024, 1025, 16384, 16385};
    void *blocks[4];
    int pools[4];
    for (int i = 0; i < 4; i++) {
        blocks[i] = escape(::operator new(sizes[i]));
    }
    for (int i = 0; i < 4; i++) {
        pools[i] = findPool(blocks[i]);
    }
    for (void *block : blocks) {
        ::operator delete(block);
    }
    EXPECT_GE(pools[0], 0);
    EXPECT_LT(pools[0], pools[1]);
    EXPECT_EQ(pools[1], pools[2]);
    EXPECT_LT(pools[2], pools[3]);
}

TEST_F(MemoryTest, SizedFreesFindTheirBlocksWhateverTheHint) {
    struct Case {
        size_t size;
        size_t hint;
    };
    const Case cases[] = {{40, 40}, {40, 0},        {40, 1000},         {100, 100},
                          {100, 8}, {20000, 20000}, {20 * MB, 20 * MB}, {20 * MB, 16}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.size);
        SCOPED_TRACE(test.hint);
        Counters before = counters();
        void *block = escape(::operator new(test.size));
        Memory::deallocate(block, test.hint);
        Counters after = counters();
        EXPECT_EQ(after.usage, before.usage);
        EXPECT_EQ(after.allocations, before.allocations);
    }
}

TEST_F(MemoryTest, FrameCounterCountsPoolAllocationsSinceTheLastCall) {
    Memory::getNumFrameAllocations();
    char *small = escape(new char[10]);
    char *medium = escape(new char[5000]);
    char *huge = escape(new char[20 * MB]);
    size_t frame = Memory::getNumFrameAllocations();
    size_t again = Memory::getNumFrameAllocations();
    delete[] small;
    delete[] medium;
    delete[] huge;
    EXPECT_EQ(frame, 2u);
    EXPECT_EQ(again, 0u);
}

// The 16-byte blocks: the allocation that finds every chunk full adds one of 255 blocks, and
// freeing those 255 blocks releases it.
TEST_F(MemoryTest, SixteenByteChunksComeAndGoWhole) {
    const size_t chunkBytes = 255 * 16;
    std::vector<void *> blocks;
    blocks.reserve(1000);
    size_t reserved = Memory::getHeapUsage();
    while (Memory::getHeapUsage() == reserved) {
        blocks.push_back(escape(::operator new(16)));
        ASSERT_LT(blocks.size(), 300u);
    }
    EXPECT_EQ(Memory::getHeapUsage(), reserved + chunkBytes);
    size_t first = blocks.size() - 1;
    for (int i = 0; i < 254; i++) {
        blocks.push_back(escape(::operator new(16)));
    }
    EXPECT_EQ(Memory::getHeapUsage(), reserved + chunkBytes);
    blocks.push_back(escape(::operator new(16)));
    EXPECT_EQ(Memory::getHeapUsage(), reserved + 2 * chunkBytes);
    for (size_t i = first; i < first + 255; i++) {
        ::operator delete(blocks[i]);
    }
    EXPECT_EQ(Memory::getHeapUsage(), reserved + chunkBytes);
    ::operator delete(blocks.back());
    for (size_t i = 0; i < first; i++) {
        ::operator delete(blocks[i]);
    }
    EXPECT_EQ(Memory::getHeapUsage(), reserved);
}

// Two chunks of 128 objects and the chunk table.
TEST_F(MemoryTest, ClassPoolTakesItsChunksFromTheAllocator) {
    struct Object : Allocator<Object, 128> {
        char payload[40];
    };
    std::vector<Object *> objects;
    objects.reserve(129);
    Counters before = counters();
    for (int i = 0; i < 129; i++) {
        objects.push_back(new Object);
    }
    EXPECT_EQ(counters().allocations - before.allocations, 3u);
    for (Object *object : objects) {
        delete object;
    }
    Counters after = counters();
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.usage, before.usage);
}

TEST_F(MemoryTest, AfterShutdownNewUsesTheSystemAndPoolBlocksStillFree) {
    char *pooled = escape(new char[100]);
    Memory::shutdown();
    Counters off = counters();
    char *system = escape(new char[100]);
    EXPECT_EQ(findPool(system), -1);
    EXPECT_EQ(counters().allocations, off.allocations);
    delete[] system;
    delete[] pooled;
    Counters after = counters();
    Memory::init();
    EXPECT_EQ(after.allocations, off.allocations - 1);
    EXPECT_EQ(after.usage, off.usage - 112);
}

// A 4 MB block in a new large pool: the last pool of the dump, its first eighth full.
TEST_F(MemoryTest, DumpMapsTheChunksOfEachPool) {
    int pools = Memory::getNumHeapPools();
    size_t reserved = Memory::getHeapUsage();
    char *block = escape(new char[4 * MB]);
    ASSERT_EQ(Memory::getNumHeapPools(), pools + 1);
    EXPECT_EQ(Memory::getHeapUsage(), reserved + 32 * MB);
    EXPECT_EQ(Memory::getHeapPoolSize(pools), 32 * MB);
    EXPECT_EQ(Memory::getHeapPoolData(pools), block - 16);
    EXPECT_EQ(Memory::getHeapPoolSize(pools + 1), 0u);
    EXPECT_EQ(Memory::getHeapPoolData(pools + 1), nullptr);
    EXPECT_EQ(Memory::getHeapPoolData(-1), nullptr);

    testing::internal::CaptureStdout();
    Memory::dump();
    std::string dump = testing::internal::GetCapturedStdout();
    delete[] block;

    std::string blank(64, ' ');
    std::string expected = "Large   32:       2/1          32.0/4.0MB\n|" + std::string(64, '1') +
                           "| 4.0MB\n|1" + blank.substr(1) + "| 0.0MB\n";
    for (int row = 2; row < 8; row++) {
        expected += "|" + blank + "| 0.0MB\n";
    }
    char usage[64];
    snprintf(usage, sizeof(usage), "Heap usage: %.1fMB\n", (reserved + 32 * MB) / 1048576.0);
    expected += usage;
    ASSERT_GE(dump.size(), expected.size());
    EXPECT_EQ(dump.substr(dump.size() - expected.size()), expected);
    // First the fixed pools, with their blocks counted in whole chunks.
    std::regex fixed("Fixed +([0-9]+): +([0-9]+)/([0-9]+) +[0-9.]+/[0-9.]+KB");
    size_t begin = 0;
    for (int size : {4, 8, 16, 32, 64}) {
        size_t end = dump.find('\n', begin);
        std::string text = dump.substr(begin, end - begin);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, fixed)) << text;
        EXPECT_EQ(std::stoi(match[1]), size);
        EXPECT_EQ(std::stoi(match[2]) % 255, 0);
        EXPECT_LE(std::stoi(match[3]), std::stoi(match[2]));
        begin = end + 1;
    }
}

// The report picks B, KB or MB by size; the numbers are the counters'.
TEST_F(MemoryTest, InfoReportsUsageAndAllocations) {
    char *block = escape(new char[2 * MB]);
    testing::internal::CaptureStdout();
    Counters now = counters();
    Memory::info();
    std::string info = testing::internal::GetCapturedStdout();
    delete[] block;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(info, match,
                                 std::regex("Memory usage: ([0-9.]+)MB\nAllocations:  ([0-9]+)\n")))
        << info;
    EXPECT_NEAR(std::stod(match[1]), now.usage / 1048576.0, 0.05);
    EXPECT_EQ(std::stoul(match[2]), now.allocations);
}

// Several threads allocate and free blocks of every size class at once; every block keeps
// what its thread wrote, and the counters return to where they were.
TEST_F(MemoryTest, ThreadsAllocateAndFreeConcurrently) {
    struct Block {
        unsigned char *data;
        size_t size;
        unsigned char fill;
    };
    auto randomSize = [](std::mt19937 &random) -> size_t {
        unsigned int kind = random() % 1000;
        if (kind < 500) {
            return random() % 64 + 1;
        }
        if (kind < 850) {
            return random() % 4096 + 65;
        }
        if (kind < 998) {
            return random() % 65536 + 4097;
        }
        return 17 * MB;
    };
    // Big blocks are checked at both ends only, to keep the test quick.
    auto span = [](const Block &block) { return std::min<size_t>(block.size, 256); };
    auto work = [&](int seed) {
        std::mt19937 random(seed);
        std::vector<Block> live;
        live.reserve(256);
        for (int step = 0; step < 20000; step++) {
            if (live.size() < 256 && (live.empty() || random() % 2 == 0)) {
                Block block = {nullptr, randomSize(random),
                               static_cast<unsigned char>(seed * 37 + step)};
                block.data = static_cast<unsigned char *>(::operator new(block.size));
                memset(block.data, block.fill, span(block));
                memset(block.data + block.size - span(block), block.fill, span(block));
                live.push_back(block);
                continue;
            }
            size_t index = random() % live.size();
            Block block = live[index];
            live[index] = live.back();
            live.pop_back();
            for (size_t i = 0; i < span(block); i++) {
                ASSERT_EQ(block.data[i], block.fill);
                ASSERT_EQ(block.data[block.size - 1 - i], block.fill);
            }
            ::operator delete(block.data);
        }
        for (const Block &block : live) {
            ::operator delete(block.data);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(4);
    Counters before = counters();
    for (int seed = 1; seed <= 4; seed++) {
        threads.emplace_back(work, seed);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    Counters after = counters();
    EXPECT_EQ(after.usage, before.usage);
    EXPECT_EQ(after.allocations, before.allocations);
}

TEST_F(MemoryDeathTest, SecondDeleteOfAHeapBlockIsReported) {
    EXPECT_EXIT(
        {
            char *block = escape(new char[100]);
            char *neighbour = escape(new char[100]);
            delete[] escape(block);
            delete[] escape(block);
            delete[] neighbour;
        },
        testing::ExitedWithCode(1), "HeapChunk::deallocate\\(\\): chunk is not allocated\n");
}

// One byte past the block as its chunk sees it: the low byte of guard A. The block is made
// before the child process forks, so the expected trailer is known here.
TEST_F(MemoryDeathTest, WriteIntoTheTrailerIsReported) {
    unsigned char *block = escape(new unsigned char[80]);
    unsigned int size = reinterpret_cast<const HeapChunk *>(block - 16)->size;
    char message[256];
    snprintf(message, sizeof(message),
             "HeapChunk::deallocate\\(\\): memory corruption detected\n"
             "begin: 0xa110ca00 0xa110ca7e\nend:   0xb10c6a2d 0xb10c6a2d\nsize:  %08x %08x\n",
             size - 16, size - 16);
    EXPECT_EXIT(
        {
            escape(block)[size - 32] = 0;
            delete[] block;
        },
        testing::ExitedWithCode(1), message);
    delete[] block;
}

// A request that no machine can serve names its whole size, which no 32-bit count holds.
TEST_F(MemoryDeathTest, ARequestThatCannotBeServedNamesItsWholeSize) {
    EXPECT_EXIT(escape(new char[size_t(1) << 62]), testing::ExitedWithCode(1),
                "SystemAllocator::allocate\\(\\): can't allocate 4611686018427387936 bytes\n");
}

TEST_F(MemoryTest, AvailabilityGrantsSmallRequestsAndRefusesImpossibleOnes) {
    EXPECT_TRUE(Memory::isAvailable(0));
    EXPECT_TRUE(Memory::isAvailable(64 * MB));
    EXPECT_TRUE(Memory::isAvailable(65 * MB));
    EXPECT_FALSE(Memory::isAvailable(size_t(1) << 62));
    EXPECT_FALSE(Memory::isAvailable(SIZE_MAX));
}

TEST_F(MemoryDeathTest, DeleteOfAnAddressThatWasNeverAllocatedIsReported) {
    EXPECT_EXIT(
        {
            alignas(16) static unsigned char zeros[64];
            delete[] escape(zeros + 16);
        },
        testing::ExitedWithCode(1),
        "SystemAllocator::deallocate\\(\\): memory corruption detected\n"
        "begin: 0x00000000 0xa110ca7e\nend:   0x00000000 0xb10c6a2d\n");
}

} // namespace
