// The renderer's per-draw name questions to a material: the cached state and parameter lookups
// of a private child against the same names looked up in a std::unordered_map, in the same run.

#include "render/core/Material.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A name's position here is also the slot the lookups pass with it and the value stored for it in
// the unordered_map, so the list and the literal 8 in the loops below must change together.
const char *const BENCH_MATERIAL_NAMES[] = {
    "alpha_fade", "ambient_light",       "tessellation",          "emission",
    "glow_scale", "tessellation_factor", "tessellation_distance", "specular_power"};
// The eight names above plus sixteen fillers, "entry8" to "entry23", so the lookups search among
// more names than they ask for.
constexpr int BENCH_MATERIAL_ENTRIES = 24;

// The same names held both ways. The child is declared after the root it inherits from, so it is
// destroyed before it.
struct MaterialData {
    MaterialData() {
        for (int i = 0; i < BENCH_MATERIAL_ENTRIES; i++) {
            std::string name = i < 8 ? BENCH_MATERIAL_NAMES[i] : "entry" + std::to_string(i);
            root.addState(name.c_str(), 0);
            root.addParameter(name.c_str(), vec4(1.0f, 1.0f, 1.0f, 1.0f));
            peer.emplace(name, i);
        }
        child.reset(root.inherit());
        // Changes one state after inheriting, so the child is not simply as inherit() returned it.
        child->setState(3, 1);
    }
    Material root;
    std::unique_ptr<Material> child;
    std::unordered_map<std::string, int> peer;
};

// Sixteen lookups per iteration: each name is asked once as a state and once as a parameter, with
// the same slot for both.
void MaterialCachedLookups(benchmark::State &bench) {
    MaterialData data;
    for (auto _ : bench) {
        int sum = 0;
        for (int slot = 0; slot < 8; slot++) {
            sum += data.child->findStateCached(BENCH_MATERIAL_NAMES[slot], slot);
            sum += data.child->findParameterCached(BENCH_MATERIAL_NAMES[slot], slot);
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Two finds per name match the state and parameter questions of the other benchmark. Each find
// builds a std::string key from the literal, which is part of the measured cost. The constructor
// put all eight names in the map, so the result is dereferenced without a test against end(), and
// the sum is 2 * (0 + ... + 7) = 56.
void UnorderedMapLookups(benchmark::State &bench) {
    MaterialData data;
    for (auto _ : bench) {
        int sum = 0;
        for (int slot = 0; slot < 8; slot++) {
            sum += data.peer.find(BENCH_MATERIAL_NAMES[slot])->second;
            sum += data.peer.find(BENCH_MATERIAL_NAMES[slot])->second;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(MaterialCachedLookups);
BENCHMARK(UnorderedMapLookups);

BENCHMARK_MAIN();
