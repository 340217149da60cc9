// Projecting a decal onto 10,000 triangles inside its box: the whole projection (bound-tree
// fetch, volume and facing tests, texture coordinates and fade, cutting by the six planes and
// building the piece) next to CGAL's intersection of the same triangles with the same box
// (positions only). A second pair of runs counts the engine allocator's blocks taken by one
// projection onto a surface of 100 and of 200 candidate triangles that all face away: its
// triangle lists stay on the stack up to 128 entries, so the first takes none.
#include "corelib/Memory.h"
#include "math/BoundFrustum.h"
#include "objects/DecalOrtho.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectMesh.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "world/NodeWorld.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

constexpr int TRIANGLES = 10000;

// The material the decal draws with; nothing else is asked of the world.
class ProjectWorld : public NodeWorld {
public:
    ProjectWorld() {
        material.setName("decal");
        NodeWorld::set(this);
    }
    ~ProjectWorld() override { NodeWorld::set(nullptr); }
    Property *findProperty(const char *) override { return nullptr; }
    Material *findMaterial(const char *name) override {
        return name != nullptr && material.getName() == std::string(name) ? &material : nullptr;
    }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }

    Material material;
};

// The engine around the decal: the allocator, the null back end's cache and the world.
struct ProjectEngine {
    ProjectEngine() {
        Memory::init();
        engine_globals.render_manager = &manager;
    }
    NULLRenderManager manager;
    ProjectWorld world;
};

ProjectEngine &projectEngine() {
    static ProjectEngine engine;
    return engine;
}

// Triangles of about half the box's size around points of a volume a little larger than the
// box [-1, 1]^2 x [-2, 0]: some inside, some crossing planes, a few outside. normal_z is the z
// of every normal (+1 faces the decal, -1 faces away).
std::vector<MeshVertex> projectTriangles(int num, float normal_z) {
    std::mt19937 engine(20261217);
    std::uniform_real_distribution<float> centre(-1.2f, 1.2f), offset(-0.5f, 0.5f);
    std::vector<MeshVertex> made;
    for (int i = 0; i < num; i++) {
        vec3 c(centre(engine), centre(engine), centre(engine) - 1.0f);
        for (int k = 0; k < 3; k++) {
            MeshVertex v{};
            v.position = c + vec3(offset(engine), offset(engine), offset(engine));
            v.normal = vec3(0.0f, 0.0f, normal_z);
            made.push_back(v);
        }
    }
    return made;
}

std::unique_ptr<ObjectMesh> projectObject(const char *name, int num, float normal_z) {
    projectEngine();
    std::vector<MeshVertex> vertices = projectTriangles(num, normal_z);
    std::vector<int> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = int(i);
    auto *mesh = new Mesh();
    mesh->addSurface("triangles", vertices.data(), int(vertices.size()), indices.data(),
                     int(indices.size()));
    return std::make_unique<ObjectMesh>(name, mesh);
}

void BM_DecalProject(benchmark::State &state) {
    std::unique_ptr<ObjectMesh> object = projectObject("decal_project", TRIANGLES, 1.0f);
    DecalOrtho decal(2.0f, 2.0f, 2.0f, "decal");
    decal.setZNear(0.0001f);
    int vertices = 0;
    for (auto _ : state) {
        decal.create(object.get());
        vertices = 0;
        for (int i = 0; i < decal.getNumObjectDecals(); i++)
            vertices += decal.getObjectDecal(i)->getNumVertex();
        decal.clear();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
BENCHMARK(BM_DecalProject)->Unit(benchmark::kMicrosecond);

void BM_CgalTriangleBox(benchmark::State &state) {
    std::vector<MeshVertex> vertices = projectTriangles(TRIANGLES, 1.0f);
    std::vector<Kernel::Triangle_3> triangles;
    auto point = [](const MeshVertex &v) {
        return Kernel::Point_3(v.position.x, v.position.y, v.position.z);
    };
    for (int i = 0; i < TRIANGLES; i++)
        triangles.emplace_back(point(vertices[i * 3]), point(vertices[i * 3 + 1]),
                               point(vertices[i * 3 + 2]));
    const Kernel::Iso_cuboid_3 box(Kernel::Point_3(-1, -1, -2), Kernel::Point_3(1, 1, 0));
    int polygons = 0;
    for (auto _ : state) {
        polygons = 0;
        for (const Kernel::Triangle_3 &triangle : triangles)
            polygons += CGAL::intersection(triangle, box) ? 1 : 0;
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["hits"] = polygons;
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
BENCHMARK(BM_CgalTriangleBox)->Unit(benchmark::kMicrosecond);

// Blocks the engine allocator hands out during one projection. A live piece keeps the piece
// pool's chunk, as pieces do in a running world (the pool frees its chunk with its last object).
void BM_DecalProjectAllocations(benchmark::State &state) {
    const std::unique_ptr<ObjectDecalPiece> live(new ObjectDecalPiece());
    const int num = int(state.range(0));
    std::unique_ptr<ObjectMesh> object =
        projectObject(("decal_facing_away_" + std::to_string(num)).c_str(), num, -1.0f);
    DecalOrtho decal(2.0f, 2.0f, 2.0f, "decal");
    size_t blocks = 0;
    for (auto _ : state) {
        Memory::getNumFrameAllocations();
        decal.create(object.get());
        blocks = Memory::getNumFrameAllocations();
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["allocations"] = double(blocks);
}
BENCHMARK(BM_DecalProjectAllocations)->Arg(100)->Arg(200);

} // namespace

BENCHMARK_MAIN();
