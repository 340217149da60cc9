// A hundred four-wheel cars (a chassis box of 2 x 1 x 0.4 m and 40 kg, wheels of radius 0.3 on
// suspensions of rest length 0.3 at its corners) on a flat static ground, ten by ten 10 m
// apart, set down at their rest height and driven by every wheel's motor (20 rad/s, torque 40)
// for 600 steps of 1/60 s, next to Bullet's btRaycastVehicle (btDefaultVehicleRaycaster in a
// btDiscreteDynamicsWorld, an engine force of 100 N on each wheel up to 6 m/s) on the same
// ground in the same run.
// Ours runs one solver iteration (each wheel's forces twice a step); the chassis meet no shape,
// only the wheels' rays meet the ground. One benchmark iteration is a whole run of 600 steps on
// new cars; the counter "speed" is the largest mean speed of the cars in a run, in m/s.

#include "bench/BenchRigRuns.h"
#include "bench/BenchStepHost.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/JointWheel.h"
#include "physics/collision/ShapeBox.h"
#include "platform/EngineGlobals.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

constexpr float VEHICLE_STEP = 1.0f / 60.0f;
constexpr int VEHICLE_STEPS = 600;
constexpr int VEHICLE_ROWS = 10;
constexpr float VEHICLE_MASS = 40.0f;
constexpr float VEHICLE_RADIUS = 0.3f;
constexpr float VEHICLE_REST = 0.3f;
const vec3 VEHICLE_SIZE(2.0f, 1.0f, 0.4f);

// Car k's chassis place: its wheels touch the ground at rest length.
vec3 vehiclePlace(int k) {
    return vec3(10.0f * float(k % VEHICLE_ROWS) - 45.0f, 10.0f * float(k / VEHICLE_ROWS) - 45.0f,
                0.2f + VEHICLE_REST + VEHICLE_RADIUS);
}

// Corner i's wheel anchor in the chassis' frame.
vec3 vehicleCorner(int i) {
    return vec3((i & 1) ? 0.8f : -0.8f, (i & 2) ? 0.5f : -0.5f, -0.2f);
}

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

class OurVehicles {
public:
    OurVehicles() {
        engine_globals.physics = &physics;
        physics.setNumIterations(1);
        auto ground = std::make_unique<ObjectDummy>();
        ground->setWorldTransform(translate(0.0f, 0.0f, -1.0f));
        ground->setCollider(1);
        auto *floor = new BodyDummy(ground.get());
        floor->addShape(new ShapeBox(vec3(200.0f, 200.0f, 2.0f)));
        ground->update_spatial();
        objects.push_back(std::move(ground));
        for (int k = 0; k < VEHICLE_ROWS * VEHICLE_ROWS; k++) {
            const mat4 place = translate(vehiclePlace(k));
            BodyRigid *chassis = box(VEHICLE_SIZE, place, VEHICLE_MASS);
            chassis_bodies.push_back(chassis);
            for (int i = 0; i < 4; i++) {
                const vec3 anchor = place * vehicleCorner(i);
                BodyRigid *wheel = box(vec3(0.2f, 0.6f, 0.6f),
                                       translate(anchor - vec3(0.0f, 0.0f, VEHICLE_REST)), 1.0f);
                auto *joint = new JointWheel(chassis, wheel, anchor, vec3(0.0f, 0.0f, 1.0f),
                                             vec3(0.0f, 1.0f, 0.0f));
                joint->setLinearDistance(VEHICLE_REST);
                joint->setWheelRadius(VEHICLE_RADIUS);
                joint->setLinearSpring(1000.0f);
                joint->setLinearDamping(250.0f);
                joint->setAngularVelocity(-20.0f);
                joint->setAngularTorque(40.0f);
            }
        }
        spatial.update();
    }
    ~OurVehicles() {
        objects.clear();
        engine_globals.physics = nullptr;
    }
    void step() {
        physics.update();
        physics.flush();
    }
    float speed() const {
        float sum = 0.0f;
        for (const BodyRigid *chassis : chassis_bodies)
            sum += length(chassis->getLinearVelocity());
        return sum / float(chassis_bodies.size());
    }

private:
    BodyRigid *box(const vec3 &size, const mat4 &place, float mass) {
        auto object = std::make_unique<ObjectDummy>();
        object->setWorldTransform(place);
        object->setCollider(1);
        auto *body = new BodyRigid(object.get());
        body->setFreezable(0);
        auto *shape = new ShapeBox(size);
        shape->setMass(mass);
        shape->setCollisionMask(0);
        body->addShape(shape);
        object->update_spatial();
        objects.push_back(std::move(object));
        return body;
    }

