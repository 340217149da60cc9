// The mesh clutter's scatter: a ring of 64 cells (the 8 x 8 window around a camera cell) of 100
// copies each generated over a rolling ground of a sphere and boxes, the candidates dropped
// by vertical segments through the object's surface hits, next to the same generation with
// Embree's single rays as the ground and with no ground at all.

#include "math/Random.h"
#include "math/Transform.h"
#include "objects/MeshClutterScatter.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshSurfacesObject.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int CLUTTER_CELLS = 64;

// Holds the same surfaces twice, in the object's mesh and in an Embree scene, so that both kinds
// of ground answer for the same shape.
struct ClutterScene {
    ClutterScene() {
        object.mesh.addSphereSurface(6.0f, 48, 64);
        // Transforms address a surface by its number, so the sphere must be added first (0) and
        // the box second (1).
        object.mesh.setSurfaceTransform(translate(4.0f, 4.0f, -3.0f), 0);
        object.mesh.addBoxSurface(vec3(8.0f, 8.0f, 1.0f));
        object.mesh.setSurfaceTransform(translate(4.0f, 4.0f, -0.5f), 1);
        object.updateMesh();
        for (int s = 0; s < object.mesh.getNumSurfaces(); s++)
            embree.add(object.mesh.getSurfacePoints(s), object.mesh.getNumSurfacePoints(s),
                       object.mesh.getSurfaceTriangles(s), object.mesh.getNumSurfaceTriangles(s),
                       mat4_identity);
        // Embree can trace a scene only after its geometry has been committed, so this follows the
        // last add().
        embree.commit();
        parameters.setSize(8.0f, 8.0f);
        parameters.setDensity(100.0f);
        parameters.setThreshold(0.0f);
    }

    MeshSurfacesObject object;
    EmbreeScene embree;
    MeshClutterParameters parameters;
};

// Created on the first call and kept until the process ends, so the references and pointers that
// the grounds and the source take into it stay valid.
ClutterScene &clutterScene() {
    static ClutterScene *scene = new ClutterScene();
    return *scene;
}

// Answers ground queries with the object's own segment intersection. It keeps only a reference, so
// the object must outlive it.
class ObjectGround : public MeshClutterGround {
public:
    explicit ObjectGround(const Object &object) : object(object) {}
    // Returns 0 on a miss and leaves the normal unwritten, so callers may read it only after a 1.
    // Ground above z = 20 or below z = -20 lies outside the segment and is not found.
    int getGround(float x, float y, vec3 &point, vec3 &normal) const override {
        vec4 plane;
        int triangle = -1, surface = -1;
        if (!object.getIntersection(vec3(x, y, 20.0f), vec3(x, y, -20.0f), -1, point, plane,
                                    triangle, surface))
            return 0;
        normal = normalize(vec3(plane.x, plane.y, plane.z));
        return 1;
    }

private:
    const Object &object;
};

// The Embree counterpart, over the same vertical segment. Only the height comes from the hit.
class EmbreeGround : public MeshClutterGround {
public:
    explicit EmbreeGround(const EmbreeScene &embree) : embree(embree) {}
    int getGround(float x, float y, vec3 &point, vec3 &normal) const override {
        float t = 0.0f;
        int triangle = -1;
        if (!embree.intersect(vec3(x, y, 20.0f), vec3(x, y, -20.0f), t, triangle))
            return 0;
        // t is the fraction of the 40-unit segment from z = 20 down to z = -20: t = 0.5 gives z =
        // 0, t = 0.25 gives z = 10.
        point = vec3(x, y, 20.0f - 40.0f * t);
        // The normal is straight up whatever triangle was hit, unlike in ObjectGround, so slopes
        // do not show in it.
        normal = vec3(0.0f, 0.0f, 1.0f);
        return 1;
    }

private:
    const EmbreeScene &embree;
};

// The shared body of the three benchmarks; a null ground stands for the run without one. The first
// clutterScene() call may build the whole scene, so it has to stay ahead of the timed loop.
void clutterRing(benchmark::State &state, const MeshClutterGround *ground) {
    ClutterScene &scene = clutterScene();
    MeshClutterSource source;
    source.parameters = &scene.parameters;
    source.ground = ground;
    source.mesh_sphere = BoundSphere(vec3(0.0f), 0.2f);
    MeshClutterGrid grid(scene.parameters);
    Random random;
    int copies = 0;
    for (auto _ : state) {
        for (int key = 0; key < CLUTTER_CELLS; key++) {
            // A fresh cell each time, so no instances carry over from the previous key; its
            // construction and release are part of the time.
            MeshClutterCell cell;
            cell.key = key;
            generateClutterCell(cell, grid, source, random);
            copies += cell.instances.size();
        }
    }
    // The total runs over all iterations, hence the division: 64 cells with 100 copies each show
    // as 6400, however often the loop ran.
    state.counters["copies"] = copies / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * CLUTTER_CELLS);
}

void BM_ClutterRingPlane(benchmark::State &state) {
    clutterRing(state, nullptr);
}
BENCHMARK(BM_ClutterRingPlane)->Unit(benchmark::kMillisecond);

void BM_ClutterRingObjectGround(benchmark::State &state) {
    ObjectGround ground(clutterScene().object);
    clutterRing(state, &ground);
}
BENCHMARK(BM_ClutterRingObjectGround)->Unit(benchmark::kMillisecond);

void BM_ClutterRingEmbreeGround(benchmark::State &state) {
    EmbreeGround ground(clutterScene().embree);
    clutterRing(state, &ground);
}
BENCHMARK(BM_ClutterRingEmbreeGround)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
