/* Velorin::Vector: the application-side array in which lists (strings, handles) come out of the
 * engine. Its storage comes from the engine allocator (Velorin::Memory), so either side may grow
 * or free it.
 *
 * Layout: length (int), capacity (int), data (pointer to the elements).
 *
 * Growth: resize (count) with count above the capacity makes the capacity exactly count, takes
 * a new array of count elements, copies the old elements over and frees the old array; it never
 * shrinks the storage. A count whose byte size does not fit the allocator's size fails: resize
 * logs an error, leaves the vector as it was and returns 0 (and so does the call that filled it).
 *
 * Rules of use:
 * - Pointers to elements stay valid until the vector grows.
 * - Indices are not checked (0 to size () - 1).
 * - Main thread only.
 */

#pragma once

#include "Velorin/Log.h"
#include "Velorin/Memory.h"

#include <limits.h>
#include <new>
#include <stddef.h>

namespace Velorin {

template <class Type>
class Vector {
public:
    Vector() : length(0), capacity(0), data(nullptr) {}
    Vector(const Vector &v) : length(0), capacity(0), data(nullptr) { *this = v; }
    ~Vector() {
        destroy(0, length);
        Memory::deallocate(data);
    }

    Vector &operator=(const Vector &v) {
        if (this == &v)
            return *this;
        clear();
        if (resize(v.length)) {
            for (int i = 0; i < length; i++)
                data[i] = v.data[i];
        }
        return *this;
    }

    int size() const { return length; }
    int getCapacity() const { return capacity; }
    Type *get() const { return data; }
    Type &operator[](int i) { return data[i]; }
    const Type &operator[](int i) const { return data[i]; }

    // Makes the vector count elements long: new elements are default ones, those past count go.
    // 1 on success, 0 (logged, the vector unchanged) when count elements cannot be allocated.
    int resize(int count) {
        if (count < 0)
            count = 0;
        if (count > capacity) {
            if (size_t(count) > size_t(UINT_MAX) / sizeof(Type)) {
                Log::error("Velorin::Vector::resize(): can't allocate %d elements\n", count);
                return 0;
            }
            void *memory = Memory::allocate(unsigned(size_t(count) * sizeof(Type)));
            if (memory == nullptr) {
                Log::error("Velorin::Vector::resize(): can't allocate %d elements\n", count);
                return 0;
            }
            Type *elements = static_cast<Type *>(memory);
            for (int i = 0; i < length; i++)
                ::new (static_cast<void *>(elements + i)) Type(data[i]);
            destroy(0, length);
            Memory::deallocate(data);
            data = elements;
            capacity = count;
        }
        for (int i = length; i < count; i++)
            ::new (static_cast<void *>(data + i)) Type();
        destroy(count, length);
        length = count;
        return 1;
    }

    // Empties the vector; the storage is kept.
    void clear() {
        destroy(0, length);
        length = 0;
    }

private:
    void destroy(int from, int to) {
        for (int i = from; i < to; i++)
            data[i].~Type();
    }

    int length;
    int capacity;
    Type *data;
};

} // namespace Velorin
