/* XmlArena: the text store of a parsed Xml tree.
 *
 * The parser copies every name, argument and text of a document into an arena instead of a heap
 * block per string; the tree's Strings point into it without owning it. Memory comes in blocks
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

class XmlArena {
public:
    XmlArena() = default;
    XmlArena(const XmlArena &) = delete;
    XmlArena &operator=(const XmlArena &) = delete;
    ~XmlArena();

    // size bytes, without alignment: texts only.
    char *allocate(size_t size);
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

    Block *blocks = nullptr;
};
