// The shape's own collision query (Shape::getCollision) of 1000 sphere probes (radius 0.2 to 0.6)
// among 500 static boxes (sides 0.5 to 1.5, turned at random) standing over the bumpy ground of
// 10^4 triangles, next to Bullet's btCollisionWorld::contactTest over a btDbvtBroadphase holding
// the same boxes (btBoxShape, margins 0.001) and the ground (btBvhTriangleMeshShape). One
// benchmark iteration queries every probe; the counter "contacts" is the contacts (Bullet:
// points) per probe.

#include "bench/BenchGround.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeSphere.h"
#include "tests/support/PlainWorld.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace BenchGround;

constexpr int QUERY_BOXES = 500;
constexpr int QUERY_PROBES = 1000;

// Registers itself as the process-wide PhysicsHost for as long as it lives and overrides nothing
// else, so the base class defaults answer the calls.
class QueryBenchHost : public PhysicsHost {
public:
    QueryBenchHost() { PhysicsHost::set(this); }
    ~QueryBenchHost() override { PhysicsHost::set(nullptr); }
};

// Size and placement are kept so that the Bullet benchmark can rebuild exactly the boxes the scene
// drew.
struct QueryBox {
    vec3 size;
    mat4 place;
};

// Members are built in declaration order, so the world and the host exist before the spatial tree
// and the physics, and are destroyed after them.
struct QueryScene {
    QueryScene() {
        GroundScene &ground = groundScene();
        engine_globals.physics = &physics;
        ground.object->setMaterial("plain", "*");
        ground.object->setProperty("plain", "*");
        ground.object->setCollider(1);
        ground.object->update_spatial();
        // The fixed seed repeats the same scene on every run.
        std::mt19937 random(171);
        std::uniform_real_distribution<float> place(1.0f, QUADS * CELL - 1.0f), side(0.5f, 1.5f),
            height(0.3f, 3.0f), angle(0.0f, 360.0f), radius(0.2f, 0.6f), unit(-1.0f, 1.0f);
        for (int i = 0; i < QUERY_BOXES; i++) {
            const float x = place(random), y = place(random);
            const vec3 size(side(random), side(random), side(random));
            const vec3 axis(unit(random), unit(random), unit(random) + 0.1f);
            // Turned about its own centre first, then moved: with the ground at 0.2 and a drawn
            // height of 1.0 the centre ends at 1.2.
            boxes.push_back({size, translate(x, y, groundHeight(x, y) + height(random)) *
                                       rotate(axis, angle(random))});
            auto object = std::make_unique<ObjectDummy>();
            object->setWorldTransform(boxes.back().place);
            object->setCollider(1);
            auto *body = new BodyDummy(object.get());
            body->addShape(new ShapeBox(size));
            object->update_spatial();
            objects.push_back(std::move(object));
        }
        for (int i = 0; i < QUERY_PROBES; i++) {
            const float x = place(random), y = place(random);
            probes.emplace_back(std::make_unique<ShapeSphere>(radius(random)));
            // Probe centres lie 0 to 2.7 above the ground, so the low ones cut into it: a drawn
            // height of 0.5 leaves the centre 0.2 up, and a radius of 0.4 reaches past the
            // surface.
            probes.back()->setTransform(translate(x, y, groundHeight(x, y) + height(random) - 0.3f));
        }
        spatial.update();
    }
    ~QueryScene() {
        // The objects go while the global physics pointer is still set; it is cleared only
        // afterwards.
        objects.clear();
        engine_globals.physics = nullptr;
    }

    PlainWorld world;
    QueryBenchHost host;
    WorldSpatial spatial;
    Physics physics;
    std::vector<QueryBox> boxes;
    std::vector<std::unique_ptr<ObjectDummy>> objects;
    std::vector<std::unique_ptr<ShapeSphere>> probes;
};

// Built on the first call and then shared, so both benchmarks query one scene and its setup stays
// outside the timed loops.
QueryScene &queryScene() {
    static QueryScene scene;
    return scene;
}

void BM_ShapeQueryOurs(benchmark::State &state) {
    QueryScene &scene = queryScene();
    Vector<ShapeContact> contacts;
    long long found = 0;
    for (auto _ : state) {
        for (auto &probe : scene.probes) {
            probe->getCollision(contacts, IFPS);
            found += contacts.size();
        }
    }
    // The total runs over all iterations, hence the division: 25,000 contacts in 10 iterations of
    // 1000 probes give 2.5.
    state.counters["contacts"] = double(found) / double(state.iterations() * QUERY_PROBES);
    state.SetItemsProcessed(state.iterations() * QUERY_PROBES);
}
BENCHMARK(BM_ShapeQueryOurs)->Unit(benchmark::kMillisecond);

void BM_ShapeQueryBullet(benchmark::State &state) {
    QueryScene &scene = queryScene();
    GroundScene &ground = groundScene();
    // Bullet's objects hold plain pointers to their shapes, so the shapes are declared first and
    // outlive them.
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    for (const QueryBox &box : scene.boxes) {
        // btBoxShape takes half extents: a side of 1.5 becomes 0.75.
        shapes.push_back(std::make_unique<btBoxShape>(
            btVector3(box.size.x, box.size.y, box.size.z) * 0.5f));
        shapes.back()->setMargin(0.001f);
        boxes.push_back(std::make_unique<btCollisionObject>());
        boxes.back()->setCollisionShape(shapes.back().get());
        boxes.back()->setWorldTransform(bulletTransform(box.place));
        ground.world.addCollisionObject(boxes.back().get());
    }
    std::vector<std::unique_ptr<btSphereShape>> spheres;
    std::vector<std::unique_ptr<btCollisionObject>> probes;
    // The probes are never added to the world; contactTest takes each as an outside query object.
    // A sphere needs only its centre, so no rotation is passed.
    for (auto &probe : scene.probes) {
        spheres.push_back(std::make_unique<btSphereShape>(probe->getRadius()));
        probes.push_back(std::make_unique<btCollisionObject>());
        probes.back()->setCollisionShape(spheres.back().get());
        probes.back()->setWorldTransform(bulletTransform(translate(probe->getCenter())));
    }
    ground.world.updateAabbs();
    CountingContacts counting;
    for (auto _ : state) {
        for (auto &probe : probes)
            ground.world.contactTest(probe.get(), counting);
    }
    // The ground's world outlives this function while the boxes do not. Google Benchmark may also
    // call the function several times, and boxes left behind would be dangling pointers in the
    // next run.
    for (auto &box : boxes)
        ground.world.removeCollisionObject(box.get());
    state.counters["contacts"] =
        double(counting.found) / double(state.iterations() * QUERY_PROBES);
    state.SetItemsProcessed(state.iterations() * QUERY_PROBES);
}
BENCHMARK(BM_ShapeQueryBullet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
