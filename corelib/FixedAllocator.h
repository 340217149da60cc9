/* FixedAllocator: pools of equal-size blocks for the engine's smallest allocations.
 *
 * A FixedAllocator hands out blocks of one size (the engine uses 4, 8, 16, 32 and 64 bytes)
 * from chunks of 255 blocks each. Blocks carry no header: a free block stores in its first
 * byte the index of the next free block, so a chunk holds at most 255 blocks and index 255
 * means "none". The chunk array is kept sorted by address, so the chunk that owns an address
 * is found by a binary search; the chunks last allocated from and last freed into are cached.
 *
 * Rules of use:
 * - Ask contains() before deallocate(): deallocate() of an address that no chunk owns, or that
 *   is not the start of a block, ends the process ("bad pointer").
 * - A chunk whose blocks are all free again is released at once. Growing or shrinking the
 *   array clears the caches, because they point into it.
 * - Blocks are aligned to their size up to 16 bytes: 4- and 8-byte blocks are not 16-aligned.
 * - Not thread-safe: the engine allocator calls it under its lock.
 * - Running out of memory is fatal.
 */

#pragma once

#include <cstddef>

struct FixedChunk {
    unsigned char *memory; // as malloc returned it
    unsigned char *begin;  // first block, 16-byte aligned
    unsigned char *end;    // begin + block size x blocks
    unsigned char firstFree;
    unsigned char numFree;

    void init(int blockSize, int numBlocks);
    void release();
    void *allocate(int blockSize);
    void deallocate(void *ptr, int blockSize);
    bool holds(const void *ptr) const { return ptr >= begin && ptr < end; }
    // Whether the free list has exactly numFree distinct blocks in range.
    bool check(int numBlocks) const;
};

class FixedAllocator {
public:
    static constexpr int MAX_BLOCKS = 255;

    explicit FixedAllocator(int blockSize, int numBlocks = MAX_BLOCKS);
    ~FixedAllocator();
    FixedAllocator(const FixedAllocator &) = delete;
    FixedAllocator &operator=(const FixedAllocator &) = delete;

    void *allocate();
    void deallocate(void *ptr);
    // Whether a chunk owns ptr; a hit becomes the free cache.
    bool contains(const void *ptr);
    // Releases the chunks whose blocks are all free.
    void trim();

    int getBlockSize() const { return blockSize; }
    int getNumChunks() const { return count; }
    int getNumBlocks() const { return count * numBlocks; }
    int getNumUsedBlocks() const;
    size_t getReserved() const { return size_t(count) * numBlocks * blockSize; }

    // Whether the chunks are sorted, disjoint and their free lists sound.
    bool check() const;

private:
    FixedChunk *findFree();
    FixedChunk *insert(const FixedChunk &chunk);
    void remove(FixedChunk *chunk);
    int lowerBound(const void *ptr) const;

    int blockSize;
    unsigned char numBlocks;
    int capacity;
    int count;
    FixedChunk *chunks;
    FixedChunk *allocCache;
    FixedChunk *freeCache;
};
