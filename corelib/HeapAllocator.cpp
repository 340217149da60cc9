/*
 * Carves large pools into chunks, splitting them on allocation and joining free neighbours on
 * release. HeapAllocator picks a pool, HeapPool searches its free list, and HeapChunk edits the
 * physical chain and writes or verifies the trailer. On release, contains() sets freeCache,
 * deallocate() works on that pool, and an emptied pool leaves the array. A chunk's size locates
 * its trailer, so it has to be right before the trailer is touched. Pool records move within the
 * array but chunk memory does not, so only the cache pointers go stale.
 */
#include "corelib/HeapAllocator.h"

#include "corelib/Log.h"
#include "corelib/SystemAllocator.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>

static_assert(sizeof(HeapTrailer) == 16);

// The walk of a whole pool after every allocation and release runs in the allocator's own tests
// (memory_tests defines VELORIN_HEAP_CHECKS). Everywhere else it made each operation cost as
// much as the pool is long: the engine's tests on the engine allocator ran for minutes, and
// corruption is still caught by the guards when a block is freed.
#ifdef VELORIN_HEAP_CHECKS
#define HEAP_CHECK(pool) assert((pool).check())
#else
#define HEAP_CHECK(pool) ((void)0)
#endif

namespace {

[[noreturn]] void reportCorruption(const HeapTrailer &found, unsigned int expectedOffset) {
    Log::fatal("HeapChunk::deallocate(): memory corruption detected\n"
               "begin: 0x%08x 0x%08x\nend:   0x%08x 0x%08x\nsize:  %08x %08x\n",
               found.guardA, MEMORY_GUARD_A, found.guardB, MEMORY_GUARD_B, found.offset,
               expectedOffset);
}

bool intact(const HeapTrailer &trailer, unsigned int size) {
    return trailer.guardA == MEMORY_GUARD_A && trailer.guardB == MEMORY_GUARD_B &&
           trailer.offset == size - sizeof(HeapTrailer);
}

// Joins chunk, the physical successor of into, to it.
void merge(HeapPool &pool, HeapChunk *into, HeapChunk *chunk) {
    // Only the physical chain changes here. The free list is left to the caller, who knows which
    // of the two chunks was listed.
    into->size += chunk->size;
    into->next = chunk->next;
    if (HeapChunk *after = pool.at(chunk->next)) {
        after->prev = pool.offsetOf(into);
    }
}

} // namespace

void *HeapChunk::allocate(HeapPool &pool, unsigned int request) {
    // For a request of 64, a chunk of 96 is given whole, while 112 splits into 64 and 48. As sizes
    // are multiples of 16 and a request is at least 32, the remainder is at least 32 too, which is
    // room for a header and the free links.
    if (request + request / 2 < size) {
        HeapChunk *rest = reinterpret_cast<HeapChunk *>(bytes() + request);
        rest->size = size - request;
        rest->isFree = 1;
        rest->prev = pool.offsetOf(this);
        rest->next = next;
        if (HeapChunk *after = pool.at(next)) {
            after->prev = pool.offsetOf(rest);
        }
        next = pool.offsetOf(rest);
        size = request;
        pool.replaceFree(this, rest);
    } else {
        pool.unlinkFree(this);
    }
    // The free links must be finished with by now: in a 32-byte chunk the trailer written next
    // lies over them. The trailer also needs the final size to find its place.
    isFree = 0;
    *pool.trailerOf(this) = {MEMORY_GUARD_A, size - 16, request, MEMORY_GUARD_B};
    return bytes() + HEADER;
}

size_t HeapChunk::deallocate(HeapPool &pool) {
    if (isFree) {
        Log::fatal("HeapChunk::deallocate(): chunk is not allocated\n");
    }
    // A size that leaves the pool cannot lead to a trailer: report it as an unreadable one.
    if (size < OVERHEAD || size % 16 != 0 || size > pool.getSize() - pool.offsetOf(this)) {
        reportCorruption(HeapTrailer{0, 0, 0, 0}, size - 16);
    }
    const HeapTrailer &trailer = *pool.trailerOf(this);
    if (!intact(trailer, size)) {
        reportCorruption(trailer, size - 16);
    }
    // An unsplit chunk can exceed its request: a chunk of 96 taken for a request of 64 returns 32,
    // not 64.
    size_t result = trailer.request - OVERHEAD;
    isFree = 1;
    HeapChunk *before = pool.at(prev);
    HeapChunk *after = pool.at(next);
    if (before != nullptr && before->isFree) {
        // The predecessor is already listed and this chunk is not, so only a free successor has to
        // leave the list. Free 64, freed 96 and free 128 become one chunk of 288.
        merge(pool, before, this);
        if (after != nullptr && after->isFree) {
            pool.unlinkFree(after);
            merge(pool, before, after);
        }
    } else if (after != nullptr && after->isFree) {
        // The successor's header ends up inside the merged chunk, so its list position has to pass
        // to this one.
        pool.replaceFree(after, this);
        merge(pool, this, after);
    } else {
        pool.pushFree(this);
    }
    return result;
}

