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
 *   a difference beyond 1e-6 orders floats, and the larger int sorts first. compareEdges
 *   orders pairs of ints exactly, the greater first.
 *
 * Merging by keys (mergeKeyed) gives what merge gives, in far less time, when the elements fall
 * into groups that lie plainly apart. It names the elements by number and moves none: they are
 * grouped by a key of the fields the comparator reads, bit for bit, and the groups' keys are
 * sorted in the exact order of those fields. It applies when each group is separated from the
 * next in that order (the first field in which they differ differs by more than the tolerance,
 * so that the comparator decides there as the exact order does; along the order this then holds
 * for every pair, not only the next) and the members of every group join (compare equal)
 * pairwise. The comparator is then a strict weak order, every sort brings the groups together
 * in that one order, and merge keeps one element of each: the same num_unique and remap. The
 * element a unique slot copies is the group's first in input order, where merge keeps the first
 * in sorted order: the two differ only in fields the key leaves out. Otherwise mergeKeyed
 * returns 0 and the caller merges the sorted way.
 */
#pragma once

#include "math/QuickSort.h"
#include "math/Vec3.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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

    // Positions by x, then y, then z, each as compareTolerant compares them.
    static int comparePositions(const vec3 &a, const vec3 &b) {
        int c = compareTolerant(a.x, b.x);
        if (c == 0)
            c = compareTolerant(a.y, b.y);
        return c != 0 ? c : compareTolerant(a.z, b.z);
    }

    // Edges (a0, a1) and (b0, b1) by their first, then their second particle, the greater
    // first. Equal only when both are: callers order each pair before comparing.
    static int compareEdges(int a0, int a1, int b0, int b1) {
        if (a0 != b0)
            return a0 > b0 ? 1 : -1;
        return a1 > b1 ? 1 : (a1 < b1 ? -1 : 0);
    }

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

    // Keyed merge (see above) of elements 0 .. count - 1, named by their numbers: key(i) gives
    // a std::array of 32-bit words; before(a, b) the exact order of two keys, a strict weak
    // order (no NaN) in which merge's sort puts a first; separated(a, b) whether key b follows
    // key a apart, as said above; joins(i, j) whether two members of one group compare equal.
    // Returns 1 when it merged: num_unique, remap, and first[k], the element that unique slot
    // k copies.
    template <class Key, class Before, class Separated, class Joins>
    int mergeKeyed(int count, Key key, Before before, Separated separated, Joins joins,
                   std::vector<int> &first) {
        // Groups bigger than this are left to the sorted merge: their members' pairwise joins
        // would cost the square of their size.
        constexpr int MAX_GROUP = 64;
        using Words = decltype(key(0));
        std::vector<int> group(count);
        std::vector<Words> keys;
        first.clear();
        {
            // Open addressing over the groups found so far, at most half full: it starts small,
            // so that a table of few groups stays in the cache, and doubles as they come.
            std::vector<uint32_t> hashes;
            std::vector<int> table(64, -1);
            size_t mask = table.size() - 1;
            for (int i = 0; i < count; i++) {
                Words words = key(i);
                // The words' products are independent, so they overlap; the mix spreads them.
                uint64_t sum = 0;
                for (size_t w = 0; w < words.size(); w++)
                    sum += (uint64_t(words[w]) + w) * (0x9e3779b97f4a7c15ull + 2 * w);
                sum ^= sum >> 31;
                sum *= 0xbf58476d1ce4e5b9ull;
                uint32_t hash = uint32_t(sum >> 32);
                for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
                    int g = table[slot];
                    if (g < 0) {
                        g = int(first.size());
                        table[slot] = group[i] = g;
                        first.push_back(i);
                        keys.push_back(words);
                        hashes.push_back(hash);
                        break;
                    }
                    if (hashes[g] == hash && keys[g] == words) {
                        group[i] = g;
                        break;
                    }
                }
                if (first.size() * 2 > table.size()) {
                    table.assign(table.size() * 2, -1);
                    mask = table.size() - 1;
                    for (int g = 0; g < int(first.size()); g++) {
                        size_t slot = hashes[g] & mask;
                        while (table[slot] >= 0)
                            slot = (slot + 1) & mask;
                        table[slot] = g;
                    }
                }
            }
        }
        int num_groups = int(first.size());
        // The members of each group, in input order, join pairwise.
        std::vector<int> start(num_groups + 1, 0), members(count);
        for (int i = 0; i < count; i++)
            start[group[i] + 1]++;
        for (int g = 0; g < num_groups; g++) {
            if (start[g + 1] > MAX_GROUP)
                return 0;
            start[g + 1] += start[g];
        }
        {
            std::vector<int> fill(start.begin(), start.end() - 1);
            for (int i = 0; i < count; i++)
                members[fill[group[i]]++] = i;
        }
        for (int g = 0; g < num_groups; g++) {
            for (int a = start[g]; a < start[g + 1]; a++) {
                for (int b = a + 1; b < start[g + 1]; b++) {
                    if (!joins(members[a], members[b]))
                        return 0;
                }
            }
        }
        // The groups in the exact order, each apart from the next; the sort moves the keys
        // with their groups.
        struct Sorted {
            Words key;
            int group;
        };
        std::vector<Sorted> sorted(num_groups);
        for (int g = 0; g < num_groups; g++)
            sorted[g] = {keys[g], g};
        std::sort(sorted.begin(), sorted.end(),
                  [&](const Sorted &a, const Sorted &b) { return before(a.key, b.key); });
        for (int k = 0; k + 1 < num_groups; k++) {
            if (!separated(sorted[k].key, sorted[k + 1].key))
                return 0;
        }
        std::vector<int> rank(num_groups);
        for (int k = 0; k < num_groups; k++)
            rank[sorted[k].group] = k;
        num = count;
        num_unique = num_groups;
        remap.resize(count);
        for (int i = 0; i < count; i++)
            remap[i] = rank[group[i]];
        std::vector<int> unique(num_groups);
        for (int k = 0; k < num_groups; k++)
            unique[k] = first[sorted[k].group];
        first = std::move(unique);
        return 1;
    }

    // mergeKeyed for elements compared by N float fields in turn, each as compareTolerant
    // compares with this tolerance (the greater first): values(i) gives element i's fields.
    // The keys are the fields' bits; elements with a NaN field are left to the sorted merge.
    template <int N, class Values, class Joins>
    int mergeFloats(int count, Values values, float tolerance, Joins joins,
                    std::vector<int> &first) {
        using Key = std::array<uint32_t, N>;
        for (int i = 0; i < count; i++) {
            for (float value : values(i)) {
                if (value != value)
                    return 0;
            }
        }
        auto fields = [](const Key &key) {
            std::array<float, N> ret;
            std::memcpy(ret.data(), key.data(), sizeof(ret));
            return ret;
        };
        auto key = [&](int i) {
            std::array<float, N> v = values(i);
            Key words;
            std::memcpy(words.data(), v.data(), sizeof(words));
            return words;
        };
        auto before = [&](const Key &a, const Key &b) {
            std::array<float, N> fa = fields(a), fb = fields(b);
            for (int k = 0; k < N; k++) {
                if (fa[k] != fb[k])
                    return fa[k] > fb[k];
            }
            return false;
        };
        auto separated = [&](const Key &a, const Key &b) {
            std::array<float, N> fa = fields(a), fb = fields(b);
            for (int k = 0; k < N; k++) {
                if (fa[k] != fb[k])
                    return fa[k] - fb[k] > tolerance;
            }
            return false;
        };
        return mergeKeyed(count, key, before, separated, joins, first);
    }

    template <class Surface, class Compare>
    void weld(Surface &s, Compare compare) {
        merge(s.vertex, s.num_vertex, compare);
        index(s);
    }

    // The surface whose vertex array holds the unique vertices first (merged in place, or
    // exactly the unique ones) takes them and one index per merged element.
    template <class Surface>
    void index(Surface &s) {
        using Vertex = std::remove_pointer_t<decltype(s.vertex)>;
        s.num_indices = num;
        if (s.num_vertex != num_unique) {
            Vertex *vertex = new Vertex[num_unique];
            std::copy(s.vertex, s.vertex + num_unique, vertex);
            delete[] s.vertex;
            s.vertex = vertex;
            s.num_vertex = num_unique;
        }
        delete[] s.indices;
        s.indices = new int[s.num_indices];
        std::copy(remap.begin(), remap.end(), s.indices);
    }

    int num_unique = 0;
    int num = 0;
    std::vector<int> remap;
};
