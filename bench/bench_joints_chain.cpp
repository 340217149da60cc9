// A chain of fifty ball-jointed links (boxes of 0.05 x 0.05 x 0.2, half a kilogram) hung from a
// fixed point as a straight rod 30 degrees from the vertical and released, run for 600 steps of
// 1/60 s, next to Bullet's
// btPoint2PointConstraint with btSequentialImpulseConstraintSolver and ODE's ball joints with
// dWorldQuickStep in the same run. Every engine passes over each joint eight times a step: ours
// runs four iterations (a joint is solved twice in each), the peers eight. The links meet no
// shapes. One benchmark iteration is a whole run of 600 steps on a new chain; the counter
// "drift" is the largest distance between the two ends of a joint seen in a run, in metres.

#include "bench/BenchRigRuns.h"
#include "bench/BenchStepHost.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/ShapeBox.h"
#include "platform/EngineGlobals.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <ode/ode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Builds the same hanging chain in three physics engines and times them. Each rig class makes its
// whole chain in its constructor, advances it one fixed step in step() and reports the widest
// joint gap in drift(). The start pose comes from chainJoint and chainPlace alone, so the engines
// begin from equal geometry. Link i hangs from link i - 1, and link 0 from the world origin. In a
// link's own frame +z is the upper end, which the joint anchors rely on.
constexpr float CHAIN_STEP = 1.0f / 60.0f;
constexpr int CHAIN_LINKS = 50;
constexpr int CHAIN_STEPS = 600;
// Must stay even: OurChain halves it with integer division, so 7 would give three iterations and
// only six passes there.
constexpr int CHAIN_PASSES = 8;
constexpr float CHAIN_LENGTH = 0.2f;
constexpr float CHAIN_MASS = 0.5f;
const vec3 CHAIN_SIZE(0.05f, 0.05f, CHAIN_LENGTH);

// The rod's frame: the links hang along its -z from the origin.
const mat4 &chainTilt() {
    static const mat4 tilt = rotateY(30.0f);
    return tilt;
}

// The top of link i (its joint with the link above), and the link's place.
vec3 chainJoint(int i) {
    return chainTilt() * vec3(0.0f, 0.0f, -CHAIN_LENGTH * float(i));
}

// The centre lies half a link past the upper joint: link 0 is centred 0.1 m down the rod and link
// 1 at 0.3 m, with their shared joint at 0.2 m.
mat4 chainPlace(int i) {
    return chainTilt() * translate(0.0f, 0.0f, -CHAIN_LENGTH * (float(i) + 0.5f));
}

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

class OurChain {
public:
    OurChain() {
        // The bodies and joints below are built without a Physics argument, so the global has to
        // point at this rig's instance first.
        engine_globals.physics = &physics;
        physics.setNumIterations(CHAIN_PASSES / 2);
        physics.setLinearDamping(0.0f);
        physics.setAngularDamping(0.0f);
        auto ground = std::make_unique<ObjectDummy>();
        Body *previous = new BodyDummy(ground.get());
        objects.push_back(std::move(ground));
        for (int i = 0; i < CHAIN_LINKS; i++) {
            auto object = std::make_unique<ObjectDummy>();
            object->setWorldTransform(chainPlace(i));
            object->setCollider(1);
            auto *link = new BodyRigid(object.get());
            // Keeps a link that slows down in the simulation, as the other two rigs do, so later
            // steps do not get cheaper for one engine.
            link->setFreezable(0);
            auto *shape = new ShapeBox(CHAIN_SIZE);
            shape->setMass(CHAIN_MASS);
            shape->setCollisionMask(0);
            link->addShape(shape);
            object->update_spatial();
            objects.push_back(std::move(object));
            // The anchor is passed as a world point, but drift() reads it back in each body's
            // frame, so both bodies must already stand in their start pose.
            joints.push_back(new JointBall(previous, link, chainJoint(i)));
            previous = link;
        }
        spatial.update();
    }
    ~OurChain() {
        // Members are destroyed only after this body ends, when the global is already null;
        // clearing here tears the objects down while it is still set.
        objects.clear();
        engine_globals.physics = nullptr;
    }
    void step() {
        physics.update();
        physics.flush();
    }
    float drift() const {
        float ret = 0.0f;
        for (const Joint *joint : joints)
            ret = std::max(ret, length(joint->getBody0()->getTransform() * joint->getAnchor0() -
                                       joint->getBody1()->getTransform() * joint->getAnchor1()));
        return ret;
    }

private:
    BenchStepHost host{CHAIN_STEP};
    WorldSpatial spatial;
    Physics physics;
    std::vector<std::unique_ptr<ObjectDummy>> objects;
    std::vector<Joint *> joints;
};

/******************************************************************************\
 *
 * Bullet
 *
\******************************************************************************/

