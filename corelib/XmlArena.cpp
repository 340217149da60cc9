/*
 * Chains the arena's memory blocks, newest first, for the inline allocate(), which fills only the
 * head block.
 */
#include "corelib/XmlArena.h"

#include <algorithm>

XmlArena::~XmlArena() {
    while (blocks != nullptr) {
        Block *next = blocks->next;
        delete[] reinterpret_cast<char *>(blocks);
        blocks = next;
    }
}

char *XmlArena::allocateBlock(size_t size) {
    size_t grown = blocks != nullptr ? std::min(blocks->size * 2, LARGEST_BLOCK) : FIRST_BLOCK;
    // With a 65536-byte head, a request of 200000 exceeds the doubled 131072 and gets exactly
    // 200000.
    size_t blockSize = std::max(grown, size);
    Block *block = reinterpret_cast<Block *>(new char[sizeof(Block) + blockSize]);
    *block = {blocks, blockSize, size};
    // Whatever room the previous head had left stays unused from here on.
    blocks = block;
    return reinterpret_cast<char *>(block + 1);
}

size_t XmlArena::getMemory() const {
    size_t memory = 0;
    for (const Block *block = blocks; block != nullptr; block = block->next) {
        memory += sizeof(Block) + block->size;
    }
    return memory;
}