    BenchStepHost host{VEHICLE_STEP};
    WorldSpatial spatial;
    Physics physics;
    std::vector<std::unique_ptr<ObjectDummy>> objects;
    std::vector<BodyRigid *> chassis_bodies;
};

/******************************************************************************\
 *
 * Bullet
 *
\******************************************************************************/

class BulletVehicles {
public:
    BulletVehicles()
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config),
          raycaster(&world), ground_shape(btVector3(100.0f, 100.0f, 1.0f)),
          chassis_shape(btVector3(VEHICLE_SIZE.x, VEHICLE_SIZE.y, VEHICLE_SIZE.z) * 0.5f) {
        world.setGravity(btVector3(0.0f, 0.0f, -9.81f));
        world.getSolverInfo().m_numIterations = 1;
        btRigidBody::btRigidBodyConstructionInfo ground_info(0.0f, nullptr, &ground_shape);
        ground_info.m_startWorldTransform.setOrigin(btVector3(0.0f, 0.0f, -1.0f));
        ground = std::make_unique<btRigidBody>(ground_info);
        world.addRigidBody(ground.get());
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        chassis_shape.calculateLocalInertia(VEHICLE_MASS, inertia);
        tuning.m_suspensionStiffness = 50.0f;
        tuning.m_suspensionDamping = 6.0f;
        tuning.m_suspensionCompression = 4.0f;
        tuning.m_frictionSlip = 1.0f;
        for (int k = 0; k < VEHICLE_ROWS * VEHICLE_ROWS; k++) {
            btRigidBody::btRigidBodyConstructionInfo info(VEHICLE_MASS, nullptr, &chassis_shape,
                                                          inertia);
            const vec3 p = vehiclePlace(k);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody *chassis = bodies.back().get();
            chassis->setActivationState(DISABLE_DEACTIVATION);
            // The chassis meet nothing: only the rays meet the ground.
            world.addRigidBody(chassis, 2, 0);
            vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, chassis, &raycaster));
            btRaycastVehicle *vehicle = vehicles.back().get();
            vehicle->setCoordinateSystem(1, 2, 0);
            for (int i = 0; i < 4; i++) {
                const vec3 c = vehicleCorner(i);
                vehicle->addWheel(btVector3(c.x, c.y, c.z), btVector3(0.0f, 0.0f, -1.0f),
                                  btVector3(0.0f, -1.0f, 0.0f), VEHICLE_REST, VEHICLE_RADIUS,
                                  tuning, i & 1);
            }
            world.addAction(vehicle);
        }
    }
    ~BulletVehicles() {
        for (auto &vehicle : vehicles)
            world.removeAction(vehicle.get());
        for (auto &body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(ground.get());
    }
    // The engine drives up to the rim speed of our motors' target (20 rad/s at 0.3 m).
    void step() {
        for (auto &vehicle : vehicles) {
            const float force = vehicle->getRigidBody()->getLinearVelocity().length() < 6.0f
                                    ? 100.0f
                                    : 0.0f;
            for (int i = 0; i < 4; i++)
                vehicle->applyEngineForce(force, i);
        }
        world.stepSimulation(VEHICLE_STEP, 0, VEHICLE_STEP);
    }
    float speed() const {
        float sum = 0.0f;
        for (const auto &body : bodies)
            sum += float(body->getLinearVelocity().length());
        return sum / float(bodies.size());
    }

private:
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btDefaultVehicleRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    btBoxShape ground_shape;
    btBoxShape chassis_shape;
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
};

/******************************************************************************\
 *
 * Runs
 *
\******************************************************************************/

void BM_VehicleOurs(benchmark::State &state) {
    benchRigRuns<OurVehicles>(state, VEHICLE_STEPS, &OurVehicles::speed, "speed");
}
BENCHMARK(BM_VehicleOurs)->Unit(benchmark::kMillisecond);

void BM_VehicleBullet(benchmark::State &state) {
    benchRigRuns<BulletVehicles>(state, VEHICLE_STEPS, &BulletVehicles::speed, "speed");
}
BENCHMARK(BM_VehicleBullet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
