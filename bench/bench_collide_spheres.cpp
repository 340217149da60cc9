// A sphere and a capsule against a static mesh of 10^4 triangles (a bumpy ground of 71 x 71
// quads) at 1000 poses near it: the narrow phase's way (the shape carried into the object's
// space, collide_shape_object, the shape put back), discrete and swept over a step of 1/60 s,
// against Bullet's btBvhTriangleMeshShape with btSphereShape and btCapsuleShapeZ: contactTest
// for the discrete poses, convexSweepTest along the same motion for the swept ones. The counter
// "contacts" is the contacts (Bullet: points, or hits) per pose.

#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeSphere.h"
#include "physics/collision/SurfaceTriangles.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int QUADS = 71;
constexpr float CELL = 0.5f;
constexpr int NUM_POSES = 1000;
constexpr float IFPS = 1.0f / 60.0f;
constexpr float SPHERE_RADIUS = 0.4f;
constexpr float CAPSULE_RADIUS = 0.3f, CAPSULE_HEIGHT = 1.0f;

float groundHeight(float x, float y) {
    return 0.3f * std::sin(x * 0.9f) * std::cos(y * 0.7f);
}

struct Pose {
    mat4 transform;
    vec3 velocity;
};

// The ground as our mesh object and as Bullet's tree, and the poses: shapes whose centres lie
// within one radius above or below the ground, turned at random, falling at up to 30 per
// second with a sideways drift.
struct GroundScene {
    NULLRenderManager manager;
    std::unique_ptr<ObjectMesh> object;
    std::vector<btVector3> bullet_vertices;
    std::vector<int> bullet_indices;
    std::unique_ptr<btTriangleIndexVertexArray> bullet_array;
    std::unique_ptr<btBvhTriangleMeshShape> bullet_ground;
    btCollisionObject bullet_object;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<Pose> poses;

    GroundScene() {
        engine_globals.render_manager = &manager;
        std::vector<MeshVertex> vertices;
        for (int j = 0; j <= QUADS; j++) {
            for (int i = 0; i <= QUADS; i++) {
                MeshVertex v = {};
                float x = float(i) * CELL, y = float(j) * CELL;
                v.position = vec3(x, y, groundHeight(x, y));
                v.normal = vec3(0.0f, 0.0f, 1.0f);
                vertices.push_back(v);
                bullet_vertices.emplace_back(x, y, v.position.z);
            }
        }
        std::vector<int> indices;
        for (int j = 0; j < QUADS; j++) {
            for (int i = 0; i < QUADS; i++) {
                int a = j * (QUADS + 1) + i, b = a + 1, c = a + QUADS + 1, d = c + 1;
                for (int index : {a, b, d, d, c, a})
                    indices.push_back(index);
            }
        }
        bullet_indices = indices;
        Mesh *mesh = manager.createMesh();
        mesh->addSurface("ground", vertices.data(), int(vertices.size()), indices.data(),
                         int(indices.size()));
        object = std::make_unique<ObjectMesh>("bench_collide_spheres.mesh", mesh);
        // The first query builds the triangle tree; Bullet builds its own in the constructor.
        Vector<const MeshTriangle *> triangles;
        object->getMesh()->getTriangles(BoundBox(vec3(0.0f), vec3(1.0f)), triangles, 0);

        bullet_array = std::make_unique<btTriangleIndexVertexArray>(
            int(bullet_indices.size() / 3), bullet_indices.data(), 3 * int(sizeof(int)),
            int(bullet_vertices.size()), bullet_vertices[0].m_floats, int(sizeof(btVector3)));
        bullet_ground = std::make_unique<btBvhTriangleMeshShape>(bullet_array.get(), true);
        bullet_object.setCollisionShape(bullet_ground.get());
        world.addCollisionObject(&bullet_object);

        std::mt19937 random(165);
        std::uniform_real_distribution<float> place(1.0f, QUADS * CELL - 1.0f), unit(-1.0f, 1.0f),
            angle(0.0f, 360.0f);
        for (int i = 0; i < NUM_POSES; i++) {
            float x = place(random), y = place(random);
            vec3 center(x, y, groundHeight(x, y) + 0.5f * unit(random));
            vec3 axis(unit(random), unit(random), unit(random) + 2.0f);
            poses.push_back(
                {translate(center) * rotate(axis, angle(random)),
                 vec3(10.0f * unit(random), 10.0f * unit(random), -15.0f + 15.0f * unit(random))});
        }
        init_colliders();
    }
};

