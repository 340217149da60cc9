/* The pattern of every exported family: handles, their owners and Ptr.
 *
 * An application reaches engine objects only through handles that the library allocates. Each
 * family (Xml, Image, Node, ...) is a public abstract class whose virtual functions forward to
 * the engine object behind the handle; handles come from the family's creation statics, from
 * the functions that return engine objects (each call a new handle) and from conversions, and
 * go back through the family's release or with the last Ptr over them. A handle either owns its
 * engine object, which it deletes when it goes (what a creation static made), or only names an
 * object the engine owns (what a lookup returned); releaseOwnership and grabOwnership hand the
 * object over. Two handles compare equal when they name the same engine object, whichever
 * handle objects they are. Singletons (App, Game, Console, ...) come from the family's get ()
 * and belong to the library, which deletes them when the engine shuts down.
 *
 * Ptr<Type> shares one handle between its copies: the first Ptr over a handle counts 1, every
 * copy adds one, and when the last copy goes the handle is released through Type's release.
 *
 * Rules of use:
 * - Release every handle you receive, singletons excepted, exactly once: by release or by the
 *   last Ptr. Never build two Ptr from one raw pointer; copy the Ptr instead.
 * - A family that needs the engine is valid between Engine::init and Engine::shutdown; a handle
 *   whose engine object was deleted elsewhere must not be used. Nothing is checked.
 * - Main thread only: nothing here locks, and the counts of Ptr are not atomic.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Memory.h"

namespace Velorin {

// Type identifiers for the application's own types in script values: 0x7F000000 on the first
// call, one more on each further call, apart from the engine's identifiers.
VELORIN_API int get_type_id();

template <class Type>
class Ptr {
public:
    Ptr() : ptr(nullptr), counter(nullptr) {}
    // Takes the handle: the Ptr and its copies now release it.
    explicit Ptr(Type *ptr) : ptr(ptr), counter(nullptr) { grab(); }
    Ptr(const Ptr &p) : ptr(p.ptr), counter(p.counter) { grab(); }
    virtual ~Ptr() { clear(); }

    // The new share is taken before the old one goes, so assigning a copy of the same handle
    // (or the Ptr itself) never releases it.
    Ptr &operator=(const Ptr &p) {
        Type *new_ptr = p.ptr;
        int *new_counter = p.counter;
        if (new_counter != nullptr)
            ++*new_counter;
        clear();
        ptr = new_ptr;
        counter = new_counter;
        return *this;
    }

    // Drops this copy's share (the last one releases the handle) and holds nothing.
    void clear() {
        if (counter != nullptr && --*counter == 0) {
            Type::release(ptr);
            Memory::deallocate(counter, sizeof(int));
        }
        ptr = nullptr;
        counter = nullptr;
    }

    Type *get() const { return ptr; }
    Type *operator->() const { return ptr; }
    Type &operator*() const { return *ptr; }
    int isNull() const { return ptr == nullptr; }
    // The number of copies sharing the handle, 0 for none.
    int getCount() const { return counter != nullptr ? *counter : 0; }

private:
    void grab() {
        if (ptr == nullptr)
            return;
        if (counter != nullptr) {
            ++*counter;
        } else {
            counter = static_cast<int *>(Memory::allocate(sizeof(int)));
            *counter = 1;
        }
    }

    Type *ptr;
    int *counter;
};

} // namespace Velorin
