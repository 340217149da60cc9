// Soft bodies falling on a sphere next to Bullet's btSoftBody in the same run: a rope of 100
// segments (101 particles, 4 m long) and a 32 x 32 cloth (2 m square), dropped 0.2 m above a
// static sphere of radius 1, stepped for two seconds (120 steps of 1/60 s) per iteration, the
// scene built anew outside the timing. Both relax their constraints eight times a step (ours:
// one solver iteration of eight passes; Bullet: eight position iterations) and collide their
// particles as spheres of 2 cm (rope) and 3 cm (cloth) against the world. Ours also holds the
// rope's angles and the cloth's hinges, which Bullet's rope and patch do not have. The counter
// "step" is the time of one step.

#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyCloth.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRope.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/ShapeSphere.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "tests/physics/SoftMeshes.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

namespace {

// Both engines step by this length: ours through the host's getFrameTime, Bullet as an argument of
// stepSimulation.
constexpr float STEP = 1.0f / 60.0f;
constexpr int STEPS = 120;
constexpr int PASSES = 8;
constexpr int ROPE_SEGMENTS = 100;
constexpr float ROPE_LENGTH = 4.0f;
constexpr float ROPE_RADIUS = 0.02f;
constexpr int CLOTH_SIZE = 32;
constexpr float CLOTH_WIDTH = 2.0f;
constexpr float CLOTH_RADIUS = 0.03f;
// Starting height of both bodies over the sphere's centre, which is the origin: the radius of 1
// plus a fall of 0.2.
constexpr float DROP = 1.2f;

enum SoftKind { SOFT_ROPE, SOFT_CLOTH };

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

class BenchSoftHost : public PhysicsHost {
public:
    // The constructor registers the host and the destructor clears the registration, so two of
    // these must not live at once: the first to go would set the host to null under the other.
    BenchSoftHost() { PhysicsHost::set(this); }
    ~BenchSoftHost() override { PhysicsHost::set(nullptr); }
    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
    float getFrameTime() const override { return STEP; }
    int getNumCPUs() const override { return 1; }
    void flushWorld() override { WorldSpatial::get()->update(); }
};

// The globals point into this object while it lives, so the runs build one scene at a time and
// destroy it before the next. Manager, host, spatial world and physics are declared ahead of the
// objects, and so are constructed before them and outlive them.
class OurSoftScene {
public:
    explicit OurSoftScene(SoftKind kind) {
        engine_globals.render_manager = &manager;
        engine_globals.physics = &physics;
        // One solver iteration here times the PASSES given to the body below makes eight
        // relaxations a step. The two numbers multiply, so raising either alone breaks the match
        // with Bullet's piterations.
        physics.setNumIterations(1);
        sphere = std::make_unique<ObjectDummy>();
        sphere->setCollider(1);
        auto *dummy = new BodyDummy(sphere.get());
        dummy->addShape(new ShapeSphere(1.0f));
        sphere->update_spatial();
        // The rope's 101 points lie 4 / 100 = 0.04 apart, from x = -2 to 2. The sheet has 32
        // points a side, hence 31 gaps of 2 / 31 = 0.0645, from -1 to 1 in x and y. Both start
        // centred over the sphere.
        if (kind == SOFT_ROPE)
            mesh = softTube(ROPE_SEGMENTS + 1, 6, ROPE_RADIUS, ROPE_LENGTH / float(ROPE_SEGMENTS),
                            vec3(-0.5f * ROPE_LENGTH, 0.0f, DROP));
        else
            mesh = softSheet(CLOTH_SIZE, CLOTH_SIZE, CLOTH_WIDTH / float(CLOTH_SIZE - 1),
                             vec3(-0.5f * CLOTH_WIDTH, -0.5f * CLOTH_WIDTH, DROP));
        mesh->setCollider(1);
        mesh->update_spatial();
        BodyParticles *body = nullptr;
        if (kind == SOFT_ROPE)
            body = new BodyRope(mesh.get());
        else
            body = new BodyCloth(mesh.get());
        body->setNumIterations(PASSES);
        body->setRadius(kind == SOFT_ROPE ? ROPE_RADIUS : CLOTH_RADIUS);
        particles = body;
        spatial.update();
    }
    // The objects go first, while physics and the render manager can still be reached through the
    // globals; the globals are cleared last, before the members they point to are destroyed.
    ~OurSoftScene() {
        mesh.reset();
        sphere.reset();
        engine_globals.physics = nullptr;
        engine_globals.render_manager = nullptr;
    }
    // Both calls are part of the timed step, so work left to the flush is counted too.
    void step() {
        physics.update();
        physics.flush();
    }
    float lowest() const {
        float z = 1e9f;
        for (int i = 0; i < particles->getNumParticles(); i++)
            z = std::min(z, particles->getParticlePosition(i).z);
        return z;
    }

private:
    NULLRenderManager manager;
    BenchSoftHost host;
    WorldSpatial spatial;
    Physics physics;
    std::unique_ptr<ObjectDummy> sphere;
    std::unique_ptr<ObjectMeshDynamic> mesh;
    BodyParticles *particles = nullptr;
};

/******************************************************************************\
 *
 * Bullet
 *
\******************************************************************************/

class BulletSoftScene {
public:
    explicit BulletSoftScene(SoftKind kind)
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        world.setGravity(btVector3(0.0f, 0.0f, -9.81f));
        btSoftBodyWorldInfo &info = world.getWorldInfo();
        // Soft bodies take gravity from the world info, not from the world's own setting, and its
        // default points along -y; without this line the rope and the cloth would be pulled
        // sideways.
        info.m_gravity = btVector3(0.0f, 0.0f, -9.81f);
        info.m_sparsesdf.Initialize();
        // Zero mass makes the body static, and with no motion state or start transform given it
        // stays at the origin.
        btRigidBody::btRigidBodyConstructionInfo rigid(0.0f, nullptr, &sphere_shape);
        sphere = std::make_unique<btRigidBody>(rigid);
        world.addRigidBody(sphere.get());
        const float h = 0.5f * CLOTH_WIDTH;
        // CreateRope adds the two end nodes to the resolution it is given, so 99 yields 101 nodes
        // and 100 links, while CreatePatch takes the node counts themselves. The zeros leave ends
        // and corners unpinned, and the last flag adds diagonal links across the patch's cells.
        if (kind == SOFT_ROPE)
            soft.reset(btSoftBodyHelpers::CreateRope(
                info, btVector3(-0.5f * ROPE_LENGTH, 0.0f, DROP),
                btVector3(0.5f * ROPE_LENGTH, 0.0f, DROP), ROPE_SEGMENTS - 1, 0));
        else
            soft.reset(btSoftBodyHelpers::CreatePatch(
                info, btVector3(-h, -h, DROP), btVector3(h, -h, DROP), btVector3(-h, h, DROP),
                btVector3(h, h, DROP), CLOTH_SIZE, CLOTH_SIZE, 0, true));
        soft->m_cfg.piterations = PASSES;
        soft->getCollisionShape()->setMargin(kind == SOFT_ROPE ? ROPE_RADIUS : CLOTH_RADIUS);
        // The total is shared out among the nodes: about 1 / 101 kg for each node of the rope.
        soft->setTotalMass(1.0f);
        world.addSoftBody(soft.get());
    }
    // The world holds plain pointers to the bodies, and the bodies, declared after it, are
    // destroyed before it. Without the removal the world's destructor would walk freed memory.
    ~BulletSoftScene() {
        world.removeSoftBody(soft.get());
        world.removeRigidBody(sphere.get());
    }
    // Zero substeps switches off Bullet's fixed-step accumulator, so a call advances the world
    // once by exactly the time passed.
    void step() { world.stepSimulation(STEP, 0, STEP); }
    float lowest() const {
        float z = 1e9f;
        for (int i = 0; i < soft->m_nodes.size(); i++)
            z = std::min(z, float(soft->m_nodes[i].m_x.z()));
        return z;
    }

private:
    // The world is built from the addresses of the four members above it, so they have to stay
    // declared before it.
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world;
    btSphereShape sphere_shape{1.0f};
    std::unique_ptr<btRigidBody> sphere;
    std::unique_ptr<btSoftBody> soft;
};

