// 100 kinematic actors (capsules of radius 0.3 and height 1) walking 600 frames of 1/60 s over
// the bumpy ground of 10^4 triangles, each along a circle (forward at 2 m/s while turning right
// at 90 degrees per second), next to Bullet's btKinematicCharacterController on the same capsule
// (btCapsuleShapeZ, ghost objects in a btDiscreteDynamicsWorld over a btDbvtBroadphase), the same
// ground (btBvhTriangleMeshShape) and the same path. One benchmark iteration is the whole walk
// of every actor from the same start; the counter "height" is the mean height of the feet above
// the ground at the end (a walk that fell through would show).

#include "bench/BenchGround.h"
#include "players/Controls.h"
#include "players/PlayerActor.h"
#include "tests/support/PlainWorld.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace BenchGround;

constexpr int ACTORS = 100;
constexpr int WALK_FRAMES = 600;
constexpr float WALK_SPEED = 2.0f;
constexpr float TURN_RATE = 90.0f;
constexpr float RADIUS = 0.3f;
constexpr float HEIGHT = 1.0f;
// The circles' centres, ten by ten.
constexpr float SPACING = 3.2f;

// Where the actor starts: its feet on the ground, on the edge of its circle (which lies towards
// -y: the walk turns right from +x).
vec3 actorStart(int num) {
    float x = 2.6f + SPACING * float(num % 10), y = 4.0f + SPACING * float(num / 10);
    return vec3(x, y, groundHeight(x, y) + 0.05f);
}

float meanHeight(const std::vector<vec3> &feet) {
    double sum = 0.0;
    for (const vec3 &p : feet)
        sum += p.z - groundHeight(p.x, p.y);
    return float(sum / double(feet.size()));
}

struct ActorScene {
    ActorScene() {
        GroundScene &ground = groundScene();
        ground.object->setMaterial("plain", "*");
        ground.object->setProperty("plain", "*");
        ground.object->setCollider(1);
        ground.object->update_spatial();
        controls.setState(Controls::CONTROLS_STATE_FORWARD, 1);
        controls.setState(Controls::CONTROLS_STATE_TURN_RIGHT, 1);
        for (int i = 0; i < ACTORS; i++) {
            actors.push_back(std::make_unique<PlayerActor>());
            actors.back()->setPhysical(0);
            actors.back()->setControls(&controls);
        }
        spatial.update();
    }
    void reset() {
        for (int i = 0; i < ACTORS; i++) {
            actors[i]->setVelocity(vec3(0.0f));
            actors[i]->setWorldTransform(translate(actorStart(i)));
        }
        spatial.update();
    }

    PlainWorld world;
    WorldSpatial spatial;
    ControlsDummy controls;
    std::vector<std::unique_ptr<PlayerActor>> actors;
};

void BM_ActorWalkOurs(benchmark::State &state) {
    static ActorScene scene;
    std::vector<vec3> feet(ACTORS);
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
        for (int frame = 0; frame < WALK_FRAMES; frame++) {
            engine_globals.frame++;
            for (auto &actor : scene.actors) {
                actor->updateControls(IFPS);
                actor->flushTransform();
            }
            scene.spatial.update();
        }
    }
    for (int i = 0; i < ACTORS; i++)
        feet[i] = scene.actors[i]->getPosition();
    state.counters["height"] = meanHeight(feet);
    state.SetItemsProcessed(state.iterations() * ACTORS * WALK_FRAMES);
}
BENCHMARK(BM_ActorWalkOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: a ghost capsule per actor moved by its character controller, stepped by the world.
struct BulletActors {
    BulletActors() {
        GroundScene &ground = groundScene();
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
        ground_object.setCollisionShape(ground.bullet_ground.get());
        world.addCollisionObject(&ground_object, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (int i = 0; i < ACTORS; i++) {
            auto ghost = std::make_unique<btPairCachingGhostObject>();
            ghost->setCollisionShape(&capsule);
            ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
            auto controller = std::make_unique<btKinematicCharacterController>(
                ghost.get(), &capsule, 0.35f, btVector3(0.0f, 0.0f, 1.0f));
            controller->setGravity(btVector3(0.0f, 0.0f, -9.81f));
            world.addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                                     btBroadphaseProxy::StaticFilter |
                                         btBroadphaseProxy::DefaultFilter |
                                         btBroadphaseProxy::CharacterFilter);
            world.addAction(controller.get());
            ghosts.push_back(std::move(ghost));
            controllers.push_back(std::move(controller));
        }
    }
    ~BulletActors() {
        for (int i = 0; i < ACTORS; i++) {
            world.removeAction(controllers[i].get());
            world.removeCollisionObject(ghosts[i].get());
        }
        world.removeCollisionObject(&ground_object);
    }
    // The capsule's centre one half height and a radius above the feet.
    void reset() {
        for (int i = 0; i < ACTORS; i++) {
            vec3 p = actorStart(i);
            btTransform place = btTransform::getIdentity();
            place.setOrigin(btVector3(p.x, p.y, p.z + HEIGHT * 0.5f + RADIUS));
            controllers[i]->warp(place.getOrigin());
            controllers[i]->reset(&world);
        }
    }

    btCapsuleShapeZ capsule{RADIUS, HEIGHT};
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghost_pairs;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btCollisionObject ground_object;
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> controllers;
};

void BM_ActorWalkBullet(benchmark::State &state) {
    static BulletActors peer;
    std::vector<vec3> feet(ACTORS);
    for (auto _ : state) {
        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
        float yaw = 0.0f;
        for (int frame = 0; frame < WALK_FRAMES; frame++) {
            // Heading +x at first, turning right (towards -y) as ours does.
            yaw -= TURN_RATE * IFPS * 0.017453292f;
            btVector3 walk(std::cos(yaw), std::sin(yaw), 0.0f);
            for (auto &controller : peer.controllers)
                controller->setWalkDirection(walk * (WALK_SPEED * IFPS));
            peer.world.stepSimulation(IFPS, 1, IFPS);
        }
    }
    for (int i = 0; i < ACTORS; i++) {
        btVector3 o = peer.ghosts[i]->getWorldTransform().getOrigin();
        feet[i] = vec3(o.x(), o.y(), o.z() - HEIGHT * 0.5f - RADIUS);
    }
    state.counters["height"] = meanHeight(feet);
    state.SetItemsProcessed(state.iterations() * ACTORS * WALK_FRAMES);
}
BENCHMARK(BM_ActorWalkBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
