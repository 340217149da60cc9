/*
 * Serves equal-size blocks from an address-sorted array of chunks, each threading its free blocks
 * by index through their own first bytes. allocate() takes from the cached chunk, else the first
 * with space, else inserts a fresh one. deallocate() relies on contains() to leave the owning
 * chunk in a cache, pushes the block back and removes a chunk that has become wholly free. Both
 * caches point into the array, so code that moves chunks within it has to reset or reassign them.
 */
#include "corelib/FixedAllocator.h"

#include "corelib/Log.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

void FixedChunk::init(int blockSize, int numBlocks) {
    // The 16 spare bytes leave room to round the start up by at most 15: 255 blocks of 16 bytes
    // take 4080 + 16 = 4096.
    int size = blockSize * numBlocks + 16;
    memory = static_cast<unsigned char *>(malloc(size));
    if (memory == nullptr) {
        Log::fatal("FixedChunk::init(): can't allocate %d bytes\n", size);
    }
    begin = reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(memory) + 15) &
                                              ~uintptr_t(15));
    end = begin + blockSize * numBlocks;
    firstFree = 0;
    numFree = static_cast<unsigned char>(numBlocks);
    for (int i = 0; i < numBlocks; i++) {
        // Block i names block i + 1. The last one stores numBlocks, which is no valid index, but
        // numFree reaches zero before it would be followed.
        begin[i * blockSize] = static_cast<unsigned char>(i + 1);
    }
}

void FixedChunk::release() {
    free(memory);
}

// Requires numFree above zero, since a full chunk's firstFree is not a block index.
void *FixedChunk::allocate(int blockSize) {
    unsigned char *block = begin + firstFree * blockSize;
    firstFree = *block;
    numFree--;
    return block;
}

void FixedChunk::deallocate(void *ptr, int blockSize) {
    unsigned char *block = static_cast<unsigned char *>(ptr);
    *block = firstFree;
    // Turns the address back into an index: with 16-byte blocks, begin + 48 gives 3. The block now
    // heads the list, so it is the next one handed out.
    firstFree = static_cast<unsigned char>((block - begin) / blockSize);
    numFree++;
}

bool FixedChunk::check(int numBlocks) const {
    int blockSize = static_cast<int>(end - begin) / numBlocks;
    bool seen[256] = {};
    int index = firstFree;
    for (int i = 0; i < numFree; i++) {
        // A repeated index means the list loops. Testing the range first keeps both seen and the
        // block read below in bounds.
        if (index >= numBlocks || seen[index]) {
            return false;
        }
        seen[index] = true;
        index = begin[index * blockSize];
    }
    return numFree <= numBlocks;
}

FixedAllocator::FixedAllocator(int blockSize, int numBlocks)
    : blockSize(blockSize), numBlocks(static_cast<unsigned char>(numBlocks)), capacity(0), count(0),
      chunks(nullptr), allocCache(nullptr), freeCache(nullptr) {
    assert(numBlocks >= 1 && numBlocks <= MAX_BLOCKS);
}

FixedAllocator::~FixedAllocator() {
    for (int i = 0; i < count; i++) {
        chunks[i].release();
    }
    free(chunks);
}

void *FixedAllocator::allocate() {
    FixedChunk *chunk = allocCache;
    if (chunk == nullptr || chunk->numFree == 0) {
        chunk = findFree();
        if (chunk == nullptr) {
            FixedChunk fresh;
            fresh.init(blockSize, numBlocks);
            // FixedChunk has no destructor, so copying fresh into the array hands over its memory.
            chunk = insert(fresh);
        }
        allocCache = chunk;
    }
    void *block = chunk->allocate(blockSize);
    assert(chunk->check(numBlocks));
    return block;
}

