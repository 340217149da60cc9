// Loading a library of 1000 materials (a root every 20 with states, parameters and a texture,
// the others children that change one parameter) against parsing the same file with pugixml
// alone: what the manager adds over reading the XML is building the materials and their names.

#include "corelib/Log.h"
#include "world/MaterialManager.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int NUM_MATERIALS = 1000;

const std::string &libraryFile() {
    static const std::string name = [] {
        std::string path = "/tmp/velorin-bench-materials-" + std::to_string(getpid()) + ".mat";
        std::ofstream file(path, std::ios::binary);
        file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<materials version=\"1.10\">\n";
        std::string root;
        for (int i = 0; i < NUM_MATERIALS; i++) {
            std::string name = "material_" + std::to_string(i);
            if (i % 20 == 0) {
                root = name;
                file << "\t<material name=\"" << name << "\">\n"
                     << "\t\t<blend src=\"src_alpha\" dest=\"one_minus_src_alpha\"/>\n"
                     << "\t\t<state name=\"detail\" type=\"switch\" items=\"a,b,c\">1</state>\n"
                     << "\t\t<texture name=\"diffuse\">textures/d" << i << ".dds</texture>\n"
                     << "\t\t<parameter name=\"color\" type=\"color\">1 1 1 1</parameter>\n"
                     << "\t\t<parameter name=\"gloss\" type=\"slider\">0.5</parameter>\n"
                     << "\t</material>\n";
            } else {
                file << "\t<material name=\"" << name << "\" parent=\"" << root << "\">\n"
                     << "\t\t<parameter name=\"gloss\">0." << i % 10 << "</parameter>\n"
                     << "\t</material>\n";
            }
        }
        file << "</materials>\n";
        return path;
    }();
    return name;
}

void BM_LoadMaterialLibrary(benchmark::State &state) {
    const char *name = libraryFile().c_str();
    for (auto _ : state) {
        MaterialManager manager;
        benchmark::DoNotOptimize(manager.load(name));
        if (manager.getNumMaterials(0) != NUM_MATERIALS)
            state.SkipWithError("the library did not load whole");
    }
}
BENCHMARK(BM_LoadMaterialLibrary)->Unit(benchmark::kMillisecond);

void BM_ParseMaterialLibraryPugixml(benchmark::State &state) {
    const char *name = libraryFile().c_str();
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(name));
    }
}
BENCHMARK(BM_ParseMaterialLibraryPugixml)->Unit(benchmark::kMillisecond);

} // namespace

// The loading summary of every iteration goes to standard error, away from the results.
int main(int argc, char **argv) {
    Log::setMessageOutput(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(libraryFile().c_str());
    return 0;
}
