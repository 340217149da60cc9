/* The entries and tables behind WorldManager (its own sources include this, nothing else).
 *
 * An entry is one file of a cache: its name, its resource (null while unloaded), the number of
 * handles that name it and the frame of its last resolution. WorldManaged holds a file read
 * whole (Image or Spline); WorldStreamImage an image read through the file system's loader,
 * with the state of that request.
 *
 * A table gives every entry a slot that never changes while the entry lives: handles store the
 * slot index, so the table may grow by reallocation. Entries are held by pointer, a free slot
 * by null; freed slots are reused last in first out, and the name map leads from a file name
 * to its slot.
 *
 * Rules of use: an entry's lock guards its resource, state and frame; the manager's lock guards
 * the table's growth and its name map. An entry deletes its resource with itself.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "image/Image.h"
#include "render/resources/Spline.h"

#include <cstddef>
#include <type_traits>

// A resource that nothing resolved for more frames than this is unloaded.
constexpr int WORLD_MANAGER_IDLE_FRAMES = 128;

template <class Type>
struct WorldManaged {
    explicit WorldManaged(const char *name) : name(name) {}
    ~WorldManaged() { delete resource; }
    WorldManaged(const WorldManaged &) = delete;
    WorldManaged &operator=(const WorldManaged &) = delete;

    // The result of the load is not examined: a file that cannot be read gives an empty
    // resource, and the loader has logged why.
    Type *resolve(int now) {
        SpinLockGuard guard(lock);
        if (resource == nullptr) {
            resource = new Type();
            resource->load(name.get());
        }
        frame = now;
        return resource;
    }

    void release() {
        SpinLockGuard guard(lock);
        delete resource;
        resource = nullptr;
    }

    void update(int now) {
        SpinLockGuard guard(lock);
        if (resource && now - frame > WORLD_MANAGER_IDLE_FRAMES) {
            delete resource;
            resource = nullptr;
        }
    }

    int isLoaded() {
        SpinLockGuard guard(lock);
        return resource != nullptr;
    }

    // Splines report no memory.
    size_t getMemoryUsage() {
        SpinLockGuard guard(lock);
        if constexpr (std::is_same_v<Type, Image>)
            return resource ? resource->getSize() : 0;
        else
            return 0;
    }

    SpinLock lock;
    Type *resource = nullptr;
    int references = 0;
    int frame = 0;
    String name;
};

struct WorldStreamImage {
    enum {
        STATE_UNLOADED = 0,
        STATE_LOADED,
        STATE_REQUESTED,
    };

    explicit WorldStreamImage(const char *name) : name(name) {}
    ~WorldStreamImage() { delete resource; }
    WorldStreamImage(const WorldStreamImage &) = delete;
    WorldStreamImage &operator=(const WorldStreamImage &) = delete;

    Image *resolve(int now);
    Image *resolveAsync(int now);
    void release();
    void update(int now);
    int isLoaded();
    size_t getMemoryUsage();

    // Under the lock.
    Image *load() const;
    Image *request(int wait) const;
    int wait_loaded() const;

    SpinLock lock;
    int state = STATE_UNLOADED;
    Image *resource = nullptr;
    int references = 0;
    int frame = 0;
    String name;
};

template <class Entry>
class WorldManagerTable {
public:
    WorldManagerTable() = default;
    ~WorldManagerTable() {
        for (Entry *entry : entries)
            delete entry;
    }
    WorldManagerTable(const WorldManagerTable &) = delete;
    WorldManagerTable &operator=(const WorldManagerTable &) = delete;

    // The slot of the name's entry, created when absent, with one reference more.
    int reference(const char *name) {
        String key(name);
        if (const typename Map<String, int>::Node *node = names.find(key)) {
            entries[node->data]->references++;
            return node->data;
        }
        Entry *entry = new Entry(key.get());
        entry->references = 1;
        int index;
        if (free_slots.size() != 0) {
            index = *free_slots.last();
            free_slots.remove(free_slots.size() - 1, 1);
            entries[index] = entry;
        } else {
            index = entries.size();
            entries.append(entry);
        }
        names.append(key)->data = index;
        return index;
    }

    Entry *get(int index) const { return entries[index]; }

    // Slots ever used, freed ones included.
    int getNumSlots() const { return entries.size(); }
    const Map<String, int> &getNames() const { return names; }

    template <class Visit>
    void forEach(Visit visit) const {
        for (Entry *entry : entries) {
            if (entry)
                visit(entry);
        }
    }

    void freeUnreferenced() {
        for (int index = 0; index < entries.size(); index++) {
            Entry *entry = entries[index];
            if (entry == nullptr || entry->references != 0)
                continue;
            delete names.remove(entry->name);
            delete entry;
            entries[index] = nullptr;
            free_slots.append(index);
        }
    }

private:
    Vector<Entry *> entries;
    Vector<int> free_slots;
    Map<String, int> names;
};
