/* SlotVector: the table of a resource cache, a growable array of slots with a free list. The
 * index of a slot is the id of the entry in it; handles keep that id, so an entry stays at its
 * index, and at its address, for as long as it lives.
 *
 * - append constructs an entry in the most recently freed slot, or else in slot size() (size
 *   grows by one), and returns the index.
 * - insert constructs an entry at a given free index (taking it off the free list when it is
 *   there); size becomes at least index + 1.
 * - free destroys the entry and puts its index on the free list; size never shrinks, so a freed
 *   slot stays counted.
 * - Iteration visits the used slots in index order.
 *
 * The slots live in blocks of doubling length that are never moved: block k holds the 2^k slots
 * from index 2^k - 1. Growing the table therefore never moves an entry, and a thread resolving
 * a handle through an entry it found keeps a valid object while the main thread appends.
 *
 * Rules of use:
 * - Changes (append, insert, free) are made under the owner's lock, one at a time; reading an
 *   entry at a used index needs no lock. insert requires an index that is not used.
 * - Entries are constructed in place and never copied, so they may hold locks.
 */

#pragma once

#include "corelib/Vector.h"

#include <atomic>
#include <bit>
#include <cassert>
#include <new>
#include <utility>

template <class Entry>
class SlotVector {
public:
    SlotVector() = default;
    SlotVector(const SlotVector &) = delete;
    SlotVector &operator=(const SlotVector &) = delete;
    ~SlotVector() {
        for (int i = 0; i < length; i++) {
            if (isUsed(i))
                slot(i).entry()->~Entry();
        }
        for (Slot *&block : blocks)
            delete[] block;
    }

    // Slots handed out so far (used or freed).
    int size() const { return length; }
    // Slots allocated.
    int capacity() const { return (1 << numBlocks()) - 1; }
    int getNumUsed() const { return length - free_slots.size(); }

    bool isUsed(int index) const {
        return index >= 0 && index < length && slot(index).used.load(std::memory_order_acquire);
    }
    Entry &operator[](int index) { return *slot(index).entry(); }
    const Entry &operator[](int index) const { return *slot(index).entry(); }

    template <class... Args>
    int append(Args &&...args) {
        int index = length;
        if (free_slots.size() > 0) {
            index = *free_slots.last();
            free_slots.remove(free_slots.size() - 1, 1);
        } else {
            reserve(length + 1);
            length.fetch_add(1, std::memory_order_release);
        }
        construct(index, std::forward<Args>(args)...);
        return index;
    }

    template <class... Args>
    void insert(int index, Args &&...args) {
        assert(index >= 0 && !isUsed(index));
        int *found = free_slots.find(index);
        if (found != free_slots.end()) {
            *found = *free_slots.last();
            free_slots.remove(free_slots.size() - 1, 1);
        }
        if (index >= length) {
            reserve(index + 1);
            for (int i = length; i < index; i++)
                free_slots.append(i);
            length.store(index + 1, std::memory_order_release);
        }
        construct(index, std::forward<Args>(args)...);
    }

    void free(int index) {
        assert(isUsed(index));
        Slot &s = slot(index);
        s.used.store(false, std::memory_order_release);
        s.entry()->~Entry();
        free_slots.append(index);
    }

    // Walks the used slots in index order.
    class Iterator {
    public:
        Iterator(SlotVector *table, int index) : table(table), index(index) { skip(); }
        int getIndex() const { return index; }
        Entry &operator*() const { return (*table)[index]; }
        Entry *operator->() const { return &(*table)[index]; }
        Iterator &operator++() {
            index++;
            skip();
            return *this;
        }
        bool operator==(const Iterator &other) const { return index == other.index; }

    private:
        void skip() {
            while (index < table->length && !table->isUsed(index))
                index++;
        }
        SlotVector *table;
        int index;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, length); }

private:
    static constexpr int MaxBlocks = 31;

    struct Slot {
        alignas(Entry) unsigned char storage[sizeof(Entry)];
        std::atomic<bool> used{false};
        Entry *entry() { return std::launder(reinterpret_cast<Entry *>(storage)); }
        const Entry *entry() const {
            return std::launder(reinterpret_cast<const Entry *>(storage));
        }
    };

    static int blockOf(int index) { return std::bit_width(unsigned(index) + 1) - 1; }
    Slot &slot(int index) const {
        int block = blockOf(index);
        return blocks[block][index + 1 - (1 << block)];
    }
    int numBlocks() const {
        int n = 0;
        while (n < MaxBlocks && blocks[n])
            n++;
        return n;
    }
    void reserve(int count) {
        for (int block = numBlocks(); block < MaxBlocks && capacity() < count; block++)
            blocks[block] = new Slot[size_t(1) << block];
    }

    template <class... Args>
    void construct(int index, Args &&...args) {
        Slot &s = slot(index);
        new (s.storage) Entry(std::forward<Args>(args)...);
        s.used.store(true, std::memory_order_release);
    }

    Slot *blocks[MaxBlocks] = {};
    // Read by resolving threads while the owner appends.
    std::atomic<int> length{0};
    Vector<int> free_slots;
};
