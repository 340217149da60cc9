// The ground of the collider benchmarks: a bumpy static mesh of 10^4 triangles (71 x 71 quads
// of 0.5) as our mesh object and as Bullet's btBvhTriangleMeshShape in a collision world, and
// 1000 poses near it (centres within 0.5 above or below the ground, turned at random, falling at
// up to 30 per second with a sideways drift). A shape meets it the narrow phase's way (carried
// into the object's space, collide_shape_object, put back), Bullet's through contactTest; the
// counter "contacts" is the contacts (Bullet: points) per pose.
#pragma once

#include "math/Transform.h"
#include "objects/ObjectMesh.h"
#include "physics/collision/ShapeCollider.h"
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

namespace BenchGround {

// 71 x 71 x 2 gives 10082 triangles over a square of side 35.5, with 72 x 72 vertices.
constexpr int QUADS = 71;
constexpr float CELL = 0.5f;
constexpr int NUM_POSES = 1000;
constexpr float IFPS = 1.0f / 60.0f;

// Stays within 0.3 of zero. Mesh vertices and pose centres both use it, so a change moves them
// together; between vertices the mesh is flat and only approximates it.
inline float groundHeight(float x, float y) {
    return 0.3f * std::sin(x * 0.9f) * std::cos(y * 0.7f);
}

struct Pose {
    mat4 transform;
    vec3 velocity;
};

// The order of the members matters. Bullet's array, shape and world keep pointers to members
// declared before them, and destruction runs in reverse, so the world goes while its object,
// dispatcher and broadphase still exist, and the shape before the vertices and indices it reads.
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
                // Takes the height from the mesh vertex, so both sides meet the same surface.
                bullet_vertices.emplace_back(x, y, v.position.z);
            }
        }
        std::vector<int> indices;
        for (int j = 0; j < QUADS; j++) {
            for (int i = 0; i < QUADS; i++) {
                // For i = 2, j = 1 the corners are a = 75, b = 76, c = 147, d = 148, giving
                // triangles 75, 76, 148 and 148, 147, 75, both counter-clockwise from above.
                int a = j * (QUADS + 1) + i, b = a + 1, c = a + QUADS + 1, d = c + 1;
                for (int index : {a, b, d, d, c, a})
                    indices.push_back(index);
            }
        }
        bullet_indices = indices;
        Mesh *mesh = manager.createMesh();
        mesh->addSurface("ground", vertices.data(), int(vertices.size()), indices.data(),
                         int(indices.size()));
        object = std::make_unique<ObjectMesh>("bench_ground.mesh", mesh);
        // The first query builds the triangle tree; Bullet builds its own in the constructor.
        Vector<const MeshTriangle *> triangles;
        object->getMesh()->getTriangles(BoundBox(vec3(0.0f), vec3(1.0f)), triangles, 0);

        // Bullet reads the two vectors in place, so they must not grow or go after this. The
        // vertex stride is the size of btVector3, which carries a fourth, padding component.
        bullet_array = std::make_unique<btTriangleIndexVertexArray>(
            int(bullet_indices.size() / 3), bullet_indices.data(), 3 * int(sizeof(int)),
            int(bullet_vertices.size()), bullet_vertices[0].m_floats, int(sizeof(btVector3)));
        bullet_ground = std::make_unique<btBvhTriangleMeshShape>(bullet_array.get(), true);
        bullet_object.setCollisionShape(bullet_ground.get());
        // contactTest finds its partners through the world's broadphase, so the ground has to be
        // added before any test.
        world.addCollisionObject(&bullet_object);

        // The fixed seed repeats the same poses in every run of a build, which keeps figures
        // comparable. Adding or reordering draws changes all later poses.
        std::mt19937 random(165);
        // Centres lie between 1 and 34.5, at least one unit inside the ground's edge.
        std::uniform_real_distribution<float> place(1.0f, QUADS * CELL - 1.0f), unit(-1.0f, 1.0f),
            angle(0.0f, 360.0f);
        for (int i = 0; i < NUM_POSES; i++) {
            float x = place(random), y = place(random);
            vec3 center(x, y, groundHeight(x, y) + 0.5f * unit(random));
            // The z part lies between 1 and 3, so the axis can't have zero length.
            vec3 axis(unit(random), unit(random), unit(random) + 2.0f);
            // The turn is applied first and the translation after it, so a shape turns about its
            // own centre. The vertical speed runs from -30 to 0; at 1/60 s the fastest fall covers
            // 0.5, one CELL.
            poses.push_back(
                {translate(center) * rotate(axis, angle(random)),
                 vec3(10.0f * unit(random), 10.0f * unit(random), -15.0f + 15.0f * unit(random))});
        }
        init_colliders();
    }
};

// Built at the first call. Both benchmark functions call it before their timed loop, so making the
// meshes and trees isn't measured.
inline GroundScene &groundScene() {
    static GroundScene scene;
    return scene;
}

// Copies the upper 3 x 3 part row by row and the fourth column as the origin. The poses hold only
// rotation and translation, as btTransform expects.
inline btTransform bulletTransform(const mat4 &m) {
    btMatrix3x3 basis(m.element(0, 0), m.element(0, 1), m.element(0, 2), m.element(1, 0),
                      m.element(1, 1), m.element(1, 2), m.element(2, 0), m.element(2, 1),
                      m.element(2, 2));
    return btTransform(basis, btVector3(m.element(0, 3), m.element(1, 3), m.element(2, 3)));
}

// Every pose of the shape, swept with its velocity or at rest, as the narrow phase meets an
// object without body.
inline void collideWithGround(benchmark::State &state, Shape &shape, int swept) {
    GroundScene &scene = groundScene();
    Object &object = *scene.object;
    shape.setContinuous(swept);
    Vector<ShapeContact> contacts;
    long long found = 0;
    for (auto _ : state) {
        for (const Pose &pose : scene.poses) {
            vec3 velocity = swept ? pose.velocity : vec3(0.0f), local_velocity;
            // The velocity is a direction, so it goes through mul3 and not through the full
            // product that the pose takes.
            shape.setTransform(object.getIWorldTransform() * pose.transform);
            shape.setVelocity(mul3(local_velocity, object.getIWorldTransform(), velocity), IFPS);
            // Emptied per pose, so that size() below counts this pose's contacts alone.
            contacts.clear();
            collide_shape_object(&shape, &object, 0, contacts, IFPS);
            // Putting the world-space state back lies inside the timed loop, so its cost is part
            // of the figure.
            shape.setTransform(pose.transform);
            shape.setVelocity(velocity, IFPS);
            found += contacts.size();
        }
    }
    // found sums over all iterations: 6000 contacts in 3 iterations of 1000 poses give 2 per pose.
    state.counters["contacts"] = double(found) / double(state.iterations() * NUM_POSES);
    state.SetItemsProcessed(state.iterations() * NUM_POSES);
}

// contactTest calls addSingleResult once per contact point, so the sum counts points and not
// touching pairs.
struct CountingContacts : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint &, const btCollisionObjectWrapper *, int, int,
                             const btCollisionObjectWrapper *, int, int) override {
        found++;
        return 0;
    }
    long long found = 0;
};

inline void bulletContactWithGround(benchmark::State &state, btCollisionShape &shape) {
    GroundScene &scene = groundScene();
    // Never added to the world: contactTest takes it from outside and tests it against the ground.
    // It gets a transform but no velocity, so this matches the run at rest, not the swept one.
    btCollisionObject body;
    body.setCollisionShape(&shape);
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

} // namespace BenchGround
