// Ragdolls falling on a floor next to the same chains of Bullet rigid bodies in the same run:
// twenty skinned chains of twenty bones, each bone a capsule (radius 0.05, height 0.2, one
// kilogram) joined to the next by a ball joint that holds the bones' axes within 20 degrees of
// each other and their twist within 10 degrees. The chains lie 0.6 apart, tilted by 10 degrees,
// their high ends 1 m above a static box floor, and fall for five seconds (300 steps of 1/60 s)
// per iteration, every bone simulated and none let to sleep; the scene is built anew outside
// the timing. Ours: a BodyRagDoll on each skinned object, its bones' rigid bodies joined by
// JointBall (two passes each, angular damping 32, as createBones makes them), four solver
// iterations, and after each step the skinned object's call into the ragdoll that poses its
// bones. Bullet: btRigidBody with btCapsuleShapeX joined by btConeTwistConstraint with the same
// limits (no spin damping), eight solver iterations, so that each joint is passed over eight
// times a step in both. Friction 0.5 on every shape (multiplied in both). The counter "step" is
// the time of one step, "highest" the highest bone centre at the end (0.05 when all lie flat).

#include "bench/BenchStepHost.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRagDoll.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/MeshSkinned.h"
#include "world/NodeDummy.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float DOLL_STEP = 1.0f / 60.0f;
constexpr int DOLL_STEPS = 300;
constexpr int DOLLS = 20;
constexpr int DOLL_BONES = 20;
constexpr int DOLL_PASSES = 8;
constexpr float DOLL_RADIUS = 0.05f;
constexpr float DOLL_HEIGHT = 0.2f;
constexpr float DOLL_LENGTH = DOLL_HEIGHT + 2.0f * DOLL_RADIUS;
constexpr float DOLL_MASS = 1.0f;
constexpr float DOLL_FRICTION = 0.5f;
constexpr float DOLL_SWING = 20.0f;
constexpr float DOLL_TWIST = 10.0f;

// Chain k's frame: its bones run along its x axis from the origin.
mat4 dollPlace(int k) {
    return translate(-3.0f, 0.6f * float(k) - 6.0f, 1.0f) * rotateY(10.0f);
}

// Bone i's centre in its chain's frame.
mat4 dollBone(int i) {
    return translate(DOLL_LENGTH * (float(i) + 0.5f), 0.0f, 0.0f);
}

// The chain's skinned mesh: bone i the child of bone i - 1, one bone length further along x, and
// one triangle on the first bone. Written once into a temporary folder.
class DollFile {
public:
    DollFile() {
        folder = (std::filesystem::temp_directory_path() / "velorin-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            abort();
        MeshSkinned mesh;
        std::vector<MeshSkinnedTransform> frame(DOLL_BONES, MeshSkinnedTransform::identity());
        for (int i = 0; i < DOLL_BONES; i++) {
            mesh.addBone(("b" + std::to_string(i)).c_str(), i - 1);
            if (i > 0)
                frame[i].position.x = DOLL_LENGTH;
        }
        mesh.addFrame(frame.data());
        MeshSkinnedVertex vertices[3];
        for (int i = 0; i < 3; i++) {
            vertices[i].position = vec3(i == 1 ? DOLL_LENGTH : 0.0f, i == 2 ? 0.1f : 0.0f, 0.0f);
            vertices[i].normal = vec3(0.0f, 0.0f, 1.0f);
            vertices[i].num_weights = 1;
            vertices[i].weights[0] = {0, 1.0f};
        }
        const int indices[3] = {0, 1, 2};
        mesh.addSurface("bone", vertices, 3, indices, 3);
        path = folder + "/doll.smesh";
        if (!mesh.save(path.c_str()))
            abort();
    }
    ~DollFile() { std::filesystem::remove_all(folder); }

    std::string folder;
    std::string path;
};

const char *dollPath() {
    static DollFile file;
    return file.path.c_str();
}

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

class OurDolls {
public:
    OurDolls() {
        engine_globals.render_manager = &manager;
        engine_globals.physics = &physics;
        physics.setNumIterations(DOLL_PASSES / 2);
        floor = std::make_unique<ObjectDummy>();
        floor->setWorldTransform(translate(0.0f, 0.0f, -1.0f));
        auto *ground = new BodyDummy(floor.get());
        auto *slab = new ShapeBox(vec3(200.0f, 200.0f, 2.0f));
        slab->setFriction(DOLL_FRICTION);
        ground->addShape(slab);
        floor->update_spatial();
        for (int k = 0; k < DOLLS; k++)
            add_doll(k);
        spatial.update();
    }
    ~OurDolls() {
        meshes.clear();
        floor.reset();
        engine_globals.physics = nullptr;
        engine_globals.render_manager = nullptr;
    }
    void step() {
        physics.update();
        physics.flush();
        for (BodyRagDoll *doll : dolls)
            doll->update_bones();
    }
    float highest() const {
        float z = -1e9f;
        for (const BodyRagDoll *doll : dolls) {
            for (int i = 0; i < doll->getNumBones(); i++)
                z = std::max(z, doll->getChild(i)->getTransform().m23);
        }
        return z;
    }

private:
    // The bones come from a hierarchy of capsule bodies named after them, placed relative to
    // the skinned object; the ragdoll takes copies, places them in the world with the object,
    // and the joints are made between its own bone bodies.
    void add_doll(int k) {
        meshes.push_back(std::make_unique<ObjectMeshSkinned>(dollPath()));
        ObjectMeshSkinned *mesh = meshes.back().get();
        mesh->setWorldTransform(dollPlace(k));
        auto *doll = new BodyRagDoll(mesh);
        NodeDummy hierarchy;
        std::vector<std::unique_ptr<ObjectDummy>> nodes;
        for (int i = 0; i < DOLL_BONES; i++) {
            nodes.push_back(std::make_unique<ObjectDummy>());
            ObjectDummy *node = nodes.back().get();
            node->setWorldTransform(dollBone(i));
            auto *rigid = new BodyRigid(node);
            rigid->setName(("b" + std::to_string(i)).c_str());
            rigid->setFreezable(0);
            auto *capsule = new ShapeCapsule(DOLL_RADIUS, DOLL_HEIGHT);
            capsule->setMass(DOLL_MASS);
            capsule->setFriction(DOLL_FRICTION);
            rigid->addShape(capsule, rotateY(90.0f));
            hierarchy.addWorldChild(node);
        }
        doll->setBones(&hierarchy);
        doll->setFrameBased(0);
        if (doll->getNumBones() != DOLL_BONES)
            abort();
        for (int i = 1; i < doll->getNumBones(); i++) {
            const vec3 anchor = dollPlace(k) * vec3(DOLL_LENGTH * float(i), 0.0f, 0.0f);
            auto *joint = new JointBall(doll->getChild(i - 1), doll->getChild(i), anchor);
            joint->setNumIterations(2);
            joint->setAngularDamping(32.0f);
            joint->setAngularLimitAngle(180.0f - DOLL_SWING);
            joint->setAngularLimitFrom(-DOLL_TWIST);
            joint->setAngularLimitTo(DOLL_TWIST);
        }
        dolls.push_back(doll);
    }

