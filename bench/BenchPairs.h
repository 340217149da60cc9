/* What the benchmarks of shape pairs share: the number of pairs, random poses near the origin,
 * and the loop that runs every pair with the counter "contacts" (per pair).
 */

#pragma once

#include "math/Transform.h"

#include <benchmark/benchmark.h>

#include <random>

namespace BenchPairs {

constexpr int NUM_PAIRS = 10000;

inline mat4 randomPose(std::mt19937 &random, float extent) {
    std::uniform_real_distribution<float> place(-extent, extent), unit(-1.0f, 1.0f),
        angle(0.0f, 360.0f);
    vec3 axis(unit(random), unit(random), unit(random) + 0.01f);
    return translate(vec3(place(random), place(random), place(random))) *
           rotate(axis, angle(random));
}

// Runs contacts_of(i) for every pair; the counter "contacts" is their sum per pair.
template <class ContactsOf>
void runPairs(benchmark::State &state, ContactsOf &&contacts_of) {
    long long found = 0;
    for (auto _ : state) {
        for (int i = 0; i < NUM_PAIRS; i++)
            found += contacts_of(i);
    }
    state.counters["contacts"] = double(found) / double(state.iterations() * NUM_PAIRS);
    state.SetItemsProcessed(state.iterations() * NUM_PAIRS);
}

} // namespace BenchPairs
