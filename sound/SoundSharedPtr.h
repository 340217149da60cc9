/* SoundSharedPtr: the counted handle by which a source holds its sample in the sound manager's
 * cache, SoundSharedPtr<SampleStatic> or SoundSharedPtr<SampleStream>.
 *
 * A handle names a cache entry by its slot index (-1: none) and keeps one reference on it. It
 * resolves to the sample through the manager, which loads the sample on the first request, at
 * most once per engine frame: within a frame the handle answers the pointer it resolved, without
 * a lock. A copy counts one reference more; an assignment moves the reference to the other's
 * entry and forgets what was resolved; assigning a handle to itself changes nothing.
 *
 * Rules of use:
 * - Handles reach the manager published in engine_globals.sound_manager; with none they resolve
 *   to null and count nothing. Handles do not outlive the manager.
 * - Create, copy, assign and destroy handles on the main thread. A resolved pointer is good for
 *   the frame in which it was given: ask the handle again in a later frame.
 * - The manager's loadSampleStatic and loadSampleStream fill a handle; a default one is empty.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "platform/EngineGlobals.h"

#include <atomic>

class SampleStatic;
class SampleStream;
class SoundManager;

template <class Type>
class SoundSharedPtr {
public:
    SoundSharedPtr() = default;
    // A handle on the slot, with one reference added to it.
    explicit SoundSharedPtr(int index);
    SoundSharedPtr(const SoundSharedPtr &ptr);
    ~SoundSharedPtr();
    SoundSharedPtr &operator=(const SoundSharedPtr &ptr);

    int getID() const { return id; }

    // The sample, loaded on first use; null for a handle without an entry. The frame stamp is
    // read after the pointer it guards was published (acquire), so a matching stamp always
    // comes with the pointer resolved in that frame.
    Type *get() const {
        if (frame.load(std::memory_order_acquire) == engine_globals.frame) {
            if (Type *sample = cached.load(std::memory_order_relaxed))
                return sample;
        }
        return resolve();
    }

private:
    Type *resolve() const;
    void grab() const;
    void release() const;

    int id = -1;
    mutable SpinLock lock;
    mutable std::atomic<int> frame{-1};
    mutable std::atomic<Type *> cached{nullptr};
};

extern template class SoundSharedPtr<SampleStatic>;
extern template class SoundSharedPtr<SampleStream>;
