// The listener places of the destroyed-object registry.

#include "corelib/DestroyListeners.h"

// The whole array is searched before a place is taken: with {empty, L}, adding L again must not
// fill the first place.
int DestroyListeners::add(Listener listener) {
    for (std::atomic<Listener> &place : listeners) {
        if (place.load() == listener) {
            return 1;
        }
    }
    for (std::atomic<Listener> &place : listeners) {
        Listener empty = nullptr;
        if (place.compare_exchange_strong(empty, listener)) {
            return 1;
        }
    }
    return 0;
}

void DestroyListeners::remove(Listener listener) {
    for (std::atomic<Listener> &place : listeners) {
        // A failed exchange overwrites found, so it is set afresh for each place.
        Listener found = listener;
        place.compare_exchange_strong(found, nullptr);
    }
}

void DestroyListeners::tell(const void *object) noexcept {
    for (std::atomic<Listener> &place : listeners) {
        // Loaded once, so the pointer tested is the one called even if the place is cleared
        // meanwhile.
        if (Listener listener = place.load(std::memory_order_acquire)) {
            listener(object);
        }
    }
}
