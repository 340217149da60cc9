/* FlashRef: the counted reference through which the player shares ActionScript objects and
 * action lists.
 *
 * A reference is a pointer to the object and a pointer to a counter that every copy shares.
 * Copying a reference raises the counter, releasing one lowers it, and the reference whose
 * release brings it to 0 deletes the object (through its virtual destructor where it has one)
 * and frees the counter. An empty reference holds neither pointer.
 *
 * Objects that carry a reference to themselves (every FlashObject) start that self reference
 * with a counter of 0, so it does not keep its object alive: the object lives while copies
 * made from it exist and dies with the last of them. Rules of use:
 * - Make the first reference to a new object with FlashRef(object). For a type with a self
 *   reference (a getSelf() member) that copies the self reference, so the object keeps one
 *   counter whatever hands it out; for any other type it starts a counter of 1.
 * - An object's self reference is made with makeSelf and released with releaseSelf from the
 *   object's destructor. An object that no reference was ever made to is deleted by its
 *   owner, never through a reference; its self reference then frees the unused counter.
 * - References cycles (an object holding a reference to itself through its members) keep
 *   their objects alive: the movie breaks them by clearing its objects.
 * - The counter is not atomic: references belong to the main thread.
 */

#pragma once

#include <cassert>
#include <type_traits>
#include <utility>

template <class Type>
class FlashRef {
public:
    FlashRef() = default;

    explicit FlashRef(Type *object) {
        if (object == nullptr)
            return;
        if constexpr (requires { object->getSelf(); }) {
            *this = object->getSelf();
        } else {
            this->object = object;
            count = new int(1);
        }
    }

    FlashRef(const FlashRef &other) : object(other.object), count(other.count) { retain(); }
    FlashRef(FlashRef &&other) noexcept
        : object(std::exchange(other.object, nullptr)), count(std::exchange(other.count, nullptr)) {}

    // A reference to a base class of Type's.
    template <class Other>
        requires(!std::is_same_v<Other, Type> && std::is_convertible_v<Other *, Type *>)
    FlashRef(const FlashRef<Other> &other) : object(other.get()), count(other.counter()) {
        retain();
    }

    ~FlashRef() { release(); }

    FlashRef &operator=(const FlashRef &other) {
        if (this != &other) {
            FlashRef copy(other);
            swap(copy);
        }
        return *this;
    }
    FlashRef &operator=(FlashRef &&other) noexcept {
        if (this != &other) {
            FlashRef taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    void swap(FlashRef &other) noexcept {
        std::swap(object, other.object);
        std::swap(count, other.count);
    }

    // Lets go of the object; the last reference deletes it. The reference is empty afterwards.
    void release() {
        static_assert(sizeof(Type) > 0, "a reference is released where its type is complete");
        Type *released = std::exchange(object, nullptr);
        int *shared = std::exchange(count, nullptr);
        if (shared == nullptr || --*shared != 0)
            return;
        // Marked as dying, so that the object's own self reference, released by its destructor,
        // leaves the counter to this release, and so that no stray copy made while the object
        // is destroyed can bring the counter to 0 a second time.
        *shared = DYING;
        delete released;
        delete shared;
    }

    Type *get() const { return object; }
    Type *operator->() const { return object; }
    Type &operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }
    int isEmpty() const { return object == nullptr; }
    // The number of references that keep the object alive (0 for an empty reference and for a
    // self reference that nothing copied).
    int getCount() const { return count ? *count : 0; }

    bool operator==(const FlashRef &other) const { return object == other.object; }

    // An object's reference to itself: a counter of 0 that its copies share.
    static FlashRef makeSelf(Type *object) {
        FlashRef self;
        self.object = object;
        self.count = new int(0);
        return self;
    }
    // Called by the object's destructor on its self reference. When the last reference is
    // deleting the object, that release frees the counter; when nothing ever referenced the
    // object, the unused counter is freed here.
    void releaseSelf() {
        int *shared = std::exchange(count, nullptr);
        object = nullptr;
        if (shared == nullptr || *shared == DYING)
            return;
        assert(*shared == 0 && "an object was deleted while references to it remain");
        if (*shared == 0)
            delete shared;
    }

    int *counter() const { return count; }

private:
    // Far below any count copies can reach, so that it never climbs back to 0.
    static constexpr int DYING = -0x40000000;

    void retain() {
        if (count)
            ++*count;
    }

    Type *object = nullptr;
    int *count = nullptr;
};
