// The renderer's per-draw shader question to a material: warm Material::getShader over 10^4
// (pass, object type) pairs against a std::unordered_map lookup of the same pairs, in the same
// run. Every pair has a record, so each lookup answers a shader made by the null back end.

#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/NULLRenderManager.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int BENCH_SHADER_PAIRS = 10000;

// Builds one material with a shader record for every pass and object type, then draws the pairs to
// ask for. The manager is declared before the material and so outlives it.
struct ShaderData {
    ShaderData() {
        // Set before the material is loaded and asked for shaders, and cleared again in the
        // destructor, since the manager it points to dies with this object.
        engine_globals.render_manager = &manager;
        std::string text = "<material name=\"bench\">";
        for (int pass = 0; pass < Material::NUM_PASSES; pass++) {
            // Starts just past OBJECT_DUMMY and includes OBJECT_SKY. The distribution below is
            // inclusive at both ends and has the same bounds, so no pair is drawn that lacks a
            // record.
            for (int type = Material::OBJECT_DUMMY + 1; type <= Material::OBJECT_SKY; type++)
                text += std::string("<shader pass=\"") + Material::getPassName(pass) +
                        "\" object=\"" + Material::getObjectTypeName(type) +
                        "\" vertex=\"a.vert\" fragment=\"a.frag\"/>";
        }
        text += "</material>";
        Xml xml;
        xml.parse(text.c_str());
        material.load(&xml);
        // The fixed seed gives both benchmarks the same sequence of pairs.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pass(0, Material::NUM_PASSES - 1);
        std::uniform_int_distribution<int> type(Material::OBJECT_DUMMY + 1, Material::OBJECT_SKY);
        for (int i = 0; i < BENCH_SHADER_PAIRS; i++) {
            pairs.emplace_back(pass(random), type(random));
            // Asking once here, outside the timed loop, is what makes the later getShader calls
            // warm.
            Shader *shader = material.getShader(pairs.back().first, pairs.back().second);
            // The key packs a pair into one int, unique while object types stay below 64: pass 1
            // with type 3 gives 67. A pair drawn again leaves the first entry in place.
            peer.emplace(pairs.back().first * 64 + pairs.back().second, shader);
        }
    }
    ~ShaderData() { engine_globals.render_manager = nullptr; }

    NULLRenderManager manager;
    Material material;
    std::vector<std::pair<int, int>> pairs;
    std::unordered_map<int, Shader *> peer;
};

void MaterialGetShader(benchmark::State &bench) {
    ShaderData data;
    for (auto _ : bench) {
        for (const auto &[pass, type] : data.pairs)
            benchmark::DoNotOptimize(data.material.getShader(pass, type));
    }
    bench.SetItemsProcessed(bench.iterations() * BENCH_SHADER_PAIRS);
}

void UnorderedMapShaders(benchmark::State &bench) {
    ShaderData data;
    for (auto _ : bench) {
        // The key must be formed exactly as in the constructor. Every pair in the list was entered
        // there, so find() always hits.
        for (const auto &[pass, type] : data.pairs)
            benchmark::DoNotOptimize(data.peer.find(pass * 64 + type)->second);
    }
    bench.SetItemsProcessed(bench.iterations() * BENCH_SHADER_PAIRS);
}

} // namespace

BENCHMARK(MaterialGetShader);
BENCHMARK(UnorderedMapShaders);

BENCHMARK_MAIN();