void HeapPool::init(size_t size) {
    memory = static_cast<unsigned char *>(malloc(size + 16));
    if (memory == nullptr) {
        Log::fatal("HeapPool::init(): can't allocate %d bytes\n", static_cast<int>(size + 16));
    }
    // Rounds up to a multiple of 16, so 0x1008 becomes 0x1010. The original pointer stays in
    // memory because free() needs it.
    begin = reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(memory) + 15) &
                                              ~uintptr_t(15));
    end = begin + size;
    first = reinterpret_cast<HeapChunk *>(begin);
    first->size = static_cast<unsigned int>(size);
    first->isFree = 1;
    first->prev = HeapChunk::NONE;
    first->next = HeapChunk::NONE;
    first->prevFree = HeapChunk::NONE;
    first->nextFree = HeapChunk::NONE;
    freeHead = first;
}

void HeapPool::release() {
    free(memory);
}

void *HeapPool::allocate(unsigned int request) {
    HeapChunk *best = nullptr;
    for (HeapChunk *chunk = freeHead; chunk != nullptr; chunk = at(chunk->nextFree)) {
        // The strict comparison keeps the earliest of equal chunks, and an exact fit ends the
        // search since nothing can beat it. With 128, 64, 64 listed and a request of 64, the
        // second is taken.
        if (chunk->size >= request && (best == nullptr || chunk->size < best->size)) {
            best = chunk;
            if (chunk->size == request) {
                break;
            }
        }
    }
    void *block = best != nullptr ? best->allocate(*this, request) : nullptr;
    HEAP_CHECK(*this);
    return block;
}

size_t HeapPool::deallocate(void *ptr) {
    HeapChunk *chunk = reinterpret_cast<HeapChunk *>(static_cast<unsigned char *>(ptr) - 16);
    size_t size = chunk->deallocate(*this);
    HEAP_CHECK(*this);
    return size;
}

void HeapPool::pushFree(HeapChunk *chunk) {
    chunk->prevFree = HeapChunk::NONE;
    chunk->nextFree = offsetOf(freeHead);
    if (freeHead != nullptr) {
        freeHead->prevFree = offsetOf(chunk);
    }
    freeHead = chunk;
}

void HeapPool::unlinkFree(HeapChunk *chunk) {
    HeapChunk *before = at(chunk->prevFree);
    HeapChunk *after = at(chunk->nextFree);
    if (before != nullptr) {
        before->nextFree = chunk->nextFree;
    } else {
        freeHead = after;
    }
    if (after != nullptr) {
        after->prevFree = chunk->prevFree;
    }
}

void HeapPool::replaceFree(HeapChunk *old, HeapChunk *chunk) {
    // The links of chunk are overwritten without being read, so it must not be in the list
    // already.
    chunk->prevFree = old->prevFree;
    chunk->nextFree = old->nextFree;
    if (HeapChunk *before = at(chunk->prevFree)) {
        before->nextFree = offsetOf(chunk);
    } else {
        freeHead = chunk;
    }
    if (HeapChunk *after = at(chunk->nextFree)) {
        after->prevFree = offsetOf(chunk);
    }
}

HeapPoolStats HeapPool::getStats() const {
    HeapPoolStats stats = {0, 0, 0};
    for (HeapChunk *chunk = first; chunk != nullptr; chunk = at(chunk->next)) {
        stats.numChunks++;
        if (!chunk->isFree) {
            stats.numAllocated++;
            stats.allocatedBytes += chunk->size;
        }
    }
    return stats;
}

size_t HeapPool::map(size_t from, size_t size, int cells, unsigned char *counts) const {
    // size has to be a non-zero multiple of cells, so that the last index stays below cells.
    // counts is added to, not cleared.
    size_t width = size / cells;
    size_t to = from + size;
    size_t bytes = 0;
    for (HeapChunk *chunk = first; chunk != nullptr; chunk = at(chunk->next)) {
        size_t low = std::max<size_t>(offsetOf(chunk), from);
        size_t high = std::min<size_t>(offsetOf(chunk) + chunk->size, to);
        if (chunk->isFree || low >= high) {
            continue;
        }
        bytes += high - low;
        // high is exclusive, hence the - 1. With 256-byte cells from 0, a chunk covering 200 to
        // 300 counts in cells 0 and 1 and adds 100 bytes, while one ending at 256 stays out of
        // cell 1.
        for (size_t cell = (low - from) / width; cell <= (high - 1 - from) / width; cell++) {
            counts[cell] += counts[cell] < 255;
        }
    }
    return bytes;
}

