#include "corelib/SystemAllocator.h"

#include "corelib/Log.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct SystemHeader {
    unsigned int guardA;
    unsigned int distance;
    unsigned int size;
    unsigned int guardB;
};

static_assert(sizeof(SystemHeader) == 16);

// The header takes 16 bytes and aligning it at most 15 more.
constexpr size_t SYSTEM_OVERHEAD = 32;

} // namespace

void *SystemAllocator::allocate(size_t size) {
    bool fits = size <= SIZE_MAX - SYSTEM_OVERHEAD;
    void *memory = fits ? malloc(size + SYSTEM_OVERHEAD) : nullptr;
    if (memory == nullptr) {
        // The whole request, which can exceed every 32-bit count.
        Log::fatal("SystemAllocator::allocate(): can't allocate %llu bytes\n",
                   static_cast<unsigned long long>(fits ? size + SYSTEM_OVERHEAD : size));
    }
    uintptr_t address = (reinterpret_cast<uintptr_t>(memory) + 15) & ~uintptr_t(15);
    SystemHeader *header = reinterpret_cast<SystemHeader *>(address);
    unsigned char *block = reinterpret_cast<unsigned char *>(header + 1);
    header->guardA = MEMORY_GUARD_A;
    header->distance = static_cast<unsigned int>(block - static_cast<unsigned char *>(memory));
    header->size = static_cast<unsigned int>(size);
    header->guardB = MEMORY_GUARD_B;
    return block;
}

size_t SystemAllocator::deallocate(void *ptr) {
    SystemHeader *header = static_cast<SystemHeader *>(ptr) - 1;
    if (header->guardA != MEMORY_GUARD_A || header->guardB != MEMORY_GUARD_B) {
        Log::fatal("SystemAllocator::deallocate(): memory corruption detected\n"
                   "begin: 0x%08x 0x%08x\nend:   0x%08x 0x%08x\n",
                   header->guardA, MEMORY_GUARD_A, header->guardB, MEMORY_GUARD_B);
    }
    size_t size = header->size;
    // A second free of the same block then fails the guard check instead of reaching free().
    header->guardA = 0;
    free(static_cast<unsigned char *>(ptr) - header->distance);
    return size;
}
