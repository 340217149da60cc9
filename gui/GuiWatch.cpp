/*
 * Keeps the watches that hold an object on one doubly linked list, guarded by a spin lock.
 * GuiWatch::set moves a watch on or off the list and pairs each DestroyListeners::watch with an
 * unwatch. When an object goes, the listener walks the list and clears the watches that hold its
 * address.
 */
#include "gui/GuiWatch.h"

#include "corelib/DestroyListeners.h"
#include "corelib/SpinLock.h"

namespace {

// Constant-initialised and never torn down: objects may be destroyed at any time of the
// process, exit included.
constinit SpinLock watches_lock;
constinit GuiWatch *first_watch = nullptr;

} // namespace

GuiWatch::~GuiWatch() {
    set(nullptr);
}

void GuiWatch::set(const void *value) {
    // A static local registers the listener once, at the first call of set in the process.
    static const int listening = DestroyListeners::add(&GuiWatch::destroyed);
    (void)listening;
    SpinLockGuard guard(watches_lock);
    if (value == object)
        return;
    if (object != nullptr) {
        DestroyListeners::unwatch(object);
        unlink();
    }
    object = value;
    if (object != nullptr) {
        DestroyListeners::watch(object);
        link();
    }
}

void GuiWatch::destroyed(const void *value) {
    SpinLockGuard guard(watches_lock);
    GuiWatch *watch = first_watch;
    while (watch != nullptr) {
        // Read before unlink, which sets the watch's own next to null and would end the walk
        // early.
        GuiWatch *following = watch->next;
        if (watch->object == value) {
            // Several watches may hold one object; each made its own watch call, so each undoes
            // one.
            DestroyListeners::unwatch(value);
            watch->unlink();
            watch->object = nullptr;
        }
        watch = following;
    }
}

void GuiWatch::link() {
    previous = nullptr;
    next = first_watch;
    if (first_watch != nullptr)
        first_watch->previous = this;
    first_watch = this;
}

void GuiWatch::unlink() {
    if (previous != nullptr)
        previous->next = next;
    else
        first_watch = next;
    if (next != nullptr)
        next->previous = previous;
    previous = next = nullptr;
}
