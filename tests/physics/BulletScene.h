/* BulletScene: the standing scenes of the physics tests built again in Bullet (double
 * precision), so that a test holds ours against Bullet's in the same run: boxes and spheres
 * over static boxes, friction 0.5, margins of a millimetre, sleeping off, a fixed step of
 * 1/60 s and the solver iterations the test gives.
 */

#pragma once

#include "math/Vec3.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

class BulletScene {
public:
    explicit BulletScene(int iterations)
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        world.setGravity(btVector3(0.0, 0.0, -9.81));
        world.getSolverInfo().m_numIterations = iterations;
    }
    ~BulletScene() {
        for (auto &body : bodies)
            world.removeRigidBody(body.get());
    }
    btRigidBody *addBox(const vec3 &size, const vec3 &place, float mass) {
        auto shape = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5);
        return add(std::move(shape), place, mass);
    }
    btRigidBody *addSphere(float radius, const vec3 &place, float mass) {
        return add(std::make_unique<btSphereShape>(radius), place, mass);
    }
    void step() { world.stepSimulation(1.0 / 60.0, 0, 1.0 / 60.0); }
    static vec3 placeOf(const btRigidBody *body) {
        const btVector3 &p = body->getWorldTransform().getOrigin();
        return vec3(float(p.x()), float(p.y()), float(p.z()));
    }

private:
    btRigidBody *add(std::unique_ptr<btCollisionShape> shape, const vec3 &place, float mass) {
        shape->setMargin(0.001);
        btVector3 inertia(0.0, 0.0, 0.0);
        if (mass > 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(place.x, place.y, place.z));
        info.m_friction = 0.5;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
        shapes.push_back(std::move(shape));
        return bodies.back().get();
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};
