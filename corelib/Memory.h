/* Memory: the engine allocator behind the global operator new and delete, and its reports.
 *
 * Once Memory::init has run, every new goes to the engine allocator: blocks of up to 64 bytes
 * come from fixed pools of 4, 8, 16, 32 and 64-byte blocks (FixedAllocator), blocks of up to
 * 1024 bytes, 16 KB and 16 MB from the small, medium and large heaps (HeapAllocator, rounded up
 * to 16 bytes), and larger ones from SystemAllocator. Before init and after shutdown new goes
 * to SystemAllocator; delete always finds the pool that owns a block, and a block that no pool
 * owns must carry a system header. Heap and system blocks are 16-byte aligned; fixed blocks
 * are aligned to their size (up to 16).
 *
 * Rules of use:
 * - new of 0 bytes gives a null pointer, also in the array and nothrow forms.
 * - Corruption found when a block is freed (overwritten guard words, a double free of a heap
 *   block, an address that was never allocated) ends the process with a message.
 * - init and shutdown switch the allocator on and off; call them on the main thread while no
 *   other thread allocates (engine start-up and shutdown). Everything else is thread-safe:
 *   one spin lock guards all allocator state.
 * - Over-aligned new (alignment above 16) always uses the platform's aligned allocation.
 * - Running out of memory inside new is fatal. A size that outside input chooses (a script's
 *   array size, a count read from a file) is first asked of isAvailable, and a request it
 *   denies is refused as that input's error instead of reaching the allocator.
 * - The product library (libVelorin_x86.so) keeps these operators to itself: they serve the
 *   engine's code only, and an application's new and delete stay its own. A block therefore
 *   never passes between the engine and the application (or the C++ library's compiled code)
 *   to be freed on the other side: the exported interface hands memory over through
 *   Velorin::Memory only. Programs that link the engine's objects or its internal library
 *   run wholly on the engine allocator.
 * - Builds with VELORIN_SYSTEM_MALLOC (the sanitizer build) keep the platform's new and delete,
 *   which pass every block straight to malloc and free so that the sanitizer sees it whole;
 *   the pools then stay empty and the counters at 0.
 *
 * The counters count pool blocks only: usage is the bytes handed out (block size for fixed
 * blocks, the rounded size for heap blocks), allocations the live pool blocks, and frame
 * allocations the pool allocations since getNumFrameAllocations was last called.
 */

#pragma once

#include <cstddef>

class Memory {
public:
    // Both return 1.
    static int init();
    static int shutdown();

    // Frees a block of a known size: the pool of that size is asked first.
    static void deallocate(void *ptr, size_t size);

    // Whether a block of that many bytes may be allocated now: at most the memory and swap that
    // the system reports available. Requests up to 64 MB are always granted without asking.
    static int isAvailable(size_t bytes);

    static size_t getMemoryUsage();
    static size_t getNumAllocations();
    // Resets the frame counter to 0.
    static size_t getNumFrameAllocations();
    // Bytes reserved by all chunks and pools.
    static size_t getHeapUsage();

    // The heap pools, the small heap's first, then the medium's, then the large's: 0 and null
    // for a number out of range.
    static int getNumHeapPools();
    static size_t getHeapPoolSize(int num);
    static void *getHeapPoolData(int num);

    // Reports through Log::message: the usage, and the usage of every pool with a map of
    // each heap pool.
    static void info();
    static void dump();
};