/******************************************************************************\
 *
 * Steps
 *
\******************************************************************************/

template <class Scene>
void runSoft(benchmark::State &state, SoftKind kind) {
    float lowest = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(kind);
        state.ResumeTiming();
        for (int i = 0; i < STEPS; i++)
            scene->step();
        state.PauseTiming();
        lowest = scene->lowest();
        // Destroyed by hand while the clock is stopped; left to the end of the loop body, the
        // teardown would fall after ResumeTiming and be timed.
        scene.reset();
        state.ResumeTiming();
    }
    // The rate is steps per second, and kInvert turns it into seconds per step: 10 iterations make
    // 1200 steps, which in 1.2 s give 1 ms.
    state.counters["step"] =
        benchmark::Counter(double(state.iterations()) * STEPS,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Where the lowest particle hangs after the two seconds (the sphere's top is at 1).
    state.counters["lowest"] = lowest;
}

void BM_RopeOurs(benchmark::State &state) {
    runSoft<OurSoftScene>(state, SOFT_ROPE);
}
BENCHMARK(BM_RopeOurs)->Unit(benchmark::kMillisecond);

void BM_RopeBullet(benchmark::State &state) {
    runSoft<BulletSoftScene>(state, SOFT_ROPE);
}
BENCHMARK(BM_RopeBullet)->Unit(benchmark::kMillisecond);

void BM_ClothOurs(benchmark::State &state) {
    runSoft<OurSoftScene>(state, SOFT_CLOTH);
}
BENCHMARK(BM_ClothOurs)->Unit(benchmark::kMillisecond);

void BM_ClothBullet(benchmark::State &state) {
    runSoft<BulletSoftScene>(state, SOFT_CLOTH);
}
BENCHMARK(BM_ClothBullet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
