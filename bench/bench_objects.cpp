// Scene object queries.
// - The nearest surface hit of 10^5 segments over one object of 48 mesh surfaces (boxes,
//   spheres and dodecahedra on a grid), through the object's bound-box pre-test and the mesh
//   trees, next to Embree over the same triangles.
// - The per-surface distance test of 10^5 surfaces (100 objects of 1000 surfaces, each measured
//   from its own bounds) next to the plain loop over the same world bound spheres with the
//   exact square root.

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshSurfacesObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NUM_SEGMENTS = 100000;
// The grid holds 4 * 4 * 3 = 48 surfaces, with centres from 0 to 9 in x and y and from 0 to 6 in
// z.
constexpr int GRID = 4;
constexpr int LAYERS = 3;
constexpr float SPACING = 3.0f;

struct Segment {
    vec3 p0, p1;
};

// Fixed seeds and a single stored segment list give both hit benchmarks the same geometry and the
// same rays, so their hit counters can be compared directly.
struct HitScene {
    HitScene() {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> angle(0.0f, 360.0f), unit(-1.0f, 1.0f);
        for (int i = 0; i < GRID * GRID * LAYERS; i++) {
            switch (i % 3) {
            case 0:
                object.mesh.addBoxSurface(vec3(1.2f, 0.8f, 1.0f));
                break;
            case 1:
                object.mesh.addSphereSurface(0.7f, 12, 18);
                break;
            default:
                object.mesh.addDodecahedronSurface(0.8f);
                break;
            }
            // The index unrolls x first, then y, then z: i = 21 gives x = 21 % 4 = 1, y = 5 % 4 =
            // 1 and z = 21 / 16 = 1, so that surface is centred at (3, 3, 3).
            vec3 place(float(i % GRID), float(i / GRID % GRID), float(i / (GRID * GRID)));
            // The rotation applies before the translation, so a surface turns about its own centre
            // and stays in its cell. The axis has a fixed z of 1, which keeps its length above
            // zero for normalize.
            object.mesh.setSurfaceTransform(
                translate(place * SPACING) *
                    rotate(normalize(vec3(unit(random), unit(random), 1.0f)), angle(random)),
                i);
        }
        // Has to follow the last surface change and precede the first query. The points then go to
        // Embree with an identity matrix, so both sides trace in the object's own space; the
        // object itself is never moved.
        object.updateMesh();
        for (int s = 0; s < object.mesh.getNumSurfaces(); s++)
            embree.add(object.mesh.getSurfacePoints(s), object.mesh.getNumSurfacePoints(s),
                       object.mesh.getSurfaceTriangles(s), object.mesh.getNumSurfaceTriangles(s),
                       mat4_identity);
        // Embree traces only committed geometry, so this comes after the last add.
        embree.commit();
        // Starts range from -2 to 14 on each axis, wider than the grid, so the set mixes rays that
        // begin among the surfaces with rays that begin clear of them and may miss.
        std::uniform_real_distribution<float> place(-2.0f, GRID * SPACING + 2.0f),
            reach(1.0f, 15.0f);
        segments.resize(NUM_SEGMENTS);
        for (Segment &s : segments) {
            s.p0 = vec3(place(random), place(random), place(random));
            s.p1 = s.p0 + normalize(vec3(unit(random), unit(random), unit(random))) * reach(random);
        }
    }

    MeshSurfacesObject object;
    EmbreeScene embree;
    std::vector<Segment> segments;
};

// Built on the first call, before the timed loop, and reused when the library calls a benchmark
// again with more iterations. It is left alive until the process ends.
HitScene &hitScene() {
    static HitScene *instance = new HitScene();
    return *instance;
}

void BM_ObjectNearestIntersection(benchmark::State &state) {
    HitScene &s = hitScene();
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &segment : s.segments) {
            vec3 point;
            vec4 plane;
            int triangle = -1, surface = -1;
            // The summed result feeds the counter below, which also keeps the compiler from
            // dropping the query.
            hits += s.object.getIntersection(segment.p0, segment.p1, 1, point, plane, triangle,
                                             surface);
        }
    }
    // The sum covers all passes, so dividing gives hits per pass: 120000 hits over 3 passes report
    // 40000.
    state.counters["hits"] = hits / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_ObjectNearestIntersection)->Unit(benchmark::kMillisecond);

