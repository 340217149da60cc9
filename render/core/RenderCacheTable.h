/* RenderCacheTable: one of the render manager's five resource caches, the table of its entries
 * (a SlotVector, the index being the entry's id) and the map from a name to the id.
 *
 * - find: a name's entry is made once; later loads of the name find it, whatever their other
 *   arguments. Names are compared byte by byte, so two spellings of a path make two entries.
 * - addUnique: a private entry that no name finds; it takes the slot of the first entry that
 *   nothing refers to (that entry is released and forgotten with its name), else a new slot.
 * - The operations by id (retain, drop, reloadEntry, isLoaded and the three resolves) are the
 *   render manager's per-kind functions: an id without an entry (-1 among them) does nothing and
 *   gives null or 0.
 * - The passes (memory, eviction, device loss, reload, purge) walk the used slots in id order.
 *
 * Rules of use:
 * - find, addUnique and purge change the table: the render manager calls them under its lock
 *   (purge on the main thread). Entries are reached by id without the lock: they never move.
 * - Entry derives from RenderManaged or RenderStream.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "render/core/RenderSharedPtr.h"
#include "render/core/SlotVector.h"

#include <cstddef>
#include <cstdint>
#include <utility>

template <class Entry>
class RenderCacheTable {
public:
    using Names = Map<String, int>;

    int isEntry(int id) const { return entries.isUsed(id); }
    Entry &operator[](int id) { return entries[id]; }
    // The entry of an id, or null when it has none.
    Entry *entry(int id) { return entries.isUsed(id) ? &entries[id] : nullptr; }
    SlotVector<Entry> &getEntries() { return entries; }
    const Names &getNames() const { return names; }

    void retain(int id) {
        if (Entry *e = entry(id))
            e->retain();
    }
    void drop(int id) {
        if (Entry *e = entry(id))
            e->drop();
    }
    void reloadEntry(int id) {
        if (Entry *e = entry(id)) {
            e->reload();
            RenderCacheReloads::advance();
        }
    }
    int isLoaded(int id) {
        Entry *e = entry(id);
        return e ? e->isLoaded() : 0;
    }
    auto *resolve(int id) {
        Entry *e = entry(id);
        return e ? e->resolve() : nullptr;
    }
    auto *resolveInfo(int id) {
        Entry *e = entry(id);
        return e ? e->resolveInfo() : nullptr;
    }
    auto *resolveForce(int id) {
        Entry *e = entry(id);
        return e ? e->resolveForce() : nullptr;
    }

    template <class... Args>
    int find(const char *name, Args &&...args) {
        String key(name);
        if (const typename Names::Node *node = names.find(key))
            return node->data;
        int id = entries.append(name, std::forward<Args>(args)...);
        names.append(key)->data = id;
        return id;
    }

    template <class... Args>
    int addUnique(Args &&...args) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->getReferences() == 0) {
                int id = it.getIndex();
                forget(id);
                entries.insert(id, std::forward<Args>(args)...);
                return id;
            }
        }
        return entries.append(std::forward<Args>(args)...);
    }

    // Loaded entries that nothing refers to go, with their names.
    void purge() {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->isLoaded() && it->getReferences() == 0)
                forget(it.getIndex());
        }
    }

    size_t getMemory() {
        size_t memory = 0;
        for (Entry &entry : entries)
            memory += entry.get_memory();
        return memory;
    }
    int getNumLoaded() {
        int count = 0;
        for (Entry &entry : entries)
            count += entry.isLoaded();
        return count;
    }

    // The bytes a table may hold: the share (4 a quarter, 2 a half) of the GPU memory in
    // megabytes. A memory of 0 is unknown (the null back end, an adapter that reports none):
    // nothing is over budget then, rather than everything.
    static uint64_t budget(int megabytes, int share) {
        if (megabytes <= 0)
            return UINT64_MAX;
        return uint64_t(megabytes) * 1048576u / uint64_t(share);
    }

    /* The eviction pass: each entry's turn comes once every 128 frames, and an entry that
     * evicts itself lowers the running total, so eviction stops once the table is within its
     * budget.
     */
    void update(uint64_t budget, int frame) {
        uint64_t total = getMemory();
        int i = 0;
        for (Entry &entry : entries) {
            entry.update(&total, budget, (frame % 128) == (i % 128));
            i++;
        }
    }
    void deviceLost() {
        for (Entry &entry : entries)
            entry.device_lost();
    }
    void reload() {
        for (Entry &entry : entries)
            entry.reload();
        RenderCacheReloads::advance();
    }

private:
    // Releases the entry, frees its slot and removes the first name (in key order) of it.
    void forget(int id) {
        entries[id].release();
        entries.free(id);
        typename Names::Iterator node = names.find_data(id);
        if (node == names.end())
            return;
        // The removal may swap keys between nodes: remove by a copy of the name.
        String name = node->key;
        delete names.remove(name);
    }

    SlotVector<Entry> entries;
    Names names;
};
