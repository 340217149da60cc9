/* SystemAllocator: the platform's malloc behind a guarded header.
 *
 * Blocks that no pool serves (requests above 16 MB, and everything allocated while the engine
 * allocator is switched off) come from here. Each block is a malloc of size + 32 bytes; at its
 * first 16-byte aligned address sits a 16-byte header {guard A, distance from the malloc'd
 * address to the user block, size, guard B}, and the user block follows it, 16-byte aligned.
 *
 * Rules of use:
 * - Free only blocks that allocate() returned. deallocate() checks both guard words and ends the
 *   process with a message when either differs: that catches writes in front of the block and
 *   frees of addresses that were never ours.
 * - Running out of memory is fatal; allocate() never returns null.
 * - The stored size keeps the low 32 bits of the request.
 * - Thread-safe: malloc and free are.
 *
 * The guard words are shared with the trailers of heap chunks (HeapAllocator).
 */

#pragma once

#include <cstddef>

constexpr unsigned int MEMORY_GUARD_A = 0xA110CA7Eu;
constexpr unsigned int MEMORY_GUARD_B = 0xB10C6A2Du;

class SystemAllocator {
public:
    static void *allocate(size_t size);
    // Returns the size given to allocate().
    static size_t deallocate(void *ptr);
};