void BM_EmbreeIntersect1(benchmark::State &state) {
    HitScene &s = hitScene();
    int hits = 0;
    for (auto _ : state) {
        for (const Segment &segment : s.segments) {
            float t = 0.0f;
            int triangle = -1;
            hits += s.embree.intersect(segment.p0, segment.p1, t, triangle);
        }
    }
    state.counters["hits"] = hits / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
BENCHMARK(BM_EmbreeIntersect1)->Unit(benchmark::kMillisecond);

constexpr int NUM_OBJECTS = 100;
constexpr int SURFACES_PER_OBJECT = 1000;

// An object of many small surfaces scattered over 40 units, each with its own visible range.
class ScatteredSurfacesObject : public Object {
public:
    // The generator is shared with the caller and advances here, so each object gets a different
    // scatter. The spheres come first because get_num_surfaces counts them and would return 0 if
    // update_surfaces ran earlier.
    ScatteredSurfacesObject(std::mt19937 &random) : Object(OBJECT_MESH) {
        std::uniform_real_distribution<float> place(-20.0f, 20.0f), size(0.1f, 1.0f);
        for (int i = 0; i < SURFACES_PER_OBJECT; i++) {
            vec3 center(place(random), place(random), place(random));
            spheres.emplace_back(center, size(random));
            // The box is the cube around the sphere just added: a centre at the origin with radius
            // 0.5 gives corners at -0.5 and 0.5.
            boxes.emplace_back(center - vec3(spheres.back().getRadius()),
                               center + vec3(spheres.back().getRadius()));
        }
        update_surfaces();
        update_spatial();
        // The two ranges meet at 60, so a surface's minimum distance doesn't exceed its maximum.
        std::uniform_real_distribution<float> near(0.0f, 60.0f), far(60.0f, 200.0f);
        for (int i = 0; i < SURFACES_PER_OBJECT; i++) {
            // With parent 0 at both ends a surface is measured from its own bounds, the same
            // quantity the brute-force loop computes.
            setMinParent(0, i);
            setMaxParent(0, i);
            setMinVisibleDistance(near(random), i);
            setMaxVisibleDistance(far(random), i);
        }
    }

    Node *clone() const override { return nullptr; }
    const char *getSurfaceName(int) const override { return "surface"; }
    const BoundBox &getBoundBox() const override { return box; }
    const BoundSphere &getBoundSphere() const override { return sphere; }
    // The index goes unchecked into the vector and must lie between 0 and get_num_surfaces() - 1.
    const BoundBox &getBoundBox(int surface) const override { return boxes[surface]; }
    const BoundSphere &getBoundSphere(int surface) const override { return spheres[surface]; }

private:
    int get_num_surfaces() const override { return int(spheres.size()); }

    std::vector<BoundBox> boxes;
    std::vector<BoundSphere> spheres;
    // Fixed bounds that cover any scatter: centres reach 20 and radii 1, so 21 per axis. The box
    // corner lies 21 * sqrt(3), about 36.4, from the origin, which the sphere's 37 encloses.
    BoundBox box{vec3(-21.0f), vec3(21.0f)};
    BoundSphere sphere{vec3(0.0f), 37.0f};
};

struct DistanceScene {
    DistanceScene() {
        std::mt19937 random(9);
        std::uniform_real_distribution<float> place(-150.0f, 150.0f);
        for (int i = 0; i < NUM_OBJECTS; i++) {
            auto object = std::make_unique<ScatteredSurfacesObject>(random);
            // A pure translation, so world radii equal the local ones. Objects spread up to 150
            // from the origin per axis while visible ranges end by 200, so distant objects can
            // have surfaces beyond their range.
            object->setWorldTransform(translate(place(random), place(random), place(random)));
            objects.push_back(std::move(object));
        }
    }

    std::vector<std::unique_ptr<ScatteredSurfacesObject>> objects;
    vec3 camera{10.0f, -20.0f, 5.0f};
};

DistanceScene &distanceScene() {
    static DistanceScene *instance = new DistanceScene();
    return *instance;
}

void BM_ObjectSurfacesVisibility(benchmark::State &state) {
    DistanceScene &s = distanceScene();
    const ObjectCamera camera{s.camera};
    int visible = 0;
    for (auto _ : state) {
        for (auto &object : s.objects) {
            // Must run before the isVisible loop, which reads the state this call leaves for the
            // given camera. Both steps are timed.
            object->update_surfaces_visibility(camera);
            for (int i = 0; i < SURFACES_PER_OBJECT; i++)
                visible += object->isVisible(i);
        }
    }
    state.counters["visible"] = visible / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * NUM_OBJECTS * SURFACES_PER_OBJECT);
}
BENCHMARK(BM_ObjectSurfacesVisibility)->Unit(benchmark::kMillisecond);

void BM_BruteForceSurfaceDistances(benchmark::State &state) {
    DistanceScene &s = distanceScene();
    int visible = 0;
    for (auto _ : state) {
        for (auto &object : s.objects) {
            for (int i = 0; i < SURFACES_PER_OBJECT; i++) {
                const BoundSphere &bs = object->getSurfaceWorldBoundSphere(i);
                // Distance to the sphere's surface, not its centre: a centre 30 away with radius
                // 0.5 gives 29.5. From inside the sphere it is negative, below any minimum set
                // here, and the surface counts as not visible.
                float d = length(bs.getCenter() - s.camera) - bs.getRadius();
                // The range is half open: a distance equal to the minimum counts, one equal to the
                // maximum doesn't.
                visible +=
                    d >= object->getMinVisibleDistance(i) && d < object->getMaxVisibleDistance(i);
            }
        }
    }
    state.counters["visible"] = visible / double(state.iterations());
    // One item is one surface, 100 * 1000 per pass, as in the benchmark above, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * NUM_OBJECTS * SURFACES_PER_OBJECT);
}
BENCHMARK(BM_BruteForceSurfaceDistances)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