    NULLRenderManager manager;
    BenchStepHost host{DOLL_STEP};
    WorldSpatial spatial;
    Physics physics;
    std::unique_ptr<ObjectDummy> floor;
    std::vector<std::unique_ptr<ObjectMeshSkinned>> meshes;
    std::vector<BodyRagDoll *> dolls;
};

/******************************************************************************\
 *
 * Bullet
 *
\******************************************************************************/

class BulletDolls {
public:
    BulletDolls()
        : bullet(DOLL_PASSES), floor_shape(btVector3(100.0f, 100.0f, 1.0f)),
          capsule(DOLL_RADIUS, DOLL_HEIGHT) {
        btRigidBody::btRigidBodyConstructionInfo ground(0.0f, nullptr, &floor_shape);
        ground.m_startWorldTransform.setOrigin(btVector3(0.0f, 0.0f, -1.0f));
        ground.m_friction = DOLL_FRICTION;
        floor = std::make_unique<btRigidBody>(ground);
        world.addRigidBody(floor.get());
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        capsule.calculateLocalInertia(DOLL_MASS, inertia);
        const float swing = DOLL_SWING * 0.017453292f, twist = DOLL_TWIST * 0.017453292f;
        btTransform up, down;
        up.setIdentity();
        up.setOrigin(btVector3(0.5f * DOLL_LENGTH, 0.0f, 0.0f));
        down.setIdentity();
        down.setOrigin(btVector3(-0.5f * DOLL_LENGTH, 0.0f, 0.0f));
        for (int k = 0; k < DOLLS; k++) {
            for (int i = 0; i < DOLL_BONES; i++) {
                btRigidBody::btRigidBodyConstructionInfo info(DOLL_MASS, nullptr, &capsule,
                                                              inertia);
                const mat4 place = dollPlace(k) * dollBone(i);
                info.m_startWorldTransform.setFromOpenGLMatrix(place.mat);
                info.m_friction = DOLL_FRICTION;
                bodies.push_back(std::make_unique<btRigidBody>(info));
                btRigidBody *body = bodies.back().get();
                body->setActivationState(DISABLE_DEACTIVATION);
                world.addRigidBody(body);
                if (i == 0)
                    continue;
                btRigidBody *previous = bodies[bodies.size() - 2].get();
                joints.push_back(
                    std::make_unique<btConeTwistConstraint>(*previous, *body, up, down));
                joints.back()->setLimit(swing, swing, twist);
                world.addConstraint(joints.back().get(), true);
            }
        }
    }
    ~BulletDolls() {
        for (auto &joint : joints)
            world.removeConstraint(joint.get());
        for (auto &body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(floor.get());
    }
    void step() { world.stepSimulation(DOLL_STEP, 0, DOLL_STEP); }
    float highest() const {
        float z = -1e9f;
        for (const auto &body : bodies)
            z = std::max(z, float(body->getWorldTransform().getOrigin().z()));
        return z;
    }

private:
    BenchBulletWorld bullet;
    btDiscreteDynamicsWorld &world = bullet.world;
    btBoxShape floor_shape;
    btCapsuleShapeX capsule;
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btConeTwistConstraint>> joints;
};

/******************************************************************************\
 *
 * Runs
 *
\******************************************************************************/

template <class Scene>
void runDolls(benchmark::State &state) {
    float highest = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int i = 0; i < DOLL_STEPS; i++)
            scene->step();
        state.PauseTiming();
        highest = scene->highest();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["step"] =
        benchmark::Counter(double(state.iterations()) * DOLL_STEPS,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["highest"] = highest;
}

void BM_RagdollsOurs(benchmark::State &state) {
    runDolls<OurDolls>(state);
}
BENCHMARK(BM_RagdollsOurs)->Unit(benchmark::kMillisecond);

void BM_RagdollsBullet(benchmark::State &state) {
    runDolls<BulletDolls>(state);
}
BENCHMARK(BM_RagdollsBullet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
