/* Allocator<Type, NumObjects>: a class-level pool for objects created and deleted in numbers.
 *
 * A class derives from Allocator<Type, 128> to get its own operator new and delete: objects
 * come from chunks of NumObjects objects that the global operator new provides. A free object
 * stores in its first byte the index of the next free one, so there is no per-object header and
 * NumObjects is at most 255. The chunks last allocated from and last freed into are cached; a
 * delete that misses the free cache searches the chunk table outwards from it.
 *
 * Rules of use:
 * - Each Type has its own chunks and its own spin lock, so pools of different classes never
 *   contend. Objects may be created and deleted from any thread.
 * - Chunks are kept while any object lives; deleting the last object frees every chunk and the
 *   chunk table.
 * - A derived class of a different size is served by the global operator new; give Type a
 *   virtual destructor when such objects are deleted through a Type pointer.
 * - Arrays (new Type[n]) use the global operator new[].
 * - Deleting an address that no chunk holds ends the process.
 */

#pragma once

#include "corelib/Log.h"
#include "corelib/Memory.h"
#include "corelib/SpinLock.h"

#include <cstddef>
#include <new>

template <class Type, int NumObjects>
class Allocator {
    static_assert(NumObjects >= 1 && NumObjects <= 255, "a free index must fit in one byte");

public:
    static void *operator new(size_t size) {
        if (size != sizeof(Type)) {
            return ::operator new(size);
        }
        static_assert(alignof(Type) <= 16, "chunks are 16-byte aligned");
        SpinLockGuard guard(lock);
        return allocate();
    }

    static void operator delete(void *ptr, size_t size) {
        if (ptr == nullptr) {
            return;
        }
        if (size != sizeof(Type)) {
            ::operator delete(ptr);
            return;
        }
        SpinLockGuard guard(lock);
        deallocate(static_cast<unsigned char *>(ptr));
    }

    static int getNumChunks() {
        SpinLockGuard guard(lock);
        return numChunks;
    }

    static int getNumObjects() {
        SpinLockGuard guard(lock);
        return numObjects;
    }

private:
    struct Chunk {
        unsigned char *first;
        unsigned char *end; // first + NumObjects objects
        unsigned char firstFree;
        unsigned char numFree;

        bool holds(const unsigned char *ptr) const { return ptr >= first && ptr < end; }
    };

    static constexpr size_t CHUNK_BYTES = sizeof(Type) * NumObjects;

    static void *allocate() {
        Chunk *chunk = allocCache;
        if (chunk == nullptr || chunk->numFree == 0) {
            chunk = findFree();
            if (chunk == nullptr) {
                chunk = createChunk();
            }
            allocCache = chunk;
        }
        unsigned char *object = chunk->first + chunk->firstFree * sizeof(Type);
        chunk->firstFree = *object;
        chunk->numFree--;
        numObjects++;
        return object;
    }

    static void deallocate(unsigned char *object) {
        Chunk *chunk = findOwner(object);
        if (chunk == nullptr) {
            Log::fatal("Allocator::deallocate(): bad pointer\n");
        }
        freeCache = chunk;
        *object = chunk->firstFree;
        chunk->firstFree = static_cast<unsigned char>((object - chunk->first) / sizeof(Type));
        chunk->numFree++;
        if (--numObjects == 0) {
            releaseAll();
        }
    }

    static Chunk *findFree() {
        for (int i = 0; i < numChunks; i++) {
            if (chunks[i].numFree != 0) {
                return &chunks[i];
            }
        }
        return nullptr;
    }

    static Chunk *createChunk() {
        if (numChunks == capacity) {
            grow();
        }
        Chunk *chunk = &chunks[numChunks++];
        chunk->first = static_cast<unsigned char *>(::operator new(CHUNK_BYTES));
        chunk->end = chunk->first + CHUNK_BYTES;
        chunk->firstFree = 0;
        chunk->numFree = NumObjects;
        for (int i = 0; i < NumObjects; i++) {
            chunk->first[i * sizeof(Type)] = static_cast<unsigned char>(i + 1);
        }
        freeCache = nullptr;
        return chunk;
    }

    static void grow() {
        int grown = capacity * 2 + 1;
        Chunk *table = static_cast<Chunk *>(::operator new(sizeof(Chunk) * grown));
        for (int i = 0; i < numChunks; i++) {
            table[i] = chunks[i];
        }
        Memory::deallocate(chunks, sizeof(Chunk) * capacity);
        chunks = table;
        capacity = grown;
    }

    // The free cache first, then outwards from it (or from the middle chunk), alternately one
    // step down and one step up: objects freed together tend to lie in neighbouring chunks.
    static Chunk *findOwner(const unsigned char *object) {
        int start = freeCache != nullptr ? static_cast<int>(freeCache - chunks) : numChunks / 2;
        for (int step = 0; step <= numChunks; step++) {
            int below = start - step;
            int above = start + step;
            if (below >= 0 && below < numChunks && chunks[below].holds(object)) {
                return &chunks[below];
            }
            if (step > 0 && above < numChunks && chunks[above].holds(object)) {
                return &chunks[above];
            }
        }
        return nullptr;
    }

    static void releaseAll() {
        for (int i = 0; i < numChunks; i++) {
            Memory::deallocate(chunks[i].first, CHUNK_BYTES);
        }
        Memory::deallocate(chunks, sizeof(Chunk) * capacity);
        chunks = nullptr;
        numChunks = 0;
        capacity = 0;
        allocCache = nullptr;
        freeCache = nullptr;
    }

    static inline SpinLock lock;
    static inline Chunk *chunks = nullptr;
    static inline int numChunks = 0;
    static inline int capacity = 0;
    static inline Chunk *allocCache = nullptr;
    static inline Chunk *freeCache = nullptr;
    static inline int numObjects = 0;
};
