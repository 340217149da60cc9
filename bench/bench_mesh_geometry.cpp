// Mesh geometry on the rolling height field of 10^6 triangles: building the triangle records
// and the bound tree next to Embree building its scene, 10^6 nearest segment hits next to
// Embree's rtcIntersect1, and welding and the cache order next to meshoptimizer (time, and the
// ACMR of a 12-entry cache from meshopt_analyzeVertexCache as a counter).
#include "bench/BenchGrid.h"
#include "render/resources/Mesh.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <meshoptimizer.h>

#include <random>
#include <vector>

namespace {

constexpr int SEGMENTS = 1000000;

// Built on the first call and kept until the process ends, so references to its surface stay
// valid. Inside the lambda the name grid means the local BenchGrid data, not this function.
const Mesh &grid() {
    static Mesh *mesh = [] {
        BenchGrid::Grid grid;
        Mesh *ret = new Mesh;
        ret->addSurface("grid", grid.vertices.data(), int(grid.vertices.size()),
                        grid.indices.data(), int(grid.indices.size()));
        return ret;
    }();
    return *mesh;
}

// The plain triangle list of the grid.
const std::vector<MeshVertex> &gridList() {
    // Takes one vertex per index, so 10^6 triangles give 3 * 10^6 entries with shared corners
    // repeated. The vector is sized first because unweld_vertices writes through a plain pointer.
    // This is the input of both welding benchmarks.
    static std::vector<MeshVertex> list = [] {
        const MeshSurface &s = grid().getSurface(0);
        std::vector<MeshVertex> ret(s.num_indices);
        Mesh::unweld_vertices(ret.data(), s);
        return ret;
    }();
    return list;
}

// Segments from above the field to below it, leaning up to 45 degrees; their ends alternate.
const std::vector<vec3> &segments() {
    // The fixed seed gives both segment benchmarks the same rays. Segment i starts at entry 2 * i
    // and ends at 2 * i + 1.
    static std::vector<vec3> ret = [] {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> x(0.0f, float(BenchGrid::COLUMNS));
        std::uniform_real_distribution<float> y(0.0f, float(BenchGrid::ROWS));
        std::uniform_real_distribution<float> lean(-4.0f, 4.0f);
        std::vector<vec3> points;
        for (int i = 0; i < SEGMENTS; i++) {
            vec3 p0(x(random), y(random), 2.0f);
            points.push_back(p0);
            // Every segment drops from z = 2 to z = -2. Near the border it can leave the field
            // first: from x = 0 with a lean of -4 it is at x = -2 when it reaches z = 0. The hit
            // count may therefore stay below SEGMENTS.
            points.push_back(p0 + vec3(lean(random), lean(random), -4.0f));
        }
        return points;
    }();
    return ret;
}

// ACMR is the number of vertices transformed per triangle: 3 means no reuse at all, and lower is
// better. The copy is there because meshoptimizer takes unsigned indices.
float acmr(const int *indices, int num_indices, int num_vertex) {
    std::vector<unsigned> u(indices, indices + num_indices);
    return meshopt_analyzeVertexCache(u.data(), u.size(), num_vertex, 12, 0, 0).acmr;
}

void BM_TreeBuild_Velorin(benchmark::State &state) {
    // Builds the shared source mesh ahead of the loop, so that its cost is not counted.
    grid();
    for (auto _ : state) {
        // A new mesh per iteration, so nothing built in an earlier one can be reused. Copying the
        // surface is part of the time.
        Mesh mesh;
        mesh.addMeshSurface("grid", &grid(), 0);
        Vector<const MeshTriangle *> found;
        // The triangles found do not matter; this small query is what makes the mesh build its
        // records and its tree.
        mesh.getTriangles(vec3(0.0f), vec3(0.0f, 0.0f, 2.0f), found, 0);
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_TreeBuild_Velorin)->Unit(benchmark::kMillisecond);

// The scene over the same points and triangles.
struct EmbreeScene {
    // One thread only, so that Embree's build is not spread over several cores. The device must
    // exist before the scene, which the constructor creates from it.
    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = nullptr;

    explicit EmbreeScene(Mesh &mesh) {
        scene = rtcNewScene(device);
        int num_points = mesh.getNumSurfacePoints(0);
        int num_triangles = mesh.getNumSurfaceTriangles(0);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // Embree allocates and owns both buffers; they are filled here and must be complete before
        // the geometry is committed. An element is 12 bytes, so the fourth component of the mesh's
        // vec4 points is left out.
        auto *vertices = static_cast<float *>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, num_points));
        auto *indices = static_cast<unsigned *>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, num_triangles));
        const vec4 *points = mesh.getSurfacePoints(0);
        for (int i = 0; i < num_points; i++) {
            for (int k = 0; k < 3; k++)
                vertices[i * 3 + k] = points[i][k];
        }
        const MeshTriangle *triangles = mesh.getSurfaceTriangles(0);
        for (int i = 0; i < num_triangles; i++) {
            for (int k = 0; k < 3; k++)
                indices[i * 3 + k] = unsigned(triangles[i].point[k]);
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        // Gives up only this code's own reference; the attached geometry is kept alive by the
        // scene. The commit that follows is the step that builds Embree's tree.
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
    }

    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
};

void BM_TreeBuild_Embree(benchmark::State &state) {
    Mesh mesh;
    mesh.addMeshSurface("grid", &grid(), 0);
    // Called for its effect, not its result: the triangle records are asked for once before the
    // loop. What is timed is creating the device, copying the points and indices, the build, and
    // the release of it all.
    mesh.getNumSurfaceTriangles(0);
    for (auto _ : state) {
        EmbreeScene scene(mesh);
        benchmark::DoNotOptimize(scene.scene);
    }
}
BENCHMARK(BM_TreeBuild_Embree)->Unit(benchmark::kMillisecond);

