/*
 * HeapArray: a bare count and pointer, for arrays whose size is known when they are built.
 *
 * The owner fills both fields (data from new[]) and releases the array as a whole; clear()
 * frees the data and leaves {0, null}. There is no capacity and no growth. The array frees its
 * data when destroyed and cannot be copied, so the data has exactly one owner.
 */
#pragma once

template <class Type>
class HeapArray {
public:
    HeapArray() = default;
    HeapArray(const HeapArray &) = delete;
    HeapArray &operator=(const HeapArray &) = delete;
    ~HeapArray() { clear(); }

    void clear() {
        delete[] data;
        count = 0;
        data = nullptr;
    }

    int count = 0;
    Type *data = nullptr;
};
