// Placing shapes for a physics step: setTransform and then setVelocity (the swept bounds) of
// 10^5 boxes and 10^5 capsules on random transforms, against Bullet's getAabb of the same
// shapes on the same transforms (the capsule's box then grown by the step's motion, as the
// capsule's swept bounds are). Both sides write their bounds for every shape; the shapes also
// rebuild their world data (the box's corners and planes, the capsule's ends).

#include "math/Transform.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NUM_SHAPES = 100000;
constexpr float IFPS = 1.0f / 60.0f;

struct Placements {
    std::vector<mat4> transforms;
    std::vector<btTransform> bullet_transforms;
    std::vector<vec3> velocities;

    Placements() {
        std::mt19937 random(4321);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f), angle(0.0f, 360.0f);
        for (int i = 0; i < NUM_SHAPES; i++) {
            vec3 axis(coordinate(random), coordinate(random), coordinate(random));
            mat4 m = translate(vec3(coordinate(random), coordinate(random), coordinate(random))) *
                     rotate(axis, angle(random));
            transforms.push_back(m);
            btMatrix3x3 basis(m.element(0, 0), m.element(0, 1), m.element(0, 2), m.element(1, 0),
                              m.element(1, 1), m.element(1, 2), m.element(2, 0), m.element(2, 1),
                              m.element(2, 2));
            bullet_transforms.emplace_back(
                basis, btVector3(m.element(0, 3), m.element(1, 3), m.element(2, 3)));
            velocities.push_back(vec3(coordinate(random), coordinate(random), coordinate(random)));
        }
    }
};

const Placements &placements() {
    static Placements instance;
    return instance;
}

template <class Kind>
void PlaceShapes(benchmark::State &state, std::unique_ptr<Kind> (*make)()) {
    const Placements &p = placements();
    std::vector<std::unique_ptr<Kind>> shapes;
    for (int i = 0; i < NUM_SHAPES; i++)
        shapes.push_back(make());
    for (auto _ : state) {
        for (int i = 0; i < NUM_SHAPES; i++) {
            shapes[i]->setTransform(p.transforms[i]);
            shapes[i]->setVelocity(p.velocities[i], IFPS);
        }
        benchmark::DoNotOptimize(shapes.back()->getBoundBox());
    }
    state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
}

void Boxes(benchmark::State &state) {
    PlaceShapes<ShapeBox>(state, [] { return std::make_unique<ShapeBox>(vec3(1.0f, 2.0f, 3.0f)); });
}

void Capsules(benchmark::State &state) {
    PlaceShapes<ShapeCapsule>(state,
                              [] { return std::make_unique<ShapeCapsule>(0.5f, 2.0f); });
}

// Bullet keeps one shape per kind and the boxes per body; each body's box lands in an array.
void BulletBounds(benchmark::State &state, const btConvexShape &shape, bool swept) {
    const Placements &p = placements();
    std::vector<btVector3> mins(NUM_SHAPES), maxs(NUM_SHAPES);
    for (auto _ : state) {
        for (int i = 0; i < NUM_SHAPES; i++) {
            shape.getAabb(p.bullet_transforms[i], mins[i], maxs[i]);
            if (swept) {
                const vec3 &v = p.velocities[i];
                btVector3 step(v.x * IFPS, v.y * IFPS, v.z * IFPS);
                mins[i].setMin(mins[i] + step);
                maxs[i].setMax(maxs[i] + step);
            }
        }
        benchmark::DoNotOptimize(mins.back());
        benchmark::DoNotOptimize(maxs.back());
    }
    state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
}

void BulletBoxes(benchmark::State &state) {
    btBoxShape box(btVector3(0.5f, 1.0f, 1.5f));
    box.setMargin(0.0f);
    BulletBounds(state, box, false);
}

void BulletCapsules(benchmark::State &state) {
    btCapsuleShapeZ capsule(0.5f, 2.0f);
    BulletBounds(state, capsule, true);
}

BENCHMARK(Boxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(Capsules)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletCapsules)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
