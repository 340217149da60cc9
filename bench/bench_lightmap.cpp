// Light-map baking over a 10 x 10 plane (2048 triangles) under 1000 small boxes. Direct: a 512 x
// 512 bake with one omni light with shadows (nine rays a texel, each asking the world's spatial
// index and the boxes' mesh trees, then the shading of the four tiles), on one worker and on
// eight. Indirect: a 256 x 256 bake under one light probe with 64 occlusion rays of length 2 a
// texel, on one worker. Each next to Embree's rtcOccluded1 over the same boxes for the bake's own
// rays. The direct bake's counter shadow_rmse is its error against Embree: each texel's shadow
// factor against the share of its nine rays that Embree finds unblocked.

#include "corelib/CPUExt.h"
#include "editor/Editor.h"
#include "image/Image.h"
#include "math/Half.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "tests/editor/EditorScene.h"
#include "tests/support/EmbreeScene.h"
#include "world/LightOmni.h"
#include "world/LightProb.h"
#include "world/MaterialManager.h"
#include "world/Property.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int BAKE_SIZE = 512;
constexpr int NUM_BOXES = 1000;
constexpr int INDIRECT_SIZE = 256;
constexpr int INDIRECT_SAMPLES = 64;
constexpr float INDIRECT_DISTANCE = 2.0f;
const vec3 BAKE_LIGHT(1.0f, 0.5f, 6.0f);

// The nodes' world of the editor's scenes with one property that segments hit.
class BakeNodeWorld : public EditorNodeWorld {
public:
    BakeNodeWorld() { solid.setIntersection(1); }
    Property *findProperty(const char *name) override {
        return name != nullptr && strcmp(name, "solid") == 0 ? &solid : nullptr;
    }

private:
    Property solid;
};

std::string bakeLibrary() {
    char pattern[] = "/tmp/velorin-bench-lightmap-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string name = folder + "/editor.mat";
    std::ofstream(name) << EDITOR_MATERIALS;
    return name;
}

// The plane of side 10 in z = 0 facing +z, its light-map coordinates over [0, 1] with x and y,
// in 32 x 32 squares of two triangles each, so that the job's eight parts share its triangles.
Mesh *bakePlane() {
    constexpr int CELLS = 32;
    std::vector<MeshVertex> vertices;
    for (int j = 0; j <= CELLS; j++) {
        for (int i = 0; i <= CELLS; i++) {
            float s = float(i) / CELLS, t = float(j) / CELLS;
            MeshVertex v{};
            v.position = vec3(-5.0f + 10.0f * s, -5.0f + 10.0f * t, 0.0f);
            v.normal = vec3(0.0f, 0.0f, 1.0f);
            v.tangent = vec4(1.0f, 0.0f, 0.0f, 1.0f);
            v.texcoord = vec4(s, t, s, t);
            vertices.push_back(v);
        }
    }
    std::vector<int> indices;
    for (int j = 0; j < CELLS; j++) {
        for (int i = 0; i < CELLS; i++) {
            int a = j * (CELLS + 1) + i, b = a + 1, c = a + CELLS + 2, d = a + CELLS + 1;
            for (int index : {a, b, c, a, c, d})
                indices.push_back(index);
        }
    }
    Mesh *mesh = new Mesh();
    mesh->addSurface("plane", vertices.data(), int(vertices.size()), indices.data(),
                     int(indices.size()));
    return mesh;
}

