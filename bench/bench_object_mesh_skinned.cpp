// Skinned mesh objects: 100 objects sharing one 60-bone mesh file, each playing its own
// instance. Measured: the per-frame update of every object followed by the queries that make
// the instance blend and pose its bones (the object's own baseline), and the processor skinning
// of a 600-vertex surface per object next to a plain linear-blend loop over the same bone
// matrices and weights.

#include "objects/ObjectMeshSkinned.h"

#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/MeshSkinned.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int OBJECTS = 100;
constexpr int BONES = 60;
constexpr int FRAMES = 30;
constexpr int VERTICES = 600;

// Bone i's parent is (i - 1) / 2; frame f turns each bone about a tilted axis and lifts it.
MeshSkinnedTransform benchSkinnedKey(int bone, int frame) {
    MeshSkinnedTransform t;
    t.position = vec4(bone ? 1.0f : 0.0f, 0.05f * frame, 0.0f, 1.0f);
    t.rotation = quat(vec3(0.3f, 1.0f, 0.2f * bone), 3.0f * frame + bone);
    return t;
}

// Every vertex weighted to two neighbouring bones.
std::string benchSkinnedFile(const std::string &folder) {
    MeshSkinned mesh;
    for (int i = 0; i < BONES; i++)
        mesh.addBone(("bone" + std::to_string(i)).c_str(), i ? (i - 1) / 2 : -1);
    std::vector<MeshSkinnedTransform> frame(BONES);
    for (int f = 0; f < FRAMES; f++) {
        for (int i = 0; i < BONES; i++)
            frame[i] = benchSkinnedKey(i, f);
        mesh.addFrame(frame.data());
    }
    std::vector<MeshSkinnedVertex> vertices(VERTICES);
    std::vector<int> indices;
    for (int i = 0; i < VERTICES; i++) {
        int bone = i % BONES;
        vertices[i].position = vec3(float(i % 7), float(i % 11), float(i % 13));
        vertices[i].normal = vec3(0.0f, 0.0f, 1.0f);
        vertices[i].num_weights = 2;
        vertices[i].weights[0] = {bone, 0.75f};
        vertices[i].weights[1] = {(bone + 1) % BONES, 0.25f};
        indices.push_back(i);
    }
    mesh.addSurface("body", vertices.data(), VERTICES, indices.data(), VERTICES);
    std::string path = folder + "/crowd.smesh";
    mesh.save(path.c_str());
    return path;
}

struct Crowd {
    NULLRenderManager manager;
    std::string folder;
    std::vector<std::unique_ptr<ObjectMeshSkinned>> objects;

    Crowd() {
        engine_globals.render_manager = &manager;
        engine_globals.frame = 1;
        folder = (std::filesystem::temp_directory_path() / "velorin-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            abort();
        std::string path = benchSkinnedFile(folder);
        for (int i = 0; i < OBJECTS; i++) {
            objects.push_back(std::make_unique<ObjectMeshSkinned>(path.c_str()));
            objects.back()->setLoop(1);
            objects.back()->setTime(0.29f * float(i));
            objects.back()->play();
        }
    }
    ~Crowd() {
        objects.clear();
        std::filesystem::remove_all(folder);
    }
};

Crowd &crowd() {
    static Crowd *c = new Crowd();
    return *c;
}

// One engine frame: every object advances by a 60th of a second and poses its bones.
void BM_UpdateAndPose(benchmark::State &state) {
    Crowd &c = crowd();
    for (auto _ : state) {
        engine_globals.frame++;
        for (auto &object : c.objects) {
            object->update(1.0f / 60.0f);
            benchmark::DoNotOptimize(object->getBoneTransform(BONES - 1));
        }
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_UpdateAndPose);

void BM_CpuSkin_Velorin(benchmark::State &state) {
    Crowd &c = crowd();
    std::vector<MeshSkinnedVertex> out(VERTICES);
    for (auto _ : state) {
        for (auto &object : c.objects) {
            MeshSkinned *mesh = object->getMeshSkinned();
            mesh->getBoundBox(object->get_instance());
            mesh->getSkinnedVertices(out.data(), 0, object->get_instance());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS * VERTICES);
}
BENCHMARK(BM_CpuSkin_Velorin);

// The peer: positions and normals of the same vertices from the same skinning matrices.
void BM_CpuSkin_PlainLoop(benchmark::State &state) {
    Crowd &c = crowd();
    std::vector<vec3> positions(VERTICES), normals(VERTICES);
    for (auto _ : state) {
        for (auto &object : c.objects) {
            MeshSkinned *mesh = object->getMeshSkinned();
            mesh->getBoundBox(object->get_instance());
            const MeshSkinnedInstance &instance = mesh->getInstance(object->get_instance());
            const MeshSkinnedSurface &s = mesh->getSurface(0);
            for (int i = 0; i < s.num_indices; i++) {
                const MeshSkinnedVertex &v = s.vertex[s.indices[i]];
                vec3 p(0.0f), n(0.0f);
                for (int k = 0; k < v.num_weights; k++) {
                    const mat4 &m = instance.skin[v.weights[k].bone];
                    vec3 moved, turned;
                    mul(moved, m, v.position);
                    mul3(turned, m, v.normal);
                    p += moved * v.weights[k].weight;
                    n += turned * v.weights[k].weight;
                }
                positions[i] = p;
                normals[i] = normalize(n);
            }
            benchmark::DoNotOptimize(positions.data());
            benchmark::DoNotOptimize(normals.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS * VERTICES);
}
BENCHMARK(BM_CpuSkin_PlainLoop);

} // namespace

BENCHMARK_MAIN();
