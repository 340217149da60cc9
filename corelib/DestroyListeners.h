/* DestroyListeners: the registry of those who must hear that an engine object is destroyed.
 *
 * Some code keeps the addresses of objects it does not own: the script interpreters name engine
 * objects in their object tables, and a script may still hold such a name after the engine has
 * deleted the object. Such code registers a listener once and watches every address while it
 * keeps it; every class whose objects it may keep calls notify(this) from its destructor, one
 * line. The listeners then hear of each watched address before its memory is freed, on the
 * thread that deletes it, and forget it, so the address can never lead them to whatever is
 * allocated there next.
 *
 * The common path costs one hash and one relaxed atomic load: watched addresses are counted in
 * a filter of buckets, and an address whose bucket is empty is nobody's concern. Two addresses
 * may share a bucket, so a listener may hear of an address it does not keep and must ignore it.
 *
 * Rules of use:
 * - Pair watch and unwatch exactly, one unwatch per watch of the same address: a missing
 *   unwatch only costs speed, an extra one hides another address from its listeners.
 * - The watching thread and the deleting thread must be ordered by the engine's own hand-over
 *   of the object (a queue, a lock, a join), as any use of a shared object must be.
 * - A listener may be called from any thread, also while its own code deletes objects: it takes
 *   its own locks, deletes nothing and never throws. At most MAX_LISTENERS at a time; a class
 *   with a base that already notifies need not notify again.
 * - Everything here is constant-initialised and never torn down, so objects may die at any time
 *   of the process, exit included.
 */

#pragma once

#include <atomic>
#include <cstdint>

class DestroyListeners {
public:
    using Listener = void (*)(const void *object);
    static constexpr int MAX_LISTENERS = 16;

    // 1 when the listener is in (or was already), 0 when every place is taken.
    static int add(Listener listener);
    static void remove(Listener listener);

    static void watch(const void *object) { bucket(object).fetch_add(1, std::memory_order_relaxed); }
    static void unwatch(const void *object) {
        bucket(object).fetch_sub(1, std::memory_order_relaxed);
    }
    static int isWatched(const void *object) {
        return bucket(object).load(std::memory_order_relaxed) != 0;
    }

    // From the destructor of every class whose objects listeners may keep.
    static void notify(const void *object) noexcept {
        if (isWatched(object)) {
            tell(object);
        }
    }

private:
    static constexpr int BUCKET_BITS = 14;

    static std::atomic<int> &bucket(const void *object) {
        // Objects are at least 16-byte aligned: the low bits carry nothing.
        uint64_t key = (uint64_t(uintptr_t(object)) >> 4) * 0x9e3779b97f4a7c15ull;
        return buckets[key >> (64 - BUCKET_BITS)];
    }
    static void tell(const void *object) noexcept;

    static inline std::atomic<int> buckets[1 << BUCKET_BITS] = {};
    static inline std::atomic<Listener> listeners[MAX_LISTENERS] = {};
};