bool HeapPool::check() const {
    int numFree = 0;
    unsigned int prevOffset = HeapChunk::NONE;
    bool prevFree = false;
    for (HeapChunk *chunk = first; chunk != nullptr; chunk = at(chunk->next)) {
        size_t offset = offsetOf(chunk);
        size_t after = offset + chunk->size;
        // Each next must equal the end of its chunk. With the minimum size tested below, offsets
        // keep rising, so the walk is sure to end.
        bool tiled = chunk->next == HeapChunk::NONE ? after == getSize() : after == chunk->next;
        if (chunk->prev != prevOffset || chunk->size < HeapChunk::OVERHEAD ||
            chunk->size % 16 != 0 || !tiled || chunk->isFree > 1) {
            return false;
        }
        // The trailer is read only after size has passed the tests above, since size locates it.
        if (chunk->isFree ? prevFree : !intact(*trailerOf(chunk), chunk->size)) {
            return false;
        }
        numFree += chunk->isFree;
        prevFree = chunk->isFree;
        prevOffset = static_cast<unsigned int>(offset);
    }
    int listed = 0;
    unsigned int prevListed = HeapChunk::NONE;
    for (HeapChunk *chunk = freeHead; chunk != nullptr; chunk = at(chunk->nextFree)) {
        // Back links must agree, and the count stops a looped list. Finding as many entries as the
        // chain has free chunks then means none is missing.
        if (!chunk->isFree || chunk->prevFree != prevListed || ++listed > numFree) {
            return false;
        }
        prevListed = offsetOf(chunk);
    }
    return listed == numFree;
}

HeapAllocator::HeapAllocator(size_t poolSize)
    : poolSize(poolSize), capacity(0), count(0), pools(nullptr), allocCache(nullptr),
      freeCache(nullptr) {}

HeapAllocator::~HeapAllocator() {
    for (int i = 0; i < count; i++) {
        pools[i].release();
    }
    free(pools);
}

void *HeapAllocator::allocate(size_t size) {
    // Subtracting from poolSize avoids the wrap that size + OVERHEAD could have for a huge size.
    if (size > poolSize - HeapChunk::OVERHEAD) {
        return nullptr;
    }
    unsigned int request = static_cast<unsigned int>(size + HeapChunk::OVERHEAD);
    if (allocCache != nullptr) {
        if (void *block = allocCache->allocate(request)) {
            return block;
        }
    }
    for (int i = 0; i < count; i++) {
        if (&pools[i] == allocCache) {
            continue;
        }
        if (void *block = pools[i].allocate(request)) {
            allocCache = &pools[i];
            return block;
        }
    }
    allocCache = createPool();
    // The new pool is one free chunk of poolSize bytes and request is at most that, so this finds
    // room.
    return allocCache->allocate(request);
}

size_t HeapAllocator::deallocate(void *ptr) {
    if (!contains(ptr)) {
        Log::fatal("HeapAllocator::deallocate(): bad pointer\n");
    }
    HeapPool *pool = freeCache;
    size_t offset = static_cast<unsigned char *>(ptr) - pool->begin;
    if (offset < HeapChunk::HEADER || offset % 16 != 0) {
        Log::fatal("HeapAllocator::deallocate(): bad pointer\n");
    }
    size_t size = pool->deallocate(ptr);
    if (pool->isEmpty()) {
        removePool(pool);
    }
    return size;
}

bool HeapAllocator::contains(const void *ptr) {
    if (freeCache != nullptr && freeCache->holds(ptr)) {
        return true;
    }
    for (int i = 0; i < count; i++) {
        if (pools[i].holds(ptr)) {
            freeCache = &pools[i];
            return true;
        }
    }
    return false;
}

void HeapAllocator::trim() {
    for (int i = 0; i < count;) {
        if (pools[i].isEmpty()) {
            // i stays put because the last pool now occupies this slot and has yet to be tested.
            removePool(&pools[i]);
        } else {
            i++;
        }
    }
    allocCache = nullptr;
    freeCache = nullptr;
}

bool HeapAllocator::check() const {
    for (int i = 0; i < count; i++) {
        if (!pools[i].check()) {
            return false;
        }
    }
    return true;
}

HeapPool *HeapAllocator::createPool() {
    if (count == capacity) {
        // Capacity goes 0, 1, 3, 7. realloc() may move the pool records bytewise, which works
        // because they hold plain pointers to separately allocated memory.
        int grown = capacity * 2 + 1;
        size_t bytes = sizeof(HeapPool) * grown;
        HeapPool *array = static_cast<HeapPool *>(realloc(pools, bytes));
        if (array == nullptr) {
            Log::fatal("HeapAllocator::allocate(): can't allocate %d bytes\n",
                       static_cast<int>(bytes));
        }
        pools = array;
        capacity = grown;
        allocCache = nullptr;
        freeCache = nullptr;
    }
    HeapPool *pool = &pools[count++];
    pool->init(poolSize);
    return pool;
}

// The last pool moves into the freed slot, so both caches may now name another pool.
void HeapAllocator::removePool(HeapPool *pool) {
    // When pool is itself the last one, the copy below is onto itself and the lower count alone
    // drops it.
    pool->release();
    *pool = pools[--count];
    allocCache = nullptr;
    freeCache = nullptr;
}
