// One frame's resolution of 100,000 world-manager handles (100 on each of 1,000 small images,
// in a scattered order), next to the same 100,000 lookups in a std::unordered_map of
// std::shared_ptr<Image> keyed by the entry's index, measured in the same run. A new frame
// sends every handle to its entry once (handle lock, entry lock, frame stamp) after the frame's
// eviction pass; later resolutions in the same frame are served from the handle itself.

#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "world/WorldManager.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int ENTRIES = 1000;
constexpr int HANDLES = 100000;

// The files, the manager and its handles live for the whole run; the files are removed at exit.
class Scene {
public:
    Scene() {
        char pattern[] = "/tmp/velorin-bench-world-manager-XXXXXX";
        root = std::string(mkdtemp(pattern)) + "/";
        Image image;
        image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
        for (int i = 0; i < ENTRIES; i++)
            image.save(name(i).c_str());
        engine_globals.world_manager = &manager;
        handles.reserve(HANDLES);
        for (int h = 0; h < HANDLES; h++)
            handles.push_back(manager.loadImage(name(order()[size_t(h)]).c_str()));
        for (int i = 0; i < ENTRIES; i++) {
            auto loaded = std::make_shared<Image>();
            loaded->load(name(i).c_str());
            images.emplace(i, loaded);
        }
    }
    ~Scene() {
        handles.clear();
        engine_globals.world_manager = nullptr;
        std::filesystem::remove_all(root);
    }

    std::string name(int i) const { return root + "image" + std::to_string(i) + ".tga"; }

    // The entry of each handle: every entry 100 times, shuffled.
    static const std::vector<int> &order() {
        static std::vector<int> entries = [] {
            std::vector<int> list;
            for (int h = 0; h < HANDLES; h++)
                list.push_back(h % ENTRIES);
            std::shuffle(list.begin(), list.end(), std::mt19937(7));
            return list;
        }();
        return entries;
    }

    std::string root;
    WorldManager manager;
    std::vector<WorldSharedPtr<Image>> handles;
    std::unordered_map<int, std::shared_ptr<Image>> images;
};

Scene &scene() {
    static Scene instance;
    return instance;
}

void BM_WorldManagerNewFrame(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        engine_globals.frame++;
        s.manager.update();
        for (const WorldSharedPtr<Image> &handle : s.handles)
            benchmark::DoNotOptimize(handle.get());
    }
    state.SetItemsProcessed(state.iterations() * HANDLES);
}
BENCHMARK(BM_WorldManagerNewFrame)->Unit(benchmark::kMicrosecond);

void BM_WorldManagerSameFrame(benchmark::State &state) {
    Scene &s = scene();
    for (const WorldSharedPtr<Image> &handle : s.handles)
        handle.get();
    for (auto _ : state) {
        for (const WorldSharedPtr<Image> &handle : s.handles)
            benchmark::DoNotOptimize(handle.get());
    }
    state.SetItemsProcessed(state.iterations() * HANDLES);
}
BENCHMARK(BM_WorldManagerSameFrame)->Unit(benchmark::kMicrosecond);

// The peer's handle is the key; resolving it finds the entry and takes a counted pointer.
void BM_UnorderedMapSharedPtr(benchmark::State &state) {
    Scene &s = scene();
    const std::vector<int> &keys = Scene::order();
    for (auto _ : state) {
        for (int key : keys) {
            std::shared_ptr<Image> image = s.images.find(key)->second;
            benchmark::DoNotOptimize(image.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * HANDLES);
}
BENCHMARK(BM_UnorderedMapSharedPtr)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