struct BakeBench {
    BakeBench() {
        engine_globals.render_manager = &manager;
        engine_globals.material_manager = &materials;
        std::string library = bakeLibrary();
        materials.load(library.c_str());
        std::filesystem::remove_all(std::filesystem::path(library).parent_path());
        Material *lit = materials.findMaterial("lit");
        for (int option : {Material::OPTION_CAST_SHADOW, Material::OPTION_RECEIVE_SHADOW})
            lit->setOption(option, 1);
        lit->setOption(Material::OPTION_CAST_TRANSLUCENT, 0);
        lit->setOption(Material::OPTION_TWO_SIDED, 0);

        plane = add(std::make_unique<ObjectMesh>("plane", bakePlane()), mat4_identity);
        Mesh *box = new Mesh();
        box->addBoxSurface(vec3(0.25f));
        Random random(217);
        for (int i = 0; i < NUM_BOXES; i++) {
            vec3 at(random.getFloat(-5.0f, 5.0f), random.getFloat(-5.0f, 5.0f),
                    random.getFloat(1.0f, 4.0f));
            ObjectMesh *object = add(std::make_unique<ObjectMesh>("box", i == 0 ? box : nullptr),
                                     translate(at) * rotateZ(random.getFloat(0.0f, 90.0f)));
            embree.add(box->getSurfacePoints(0), box->getNumSurfacePoints(0),
                       box->getSurfaceTriangles(0), box->getNumSurfaceTriangles(0),
                       object->getWorldTransform());
        }
        embree.commit();
        light = std::make_unique<LightOmni>(vec4(1.0f), vec3(20.0f));
        light->setWorldTransform(translate(BAKE_LIGHT));
        light->setShadow(1);
        probe = std::make_unique<LightProb>(vec4(1.0f), vec3(20.0f));
        vec4 coefficients[LightProb::NUM_COEFFICIENTS] = {vec4(1.0f, 0.8f, 0.6f, 0.0f)};
        probe->setCoefficients(coefficients);
        probe->setWorldTransform(translate(0.0f, 0.0f, 2.0f));
        spatial.update();
        addIndirectRays();

        // The bake's shadow rays: from each texel's point, lifted off the plane, and half a
        // texel each way, to the light.
        int tile = BAKE_SIZE / 2;
        float step = 10.0f / float(tile);
        for (int y = 0; y < tile; y++) {
            for (int x = 0; x < tile; x++) {
                vec3 start(-5.0f + step * (float(x) + 0.5f), -5.0f + step * (float(y) + 0.5f),
                           0.001f);
                for (int i = -1; i <= 1; i++) {
                    for (int j = -1; j <= 1; j++)
                        rays.push_back(start + vec3(0.5f * step * float(j),
                                                    0.5f * step * float(i), 0.0f));
                }
            }
        }
    }

    // The indirect bake's occlusion rays, drawn as the bake draws them from each texel's seed
    // (the plane's N, T and B are the world axes).
    void addIndirectRays() {
        int tile = INDIRECT_SIZE / 2;
        float step = 10.0f / float(tile);
        for (int y = 0; y < tile; y++) {
            for (int x = 0; x < tile; x++) {
                vec3 start(-5.0f + step * (float(x) + 0.5f), -5.0f + step * (float(y) + 0.5f),
                           0.001f);
                Random texel(int(unsigned(x) * 1664525u + unsigned(y) * 1013904223u));
                for (int i = 0; i < INDIRECT_SAMPLES; i++) {
                    float phi = texel.getFloat(0.0f, 6.2831855f), h = texel.getFloat(0.0f, 1.0f);
                    float r = std::sqrt(1.0f - h * h);
                    vec3 d = normalize(vec3(r * std::cos(phi), r * std::sin(phi), h));
                    indirect_rays.push_back({start, start + d * INDIRECT_DISTANCE});
                }
            }
        }
    }

    ObjectMesh *add(std::unique_ptr<ObjectMesh> object, const mat4 &world) {
        object->setWorldTransform(world);
        object->setMaterial("lit", 0);
        object->setProperty("solid", 0);
        object->setCastShadow(1, 0);
        object->setReceiveShadow(1, 0);
        objects.push_back(std::move(object));
        return objects.back().get();
    }

    NULLRenderManager manager;
    MaterialManager materials;
    BakeNodeWorld node_world;
    WorldSpatial spatial;
    Editor editor;
    std::vector<std::unique_ptr<ObjectMesh>> objects;
    std::unique_ptr<LightOmni> light;
    std::unique_ptr<LightProb> probe;
    ObjectMesh *plane = nullptr;
    EmbreeScene embree;
    std::vector<vec3> rays;
    std::vector<std::pair<vec3, vec3>> indirect_rays;
};