void FixedAllocator::deallocate(void *ptr) {
    if (!contains(ptr)) {
        Log::fatal("FixedAllocator::deallocate(): bad pointer\n");
    }
    // contains() leaves freeCache alone when allocCache already holds the address, so the same
    // test is repeated here to find which cache owns it.
    FixedChunk *chunk = allocCache != nullptr && allocCache->holds(ptr) ? allocCache : freeCache;
    if ((static_cast<const unsigned char *>(ptr) - chunk->begin) % blockSize != 0) {
        Log::fatal("FixedAllocator::deallocate(): bad pointer\n");
    }
    chunk->deallocate(ptr, blockSize);
    assert(chunk->check(numBlocks));
    if (chunk->numFree == numBlocks) {
        remove(chunk);
    }
}

bool FixedAllocator::contains(const void *ptr) {
    if (allocCache != nullptr && allocCache->holds(ptr)) {
        return true;
    }
    if (freeCache != nullptr && freeCache->holds(ptr)) {
        return true;
    }
    int index = lowerBound(ptr);
    if (index < 0 || !chunks[index].holds(ptr)) {
        return false;
    }
    freeCache = &chunks[index];
    return true;
}

void FixedAllocator::trim() {
    int kept = 0;
    for (int i = 0; i < count; i++) {
        if (chunks[i].numFree == numBlocks) {
            chunks[i].release();
        } else {
            // Survivors slide down in order, so the array stays sorted for lowerBound().
            chunks[kept++] = chunks[i];
        }
    }
    count = kept;
    allocCache = nullptr;
    freeCache = nullptr;
}

int FixedAllocator::getNumUsedBlocks() const {
    int used = 0;
    for (int i = 0; i < count; i++) {
        used += numBlocks - chunks[i].numFree;
    }
    return used;
}

bool FixedAllocator::check() const {
    for (int i = 0; i < count; i++) {
        if (chunks[i].end - chunks[i].begin != blockSize * numBlocks ||
            !chunks[i].check(numBlocks)) {
            return false;
        }
        if (i > 0 && chunks[i - 1].end > chunks[i].begin) {
            return false;
        }
    }
    return true;
}

FixedChunk *FixedAllocator::findFree() {
    for (int i = 0; i < count; i++) {
        if (chunks[i].numFree != 0) {
            return &chunks[i];
        }
    }
    return nullptr;
}

FixedChunk *FixedAllocator::insert(const FixedChunk &chunk) {
    if (count == capacity) {
        int grown = capacity * 2 + 1;
        size_t bytes = sizeof(FixedChunk) * grown;
        FixedChunk *array = static_cast<FixedChunk *>(realloc(chunks, bytes));
        if (array == nullptr) {
            Log::fatal("FixedAllocator::allocate(): can't allocate %d bytes\n",
                       static_cast<int>(bytes));
        }
        chunks = array;
        capacity = grown;
        allocCache = nullptr;
    }
    // Shifting moves the chunks under the free cache, so it no longer names the chunk it did.
    freeCache = nullptr;
    // Chunks at 0x1000 and 0x3000 with a new one at 0x2000 give slot 1, and one chunk shifts up.
    // An empty array gives -1 + 1 = 0.
    int index = lowerBound(chunk.begin) + 1;
    memmove(chunks + index + 1, chunks + index, sizeof(FixedChunk) * (count - index));
    chunks[index] = chunk;
    count++;
    return &chunks[index];
}

void FixedAllocator::remove(FixedChunk *chunk) {
    chunk->release();
    int index = static_cast<int>(chunk - chunks);
    memmove(chunks + index, chunks + index + 1, sizeof(FixedChunk) * (count - index - 1));
    count--;
    allocCache = nullptr;
    freeCache = nullptr;
}

// The index of the last chunk that begins at or below ptr, or -1.
int FixedAllocator::lowerBound(const void *ptr) const {
    // Chunks before low begin at or below ptr, and those from high on begin above it. For starts
    // 100, 200, 300 and ptr 250, low goes 0, 2 and high 3, 2, giving index 1.
    int low = 0;
    int high = count;
    while (low < high) {
        int middle = (low + high) / 2;
        if (chunks[middle].begin <= ptr) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low - 1;
}
