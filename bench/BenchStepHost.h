/* What the physics benchmarks that step a scene next to Bullet share: a physics host of one
 * processor with a camera at the origin, a fixed frame time and the world's flush updating the
 * spatial index, installed while it lives; and Bullet's discrete dynamics world with the default
 * collision configuration, a bound tree broad phase and the sequential impulse solver, under
 * gravity along -z with the given solver iterations.
 */

#pragma once

#include "tests/support/StepHost.h"

#include <btBulletDynamicsCommon.h>

using BenchStepHost = StepHost;

struct BenchBulletWorld {
    explicit BenchBulletWorld(int iterations)
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        world.setGravity(btVector3(0.0f, 0.0f, -9.81f));
        world.getSolverInfo().m_numIterations = iterations;
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
};
