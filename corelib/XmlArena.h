/* XmlArena: the text store of a parsed Xml tree.
 *
 * The parser copies every name, argument and text of a document into an arena instead of a heap
 * block per string, and the argument and child lists of its nodes too; the tree's Strings and
 * lists point into it without owning it. Memory comes in blocks
 * that grow geometrically, and is returned only when the whole arena is deleted.
 *
 * Rules of use:
 * - The node that parsed owns the arena and deletes it when it is cleared or destroyed; every
 *   String that points into it must be gone or moved to storage of its own by then (a node
 *   that leaves the tree takes copies of its texts: Xml::removeChild).
 * - Not thread-safe; one tree, one thread at a time, like the tree itself.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class XmlArena {
public:
    XmlArena() = default;
    XmlArena(const XmlArena &) = delete;
    XmlArena &operator=(const XmlArena &) = delete;
    ~XmlArena();

    // size bytes, without alignment: texts only. Most requests fit the current block.
    char *allocate(size_t size) {
        if (blocks == nullptr || blocks->size - blocks->used < size)
            return allocateBlock(size);
        char *text = reinterpret_cast<char *>(blocks + 1) + blocks->used;
        blocks->used += size;
        return text;
    }
    // count default-constructed objects, aligned for their type; the caller destroys them
    // before the arena goes.
    template <class Type>
    Type *construct(int count) {
        size_t size = sizeof(Type) * static_cast<size_t>(count) + alignof(Type) - 1;
        uintptr_t address = reinterpret_cast<uintptr_t>(allocate(size));
        address = (address + alignof(Type) - 1) & ~uintptr_t(alignof(Type) - 1);
        Type *objects = reinterpret_cast<Type *>(address);
        for (int i = 0; i < count; i++)
            new (objects + i) Type();
        return objects;
    }
    // Bytes taken from the system, block headers included.
    size_t getMemory() const;

private:
    struct Block {
        Block *next;
        size_t size;
        size_t used;
    };

    static constexpr size_t FIRST_BLOCK = 64 * 1024;
    static constexpr size_t LARGEST_BLOCK = 16 * 1024 * 1024;

    // A new block that takes the request first.
    char *allocateBlock(size_t size);

    Block *blocks = nullptr;
};
