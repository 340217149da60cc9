/* SpinLock: the busy-waiting lock that guards data shared between the engine's threads.
 *
 * A SpinLock is a 32-bit word, 0 when free and 1 when held. It is taken only by a SpinLockGuard,
 * which spins on an atomic compare-and-swap from 0 to 1 and releases with one from 1 to 0 when
 * its scope ends (also on unwinding). Both are full barriers, so whatever one holder wrote is
 * seen by the next.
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
    explicit SpinLockGuard(SpinLock &lock) : word(&lock.word) { spin(0, 1); }
    ~SpinLockGuard() { spin(1, 0); }
    SpinLockGuard(const SpinLockGuard &) = delete;
    SpinLockGuard &operator=(const SpinLockGuard &) = delete;

private:
    // The pause hint keeps a spinning core from starving its hyper-thread sibling, which may be
    // the holder; it is not a back-off.
    void spin(int from, int to) {
        int expected = from;
        while (!word->compare_exchange_weak(expected, to)) {
            expected = from;
            _mm_pause();
        }
    }

    std::atomic<int> *word;
};
