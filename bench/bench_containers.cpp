// The engine's Map and Vector next to std::map and std::vector, measured in the same run.
// Keys are inserted and looked up in a shuffled order; String keys are short names as the
// engine's tables use them.

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Every benchmark body is a template instantiated for both the engine's container and the standard
// one, so the two sides run the same loop. The insert, lookup and value overloads absorb the
// differences between the interfaces. Keys come from shuffledKeys with fixed seeds, and fill
// stores them before or inside the timed loop, depending on whether insertion is what is measured.
template <class Key>
Key makeKey(int i);

template <>
int makeKey<int>(int i) {
    // Distinct i give distinct keys while the product fits an int: the largest i used, 65535,
    // gives 518971665, and overflow starts at i = 271182.
    return i * 7919;
}

template <>
String makeKey<String>(int i) {
    return String(("node_" + std::to_string(i)).c_str());
}

template <>
std::string makeKey<std::string>(int i) {
    return "node_" + std::to_string(i);
}

template <class Key>
std::vector<Key> shuffledKeys(int count) {
    std::vector<Key> keys;
    for (int i = 0; i < count; i++)
        keys.push_back(makeKey<Key>(i));
    // The generator is freshly seeded here, so a given count yields the same permutation for every
    // key type, and both maps are filled in the same order.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(1234));
    return keys;
}

template <class Key>
void insert(Map<Key, int> &map, const Key &key, int value) {
    map.append(key)->data = value;
}
template <class Key>
void insert(std::map<Key, int> &map, const Key &key, int value) {
    map[key] = value;
}

template <class Key>
int lookup(const Map<Key, int> &map, const Key &key) {
    // The result is used without a check for a miss, so the key must be in the map; mapFind looks
    // up only keys that fill has inserted.
    return map.find(key)->data;
}
template <class Key>
int lookup(const std::map<Key, int> &map, const Key &key) {
    return map.find(key)->second;
}

template <class Entry>
int value(const Entry &entry) {
    // The test is made at compile time, so the branch naming a member that the entry type lacks is
    // never instantiated.
    if constexpr (requires { entry.second; })
        return entry.second;
    else
        return entry.data;
}

template <class Container, class Key>
void fill(Container &container, const std::vector<Key> &keys) {
    for (int i = 0; i < int(keys.size()); i++)
        insert(container, keys[i], i);
}

template <class Container, class Key>
void mapInsert(benchmark::State &state) {
    std::vector<Key> keys = shuffledKeys<Key>(int(state.range(0)));
    for (auto _ : state) {
        // The container is built and destroyed inside the loop, so freeing its entries is timed
        // along with the insertions.
        Container container;
        fill(container, keys);
        benchmark::DoNotOptimize(&container);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Container, class Key>
void mapFind(benchmark::State &state) {
    std::vector<Key> keys = shuffledKeys<Key>(int(state.range(0)));
    Container container;
    fill(container, keys);
    // A second seed makes the lookup order differ from the insertion order, so the search doesn't
    // simply follow the order in which entries were created.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5678));
    for (auto _ : state) {
        // The values are 0 to count - 1, so at 65536 entries the sum is 2147450880, just under the
        // int limit of 2147483647; a larger range needs a wider type.
        int sum = 0;
        for (const Key &key : keys)
            sum += lookup(container, key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Container, class Key>
void mapIterate(benchmark::State &state) {
    Container container;
    fill(container, shuffledKeys<Key>(int(state.range(0))));
    for (auto _ : state) {
        int sum = 0;
        for (const auto &entry : container)
            sum += value(entry);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Container>
void vectorAppend(benchmark::State &state) {
    int count = int(state.range(0));
    for (auto _ : state) {
        // Starts empty with no capacity reserved, so the cost of growing is part of the result.
        Container container;
        for (int i = 0; i < count; i++) {
            if constexpr (requires { container.push_back(i); })
                container.push_back(i);
            else
                container.append(i);
        }
        benchmark::DoNotOptimize(container.begin());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Two key parameters are needed because the string type differs between the sides. Registering
// each pair together puts the rival results next to each other in the output.
#define MAP_BENCHMARKS(Key, StdKey)                                                                \
    BENCHMARK(mapInsert<Map<Key, int>, Key>)->Range(1 << 10, 1 << 16);                             \
    BENCHMARK(mapInsert<std::map<StdKey, int>, StdKey>)->Range(1 << 10, 1 << 16);                  \
    BENCHMARK(mapFind<Map<Key, int>, Key>)->Range(1 << 10, 1 << 16);                               \
    BENCHMARK(mapFind<std::map<StdKey, int>, StdKey>)->Range(1 << 10, 1 << 16);                    \
    BENCHMARK(mapIterate<Map<Key, int>, Key>)->Range(1 << 10, 1 << 16);                            \
    BENCHMARK(mapIterate<std::map<StdKey, int>, StdKey>)->Range(1 << 10, 1 << 16)

MAP_BENCHMARKS(int, int);
MAP_BENCHMARKS(String, std::string);

BENCHMARK(vectorAppend<Vector<int>>)->Range(1 << 4, 1 << 16);
BENCHMARK(vectorAppend<std::vector<int>>)->Range(1 << 4, 1 << 16);

} // namespace

BENCHMARK_MAIN();
