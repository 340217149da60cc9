// The physics step on standing scenes next to Bullet and ODE in the same run: a wall ten boxes
// wide and ten high (every other row a little narrower) and a thousand balls resting in a box,
// settled for two seconds before the timing, one step of 1/60 s per iteration. Ours runs eight
// iterations (two contact passes each); Bullet's btDiscreteDynamicsWorld and ODE's
// dWorldQuickStep run sixteen passes, margins of a millimetre, sleeping off in all three. The island build
// with the broad phase over 10^4 boxes runs against btDbvtBroadphase updating the same boxes'
// bounds and finding their pairs; the threaded step runs the heap on 8 and 2 workers.
// The pour drops 1000 boxes and 100 balls into a heap and runs 600 steps, ours on this thread
// and on 1 and 8 workers, against Bullet.
// Counters: "contacts" (ours: active contact records; Bullet: manifold points; ODE: contact
// joints) and "pairs".

#include "corelib/CPUExt.h"
#include "math/BoundSphere.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeSphere.h"
#include "platform/EngineGlobals.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <ode/ode.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr float STEP = 1.0f / 60.0f;
// Tied to PEER_ITERATIONS: at two contact passes each, 8 * 2 equals the peers' 16, so the two
// constants have to change together.
constexpr int OUR_ITERATIONS = 8;
constexpr int PEER_ITERATIONS = 16;
constexpr int SETTLE_STEPS = 120;

// What the scenes are made of, the same for every engine.
struct SceneBox {
    // Full side lengths, as ODE takes them; the Bullet code halves them. The place below is the
    // box's centre.
    vec3 size;
    vec3 place;
    float mass; // 0 for a static box
};
// Balls carry no mass because the three engines each give them one kilogram.
struct SceneBall {
    float radius;
    vec3 place;
};

struct SceneShapes {
    std::vector<SceneBox> boxes;
    std::vector<SceneBall> balls;
};

SceneShapes wallScene() {
    SceneShapes scene;
    scene.boxes.push_back({vec3(200.0f, 200.0f, 2.0f), vec3(0.0f, 0.0f, -1.0f), 0.0f});
    for (int row = 0; row < 10; row++) {
        for (int column = 0; column < 10; column++) {
            vec3 size = row & 1 ? vec3(0.96f, 0.96f, 1.0f) : vec3(1.0f);
            scene.boxes.push_back(
                {size, vec3(float(column) * 1.01f - 4.5f, 0.0f, 0.5f + float(row)), 1.0f});
        }
    }
    return scene;
}

// Four static walls make a pen whose inner faces lie at 5.5 - 0.5 = 5 from the middle. The
// outermost ball centres are at 4.5, so with a radius of 0.45 they start 0.05 clear of the walls.
SceneShapes heapScene() {
    SceneShapes scene;
    scene.boxes.push_back({vec3(200.0f, 200.0f, 2.0f), vec3(0.0f, 0.0f, -1.0f), 0.0f});
    scene.boxes.push_back({vec3(1.0f, 12.0f, 10.0f), vec3(5.5f, 0.0f, 5.0f), 0.0f});
    scene.boxes.push_back({vec3(1.0f, 12.0f, 10.0f), vec3(-5.5f, 0.0f, 5.0f), 0.0f});
    scene.boxes.push_back({vec3(12.0f, 1.0f, 10.0f), vec3(0.0f, 5.5f, 5.0f), 0.0f});
    scene.boxes.push_back({vec3(12.0f, 1.0f, 10.0f), vec3(0.0f, -5.5f, 5.0f), 0.0f});
    for (int i = 0; i < 1000; i++) {
        // The index is split into decimal digits: ball 237 gets x = 7, y = 3, z = 2. The lift of
        // 0.1 * (x % 3) sets neighbouring columns at different heights, here 0.1, so this ball
        // starts at (2.5, -1.5, 3.1).
        int x = i % 10, y = i / 10 % 10, z = i / 100;
        scene.balls.push_back(
            {0.45f, vec3(-4.5f + float(x), -4.5f + float(y), 1.0f + float(z) + 0.1f * (x % 3))});
    }
    return scene;
}

/******************************************************************************\
 *
 * Ours
 *
\******************************************************************************/

// A player at the origin, a step's time per frame, the processors asked for.
class BenchPhysicsHost : public PhysicsHost {
public:
    // Registers itself for the lifetime of the scene that holds it. Since the destructor sets the
    // host to null, scenes must not overlap in time.
    explicit BenchPhysicsHost(int cpus) : cpus(cpus) { PhysicsHost::set(this); }
    ~BenchPhysicsHost() override { PhysicsHost::set(nullptr); }
    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
    float getFrameTime() const override { return STEP; }
    int getNumCPUs() const override { return cpus; }
    void flushWorld() override { WorldSpatial::get()->update(); }

private:
    int cpus;
};

