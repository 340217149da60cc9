// A hundred boxes (0.4 m, 1 kg), each on its own slider along x from a fixed point, with a spring
// of 20 per unit mass pulling it to the fixed point and limits of [-0.25, 0.25], launched along
// the axis at 2 m/s so that every box hits its stops, run for 600 steps of 1/60 s under gravity
// across the axis, next to Bullet's btSliderConstraint with btSequentialImpulseConstraintSolver
// in the same run. Bullet's slider has no spring: the same spring force is added to each box
// before every step. Both pass over each joint eight times a step: ours runs four iterations (a
// joint is solved twice in each), Bullet eight. The boxes meet no shapes. One benchmark
// iteration is a whole run of 600 steps on new sliders; the counter "reach" is the farthest a
// box got along its axis in a run, in metres.

#include "bench/BenchRigRuns.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/JointPrismatic.h"
#include "physics/collision/ShapeBox.h"
#include "platform/EngineGlobals.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float SLIDER_STEP = 1.0f / 60.0f;
constexpr int SLIDER_NUM = 100;
constexpr int SLIDER_STEPS = 600;
constexpr int SLIDER_PASSES = 8;
constexpr float SLIDER_SPRING = 20.0f;
constexpr float SLIDER_LIMIT = 0.25f;
constexpr float SLIDER_SPEED = 2.0f;
constexpr float SLIDER_SIZE = 0.4f;

// The fixed point of slider i: a 10 x 10 grid, 2 m apart.
vec3 sliderPoint(int i) {
    return vec3(2.0f * float(i % 10), 2.0f * float(i / 10), 0.0f);
}

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

class SliderHost : public PhysicsHost {
public:
    SliderHost() { PhysicsHost::set(this); }
    ~SliderHost() override { PhysicsHost::set(nullptr); }
    int getCameraPosition(vec3 &position) const override {
        position = vec3(9.0f, 9.0f, 0.0f);
        return 1;
    }
    float getFrameTime() const override { return SLIDER_STEP; }
    int getNumCPUs() const override { return 1; }
    void flushWorld() override { WorldSpatial::get()->update(); }
};

class OurSliders {
public:
    OurSliders() {
        engine_globals.physics = &physics;
        physics.setNumIterations(SLIDER_PASSES / 2);
        physics.setLinearDamping(0.0f);
        physics.setAngularDamping(0.0f);
        auto ground = std::make_unique<ObjectDummy>();
        Body *fixed = new BodyDummy(ground.get());
        objects.push_back(std::move(ground));
        for (int i = 0; i < SLIDER_NUM; i++) {
            auto object = std::make_unique<ObjectDummy>();
            object->setWorldTransform(translate(sliderPoint(i)));
            object->setCollider(1);
            auto *box = new BodyRigid(object.get());
            box->setFreezable(0);
            auto *shape = new ShapeBox(vec3(SLIDER_SIZE));
            shape->setMass(1.0f);
            shape->setCollisionMask(0);
            box->addShape(shape);
            box->setLinearVelocity(vec3(SLIDER_SPEED, 0.0f, 0.0f));
            object->update_spatial();
            objects.push_back(std::move(object));
            auto *joint =
                new JointPrismatic(box, fixed, sliderPoint(i), vec3(1.0f, 0.0f, 0.0f));
            // The spring row acts at every pass: its share of the force at each.
            joint->setLinearSpring(SLIDER_SPRING / float(SLIDER_PASSES));
            joint->setLinearLimitFrom(-SLIDER_LIMIT);
            joint->setLinearLimitTo(SLIDER_LIMIT);
            joints.push_back(joint);
        }
        spatial.update();
    }
    ~OurSliders() {
        objects.clear();
        engine_globals.physics = nullptr;
    }
    void step() {
        physics.update();
        physics.flush();
    }
    float reach() const {
        float ret = 0.0f;
        for (const JointPrismatic *joint : joints)
            ret = std::max(ret, std::fabs(joint->getCurrentLinearDistance()));
        return ret;
    }

private:
    SliderHost host;
    WorldSpatial spatial;
    Physics physics;
    std::vector<std::unique_ptr<ObjectDummy>> objects;
    std::vector<JointPrismatic *> joints;
};

/******************************************************************************\
 *
 * Bullet
 *
\******************************************************************************/

class BulletSliders {
public:
    BulletSliders()
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config),
          shape(btVector3(SLIDER_SIZE, SLIDER_SIZE, SLIDER_SIZE) * 0.5f) {
        world.setGravity(btVector3(0.0f, 0.0f, -9.81f));
        world.getSolverInfo().m_numIterations = SLIDER_PASSES;
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        shape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < SLIDER_NUM; i++) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
            const vec3 p = sliderPoint(i);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody &body = *bodies.back();
            body.setActivationState(DISABLE_DEACTIVATION);
            body.setLinearVelocity(btVector3(SLIDER_SPEED, 0.0f, 0.0f));
            world.addRigidBody(&body, 1, 0);
            // The slider's axis is its frame's x; the frame at the box's centre.
            btTransform frame;
            frame.setIdentity();
            auto slider = std::make_unique<btSliderConstraint>(body, frame, true);
            slider->setLowerLinLimit(-SLIDER_LIMIT);
            slider->setUpperLinLimit(SLIDER_LIMIT);
            slider->setLowerAngLimit(0.0f);
            slider->setUpperAngLimit(0.0f);
            world.addConstraint(slider.get(), true);
            sliders.push_back(std::move(slider));
        }
    }
    ~BulletSliders() {
        for (auto &slider : sliders)
            world.removeConstraint(slider.get());
        for (auto &body : bodies)
            world.removeRigidBody(body.get());
    }
    void step() {
        for (int i = 0; i < SLIDER_NUM; i++) {
            const float x = bodies[i]->getCenterOfMassPosition().x() - sliderPoint(i).x;
            bodies[i]->applyCentralForce(btVector3(-SLIDER_SPRING * x, 0.0f, 0.0f));
        }
        world.stepSimulation(SLIDER_STEP, 0, SLIDER_STEP);
    }
    float reach() const {
        float ret = 0.0f;
        for (int i = 0; i < SLIDER_NUM; i++)
            ret = std::max(ret, std::fabs(bodies[i]->getCenterOfMassPosition().x() -
                                          sliderPoint(i).x));
        return ret;
    }

private:
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape shape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btSliderConstraint>> sliders;
};

/******************************************************************************\
 *
 * Runs
 *
\******************************************************************************/

void BM_SliderOurs(benchmark::State &state) {
    benchRigRuns<OurSliders>(state, SLIDER_STEPS, &OurSliders::reach, "reach");
}
BENCHMARK(BM_SliderOurs)->Unit(benchmark::kMillisecond);

void BM_SliderBullet(benchmark::State &state) {
    benchRigRuns<BulletSliders>(state, SLIDER_STEPS, &BulletSliders::reach, "reach");
}
BENCHMARK(BM_SliderBullet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