void BM_Segments_Velorin(benchmark::State &state) {
    Mesh mesh;
    mesh.addMeshSurface("grid", &grid(), 0);
    // One throwaway query, so that building the tree does not fall into the first timed pass.
    mesh.getIntersection(vec3(0.0f), vec3(0.0f, 0.0f, 2.0f), 0);
    const std::vector<vec3> &p = segments();
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < SEGMENTS; i++) {
            vec3 point;
            vec4 plane;
            int triangle;
            hits += mesh.getIntersection(p[i * 2], p[i * 2 + 1], point, plane, triangle, 0);
        }
        // Set anew in each iteration, not added up, so it shows the hits of a single pass and can
        // be compared with the count of the Embree benchmark.
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * SEGMENTS);
}
BENCHMARK(BM_Segments_Velorin)->Unit(benchmark::kMillisecond);

void BM_Segments_Embree(benchmark::State &state) {
    Mesh mesh;
    mesh.addMeshSurface("grid", &grid(), 0);
    EmbreeScene scene(mesh);
    const std::vector<vec3> &p = segments();
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < SEGMENTS; i++) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            RTCRayHit rh = {};
            // The direction is not normalized, so distances along the ray are fractions of the
            // segment: 0 is its start, and the tfar of 1 below is its end.
            vec3 d = p[i * 2 + 1] - p[i * 2];
            rh.ray.org_x = p[i * 2].x, rh.ray.org_y = p[i * 2].y, rh.ray.org_z = p[i * 2].z;
            rh.ray.dir_x = d.x, rh.ray.dir_y = d.y, rh.ray.dir_z = d.z;
            rh.ray.tfar = 1.0f;
            // All mask bits are set, since the zeroed struct would otherwise leave a mask that
            // matches no geometry where Embree is built with ray masks.
            rh.ray.mask = ~0u;
            // Embree writes geomID only on a hit. The zeroed struct would leave 0, the id of the
            // first attached geometry, and every miss would count as a hit.
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene.scene, &context, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
        state.counters["hits"] = hits;
    }
    state.SetItemsProcessed(state.iterations() * SEGMENTS);
}
BENCHMARK(BM_Segments_Embree)->Unit(benchmark::kMillisecond);

void BM_Weld_Velorin(benchmark::State &state) {
    const std::vector<MeshVertex> &list = gridList();
    for (auto _ : state) {
        Mesh mesh;
        // Only the vertex list is given, with no indices, so the mesh has to find the shared
        // vertices itself. The counter shows how many are left, next to the same counter from
        // meshoptimizer.
        mesh.addSurface("welded", list.data(), int(list.size()), 0);
        state.counters["vertices"] = mesh.getSurface(0).num_vertex;
    }
}
BENCHMARK(BM_Weld_Velorin)->Unit(benchmark::kMillisecond);

void BM_Weld_Meshoptimizer(benchmark::State &state) {
    const std::vector<MeshVertex> &list = gridList();
    for (auto _ : state) {
        std::vector<unsigned> remap(list.size());
        // Without an index buffer the index count equals the vertex count. Vertices are merged
        // only when all bytes of MeshVertex match, and the returned number of distinct ones sizes
        // the output buffer.
        size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, list.size(),
                                                    list.data(), list.size(), sizeof(MeshVertex));
        std::vector<MeshVertex> vertices(unique);
        meshopt_remapVertexBuffer(vertices.data(), list.data(), list.size(), sizeof(MeshVertex),
                                  remap.data());
        state.counters["vertices"] = double(unique);
    }
}
BENCHMARK(BM_Weld_Meshoptimizer)->Unit(benchmark::kMillisecond);

void BM_OptimizeIndices_Velorin(benchmark::State &state) {
    const MeshSurface &s = grid().getSurface(0);
    std::vector<int> indices;
    for (auto _ : state) {
        // The order is changed in place, so each iteration starts again from the surface's own
        // indices; otherwise later ones would get input that is already optimized. The copy is
        // part of the time.
        indices.assign(s.indices, s.indices + s.num_indices);
        Mesh::optimize_indices(s.vertex, s.num_vertex, indices.data(), s.num_indices, nullptr, 0,
                               12);
    }
    // Measured after the loop on the last iteration's result, so the analysis is not timed.
    state.counters["acmr"] = acmr(indices.data(), s.num_indices, s.num_vertex);
}
BENCHMARK(BM_OptimizeIndices_Velorin)->Unit(benchmark::kMillisecond);

// Vertex cache order, then the overdraw order that keeps the cache within 5 percent.
void BM_OptimizeIndices_Meshoptimizer(benchmark::State &state) {
    const MeshSurface &s = grid().getSurface(0);
    // Two buffers take turns: the cache step reads indices and writes cached, then the overdraw
    // step reads cached and writes the final order back into indices.
    std::vector<unsigned> indices(s.num_indices), cached(s.num_indices);
    for (auto _ : state) {
        indices.assign(s.indices, s.indices + s.num_indices);
        meshopt_optimizeVertexCache(cached.data(), indices.data(), indices.size(), s.num_vertex);
        meshopt_optimizeOverdraw(indices.data(), cached.data(), cached.size(),
                                 &s.vertex[0].position.x, s.num_vertex, sizeof(MeshVertex),
                                 1.05f);
    }
    // acmr() takes ints, as the engine's indices are, so this converts the result once, outside
    // the timed loop.
    std::vector<int> ints(indices.begin(), indices.end());
    state.counters["acmr"] = acmr(ints.data(), s.num_indices, s.num_vertex);
}
BENCHMARK(BM_OptimizeIndices_Meshoptimizer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