GroundScene &groundScene() {
    static GroundScene scene;
    return scene;
}

btTransform bulletTransform(const mat4 &m) {
    btMatrix3x3 basis(m.element(0, 0), m.element(0, 1), m.element(0, 2), m.element(1, 0),
                      m.element(1, 1), m.element(1, 2), m.element(2, 0), m.element(2, 1),
                      m.element(2, 2));
    return btTransform(basis, btVector3(m.element(0, 3), m.element(1, 3), m.element(2, 3)));
}

std::unique_ptr<Shape> makeShape(int capsule) {
    if (capsule)
        return std::make_unique<ShapeCapsule>(CAPSULE_RADIUS, CAPSULE_HEIGHT);
    return std::make_unique<ShapeSphere>(SPHERE_RADIUS);
}

std::unique_ptr<btConvexShape> makeBulletShape(int capsule) {
    if (capsule)
        return std::make_unique<btCapsuleShapeZ>(CAPSULE_RADIUS, CAPSULE_HEIGHT);
    return std::make_unique<btSphereShape>(SPHERE_RADIUS);
}

// Every pose of the shape, swept with its velocity or at rest, as the narrow phase meets an
// object without body.
void Collide(benchmark::State &state, int capsule, int swept) {
    GroundScene &scene = groundScene();
    Object &object = *scene.object;
    std::unique_ptr<Shape> shape = makeShape(capsule);
    shape->setContinuous(swept);
    Vector<ShapeContact> contacts;
    long long found = 0;
    for (auto _ : state) {
        for (const Pose &pose : scene.poses) {
            vec3 velocity = swept ? pose.velocity : vec3(0.0f), local_velocity;
            shape->setTransform(object.getIWorldTransform() * pose.transform);
            shape->setVelocity(mul3(local_velocity, object.getIWorldTransform(), velocity), IFPS);
            contacts.clear();
            collide_shape_object(shape.get(), &object, 0, contacts, IFPS);
            shape->setTransform(pose.transform);
            shape->setVelocity(velocity, IFPS);
            found += contacts.size();
        }
    }
    state.counters["contacts"] = double(found) / double(state.iterations() * NUM_POSES);
    state.SetItemsProcessed(state.iterations() * NUM_POSES);
}

struct CountingContacts : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint &, const btCollisionObjectWrapper *, int, int,
                             const btCollisionObjectWrapper *, int, int) override {
        found++;
        return 0;
    }
    long long found = 0;
};

void BulletContactTest(benchmark::State &state, int capsule) {
    GroundScene &scene = groundScene();
    std::unique_ptr<btConvexShape> shape = makeBulletShape(capsule);
    btCollisionObject body;
    body.setCollisionShape(shape.get());
    CountingContacts counting;
    for (auto _ : state) {
        for (const Pose &pose : scene.poses) {
            body.setWorldTransform(bulletTransform(pose.transform));
            scene.world.contactTest(&body, counting);
        }
    }
    state.counters["contacts"] = double(counting.found) / double(state.iterations() * NUM_POSES);
    state.SetItemsProcessed(state.iterations() * NUM_POSES);
}

void BulletSweepTest(benchmark::State &state, int capsule) {
    GroundScene &scene = groundScene();
    std::unique_ptr<btConvexShape> shape = makeBulletShape(capsule);
    long long found = 0;
    for (auto _ : state) {
        for (const Pose &pose : scene.poses) {
            btTransform from = bulletTransform(pose.transform), to = from;
            vec3 step = pose.velocity * IFPS;
            to.setOrigin(from.getOrigin() + btVector3(step.x, step.y, step.z));
            btCollisionWorld::ClosestConvexResultCallback closest(from.getOrigin(), to.getOrigin());
            scene.world.convexSweepTest(shape.get(), from, to, closest);
            found += closest.hasHit();
        }
    }
    state.counters["contacts"] = double(found) / double(state.iterations() * NUM_POSES);
    state.SetItemsProcessed(state.iterations() * NUM_POSES);
}

BENCHMARK_CAPTURE(Collide, Sphere, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletContactTest, Sphere, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Collide, Capsule, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletContactTest, Capsule, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Collide, SphereSwept, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletSweepTest, Sphere, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Collide, CapsuleSwept, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BulletSweepTest, Capsule, 1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