class BulletChain {
public:
    // btBoxShape takes half extents, so the full size is halved to 0.025 x 0.025 x 0.1 m.
    BulletChain()
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config),
          shape(btVector3(CHAIN_SIZE.x, CHAIN_SIZE.y, CHAIN_SIZE.z) * 0.5f) {
        world.setGravity(btVector3(0.0f, 0.0f, -9.81f));
        world.getSolverInfo().m_numIterations = CHAIN_PASSES;
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        shape.calculateLocalInertia(CHAIN_MASS, inertia);
        const btVector3 half(0.0f, 0.0f, CHAIN_LENGTH * 0.5f);
        for (int i = 0; i < CHAIN_LINKS; i++) {
            btRigidBody::btRigidBodyConstructionInfo info(CHAIN_MASS, nullptr, &shape, inertia);
            const mat4 place = chainPlace(i);
            btTransform transform;
            transform.setFromOpenGLMatrix(place.mat);
            info.m_startWorldTransform = transform;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get(), 1, 0);
            // The one-body constraint fixes the pivot at its present world position, so body 0
            // must be placed first: its centre is 0.1 m down the rod and half leads 0.1 m back up,
            // to the origin. Later links join the lower end of the one above (-half) to their own
            // upper end.
            if (i == 0)
                joints.push_back(std::make_unique<btPoint2PointConstraint>(*bodies[0], half));
            else
                joints.push_back(std::make_unique<btPoint2PointConstraint>(
                    *bodies[i - 1], *bodies[i], -half, half));
            world.addConstraint(joints.back().get(), true);
        }
    }
    // The world keeps raw pointers to the joints and bodies, and both vectors are destroyed before
    // it, so all are unregistered first, joints ahead of the bodies they refer to.
    ~BulletChain() {
        for (auto &joint : joints)
            world.removeConstraint(joint.get());
        for (auto &body : bodies)
            world.removeRigidBody(body.get());
    }
    // Zero substeps makes Bullet advance by exactly the time passed in, without accumulating or
    // interpolating.
    void step() { world.stepSimulation(CHAIN_STEP, 0, CHAIN_STEP); }
    float drift() const {
        const btVector3 half(0.0f, 0.0f, CHAIN_LENGTH * 0.5f);
        float ret = bodies[0]->getWorldTransform()(half).length();
        for (int i = 1; i < CHAIN_LINKS; i++)
            ret = std::max(ret, float((bodies[i - 1]->getWorldTransform()(-half) -
                                       bodies[i]->getWorldTransform()(half))
                                          .length()));
        return ret;
    }

private:
    // Order matters: the world is constructed from pointers to the four members above it and must
    // be destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape shape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btPoint2PointConstraint>> joints;
};

/******************************************************************************\
 *
 * ODE
 *
\******************************************************************************/

class OdeChain {
public:
    OdeChain() {
        dInitODE2(0);
        world = dWorldCreate();
        dWorldSetGravity(world, 0.0, 0.0, -9.81);
        dWorldSetQuickStepNumIterations(world, CHAIN_PASSES);
        dWorldSetAutoDisableFlag(world, 0);
        dBodyID previous = nullptr;
        for (int i = 0; i < CHAIN_LINKS; i++) {
            dBodyID body = dBodyCreate(world);
            dMass m;
            dMassSetBoxTotal(&m, CHAIN_MASS, CHAIN_SIZE.x, CHAIN_SIZE.y, CHAIN_SIZE.z);
            dBodySetMass(body, &m);
            const mat4 place = chainPlace(i);
            const vec3 c = place.getColumn3(3);
            dBodySetPosition(body, c.x, c.y, c.z);
            const quat q(place);
            const dReal wxyz[4] = {q.w, q.x, q.y, q.z};
            dBodySetQuaternion(body, wxyz);
            dJointID ball = dJointCreateBall(world, nullptr);
            // A null previous ties link 0 to the static world. Attaching comes before setting the
            // anchor, because ODE converts the world anchor into the frames of the bodies attached
            // at that moment.
            dJointAttach(ball, body, previous);
            const vec3 top = chainJoint(i);
            dJointSetBallAnchor(ball, top.x, top.y, top.z);
            bodies.push_back(body);
            previous = body;
        }
    }
    ~OdeChain() {
        // Destroying the world also frees its bodies and the joints created outside any group, so
        // the bodies vector needs no loop of its own.
        dWorldDestroy(world);
        dCloseODE();
    }
    void step() { dWorldQuickStep(world, CHAIN_STEP); }
    float drift() const {
        float ret = 0.0f;
        for (int i = 0; i < CHAIN_LINKS; i++) {
            // b stays at the origin for link 0, whose joint hangs from the fixed point; for later
            // links it becomes the lower end of the link above.
            dVector3 a, b = {0.0, 0.0, 0.0, 0.0};
            dBodyGetRelPointPos(bodies[i], 0.0, 0.0, CHAIN_LENGTH * 0.5, a);
            if (i > 0)
                dBodyGetRelPointPos(bodies[i - 1], 0.0, 0.0, -CHAIN_LENGTH * 0.5, b);
            const vec3 d(float(a[0] - b[0]), float(a[1] - b[1]), float(a[2] - b[2]));
            ret = std::max(ret, length(d));
        }
        return ret;
    }

private:
    dWorldID world;
    std::vector<dBodyID> bodies;
};

/******************************************************************************\
 *
 * Runs
 *
\******************************************************************************/

void BM_ChainOurs(benchmark::State &state) {
    benchRigRuns<OurChain>(state, CHAIN_STEPS, &OurChain::drift, "drift");
}
BENCHMARK(BM_ChainOurs)->Unit(benchmark::kMillisecond);

void BM_ChainBullet(benchmark::State &state) {
    benchRigRuns<BulletChain>(state, CHAIN_STEPS, &BulletChain::drift, "drift");
}
BENCHMARK(BM_ChainBullet)->Unit(benchmark::kMillisecond);

void BM_ChainOde(benchmark::State &state) {
    benchRigRuns<OdeChain>(state, CHAIN_STEPS, &OdeChain::drift, "drift");
}
BENCHMARK(BM_ChainOde)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
