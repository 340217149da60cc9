/* quick_sort: the iterative quicksort that orders the render lists and the visualizer's
 * triangles.
 *
 * Each range is partitioned around its middle element, which is followed as it moves; a range
 * that partitions without a single swap (typical of a list in nearly last frame's order) is
 * finished by insertion sort. The payload, when given, is permuted in step with the elements.
 *
 * Rules of use:
 * - less is a strict weak order; equal elements come out in no particular order.
 * - Of the two ranges a partition leaves, the smaller is sorted first and the larger waits, so
 *   at most log2(n) ranges wait at any time and the fixed stack cannot overflow. The ranges are
 *   disjoint, so the order of work changes nothing in the result.
 * - Inputs that defeat the middle pivot (organ pipes, reversed halves) would take quadratic
 *   time: a range nested deeper than 4 log2(n) is finished by heap sort, and an insertion
 *   sort that moves more than a few times its range's length stops and splits the range at its
 *   pivot instead, which the partition has already put in place.
 */

#pragma once

#include <type_traits>
#include <utility>

namespace render_sort {

// Enough for any int count: each waiting range is at least twice the one sorted before it.
constexpr int STACK_SIZE = 64;
// Moves per element that an insertion sort may make before the range is split instead.
constexpr long long INSERTION_MOVES = 8;

template <class Type, class Payload>
inline void swap_entries(Type *elements, Payload *payload, int a, int b) {
    std::swap(elements[a], elements[b]);
    if constexpr (!std::is_void_v<Payload>)
        std::swap(payload[a], payload[b]);
}

// 1 when the range came out sorted, 0 when it stopped after its budget of moves.
template <class Type, class Payload, class Less>
int insertion_sort(Type *elements, Payload *payload, int lo, int hi, Less &less) {
    long long budget = INSERTION_MOVES * (hi - lo + 1);
    for (int k = lo + 1; k <= hi; k++) {
        for (int i = k; i > lo && less(elements[i], elements[i - 1]); i--) {
            if (--budget < 0)
                return 0;
            swap_entries(elements, payload, i, i - 1);
        }
    }
    return 1;
}

template <class Type, class Payload, class Less>
void sift_down(Type *elements, Payload *payload, int lo, int root, int count, Less &less) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(elements[lo + child], elements[lo + child + 1]))
            child++;
        if (!less(elements[lo + root], elements[lo + child]))
            return;
        swap_entries(elements, payload, lo + root, lo + child);
        root = child;
    }
}

template <class Type, class Payload, class Less>
void heap_sort(Type *elements, Payload *payload, int lo, int hi, Less &less) {
    int count = hi - lo + 1;
    for (int root = count / 2 - 1; root >= 0; root--)
        sift_down(elements, payload, lo, root, count, less);
    for (int last = count - 1; last > 0; last--) {
        swap_entries(elements, payload, lo, lo + last);
        sift_down(elements, payload, lo, 0, last, less);
    }
}

struct Range {
    int lo;
    int hi;
    int depth;
};

// Pushes the two ranges left of and right of a partition, the larger first.
inline void push_ranges(Range *stack, int &size, Range left, Range right) {
    if (left.hi - left.lo < right.hi - right.lo)
        std::swap(left, right);
    for (const Range &range : {left, right}) {
        if (range.lo < range.hi)
            stack[size++] = range;
    }
}

inline int depth_limit(int n) {
    int depth = 0;
    for (; n > 1; n >>= 1)
        depth += 4;
    return depth;
}

} // namespace render_sort

template <class Type, class Payload, class Less>
void quick_sort(Type *elements, Payload *payload, int n, Less less) {
    using namespace render_sort;
    if (n < 2)
        return;
    const int limit = depth_limit(n);
    Range stack[STACK_SIZE];
    int size = 0;
    stack[size++] = {0, n - 1, 0};
    while (size > 0) {
        Range range = stack[--size];
        int lo = range.lo;
        int hi = range.hi;
        if (range.depth > limit) {
            heap_sort(elements, payload, lo, hi, less);
            continue;
        }
        int i = lo;
        int j = hi;
        int m = (lo + hi) / 2;
        bool swapped = false;
        while (i <= j) {
            while (i < hi && less(elements[i], elements[m]))
                i++;
            while (j > lo && less(elements[m], elements[j]))
                j--;
            if (i < j) {
                swap_entries(elements, payload, i, j);
                swapped = true;
                if (m == i)
                    m = j;
                else if (m == j)
                    m = i;
            }
            if (i <= j) {
                i++;
                j--;
            }
        }
        int depth = range.depth + 1;
        if (swapped)
            push_ranges(stack, size, {lo, j, depth}, {i, hi, depth});
        else if (!insertion_sort(elements, payload, lo, hi, less))
            push_ranges(stack, size, {lo, m - 1, depth}, {m + 1, hi, depth});
    }
}

template <class Type, class Less>
void quick_sort(Type *elements, int n, Less less) {
    quick_sort<Type, void>(elements, nullptr, n, less);
}
