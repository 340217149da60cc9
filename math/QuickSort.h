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
 * - Inputs that defeat the middle pivot (organ pipes, reversed halves) would take quadratic
 *   time: a range nested deeper than 4 log2(num) is finished by heap sort, and an insertion
 *   sort that moves more than eight times its range's length stops and splits the range at its
 *   pivot instead, which the partition has already put in place.
 * - The form with an index array applies every exchange of the elements to the indices too,
 *   so index[i] tells where sorted element i came from when the indices start as 0 .. num-1.
 * - quickSort(keys, values, count) is that form for float keys in increasing order and int
 *   values, without a comparator.
 */
#pragma once

#include <utility>

namespace QuickSortDetail {

// Moves per element that an insertion sort may make before its range is split instead.
constexpr long long INSERTION_MOVES = 8;

// True when the range came out sorted, false when it stopped after its budget of moves.
template <class Type, class Compare, class Exchange>
bool insertionSort(Type *array, int lo, int hi, Compare &compare, Exchange &exchange) {
    long long budget = INSERTION_MOVES * (hi - lo + 1);
    for (int i = lo + 1; i <= hi; i++) {
        for (int j = i; j > lo && compare(array[j], array[j - 1]) > 0; j--) {
            if (--budget < 0)
                return false;
            exchange(j, j - 1);
        }
    }
    return true;
}

template <class Type, class Compare, class Exchange>
void siftDown(Type *array, int lo, int root, int count, Compare &compare, Exchange &exchange) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && compare(array[lo + child + 1], array[lo + child]) <= 0)
            child++;
        if (compare(array[lo + child], array[lo + root]) > 0)
            return;
        exchange(lo + root, lo + child);
        root = child;
    }
}

// The last resort of a range that partitions badly: the element ordered last goes to the end.
template <class Type, class Compare, class Exchange>
void heapSort(Type *array, int lo, int hi, Compare &compare, Exchange &exchange) {
    int count = hi - lo + 1;
    for (int root = count / 2 - 1; root >= 0; root--)
        siftDown(array, lo, root, count, compare, exchange);
    for (int last = count - 1; last > 0; last--) {
        exchange(lo, lo + last);
        siftDown(array, lo, 0, last, compare, exchange);
    }
}

// Splits [lo, hi] around its middle element into [lo, left_hi] and [right_lo, hi]; the pivot is
// followed by index when an exchange moves it (pivot ends where it stands). Returns whether
// anything was exchanged.
template <class Type, class Compare, class Exchange>
bool partition(Type *array, int lo, int hi, Compare &compare, Exchange &exchange, int &left_hi,
               int &right_lo, int &pivot) {
    pivot = lo + (hi - lo) / 2;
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

inline int depthLimit(int num) {
    int depth = 0;
    for (; num > 1; num >>= 1)
        depth += 4;
    return depth;
}

// Exchanges elements i and j of the array (and of the index array it carries, when any).
template <class Type, class Compare, class Exchange>
void sort(Type *array, int num, Compare &compare, Exchange exchange) {
    struct Range {
        int lo, hi, depth;
    };
    Range stack[1024];
    int size = 0;
    const int limit = depthLimit(num);
    // The larger side waits, the smaller is sorted next: at most log2(num) ranges wait.
    auto push = [&](Range left, Range right) {
        if (left.hi - left.lo < right.hi - right.lo)
            std::swap(left, right);
        for (const Range &range : {left, right}) {
            if (range.lo < range.hi)
                stack[size++] = range;
        }
    };
    if (num > 1)
        stack[size++] = {0, num - 1, 0};
    while (size > 0) {
        Range range = stack[--size];
        if (range.depth > limit) {
            heapSort(array, range.lo, range.hi, compare, exchange);
            continue;
        }
        int left_hi, right_lo, pivot;
        int depth = range.depth + 1;
        if (partition(array, range.lo, range.hi, compare, exchange, left_hi, right_lo, pivot))
            push({range.lo, left_hi, depth}, {right_lo, range.hi, depth});
        else if (!insertionSort(array, range.lo, range.hi, compare, exchange))
            push({range.lo, pivot - 1, depth}, {pivot + 1, range.hi, depth});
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
