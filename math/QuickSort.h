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
 */
#pragma once

#include <utility>

namespace QuickSortDetail {

template <class Type, class Compare>
void insertionSort(Type *array, int lo, int hi, Compare &compare) {
    for (int i = lo + 1; i <= hi; i++) {
        for (int j = i; j > lo && compare(array[j], array[j - 1]) > 0; j--)
            std::swap(array[j], array[j - 1]);
    }
}

// Splits [lo, hi] around its middle element into [lo, left_hi] and [right_lo, hi]; the pivot is
// followed by index when an exchange moves it. Returns whether anything was exchanged.
template <class Type, class Compare>
bool partition(Type *array, int lo, int hi, Compare &compare, int &left_hi, int &right_lo) {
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
            std::swap(array[i], array[j]);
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

} // namespace QuickSortDetail

template <class Type, class Compare>
void quickSort(Type *array, int num, Compare compare) {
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
            if (QuickSortDetail::partition(array, lo, hi, compare, left_hi, right_lo)) {
                Range left = {lo, left_hi};
                Range right = {right_lo, hi};
                if (left.hi - left.lo > right.hi - right.lo)
                    std::swap(left, right);
                stack[depth++] = right;
                lo = left.lo;
                hi = left.hi;
                continue;
            }
            QuickSortDetail::insertionSort(array, lo, hi, compare);
        }
        if (depth == 0)
            return;
        depth--;
        lo = stack[depth].lo;
        hi = stack[depth].hi;
    }
}
