/*
 * Vector: the engine's growable array.
 *
 * A vector is {length, capacity, data}. The low bits of the capacity count the elements
 * available; the top bit says the storage belongs to the vector and is freed by it. Storage
 * whose owned bit is clear (the inline array of a VectorStack, or none) is never freed.
 *
 * Rules of use:
 * - append() grows the storage to twice the needed size, so appends are amortised O(1);
 *   allocate(), resize() and assignment size it exactly, so built tables carry no spare room.
 * - Class-type elements live in arrays whose every element is constructed; elements are copied
 *   by assignment (moved when the storage grows), and those past the length keep their last
 *   values until overwritten. Trivially copyable elements are copied bytewise.
 * - Pointers into a vector (begin(), find(), &v[i]) stay valid only until it grows.
 * - Counts are checked before anything changes: growing past the largest count the capacity
 *   field holds throws the const char * message "...: too many elements" (a script error
 *   where a script grows the vector) and leaves the vector as it was.
 * - Not thread-safe.
 *
 * VectorBase holds everything; it is shared with ShortVector, which differs only in the width
 * of its counters.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class Type, class Length>
class VectorBase {
public:
    using Capacity = std::make_unsigned_t<Length>;
    static constexpr Capacity OwnedBit = Capacity(Capacity(1) << (sizeof(Capacity) * 8 - 1));
    static constexpr Capacity CapacityMask = Capacity(OwnedBit - 1);

    VectorBase() = default;
    VectorBase(const VectorBase &other) { *this = other; }
    ~VectorBase() { destroy(); }

    VectorBase &operator=(const VectorBase &other) {
        if (this == &other)
            return *this;
        allocate(other.length);
        length = other.length;
        copyElements(data, other.data, length);
        return *this;
    }

    int size() const { return length; }
    int capacity() const { return reserved & CapacityMask; }
    bool isOwned() const { return (reserved & OwnedBit) != 0; }
    Type *get() const { return data; }

    Type &operator[](int i) { return data[i]; }
    const Type &operator[](int i) const { return data[i]; }

    Type *begin() { return data; }
    Type *end() { return data + length; }
    Type *last() { return data + length - 1; }
    const Type *begin() const { return data; }
    const Type *end() const { return data + length; }
    const Type *last() const { return data + length - 1; }

    Type *find(const Type &value) {
        for (Type *it = begin(); it != end(); it++) {
            if (*it == value)
                return it;
        }
        return end();
    }
    const Type *find(const Type &value) const {
        return const_cast<VectorBase *>(this)->find(value);
    }

    void reserve(int n) {
        if (capacity() < n)
            replaceStorage(n, n > int(CapacityMask / 2) ? int(CapacityMask) : 2 * n);
    }

    void allocate(int n) {
        if (capacity() < n)
            replaceStorage(n, n);
    }

    void resize(int n) {
        allocate(n);
        length = Length(n);
    }

    void append(const Type &value) {
        if (capacity() <= length) {
            appendGrowing(value);
            return;
        }
        data[length++] = value;
    }

    void append(const VectorBase &other) {
        int count = other.length;
        reserve(checkedCount(static_cast<long long>(length) + count));
        copyElements(data + length, other.data, count);
        length = Length(length + count);
    }

    void remove(int pos, int count) {
        copyElements(data + pos, data + pos + count, length - pos - count);
        length = Length(length - count);
    }

    void clear() { length = 0; }

    void destroy() {
        if (isOwned())
            delete[] data;
        length = 0;
        reserved = 0;
        data = nullptr;
    }

protected:
    // Points the vector at storage it does not own (the inline array of a VectorStack).
    void borrow(Type *storage, int count) {
        reserved = Capacity(count);
        data = storage;
    }

private:
    // Copies by bytes or by assignment; overlapping ranges are allowed when dst precedes src.
    static void copyElements(Type *dst, const Type *src, int count) {
        if constexpr (std::is_trivially_copyable_v<Type>) {
            if (count > 0)
                std::memmove(dst, src, sizeof(Type) * count);
        } else {
            for (int i = 0; i < count; i++)
                dst[i] = src[i];
        }
    }

    // Into new storage from storage that is freed next.
    static void moveElements(Type *dst, Type *src, int count) {
        if constexpr (std::is_trivially_copyable_v<Type>) {
            if (count > 0)
                std::memcpy(dst, src, sizeof(Type) * count);
        } else {
            for (int i = 0; i < count; i++)
                dst[i] = static_cast<Type &&>(src[i]);
        }
    }

    static int checkedCount(long long count) {
        if (count > static_cast<long long>(CapacityMask))
            throw "Vector::reserve(): too many elements\n";
        return static_cast<int>(count);
    }

    // Doubling stops at the largest count the capacity field holds. n is never below the
    // length, as storage is replaced only to grow past the capacity; bounding the copy by n as
    // well lets the compiler see that it stays inside the new storage.
    void replaceStorage(int needed, int n) {
        checkedCount(needed);
        Type *storage = new Type[n];
        moveElements(storage, data, length < n ? int(length) : n);
        if (isOwned())
            delete[] data;
        data = storage;
        reserved = Capacity(n) | OwnedBit;
    }

    // The value may live in the storage that growing frees, so it is kept aside first and
    // then moved into place: one copy of the value, not two.
    void appendGrowing(const Type &value) {
        Type kept = value;
        reserve(checkedCount(length + 1LL));
        data[length++] = static_cast<Type &&>(kept);
    }

    Length length = 0;
    Capacity reserved = 0;
    Type *data = nullptr;
};

template <class Type>
class Vector : public VectorBase<Type, int> {};
