#include "corelib/XmlArena.h"

#include <algorithm>

XmlArena::~XmlArena() {
    while (blocks != nullptr) {
        Block *next = blocks->next;
        delete[] reinterpret_cast<char *>(blocks);
        blocks = next;
    }
}

char *XmlArena::allocate(size_t size) {
    if (blocks == nullptr || blocks->size - blocks->used < size) {
        size_t grown = blocks != nullptr ? std::min(blocks->size * 2, LARGEST_BLOCK) : FIRST_BLOCK;
        size_t blockSize = std::max(grown, size);
        Block *block = reinterpret_cast<Block *>(new char[sizeof(Block) + blockSize]);
        *block = {blocks, blockSize, 0};
        blocks = block;
    }
    char *text = reinterpret_cast<char *>(blocks + 1) + blocks->used;
    blocks->used += size;
    return text;
}

size_t XmlArena::getMemory() const {
    size_t memory = 0;
    for (const Block *block = blocks; block != nullptr; block = block->next) {
        memory += sizeof(Block) + block->size;
    }
    return memory;
}
