/* SpinLock: the busy-waiting lock that guards data shared between the engine's threads.
 *
 * A SpinLock is a 32-bit word, 0 when free and 1 when held. It is taken only by a SpinLockGuard,
 * which spins on an atomic compare-and-swap from 0 to 1 (acquire) and releases by storing 0
 * (release) when its scope ends, also on unwinding, so whatever one holder wrote is seen by the
 * next.
 *
 * Rules of use:
 * - Guard only short sections (a few pointer updates, one allocation, one log line): waiters
 *   burn their processor. A thread with nothing to do blocks on its Thread event instead.
 * - The lock has no owner and is not re-entrant: a thread that takes a lock it already holds
 *   spins for ever, so no code path may take the same lock twice.
 * - A SpinLock is constant-initialised, so a global lock works before any static constructor
 *   runs (the allocator and the log take theirs that early). It cannot be copied.
 */

#pragma once

#include <atomic>
#include <emmintrin.h>

class SpinLock {
public:
    constexpr SpinLock() : word(0) {}
    SpinLock(const SpinLock &) = delete;
    SpinLock &operator=(const SpinLock &) = delete;

private:
    friend class SpinLockGuard;

    std::atomic<int> word;
};

static_assert(sizeof(SpinLock) == 4 && std::atomic<int>::is_always_lock_free);

class SpinLockGuard {
public:
    explicit SpinLockGuard(SpinLock &lock) : word(&lock.word) { acquire(); }
    ~SpinLockGuard() { word->store(0, std::memory_order_release); }
    SpinLockGuard(const SpinLockGuard &) = delete;
    SpinLockGuard &operator=(const SpinLockGuard &) = delete;

private:
    // Waiters watch the word with plain reads and try the compare-and-swap only once it looks
    // free, so a contended lock does not bounce its cache line between cores on every turn.
    // The pause hint keeps a spinning core from starving its hyper-thread sibling, which may be
    // the holder; it is not a back-off.
    void acquire() {
        int expected = 0;
        while (!word->compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            while (word->load(std::memory_order_relaxed) != 0)
                _mm_pause();
            expected = 0;
        }
    }

    std::atomic<int> *word;
};
