/*
 * Checks that blocks are aligned to 16 bytes and give their size back when freed, and that freeing
 * a block whose guard words are damaged or absent ends the process with a report of both guards.
 */
#include "corelib/SystemAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(SystemAllocatorTest, BlocksAreAlignedWritableAndRememberTheirSize) {
    // Size 0 must still give a block that can be freed, and 15, 16 and 17 surround the alignment
    // step.
    const size_t sizes[] = {0, 1, 15, 16, 17, 1000, 20 << 20};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        unsigned char *block = static_cast<unsigned char *>(SystemAllocator::allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        memset(block, 0x5a, size);
        EXPECT_EQ(SystemAllocator::deallocate(block), size);
    }
}

TEST(SystemAllocatorDeathTest, OverwrittenHeaderIsReported) {
    // The statement runs in a child process, so its exit leaves this test running. Each report
    // line shows the found value, then the expected one.
    EXPECT_EXIT(
        {
            unsigned char *block = static_cast<unsigned char *>(SystemAllocator::allocate(32));
            block[-1] = 0; // the top byte of guard B
            SystemAllocator::deallocate(block);
        },
        testing::ExitedWithCode(1),
        "SystemAllocator::deallocate\\(\\): memory corruption detected\n"
        "begin: 0xa110ca7e 0xa110ca7e\nend:   0x000c6a2d 0xb10c6a2d\n");
}

// Starting 16 bytes into the array keeps the bytes in front readable, and both guards read as
// zero.
TEST(SystemAllocatorDeathTest, AddressWithoutHeaderIsReported) {
    EXPECT_EXIT(
        {
            alignas(16) static unsigned char zeros[64];
            SystemAllocator::deallocate(zeros + 16);
        },
        testing::ExitedWithCode(1),
        "SystemAllocator::deallocate\\(\\): memory corruption detected\n"
        "begin: 0x00000000 0xa110ca7e\nend:   0x00000000 0xb10c6a2d\n");
}

} // namespace
