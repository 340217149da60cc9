// Terrain queries over a 1025 x 1025 terrain of rolling hills: 10^6 segment intersections next to
// Embree on the same triangles (split along the same diagonal, made one-sided by a filter as
// the terrain's are), and regions under 10-metre boxes with their triangles.

#include "math/Vec3.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainRegion.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int SIZE = 1025;
constexpr int NUM_SEGMENTS = 1000000;

struct Segment {
    vec3 p0, p1;
};

// Built once on the first call and kept until the process ends, so every benchmark here queries
// the same terrain. Heights lie between 18 and 42.
Terrain &hills() {
    static Terrain *terrain = [] {
        auto *t = new Terrain(SIZE, SIZE, 1.0f, 100.0f);
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++)
                t->setHeight(
                    x, y, 30.0f + 12.0f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f));
        }
        t->update();
        return t;
    }();
    return *terrain;
}

// Picks from above, down at every slant, up to 100 metres long.
const std::vector<Segment> &segments() {
    static const std::vector<Segment> list = [] {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> across(0.0f, float(SIZE - 1)), unit(-1.0f, 1.0f),
            reach(1.0f, 100.0f);
        std::vector<Segment> result(NUM_SEGMENTS);
        for (Segment &s : result) {
            // Starts at 60, above the highest possible hill of 42, so no segment begins under the
            // surface. It must drop at least 18 to hit, so short ones miss.
            s.p0 = vec3(across(random), across(random), 60.0f);
            // The z part lies between -1.2 and -0.2 before normalizing, so every segment goes down
            // and the vector can never have zero length.
            vec3 d = normalize(vec3(unit(random), unit(random), -0.2f - std::abs(unit(random))));
            s.p1 = s.p0 + d * reach(random);
        }
        return result;
    }();
    return list;
}

// Embree calls this for each candidate hit; clearing the valid flag discards the hit and the
// search goes on. Index 0 is enough because rtcIntersect1 traces one ray at a time.
void rejectFromBelow(const RTCFilterFunctionNArguments *args) {
    float nx = RTCHitN_Ng_x(args->hit, args->N, 0), ny = RTCHitN_Ng_y(args->hit, args->N, 0),
          nz = RTCHitN_Ng_z(args->hit, args->N, 0);
    float side = nx * RTCRayN_dir_x(args->ray, args->N, 0) +
                 ny * RTCRayN_dir_y(args->ray, args->N, 0) +
                 nz * RTCRayN_dir_z(args->ray, args->N, 0);
    // Flips the sign as if the normal pointed up, so the winding does not matter. A ray going
    // down, (0,0,-1), on normal (0,0,-2) gives side 2, flipped to -2, and is kept; the same ray
    // going up gives 2 and is dropped.
    if ((nz < 0.0f ? -side : side) > 0.0f)
        args->valid[0] = 0;
}

void BM_TerrainIntersection(benchmark::State &state) {
    Terrain &terrain = hills();
    int hits = 0;
    for (auto _ : state) {
        // Reset in every iteration, so the counter reports the hits of one pass, to be compared
        // with Embree's.
        hits = 0;
        for (const Segment &s : segments()) {
            vec3 point;
            vec4 plane;
            hits += terrain.getIntersection(s.p0, s.p1, 0, point, plane);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_TerrainIntersection)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmbreeIntersection(benchmark::State &state) {
    Terrain &terrain = hills();
    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto *vertices = static_cast<float *>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), SIZE * SIZE));
    // Vertex i is at column i % SIZE and row i / SIZE: 1030 is x = 5, y = 1.
    for (int i = 0; i < SIZE * SIZE; i++) {
        vertices[3 * i] = float(i % SIZE);
        vertices[3 * i + 1] = float(i / SIZE);
        vertices[3 * i + 2] = terrain.getHeight(i % SIZE, i / SIZE);
    }
    auto *indices = static_cast<unsigned *>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                3 * sizeof(unsigned), 2 * (SIZE - 1) * (SIZE - 1)));
    for (unsigned y = 0, k = 0; y + 1 < SIZE; y++) {
        for (unsigned x = 0; x + 1 < SIZE; x++, k += 6) {
            unsigned v = y * SIZE + x;
            // Two triangles sharing the diagonal from v to v + SIZE + 1. The first cell gives 0,
            // 1, 1026 and 0, 1026, 1025.
            unsigned cell[6] = {v, v + 1, v + SIZE + 1, v, v + SIZE + 1, v + SIZE};
            std::copy(cell, cell + 6, indices + k);
        }
    }
    rtcSetGeometryIntersectFilterFunction(geometry, rejectFromBelow);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The scene holds its own reference after the attach, so the geometry lives until the scene is
    // released.
    rtcReleaseGeometry(geometry);
    // Builds the search structure; it must follow the attach and come before any query. It is
    // outside the timed loop.
    rtcCommitScene(scene);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Segment &s : segments()) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            RTCRayHit rh = {};
            vec3 d = s.p1 - s.p0;
            rh.ray.org_x = s.p0.x, rh.ray.org_y = s.p0.y, rh.ray.org_z = s.p0.z;
            rh.ray.dir_x = d.x, rh.ray.dir_y = d.y, rh.ray.dir_z = d.z;
            // The direction is the whole step from p0 to p1, not a unit vector, so a distance of 1
            // ends the ray exactly at p1.
            rh.ray.tfar = 1.0f;
            rh.ray.mask = ~0u;
            // A miss leaves this untouched. The zero from the initializer would be a valid
            // geometry id and count every miss as a hit.
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene, &context, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}
BENCHMARK(BM_EmbreeIntersection)->Unit(benchmark::kMillisecond)->Iterations(3);

// Regions under 10 x 10-metre boxes at random places, reusing one region, then its triangles.
void BM_TerrainRegion(benchmark::State &state) {
    Terrain &terrain = hills();
    std::mt19937 random(9);
    // The largest corner is 1014, so a box 10 wide ends at 1024, the last sample. Its height of 0
    // to 100 spans every hill.
    std::uniform_real_distribution<float> across(0.0f, float(SIZE - 11));
    std::vector<BoundBox> boxes;
    for (int i = 0; i < 4096; i++) {
        vec3 min(across(random), across(random), 0.0f);
        boxes.emplace_back(min, min + vec3(10.0f, 10.0f, 100.0f));
    }
    TerrainRegion region;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain.getRegion(boxes[i++ % boxes.size()], region));
        // Argument 0 times the region alone and 1 adds the triangles, so the difference is their
        // cost.
        if (state.range(0))
            region.createTriangles();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainRegion)->Arg(0)->Arg(1)->ArgName("triangles");

} // namespace

BENCHMARK_MAIN();
