/* NodePool<Node>: the storage of one container's nodes, carved from slabs the pool owns.
 *
 * A container that inserts many nodes and drops them all at once (a Map cleared or destroyed)
 * pays one heap allocation per slab instead of one per node, and its nodes lie next to each
 * other in the order they were made. Slabs start at 16 nodes and double up to 256.
 *
 * A container filled and cleared over and over (a script map rebuilt every frame) would hand
 * its memory back to the system and take it again each time, at one page fault per page: so
 * reuse() keeps the slabs for the next nodes, and only the destructor gives them back.
 *
 * Rules of use:
 * - allocate() returns raw storage for one Node; construct it in place. release() takes back the
 *   storage of a node already destroyed, for the next allocate().
 * - reuse() and the destructor require that no node lives any more (the pool runs no
 *   destructors).
 * - Not thread-safe, not copyable.
 */

#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

template <class Node>
class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool &) = delete;
    NodePool &operator=(const NodePool &) = delete;
    ~NodePool() {
        while (first) {
            Slab *next = first->next;
            ::operator delete(first, std::align_val_t(alignof(Slab)));
            first = next;
        }
    }

    void *allocate() {
        if (free) {
            Free *storage = free;
            free = storage->next;
            return storage;
        }
        if (!current || current->used == current->capacity)
            nextSlab();
        return current->node(current->used++);
    }

    void release(void *storage) {
        Free *node = static_cast<Free *>(storage);
        node->next = free;
        free = node;
    }

    void reuse() {
        current = first;
        if (current)
            current->used = 0;
        free = nullptr;
    }

private:
    static constexpr int FIRST_SLAB = 16;
    static constexpr int LAST_SLAB = 256;

    struct Free {
        Free *next;
    };
    static_assert(sizeof(Node) >= sizeof(Free));

    // A slab header followed by its nodes, the first at a multiple of the node's alignment.
    struct alignas(Node) Slab {
        Slab *next;
        int used;
        int capacity;

        static constexpr size_t HEADER =
            (sizeof(Slab *) + 2 * sizeof(int) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
        void *node(int index) {
            return reinterpret_cast<unsigned char *>(this) + HEADER + size_t(index) * sizeof(Node);
        }
    };

    // The slab after the current one, kept from before a reuse() or new at the end of the list.
    void nextSlab() {
        Slab *next = current ? current->next : first;
        if (!next) {
            int capacity = current ? std::min(current->capacity * 2, LAST_SLAB) : FIRST_SLAB;
            size_t bytes = Slab::HEADER + size_t(capacity) * sizeof(Node);
            void *memory = ::operator new(bytes, std::align_val_t(alignof(Slab)));
            next = new (memory) Slab{nullptr, 0, capacity};
            (current ? current->next : first) = next;
        }
        next->used = 0;
        current = next;
    }

    Slab *first = nullptr;
    Slab *current = nullptr;
    Free *free = nullptr;
};
