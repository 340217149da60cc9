// The particle object's world callback as its simulator calls it in one update of 10^4
// particles: the winds and force fields gathered once (two wind volumes, one water volume, two
// force fields, one of each masked out), then a segment hit and a sphere sweep per particle
// over a floor of 16 boxes in the world's index. There is no library peer: this is its own
// baseline.
#include "math/Transform.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectParticlesWorld.h"
#include "physics/Physical.h"
#include "render/core/Material.h"
#include "render/resources/Mesh.h"
#include "tests/support/MeshObject.h"
#include "world/NodeWorld.h"
#include "world/Property.h"
#include "world/WorldSpatial.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NUM_PARTICLES = 10000;
constexpr float STEP = 1.0f / 60.0f;

// The physical nodes near the system, whatever the box.
class VolumesWorld : public NodeWorld {
public:
    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &, int type, Vector<Node *> &nodes) override {
        nodes.clear();
        for (Node *node : physicals) {
            if (node->getType() == type)
                nodes.append(node);
        }
        return nodes.size() > 0;
    }
    int isPhysicsFlushing() const override { return 0; }

    std::vector<Node *> physicals;
};

struct Scene {
    Scene() {
        NodeWorld::set(&world);
        property.setIntersection(1);
        mesh.addBoxSurface(vec3(4.0f, 4.0f, 1.0f));
        for (int i = 0; i < 16; i++) {
            floor.push_back(std::make_unique<MeshObject>(&mesh, &material, &property));
            floor.back()->setWorldTransform(translate(float(i % 4) * 4.0f - 6.0f,
                                                      float(i / 4) * 4.0f - 6.0f, -0.5f));
        }
        spatial = std::make_unique<WorldSpatial>();
        spatial->update();
        winds[0].setSize(vec3(20.0f));
        winds[1].setPhysicalMask(2);
        water.setLinearDamping(0.5f);
        forces[0].setRadius(8.0f);
        forces[1].setPhysicalMask(4);
        world.physicals = {&winds[0], &winds[1], &water, &forces[0], &forces[1]};
        particles.setPhysicalMask(1);
        std::mt19937 random(9);
        std::uniform_real_distribution<float> across(-8.0f, 8.0f), up(0.05f, 4.0f);
        std::uniform_real_distribution<float> speed(-6.0f, 6.0f);
        for (int i = 0; i < NUM_PARTICLES; i++) {
            positions.push_back(vec3(across(random), across(random), up(random)));
            velocities.push_back(vec3(speed(random), speed(random), -10.0f));
        }
    }
    ~Scene() { NodeWorld::set(nullptr); }

    VolumesWorld world;
    Material material;
    Property property;
    Mesh mesh;
    std::vector<std::unique_ptr<MeshObject>> floor;
    std::unique_ptr<WorldSpatial> spatial;
    PhysicalWind winds[2];
    PhysicalWater water;
    PhysicalForce forces[2];
    ObjectParticles particles;
    std::vector<vec3> positions;
    std::vector<vec3> velocities;
};

void BM_ParticlesWorldUpdate(benchmark::State &state) {
    Scene scene;
    ObjectParticlesWorld *world = scene.particles.getParticlesWorld();
    VectorStack<ParticlesWorldBase::Wind, 128> winds;
    VectorStack<ParticlesWorldBase::Force, 128> forces;
    VectorStack<ParticlesWorldBase::Contact, 128> contacts;
    ParticlesWorldBase::Intersection hit{};
    for (auto _ : state) {
        int found = world->getWinds(winds) + world->getForces(forces);
        for (int i = 0; i < NUM_PARTICLES; i++) {
            const vec3 &p = scene.positions[i];
            const vec3 &v = scene.velocities[i];
            found += world->getIntersection(p, p + v * STEP, hit);
            contacts.clear();
            found += world->getContacts(p, v, 0.05f, contacts, STEP);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * NUM_PARTICLES);
}

} // namespace

BENCHMARK(BM_ParticlesWorldUpdate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
