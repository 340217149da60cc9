/* Handle: the hidden class of an object family's handle (Xml, Image, Controls, Gui, ...).
 *
 * A handle holds its engine object in internal and owns it while owned is 1: deleting the
 * handle then deletes the object. wrap gives the handle of an engine object the engine keeps
 * (owned 0; null for null), create the handle of a new object that the handle owns; every call
 * makes a new handle object. get unwraps a handle argument, same compares the engine objects
 * behind two handles. Each family derives its hidden class Interface from
 * Handle<Interface, Public, Object> and implements Public's slots over internal; the family's
 * release static deletes the handle through its virtual destructor.
 *
 * Rules of use:
 * - Layout after the public class's table pointer: owned (int), internal (pointer).
 * - Handles come from the engine allocator; creating one fails with null, never an exception.
 * - Main thread only.
 */

#pragma once

#include <new>
#include <utility>

template <class Interface, class Public, class Object>
class Handle : public Public {
public:
    static Public *wrap(Object *object) { return object ? make(object, 0) : nullptr; }
    // A handle that owns an object made already (null for null; the caller deletes the object
    // when no handle could be made).
    static Public *own(Object *object) { return object ? make(object, 1) : nullptr; }

    // The handle is allocated first; only then the engine object it owns.
    template <class... Args>
    static Public *create(Args &&...args) {
        Interface *handle = new (std::nothrow) Interface();
        if (handle == nullptr)
            return nullptr;
        handle->owned = 1;
        handle->internal = new Object(std::forward<Args>(args)...);
        return handle;
    }

    static Object *get(const Public *handle) {
        return handle ? static_cast<const Interface *>(handle)->internal : nullptr;
    }
    static int same(const Public &h0, const Public &h1) { return get(&h0) == get(&h1); }

    void releaseOwnership() override { owned = 0; }
    void grabOwnership() override { owned = 1; }

protected:
    Handle() = default;
    ~Handle() override {
        if (owned && internal)
            delete internal;
    }

    int owned = 0;
    Object *internal = nullptr;

private:
    static Public *make(Object *object, int owned) {
        Interface *handle = new (std::nothrow) Interface();
        if (handle != nullptr) {
            handle->owned = owned;
            handle->internal = object;
        }
        return handle;
    }
};