BakeBench &bench() {
    static BakeBench *instance = new BakeBench();
    return *instance;
}

// The bake's error against Embree: each texel's shadow factor (the shadowed bake's normal term
// over the same bake without shadows, both RGBA16F) against the share of the texel's nine rays
// that Embree finds unblocked, as a root mean square over the lit texels. Baked once a process,
// on the workers the benchmark started.
double bakeShadowError(const Image &shadowed) {
    static double error = -1.0;
    if (error >= 0.0)
        return error;
    BakeBench &b = bench();
    Vector<int> surfaces;
    surfaces.append(0);
    Image unshadowed;
    b.light->setShadow(0);
    b.editor.renderLightMapDirect(b.plane, surfaces, 0, BAKE_SIZE, BAKE_SIZE, unshadowed);
    b.light->setShadow(1);
    int tile = BAKE_SIZE / 2;
    double sum = 0.0;
    int lit = 0;
    for (int y = 0; y < tile; y++) {
        for (int x = 0; x < tile; x++) {
            float open = 0.0f;
            for (int i = 0; i < 9; i++)
                open += b.embree.occluded(b.rays[size_t((y * tile + x) * 9 + i)], BAKE_LIGHT) ? 0.0f
                                                                                           : 1.0f;
            float light = half_to_float(uint16_t(unshadowed.get2D(x, y).i[0]));
            if (light < 1e-3f)
                continue;
            double factor = half_to_float(uint16_t(shadowed.get2D(x, y).i[0])) / light;
            sum += (factor - open / 9.0f) * (factor - open / 9.0f);
            lit++;
        }
    }
    error = lit ? std::sqrt(sum / lit) : 0.0;
    return error;
}

// The argument is the number of processors the workers are started for: 1 is the calling
// thread alone, 8 the calling thread and seven sync workers.
void BM_LightMapDirect(benchmark::State &state) {
    BakeBench &b = bench();
    CPUExt::init(int(state.range(0)));
    Vector<int> surfaces;
    surfaces.append(0);
    Image image;
    for (auto _ : state) {
        b.editor.renderLightMapDirect(b.plane, surfaces, 0, BAKE_SIZE, BAKE_SIZE, image);
        benchmark::DoNotOptimize(image.getPixels());
    }
    state.counters["shadow_rmse"] = bakeShadowError(image);
    CPUExt::shutdown();
    state.SetItemsProcessed(state.iterations() * int64_t(b.rays.size()));
}
BENCHMARK(BM_LightMapDirect)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmbreeOccluded(benchmark::State &state) {
    BakeBench &b = bench();
    int64_t blocked = 0;
    for (auto _ : state) {
        for (const vec3 &start : b.rays)
            blocked += b.embree.occluded(start, BAKE_LIGHT);
    }
    state.counters["blocked"] = double(blocked) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * int64_t(b.rays.size()));
}
BENCHMARK(BM_EmbreeOccluded)->Unit(benchmark::kMillisecond);

void BM_LightMapIndirect(benchmark::State &state) {
    BakeBench &b = bench();
    CPUExt::init(1);
    Vector<int> surfaces;
    surfaces.append(0);
    Image image;
    for (auto _ : state) {
        b.editor.renderLightMapIndirect(b.plane, surfaces, INDIRECT_SAMPLES, INDIRECT_DISTANCE,
                                        INDIRECT_SIZE, INDIRECT_SIZE, image);
        benchmark::DoNotOptimize(image.getPixels());
    }
    CPUExt::shutdown();
    state.SetItemsProcessed(state.iterations() * int64_t(b.indirect_rays.size()));
}
BENCHMARK(BM_LightMapIndirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmbreeOccludedIndirect(benchmark::State &state) {
    BakeBench &b = bench();
    int64_t blocked = 0;
    for (auto _ : state) {
        for (const auto &[p0, p1] : b.indirect_rays)
            blocked += b.embree.occluded(p0, p1);
    }
    state.counters["blocked"] = double(blocked) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * int64_t(b.indirect_rays.size()));
}
BENCHMARK(BM_EmbreeOccludedIndirect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
