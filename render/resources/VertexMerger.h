/* VertexMerger: merges equal elements of an array (points, edges, vertices) in place and tells
 * for each input element the slot of its unique copy.
 *
 * The elements are sorted with the engine's quickSort (carrying their first places along),
 * then each sorted element is compared with the newest unique elements, at most 8 of them:
 * the first that compares equal gives its slot, otherwise the element becomes the next unique
 * one. The unique elements end up compacted at the front of the array in sorted order.
 *
 * Rules of use:
 * - The comparator returns an int for (a, b): 0 for equal, and is used as quickSort's
 *   comparator. It may compare with a tolerance; elements equal within it that the sort did not
 *   bring within 8 uniques of each other stay apart, which merging tolerates.
 * - remap[i] is the slot of input element i, 0 <= remap[i] < num_unique.
 * - weld turns a surface's unindexed vertex list (vertex, num_vertex, indices, num_indices)
 *   into its unique vertices and one index per input vertex.
 * - compareTolerant and compareInts are the field comparisons the skinned comparators chain:
 *   a difference beyond 1e-6 orders floats, and the larger int sorts first.
 */
#pragma once

#include "math/QuickSort.h"

#include <algorithm>
#include <numeric>
#include <type_traits>
#include <vector>

class VertexMerger {
public:
    static int compareTolerant(float a, float b) {
        float d = a - b;
        return d > 1e-6f ? 1 : d < -1e-6f ? -1 : 0;
    }

    static int compareInts(int a, int b) { return a < b ? 1 : a > b ? -1 : 0; }

    template <class Type, class Compare>
    void merge(Type *elements, int count, Compare compare) {
        num = count;
        num_unique = 0;
        remap.assign(count, 0);
        if (count == 0)
            return;
        std::vector<int> index(count);
        std::iota(index.begin(), index.end(), 0);
        quickSort(elements, index.data(), count, compare);

        num_unique = 1;
        remap[index[0]] = 0;
        for (int i = 1; i < count; i++) {
            int slot = -1;
            for (int j = num_unique - 1; j >= std::max(0, num_unique - 8); j--) {
                if (compare(elements[j], elements[i]) == 0) {
                    slot = j;
                    break;
                }
            }
            if (slot < 0) {
                slot = num_unique++;
                elements[slot] = elements[i];
            }
            remap[index[i]] = slot;
        }
    }

    template <class Surface, class Compare>
    void weld(Surface &s, Compare compare) {
        using Vertex = std::remove_pointer_t<decltype(s.vertex)>;
        s.num_indices = s.num_vertex;
        merge(s.vertex, s.num_vertex, compare);
        Vertex *vertex = new Vertex[num_unique];
        std::copy(s.vertex, s.vertex + num_unique, vertex);
        delete[] s.vertex;
        s.vertex = vertex;
        s.num_vertex = num_unique;
        delete[] s.indices;
        s.indices = new int[s.num_indices];
        std::copy(remap.begin(), remap.end(), s.indices);
    }

    int num_unique = 0;
    int num = 0;
    std::vector<int> remap;
};
