/* SoundManaged and SoundManagerPool: the entries of the sound manager's sample cache and the
 * slot arrays that hold them.
 *
 * An entry is one sample of the cache: its file name, the sample (null while unloaded), the
 * number of handles on it and the engine frame of its last request. The static pool shares one
 * entry per file name; the stream pool gives every handle an entry of its own. An entry loads
 * its sample through the manager's factory on the first request after it was unloaded.
 *
 * A pool gives each entry a slot index that never changes while the entry is in use: handles
 * store it. Freed slots are reused last in first out; a freed slot keeps its entry until then.
 *
 * Rules of use: an entry's lock guards its sample and frame (the request path may run under the
 * sound lock, inside the renderer); the stream entries' eviction takes the sound lock first and
 * the entry's lock inside it, the one order in which both are ever held. Reference counts and
 * the pools change on the main thread only.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "sound/Sample.h"

#include <cstddef>

class SoundManager;

// A sample that nothing requested for more engine frames than this may be evicted.
constexpr int SOUND_MANAGER_IDLE_FRAMES = 128;

template <class Type>
class SoundManaged {
public:
    explicit SoundManaged(const char *name) : name(name) {}
    virtual ~SoundManaged() { delete sample; }
    SoundManaged(const SoundManaged &) = delete;
    SoundManaged &operator=(const SoundManaged &) = delete;

    // The sample, created through the manager's factory when absent; stamps the frame. A file
    // that cannot be read still gives a sample (of length 0).
    Type *get(SoundManager &manager, int now);
    virtual Type *load(SoundManager &manager) = 0;
    // Unloads the sample when the pool's memory is over its budget, nothing requested it for
    // more than SOUND_MANAGER_IDLE_FRAMES and no voice plays it; memory then drops by its size.
    virtual void evict(size_t &memory, size_t budget, int now);
    // Deletes the sample now (its last handle went).
    void unload();
    int isLoaded();
    size_t getMemoryUsage();

    const String &getName() const { return name; }

    int references = 0;

protected:
    // Whether eviction applies: over the budget, loading allowed, idle for long enough.
    int is_idle(size_t memory, size_t budget, int now);
    // Deletes the sample unless a voice plays it.
    void unload_idle(size_t &memory);

private:
    SpinLock lock;
    Type *sample = nullptr;
    int frame = -1;
    String name;
};

class SoundManagedSampleStatic : public SoundManaged<SampleStatic> {
public:
    using SoundManaged<SampleStatic>::SoundManaged;
    SampleStatic *load(SoundManager &manager) override;
};

// The sound thread may be refilling a stream: its eviction holds the sound lock.
class SoundManagedSampleStream : public SoundManaged<SampleStream> {
public:
    using SoundManaged<SampleStream>::SoundManaged;
    SampleStream *load(SoundManager &manager) override;
    void evict(size_t &memory, size_t budget, int now) override;
};

template <class Entry>
class SoundManagerPool {
public:
    SoundManagerPool() = default;
    ~SoundManagerPool() {
        for (Entry *entry : entries)
            delete entry;
    }
    SoundManagerPool(const SoundManagerPool &) = delete;
    SoundManagerPool &operator=(const SoundManagerPool &) = delete;

    // Takes the entry; its slot index.
    int add(Entry *entry) {
        if (free_slots.size() != 0) {
            int index = *free_slots.last();
            free_slots.remove(free_slots.size() - 1, 1);
            delete entries[index];
            entries[index] = entry;
            used[index] = 1;
            return index;
        }
        entries.append(entry);
        used.append(1);
        return entries.size() - 1;
    }

    void free(int index) {
        used[index] = 0;
        free_slots.append(index);
    }

    // The entry of a slot in use, else null.
    Entry *get(int index) const {
        return index >= 0 && index < entries.size() && used[index] ? entries[index] : nullptr;
    }

    // Slots ever handed out, freed ones included.
    int getNumSlots() const { return entries.size(); }

    // Every entry in use, in slot order.
    template <class Visit>
    void forEach(Visit visit) const {
        for (int i = 0; i < entries.size(); i++) {
            if (used[i])
                visit(entries[i]);
        }
    }

private:
    Vector<Entry *> entries;
    Vector<unsigned char> used;
    Vector<int> free_slots;
};