// Reaches its physics through engine_globals and its host through PhysicsHost, so only one may
// exist at a time. The objects are declared last, after the world and physics they live in.
class OurScene {
public:
    OurScene(const SceneShapes &shapes, int cpus) : host(cpus) {
        engine_globals.physics = &physics;
        physics.setNumIterations(OUR_ITERATIONS);
        for (const SceneBox &box : shapes.boxes)
            add(new ShapeBox(box.size), box.place, box.mass);
        for (const SceneBall &ball : shapes.balls)
            add(new ShapeSphere(ball.radius), ball.place, 1.0f);
        // Once for the whole scene, after add() has put the last object in, instead of once per
        // object.
        spatial.update();
    }
    // Objects are destroyed while engine_globals.physics is still valid; the pointer is cleared
    // afterwards, before the physics member itself goes.
    ~OurScene() {
        objects.clear();
        engine_globals.physics = nullptr;
    }
    void step() {
        physics.update();
        physics.flush();
    }
    int contacts() { return physics.getNumIslandContacts(); }
    Physics &getPhysics() { return physics; }

private:
    // The mass chooses the body: above zero a BodyRigid that moves, otherwise a BodyDummy that
    // stands still. The shape is handed on to the body, and this class keeps no pointer to it.
    void add(Shape *shape, const vec3 &place, float mass) {
        auto object = std::make_unique<ObjectDummy>();
        object->setWorldTransform(translate(place));
        object->setCollider(1);
        Body *body = nullptr;
        if (mass > 0.0f) {
            // Sleeping off, as in the peers.
            auto *rigid = new BodyRigid(object.get());
            rigid->setFreezable(0);
            body = rigid;
        } else {
            body = new BodyDummy(object.get());
        }
        // A static box has mass 0 in the scene description; its shape is given 1 instead, so zero
        // is never passed to setMass. The box stays put because of its body's type, not its mass.
        shape->setMass(mass > 0.0f ? mass : 1.0f);
        body->addShape(shape);
        object->update_spatial();
        objects.push_back(std::move(object));
    }

    BenchPhysicsHost host;
    WorldSpatial spatial;
    Physics physics;
    std::vector<std::unique_ptr<ObjectDummy>> objects;
};

/******************************************************************************\
 *
 * Bullet
 *
\******************************************************************************/

class BulletScene {
public:
    explicit BulletScene(const SceneShapes &shapes)
        : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        world.setGravity(btVector3(0.0f, 0.0f, -9.81f));
        world.getSolverInfo().m_numIterations = PEER_ITERATIONS;
        // btBoxShape wants half extents: the floor of 200 x 200 x 2 becomes 100 x 100 x 1.
        for (const SceneBox &box : shapes.boxes)
            add(std::make_unique<btBoxShape>(btVector3(box.size.x, box.size.y, box.size.z) * 0.5f),
                box.place, box.mass);
        for (const SceneBall &ball : shapes.balls)
            add(std::make_unique<btSphereShape>(ball.radius), ball.place, 1.0f);
    }
    // Bodies are destroyed before the world, which refers to them by plain pointer, so they have
    // to be taken out of it first.
    ~BulletScene() {
        for (auto &body : bodies)
            world.removeRigidBody(body.get());
    }
    // With zero substeps Bullet takes one step of the given length per call and interpolates
    // nothing, so a call here equals a step of the other engines.
    void step() { world.stepSimulation(STEP, 0, STEP); }
    int contacts() {
        int num = 0;
        // A manifold can outlive its contacts while the bounds still overlap, so the points are
        // added up rather than the manifolds counted; an empty one adds 0.
        for (int i = 0; i < dispatcher.getNumManifolds(); i++)
            num += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
        return num;
    }

