// The block pool of exported script values.

#include "api/VariablePool.h"

#include "corelib/Log.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Velorin {

// Rounds the block size up to a multiple of the alignment, so that each block of a chunk starts
// aligned: size 20 with alignment 16 gives (20 + 15) / 16 * 16 = 32. The alignment must not be 0,
// as it is the divisor.
VariablePool::VariablePool(size_t block_size, size_t block_align)
    : block_size((block_size + block_align - 1) / block_align * block_align),
      block_align(block_align) {}

VariablePool::~VariablePool() {
    release_all();
}

void *VariablePool::allocate() {
    SpinLockGuard guard(lock);
    if (alloc_chunk == -1 || chunks[alloc_chunk].free_count == 0) {
        alloc_chunk = -1;
        for (int i = 0; i < num_chunks; i++) {
            if (chunks[i].free_count != 0) {
                alloc_chunk = i;
                break;
            }
        }
    }
    if (alloc_chunk == -1) {
        if (num_chunks == capacity) {
            int new_capacity = capacity * 2 + 1;
            Chunk *table = static_cast<Chunk *>(malloc(sizeof(Chunk) * size_t(new_capacity)));
            if (table == nullptr)
                Log::fatal("Velorin::VariablePool::allocate(): out of memory\n");
            if (num_chunks != 0)
                memcpy(table, chunks, sizeof(Chunk) * size_t(num_chunks));
            free(chunks);
            chunks = table;
            capacity = new_capacity;
        }
        size_t bytes = block_size * BLOCKS;
        unsigned char *memory = static_cast<unsigned char *>(aligned_alloc(block_align, bytes));
        if (memory == nullptr)
            Log::fatal("Velorin::VariablePool::allocate(): out of memory\n");
        // Each free block's first byte names the next one: 0 holds 1, 1 holds 2, up to 126 holding
        // 127. Block 127 gets no link, because free_count is 0 by the time one would be followed.
        for (int i = 0; i < BLOCKS - 1; i++)
            memory[block_size * size_t(i)] = static_cast<unsigned char>(i + 1);
        chunks[num_chunks] = Chunk{memory, memory + bytes, 0, static_cast<unsigned char>(BLOCKS)};
        alloc_chunk = num_chunks++;
        // Drops the release hint, so the next release searches outward from the new chunk.
        dealloc_chunk = -1;
    }
    Chunk &chunk = chunks[alloc_chunk];
    unsigned char *block = chunk.begin + block_size * chunk.free_head;
    // The link must be read before the block goes out, since the caller may overwrite that byte.
    chunk.free_head = *block;
    chunk.free_count--;
    num_blocks++;
    return block;
}

// From the chunk freed into last, else outward from the chunk in use or the middle.
int VariablePool::find_chunk(const unsigned char *block) const {
    auto holds = [&](int i) { return block >= chunks[i].begin && block < chunks[i].end; };
    if (dealloc_chunk != -1 && holds(dealloc_chunk))
        return dealloc_chunk;
    int start = alloc_chunk != -1 ? alloc_chunk : num_chunks / 2;
    // With five chunks and start 2 the order is 2, 3, 1, 4, 0. Entries outside the table are
    // skipped, and an empty table gives -1.
    for (int step = 0; step <= num_chunks; step++) {
        int down = start - step, up = start + step + 1;
        if (down >= 0 && down < num_chunks && holds(down))
            return down;
        if (up >= 0 && up < num_chunks && holds(up))
            return up;
    }
    return -1;
}

void VariablePool::deallocate(void *pointer) {
    if (pointer == nullptr)
        return;
    SpinLockGuard guard(lock);
    unsigned char *block = static_cast<unsigned char *>(pointer);
    int index = find_chunk(block);
    if (index == -1)
        Log::fatal("Velorin::VariablePool::deallocate(): block %p is not of this pool\n", pointer);
    dealloc_chunk = index;
    Chunk &chunk = chunks[index];
    *block = chunk.free_head;
    // The byte offset becomes an index: with 32-byte blocks, offset 96 is block 3. It is the next
    // one handed out from this chunk.
    chunk.free_head = static_cast<unsigned char>(size_t(block - chunk.begin) / block_size);
    chunk.free_count++;
    if (--num_blocks == 0)
        release_all();
}

// Takes no lock itself, because deallocate calls it with the lock held. Resetting the fields lets
// a later allocate start again from an empty table.
void VariablePool::release_all() {
    for (int i = 0; i < num_chunks; i++)
        free(chunks[i].begin);
    free(chunks);
    chunks = nullptr;
    num_chunks = capacity = num_blocks = 0;
    alloc_chunk = dealloc_chunk = -1;
}

int VariablePool::getNumChunks() {
    SpinLockGuard guard(lock);
    return num_chunks;
}

int VariablePool::getNumBlocks() {
    SpinLockGuard guard(lock);
    return num_blocks;
}

} // namespace Velorin
