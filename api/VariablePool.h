/* VariablePool: the block pool of the engine values behind Velorin::Variable handles.
 *
 * Handles are made and dropped by the million (arguments, results, operator temporaries), so
 * their values come from chunks of 128 equal blocks instead of the general allocator. A table
 * of chunks holds each chunk's address range, the index of its first free block and its count
 * of free blocks; the free blocks of a chunk are chained through their first byte. Allocation
 * tries the chunk it used last, then the first chunk with room, then a new chunk (the table
 * grows to twice its size plus one). Release finds the block's chunk from the one it freed into
 * last, or searches outward from the chunk in use (or the table's middle), one entry down and
 * one up in turn. When the last block goes, every chunk and the table are freed.
 *
 * Rules of use:
 * - Any thread: one spin lock guards everything.
 * - Blocks are BLOCK_SIZE bytes aligned to BLOCK_ALIGN; a block goes back to this pool only.
 */

#pragma once

#include "corelib/SpinLock.h"

#include <cstddef>

namespace Velorin {

class VariablePool {
public:
    static constexpr int BLOCKS = 128;

    VariablePool(size_t block_size, size_t block_align);
    ~VariablePool();
    VariablePool(const VariablePool &) = delete;
    VariablePool &operator=(const VariablePool &) = delete;

    void *allocate();
    void deallocate(void *block);

    // For checks: the chunks held and the blocks in use.
    int getNumChunks();
    int getNumBlocks();

private:
    struct Chunk {
        unsigned char *begin;
        unsigned char *end;
        unsigned char free_head;
        unsigned char free_count;
    };

    int find_chunk(const unsigned char *block) const;
    void release_all();

    size_t block_size;
    size_t block_align;
    SpinLock lock;
    Chunk *chunks = nullptr;
    int num_chunks = 0;
    int capacity = 0;
    int alloc_chunk = -1;
    int dealloc_chunk = -1;
    int num_blocks = 0;
};

} // namespace Velorin