private:
    void add(std::unique_ptr<btCollisionShape> shape, const vec3 &place, float mass) {
        // A box's margin lies inside its given size, so this does not make the box larger. A
        // btSphereShape uses its radius as the margin and keeps its size as well.
        shape->setMargin(0.001f);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // Static boxes keep zero inertia, and their zero mass is what tells Bullet not to move
        // them.
        if (mass > 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(place.x, place.y, place.z));
        info.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
        // The body already holds the shape's address. Moving the unique_ptr leaves the shape where
        // it is, so that address stays good.
        owned.push_back(std::move(shape));
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    // Declared before the bodies so that shapes are destroyed after the bodies that use them.
    std::vector<std::unique_ptr<btCollisionShape>> owned;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

/******************************************************************************\
 *
 * ODE
 *
\******************************************************************************/

class OdeScene {
public:
    explicit OdeScene(const SceneShapes &shapes) {
        // Paired with dCloseODE in the destructor: the library is started and closed along with
        // each scene.
        dInitODE2(0);
        world = dWorldCreate();
        space = dHashSpaceCreate(nullptr);
        contact_group = dJointGroupCreate(0);
        dWorldSetGravity(world, 0.0, 0.0, -9.81);
        dWorldSetQuickStepNumIterations(world, PEER_ITERATIONS);
        dWorldSetAutoDisableFlag(world, 0);
        for (const SceneBox &box : shapes.boxes) {
            dGeomID geom = dCreateBox(space, box.size.x, box.size.y, box.size.z);
            // The callback fills in the mass for the shape at hand. place() calls it only for
            // moving boxes, so a mass of 0 never gets to dMassSetBoxTotal.
            place(geom, box.place, box.mass, [&](dMass *m) {
                dMassSetBoxTotal(m, box.mass, box.size.x, box.size.y, box.size.z);
            });
        }
        for (const SceneBall &ball : shapes.balls) {
            dGeomID geom = dCreateSphere(space, ball.radius);
            place(geom, ball.place, 1.0f,
                  [&](dMass *m) { dMassSetSphereTotal(m, 1.0, ball.radius); });
        }
    }
    // Destroying the space also destroys the geoms in it, and destroying the world its bodies, so
    // neither is tracked one by one. dCloseODE has to come last.
    ~OdeScene() {
        dJointGroupDestroy(contact_group);
        dSpaceDestroy(space);
        dWorldDestroy(world);
        dCloseODE();
    }
    // The order matters: collision fills the group with contact joints, the solver uses them, and
    // emptying the group drops them. Without the last call, old contacts would pile up and go on
    // acting in later steps. The count is reset first, so contacts() reports the latest step
    // alone.
    void step() {
        found = 0;
        dSpaceCollide(space, this, &OdeScene::near);
        dWorldQuickStep(world, STEP);
        dJointGroupEmpty(contact_group);
    }
    int contacts() const { return found; }

private:
    template <class MassOf>
    void place(dGeomID geom, const vec3 &at, float mass, MassOf mass_of) {
        // A geom without a body is static in ODE, so the floor and walls are only positioned and
        // get no mass.
        if (mass <= 0.0f) {
            dGeomSetPosition(geom, at.x, at.y, at.z);
            return;
        }
        dBodyID body = dBodyCreate(world);
        dMass m;
        mass_of(&m);
        dBodySetMass(body, &m);
        // Attached before the body is positioned; from then on the geom takes its position from
        // the body.
        dGeomSetBody(geom, body);
        dBodySetPosition(body, at.x, at.y, at.z);
    }
    // Called by dSpaceCollide for pairs of geoms whose bounds may touch; data is the scene passed
    // in by step().
    static void near(void *data, dGeomID a, dGeomID b) {
        auto *scene = static_cast<OdeScene *>(data);
        dBodyID ba = dGeomGetBody(a), bb = dGeomGetBody(b);
        // Walls and floor have no body, and where they meet there is nothing for a contact to
        // move.
        if (ba == nullptr && bb == nullptr)
            return;
        dContact contact[8];
        // At most eight points are kept per pair. The stride is that of dContact, because each
        // dContactGeom written here sits inside a larger dContact.
        int num = dCollide(a, b, 8, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < num; i++) {
            // With this flag mu is a friction coefficient scaled by the normal force; without it
            // ODE would take 0.5 as a fixed limit on the friction force.
            contact[i].surface.mode = dContactApprox1;
            contact[i].surface.mu = 0.5;
            dJointID joint = dJointCreateContact(scene->world, scene->contact_group, &contact[i]);
            // One of the two bodies may be null, which ties the contact to the static
            // surroundings.
            dJointAttach(joint, ba, bb);
        }
        scene->found += num;
    }

    dWorldID world;
    dSpaceID space;
    dJointGroupID contact_group;
    int found = 0;
};

/******************************************************************************\
 *
 * Steps
 *
\******************************************************************************/

template <class Scene>
void runSteps(benchmark::State &state, Scene &scene) {
    // Two seconds of untimed steps let the start-up motion die down. The timed loop then carries
    // on with the same scene, so its state runs on from one iteration to the next.
    for (int i = 0; i < SETTLE_STEPS; i++)
        scene.step();
    for (auto _ : state)
        scene.step();
    state.counters["contacts"] = scene.contacts();
}

void BM_WallOurs(benchmark::State &state) {
    OurScene scene(wallScene(), 1);
    runSteps(state, scene);
}
BENCHMARK(BM_WallOurs)->Unit(benchmark::kMillisecond);

void BM_WallBullet(benchmark::State &state) {
    BulletScene scene(wallScene());
    runSteps(state, scene);
}
BENCHMARK(BM_WallBullet)->Unit(benchmark::kMillisecond);

void BM_WallOde(benchmark::State &state) {
    OdeScene scene(wallScene());
    runSteps(state, scene);
}
BENCHMARK(BM_WallOde)->Unit(benchmark::kMillisecond);

void BM_HeapOurs(benchmark::State &state) {
    OurScene scene(heapScene(), 1);
    runSteps(state, scene);
}
BENCHMARK(BM_HeapOurs)->Unit(benchmark::kMillisecond);

void BM_HeapBullet(benchmark::State &state) {
    BulletScene scene(heapScene());
    runSteps(state, scene);
}
BENCHMARK(BM_HeapBullet)->Unit(benchmark::kMillisecond);

void BM_HeapOde(benchmark::State &state) {
    OdeScene scene(heapScene());
    runSteps(state, scene);
}
BENCHMARK(BM_HeapOde)->Unit(benchmark::kMillisecond);

// The heap stepped with the islands spread over the sync workers; the heap is one island, so a
// second scene of 64 small heaps (16 balls each) is stepped too.
SceneShapes smallHeaps() {
    SceneShapes scene;
    scene.boxes.push_back({vec3(200.0f, 200.0f, 2.0f), vec3(0.0f, 0.0f, -1.0f), 0.0f});
    for (int h = 0; h < 64; h++) {
        // The heaps stand on an 8 x 8 grid 6 apart, from -21 to 21. Each is 2 x 2 balls wide and
        // four layers high, about 1.9 across, which leaves some 4 m between neighbours so that
        // they start as separate islands. Ball 7 of a heap sits at (1, 1, 1.6) from its corner.
        vec3 at(float(h % 8) * 6.0f - 21.0f, float(h / 8) * 6.0f - 21.0f, 0.0f);
        for (int i = 0; i < 16; i++)
            scene.balls.push_back(
                {0.45f, at + vec3(float(i % 2), float(i / 2 % 2), 0.6f + float(i / 4))});
    }
    return scene;
}

void BM_ThreadedOurs(benchmark::State &state) {
    const int workers = int(state.range(0));
    // One more than the workers, for the thread that runs the steps; the scene's host is given the
    // same number.
    CPUExt::init(workers + 1);
    {
        // The inner block destroys the scene before CPUExt::shutdown, so that no scene outlives
        // the workers.
        OurScene scene(smallHeaps(), workers + 1);
        runSteps(state, scene);
        state.counters["islands"] = scene.getPhysics().getNumIslands();
    }
    CPUExt::shutdown();
}
// Wall-clock time is reported, since the main thread's processor time would leave out what the
// workers do.
BENCHMARK(BM_ThreadedOurs)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

/* The pour: 1000 boxes (0.5 m) and 100 balls (radius 0.3) dropped from a grid of eleven layers
 * onto the floor, every other layer shifted by a third of the spacing so that they fall onto
 * each other and heap up, then 600 steps from the drop: a whole run per iteration, the scene
 * made outside the timing.
 */
SceneShapes pourScene() {
    SceneShapes scene;
    scene.boxes.push_back({vec3(200.0f, 200.0f, 2.0f), vec3(0.0f, 0.0f, -1.0f), 0.0f});
    for (int i = 0; i < 1100; i++) {
        // Tens and hundreds pick the place: i = 1099 gives x = 9, y = 9, layer 10, an even layer
        // without shift, so it starts at (3.35, 3.35, 8.5).
        const int x = i % 10, y = i / 10 % 10, layer = i / 100;
        const float shift = layer & 1 ? 0.25f : 0.0f;
        const vec3 at(0.75f * float(x) - 3.4f + shift, 0.75f * float(y) - 3.4f + shift,
                      0.5f + 0.8f * float(layer));
        // Takes one in eleven, 100 of the 1100. As a layer row holds ten, the balls move along by
        // one column from row to row (10 is at x = 0, 21 at x = 1) and end up spread through the
        // heap.
        if (i % 11 == 10)
            scene.balls.push_back({0.3f, at});
        else
            scene.boxes.push_back({vec3(0.5f), at, 1.0f});
    }
    return scene;
}

constexpr int POUR_STEPS = 600;

// The extra arguments follow the shapes into the scene's constructor: a processor count for
// OurScene, none for BulletScene. They are passed on as copies because the loop uses them again
// for each new scene.
template <class Scene, class... Arguments>
void runPour(benchmark::State &state, Arguments... arguments) {
    int contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(pourScene(), arguments...);
        state.ResumeTiming();
        for (int i = 0; i < POUR_STEPS; i++)
            scene->step();
        state.PauseTiming();
        contacts = scene->contacts();
        // Teardown happens with the clock stopped, and before the next scene registers its own
        // host and physics.
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["contacts"] = contacts;
}

void BM_PourOurs(benchmark::State &state) {
    const int workers = int(state.range(0));
    CPUExt::init(workers + 1);
    runPour<OurScene>(state, workers + 1);
    CPUExt::shutdown();
}
// Argument 0 starts CPUExt with one processor and no extra worker, the single-threaded base for
// the runs with 1 and 8.
BENCHMARK(BM_PourOurs)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PourBullet(benchmark::State &state) {
    runPour<BulletScene>(state);
}
BENCHMARK(BM_PourBullet)->Unit(benchmark::kMillisecond)->UseRealTime();

/******************************************************************************\
 *
 * Island build and broad phase
 *
\******************************************************************************/

// 10^4 boxes of sides 0.5 to 1.5 in a cube of 100 m; about one in ten touches another.
std::vector<SceneBox> scatteredBoxes() {
    // The fixed seed gives both broad-phase runs the same boxes, so their pair counts can be
    // compared.
    std::mt19937 random(170);
    std::uniform_real_distribution<float> side(0.5f, 1.5f), place(-50.0f, 50.0f);
    std::vector<SceneBox> boxes;
    for (int i = 0; i < 10000; i++)
        boxes.push_back({vec3(side(random), side(random), side(random)),
                         vec3(place(random), place(random), place(random)), 1.0f});
    return boxes;
}

void BM_BroadPhaseOurs(benchmark::State &state) {
    SceneShapes shapes;
    shapes.boxes = scatteredBoxes();
    OurScene scene(shapes, 1);
    PhysicsScene &islands = scene.getPhysics().getScene();
    for (auto _ : state) {
        // Only the island build is timed; no step is taken, so the boxes stay where they were put.
        // The sphere of radius 1e9 takes in the whole cube, whose corners are about 87 from the
        // origin.
        islands.create_islands(BoundSphere(vec3(0.0f), 1e9f));
        benchmark::DoNotOptimize(islands.getNumIslands());
    }
    // Pairs are stored per island, so the total is summed over the islands of the last build.
    int pairs = 0;
    for (int i = 0; i < islands.getNumIslands(); i++)
        pairs += islands.getNumIslandPairs(i);
    state.counters["pairs"] = pairs;
}
BENCHMARK(BM_BroadPhaseOurs)->Unit(benchmark::kMillisecond);

void BM_BroadPhaseBullet(benchmark::State &state) {
    std::vector<SceneBox> boxes = scatteredBoxes();
    btDbvtBroadphase broadphase;
    // No narrow phase runs here, so there is no dispatcher to pass; the typed null stands in the
    // calls that ask for one.
    btCollisionDispatcher *none = nullptr;
    std::vector<btBroadphaseProxy *> proxies;
    for (const SceneBox &box : boxes) {
        btVector3 half = btVector3(box.size.x, box.size.y, box.size.z) * 0.5f;
        btVector3 at(box.place.x, box.place.y, box.place.z);
        // Group 1 and mask 1 on each proxy let any two boxes pair up. Proxies are pushed in the
        // order of the boxes, and the timed loop relies on the shared index.
        proxies.push_back(broadphase.createProxy(at - half, at + half, 0, nullptr, 1, 1, none));
    }
    for (auto _ : state) {
        // The bounds are worked out and handed over again each time although the boxes never move,
        // so the loop measures the cost of refreshing a still scene.
        for (size_t i = 0; i < boxes.size(); i++) {
            btVector3 half = btVector3(boxes[i].size.x, boxes[i].size.y, boxes[i].size.z) * 0.5f;
            btVector3 at(boxes[i].place.x, boxes[i].place.y, boxes[i].place.z);
            broadphase.setAabb(proxies[i], at - half, at + half, none);
        }
        broadphase.calculateOverlappingPairs(none);
        benchmark::DoNotOptimize(broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
    }
    state.counters["pairs"] = broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
}
BENCHMARK(BM_BroadPhaseBullet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
