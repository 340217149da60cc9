/* HeapAllocator: big pools carved into coalescing chunks, for medium and large blocks.
 *
 * A HeapAllocator owns pools of one size (the engine uses 16 and 32 MB). Each pool is a chain of
 * chunks that tile it without gaps; free chunks are also linked in a free list. A chunk has a
 * 16-byte header {size, free flag, physical previous, physical next}; the user block follows the
 * header, and an allocated chunk ends with a 16-byte trailer {guard A, size - 16, request,
 * guard B}. A request of n bytes (n a multiple of 16) therefore takes a chunk of r = n + 32.
 *
 * - Allocation is best fit over the free list (the earliest chunk wins ties). A chunk of size s
 *   is split only when r + r / 2 < s; the remainder takes the chunk's place in the free list.
 * - A freed chunk merges with free neighbours at once, so two free chunks are never adjacent.
 *   Merged into its predecessor, the predecessor keeps its place in the free list; absorbing
 *   only its successor, it takes the successor's place; otherwise it goes to the list's head.
 * - A pool that becomes one free chunk again is released; the last pool moves into its slot.
 *
 * Links inside a pool are 32-bit byte offsets from the pool's start (pools stay far below
 * 4 GB), which keeps the header at 16 bytes and every user block 16-byte aligned.
 *
 * Rules of use:
 * - Ask contains() before deallocate(). Freeing an address outside every pool or not at a user
 *   block, a chunk that is already free, or a chunk whose trailer was overwritten ends the
 *   process with a message.
 * - Not thread-safe: the engine allocator calls it under its lock.
 * - Running out of memory is fatal; a request larger than a pool gives null.
 */

#pragma once

#include <cstddef>

struct HeapPool;

struct HeapChunk {
    static constexpr unsigned int NONE = 0xffffffffu;
    static constexpr unsigned int HEADER = 16;
    // Header and trailer.
    static constexpr unsigned int OVERHEAD = 32;

    unsigned int size; // header and trailer included
    unsigned int isFree;
    unsigned int prev; // physical neighbours
    unsigned int next;
    // Free chunks only: the free list. In an allocated chunk the user block starts here.
    unsigned int prevFree;
    unsigned int nextFree;

    void *allocate(HeapPool &pool, unsigned int request);
    // Returns the request minus the overhead: the rounded size the user asked for.
    size_t deallocate(HeapPool &pool);

    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(this); }
    const unsigned char *bytes() const { return reinterpret_cast<const unsigned char *>(this); }
};

struct HeapTrailer {
    unsigned int guardA;
    unsigned int offset; // chunk size - 16
    unsigned int request;
    unsigned int guardB;
};

struct HeapPoolStats {
    int numChunks;
    int numAllocated;
    size_t allocatedBytes;
};

struct HeapPool {
    unsigned char *memory; // as malloc returned it: pool size + 16 bytes
    unsigned char *begin;  // 16-byte aligned
    unsigned char *end;
    HeapChunk *first;
    HeapChunk *freeHead;

    void init(size_t size);
    void release();
    void *allocate(unsigned int request);
    size_t deallocate(void *ptr);

    bool holds(const void *ptr) const { return ptr >= begin && ptr < end; }
    size_t getSize() const { return static_cast<size_t>(end - begin); }
    bool isEmpty() const { return first->isFree && first->next == HeapChunk::NONE; }

    HeapChunk *at(unsigned int offset) const {
        return offset == HeapChunk::NONE ? nullptr : reinterpret_cast<HeapChunk *>(begin + offset);
    }
    unsigned int offsetOf(const HeapChunk *chunk) const {
        return chunk == nullptr ? HeapChunk::NONE
                                : static_cast<unsigned int>(chunk->bytes() - begin);
    }
    HeapTrailer *trailerOf(HeapChunk *chunk) const {
        return reinterpret_cast<HeapTrailer *>(chunk->bytes() + chunk->size - sizeof(HeapTrailer));
    }

    // Free-list edits.
    void pushFree(HeapChunk *chunk);
    void unlinkFree(HeapChunk *chunk);
    void replaceFree(HeapChunk *old, HeapChunk *chunk);

    HeapPoolStats getStats() const;
    // Counts the allocated chunks that overlap each of `cells` equal cells of the byte range
    // [from, from + size) (counts saturate at 255); returns the allocated bytes in the range.
    size_t map(size_t from, size_t size, int cells, unsigned char *counts) const;
    // Whether the chain tiles the pool, no two free chunks touch, every allocated trailer is
    // intact and the free list holds exactly the free chunks.
    bool check() const;
};

class HeapAllocator {
public:
    explicit HeapAllocator(size_t poolSize);
    ~HeapAllocator();
    HeapAllocator(const HeapAllocator &) = delete;
    HeapAllocator &operator=(const HeapAllocator &) = delete;

    // size: a multiple of 16.
    void *allocate(size_t size);
    // Returns the rounded size of the freed block.
    size_t deallocate(void *ptr);
    // Whether a pool owns ptr; a hit becomes the free cache.
    bool contains(const void *ptr);
    // Releases the pools that are entirely free.
    void trim();

    size_t getPoolSize() const { return poolSize; }
    int getNumPools() const { return count; }
    const HeapPool &getPool(int num) const { return pools[num]; }

    bool check() const;

private:
    HeapPool *createPool();
    void removePool(HeapPool *pool);

    size_t poolSize;
    int capacity;
    int count;
    HeapPool *pools;
    HeapPool *allocCache;
    HeapPool *freeCache;
};
