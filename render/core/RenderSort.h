/* quick_sort: the sort that orders the render lists and the visualizer's triangles, by a
 * strict weak order, with a payload permuted in step when one is given.
 *
 * It is the engine's iterative quicksort (math/QuickSort.h) under the render core's name: a
 * middle pivot followed as it moves, insertion sort for a range that partitions without a swap
 * (a list in nearly last frame's order), a bounded stack of waiting ranges, and heap sort or a
 * split at the pivot for inputs that would otherwise take quadratic time. Equal elements come
 * out in no particular order.
 */

#pragma once

#include "math/QuickSort.h"

#include <type_traits>

template <class Type, class Payload, class Less>
void quick_sort(Type *elements, Payload *payload, int n, Less less) {
    auto before = [&less](const Type &a, const Type &b) { return less(a, b) ? 1 : 0; };
    if constexpr (std::is_void_v<Payload>)
        quickSort(elements, n, before);
    else
        quickSort(elements, payload, n, before);
}

template <class Type, class Less>
void quick_sort(Type *elements, int n, Less less) {
    quick_sort<Type, void>(elements, nullptr, n, less);
}
