/*
 * quickSort: the engine's comparator sort, without recursion.
 *
 * The comparator returns an int for (a, b); a positive value orders a before b, so a comparator
 * of the form "a > b gives 1, a < b gives -1" sorts in decreasing order. Equal elements may
 * change places (the sort is not stable).
 *
 * Rules of use:
 * - Pending ranges live on a fixed stack of 1024 entries. The larger side of every partition
 *   is pushed and the smaller one sorted next, so the stack holds at most log2(num) ranges
 *   whatever the input order.
 * - The comparator needs no strict weak ordering (tolerant comparisons are allowed): every scan
 *   stays inside its range, so a careless comparator gives an unsorted array, never a fault.
 * - A partition pass that exchanges nothing finishes its range by insertion sort, which makes
 *   already ordered input linear.
 * - The form with an index array applies every exchange of the elements to the indices too,
 *   so index[i] tells where sorted element i came from when the indices start as 0 .. num-1.
 * - quickSort(keys, values, count) is that form for float keys in increasing order and int
 *   values, without a comparator.
 */
#pragma once

#include <utility>

namespace QuickSortDetail {

template <class Type, class Compare, class Exchange>
void insertionSort(Type *array, int lo, int hi, Compare &compare, Exchange &exchange) {
    for (int i = lo + 1; i <= hi; i++) {
        for (int j = i; j > lo && compare(array[j], array[j - 1]) > 0; j--)
            exchange(j, j - 1);
    }
}

// Splits [lo, hi] around its middle element into [lo, left_hi] and [right_lo, hi]; the pivot is
// followed by index when an exchange moves it. Returns whether anything was exchanged.
template <class Type, class Compare, class Exchange>
bool partition(Type *array, int lo, int hi, Compare &compare, Exchange &exchange, int &left_hi,
               int &right_lo) {
    int pivot = lo + (hi - lo) / 2;
    int i = lo;
    int j = hi;
    bool exchanged = false;
    while (i <= j) {
        while (i < hi && compare(array[i], array[pivot]) > 0)
            i++;
        while (j > lo && compare(array[pivot], array[j]) > 0)
            j--;
        if (i > j)
            break;
        if (i != j) {
            exchange(i, j);
            exchanged = true;
            if (pivot == i)
                pivot = j;
            else if (pivot == j)
                pivot = i;
        }
        i++;
        j--;
    }
    left_hi = j;
    right_lo = i;
    return exchanged;
}

// Exchanges elements i and j of the array (and of the index array it carries, when any).
template <class Type, class Compare, class Exchange>
void sort(Type *array, int num, Compare &compare, Exchange exchange) {
    struct Range {
        int lo, hi;
    };
    Range stack[1024];
    int depth = 0;
    int lo = 0;
    int hi = num - 1;
    while (true) {
        if (lo < hi) {
            int left_hi, right_lo;
            if (partition(array, lo, hi, compare, exchange, left_hi, right_lo)) {
                Range left = {lo, left_hi};
                Range right = {right_lo, hi};
                if (left.hi - left.lo > right.hi - right.lo)
                    std::swap(left, right);
                stack[depth++] = right;
                lo = left.lo;
                hi = left.hi;
                continue;
            }
            insertionSort(array, lo, hi, compare, exchange);
        }
        if (depth == 0)
            return;
        depth--;
        lo = stack[depth].lo;
        hi = stack[depth].hi;
    }
}

} // namespace QuickSortDetail

template <class Type, class Compare>
void quickSort(Type *array, int num, Compare compare) {
    QuickSortDetail::sort(array, num, compare,
                          [array](int i, int j) { std::swap(array[i], array[j]); });
}

template <class Type, class Index, class Compare>
void quickSort(Type *array, Index *index, int num, Compare compare) {
    QuickSortDetail::sort(array, num, compare, [array, index](int i, int j) {
        std::swap(array[i], array[j]);
        std::swap(index[i], index[j]);
    });
}

// The descending form with a carried index: records of a float key and the index it belongs to
// (a depth sort's (distance, item) pairs), largest key first; equal keys in no defined order.
template <class Pair>
void quickSortDescending(Pair *pairs, int num) {
    quickSort(pairs, num, [](const Pair &a, const Pair &b) {
        return a.key > b.key ? 1 : (a.key < b.key ? -1 : 0);
    });
}

// Sorts keys in increasing order and applies every exchange to values too (the order in which
// a terrain bounds-tree node visits its children, nearest first).
inline void quickSort(float *keys, int *values, int count) {
    quickSort(keys, values, count, [](float a, float b) { return a < b ? 1 : (a > b ? -1 : 0); });
}
