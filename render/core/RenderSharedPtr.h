/* RenderSharedPtr and RenderStreamPtr: handles of the render manager's cache entries. A handle
 * holds one reference to the entry with its id (-1 for none) and remembers the last result it
 * resolved, so that a node or material asking many times in one frame reaches the entry once.
 *
 * - RenderSharedPtr<Type> (Mesh, MeshSkinned, MeshDynamic, Texture): three cached resolves.
 *   get gives what can be drawn now (the stand-in while the file streams in); getInfo gives at
 *   least the stand-in and queues nothing (bounds, surface names, sizes); getForce gives the
 *   loaded resource, waiting for its file. getInfo takes what get or getForce cached in the same
 *   frame, get takes what getForce cached, not the reverse.
 * - RenderStreamPtr<Type> (Texture): get gives null until the streamed file has arrived.
 *
 * Rules of use:
 * - Copies and assignments add a reference to the other handle's entry and start with an empty
 *   cache; clear and the destructor drop the reference. These run on the main thread.
 * - The resolves may run on any thread. A result cached in this frame is read without a lock;
 *   otherwise the handle's lock, then the entry's, are taken.
 * - A handle reaches the engine's render manager; with none, or with id -1, it does nothing and
 *   resolves to null. Handles go before the manager does.
 * - A reload replaces the resources of the entries it reaches, so a result cached before a
 *   reload is not taken after it, even in the same frame (RenderCacheReloads).
 */

#pragma once

#include "corelib/SpinLock.h"
#include "platform/EngineGlobals.h"

#include <atomic>

class Mesh;
class MeshDynamic;
class MeshSkinned;
class Texture;
class RenderManagedMesh;
class RenderManagedMeshSkinned;
class RenderManagedMeshDynamic;
class RenderManagedTexture;
class RenderStreamTexture;

// Counts the caches' reloads. A handle's cached result is of one frame and one count: a reload
// deletes the resources it replaces, and a pointer cached before it would answer a deleted one.
struct RenderCacheReloads {
    static inline std::atomic<unsigned> count{0};
    // After an entry's resource was replaced, on the main thread while nothing resolves.
    static void advance() { count.fetch_add(1, std::memory_order_release); }
};

template <class Entry, class Type>
class RenderCacheHandle {
public:
    enum {
        MODE_NONE = 0,
        MODE_FORCED = 1,
        MODE_PLACEHOLDER = 2,
        MODE_NORMAL = 3,
    };

    RenderCacheHandle() = default;
    explicit RenderCacheHandle(int id) : id(id) { retain(); }
    RenderCacheHandle(const RenderCacheHandle &other) : id(other.id) { retain(); }
    virtual ~RenderCacheHandle() { drop(); }

    RenderCacheHandle &operator=(const RenderCacheHandle &other) {
        if (this == &other)
            return *this;
        drop();
        id = other.id;
        retain();
        fill(MODE_NONE, -1, 0, nullptr);
        return *this;
    }

    void clear() {
        drop();
        id = -1;
        fill(MODE_NONE, -1, 0, nullptr);
    }

    int getId() const { return id; }
    // The entry, or null for id -1 or without a render manager.
    Entry *getEntry() const;

protected:
    // The cached result when it was resolved in this frame by one of the accepted modes
    // (a bit per mode); otherwise the entry's resolve, cached under mode. A hit takes no lock.
    template <class Resolve>
    Type *cached(int accepted, int new_mode, Resolve resolve) {
        int frame = engine_globals.frame;
        unsigned reloads = RenderCacheReloads::count.load(std::memory_order_acquire);
        if (Type *hit = peek(accepted, frame, reloads))
            return hit;
        SpinLockGuard guard(lock);
        if (Type *hit = peek(accepted, frame, reloads))
            return hit;
        Entry *entry = getEntry();
        Type *result = entry ? resolve(*entry) : nullptr;
        fill(new_mode, frame, reloads, result);
        return result;
    }

private:
    void retain();
    void drop();

    /* The cache is read without the lock as a sequence lock: a fill makes the sequence odd,
     * writes the fields and makes it even again, and a reader takes the fields only when it saw
     * one even value before and after reading them. Mode, stamps and pointer are thus always of
     * one fill, never a mix of two racing resolves.
     */
    Type *peek(int accepted, int frame, unsigned reloads) const {
        unsigned before = sequence.load(std::memory_order_acquire);
        int m = mode.load(std::memory_order_relaxed);
        int s = stamp.load(std::memory_order_relaxed);
        unsigned r = reload_stamp.load(std::memory_order_relaxed);
        Type *p = pointer.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) || sequence.load(std::memory_order_relaxed) != before)
            return nullptr;
        return (accepted & (1 << m)) && s == frame && r == reloads ? p : nullptr;
    }
    // Under the lock, or on the main thread while nothing resolves.
    void fill(int m, int s, unsigned r, Type *p) {
        unsigned next = sequence.load(std::memory_order_relaxed) + 1;
        sequence.store(next, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        mode.store(m, std::memory_order_relaxed);
        stamp.store(s, std::memory_order_relaxed);
        reload_stamp.store(r, std::memory_order_relaxed);
        pointer.store(p, std::memory_order_relaxed);
        sequence.store(next + 1, std::memory_order_release);
    }

    int id = -1;
    SpinLock lock;
    std::atomic<unsigned> sequence{0};
    std::atomic<int> mode{MODE_NONE};
    std::atomic<int> stamp{-1};
    std::atomic<unsigned> reload_stamp{0};
    std::atomic<Type *> pointer{nullptr};
};

template <class Type>
struct RenderManagedEntry;
template <>
struct RenderManagedEntry<Mesh> {
    using type = RenderManagedMesh;
};
template <>
struct RenderManagedEntry<MeshSkinned> {
    using type = RenderManagedMeshSkinned;
};
template <>
struct RenderManagedEntry<MeshDynamic> {
    using type = RenderManagedMeshDynamic;
};
template <>
struct RenderManagedEntry<Texture> {
    using type = RenderManagedTexture;
};

template <class Type>
class RenderSharedPtr : public RenderCacheHandle<typename RenderManagedEntry<Type>::type, Type> {
    using Base = RenderCacheHandle<typename RenderManagedEntry<Type>::type, Type>;

public:
    using Base::Base;

    Type *get() {
        return this->cached((1 << Base::MODE_FORCED) | (1 << Base::MODE_NORMAL), Base::MODE_NORMAL,
                            [](auto &entry) { return entry.resolve(); });
    }
    Type *getInfo() {
        return this->cached(~1, Base::MODE_PLACEHOLDER,
                            [](auto &entry) { return entry.resolveInfo(); });
    }
    Type *getForce() {
        return this->cached(1 << Base::MODE_FORCED, Base::MODE_FORCED,
                            [](auto &entry) { return entry.resolveForce(); });
    }
};

template <class Type>
class RenderStreamPtr : public RenderCacheHandle<RenderStreamTexture, Type> {
    using Base = RenderCacheHandle<RenderStreamTexture, Type>;

public:
    using Base::Base;

    Type *get() {
        return this->cached(~1, Base::MODE_PLACEHOLDER,
                            [](auto &entry) { return entry.resolve(); });
    }
};
