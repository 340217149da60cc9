#include "render/resources/Particles.h"

#include "tests/render/resources/ParticlesTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

void expectNear(const vec3 &got, const vec3 &want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A particle falling through the plane z = 0 at (1, 0, -3) from (0, 0, 1) for half a second
// crosses it at h = (1/3, 0, 0) with 1/6 s left; the reflection of v at the normal (0, 0, 1)
// is v - (1 + e) (v.n) n, and the particle goes on from h for the time left, lifted by 0.001.
TEST(ParticlesCollisions, ReflectorsReflectTheNormalVelocity) {
    struct Case {
        float restitution, deflector_restitution, vz;
    } cases[] = {
        {1.0f, 1.0f, 3.0f}, // mirrored
        {0.0f, 1.0f, 0.0f}, // the normal component removed
        {1.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.75f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.restitution << " " << c.deflector_restitution);
        PlacedParticles p;
        p.setWarming(0);
        p.setRestitution(c.restitution);
        p.setDeflectorSize(p.addDeflector(), at(10.0f, 10.0f, 0.0f));
        p.setDeflectorRestitution(0, c.deflector_restitution);
        Particles::Particle &q = p.place(at(0.0f, 0.0f, 1.0f));
        q.velocity = at(1.0f, 0.0f, -3.0f);
        q.life = 100.0f;
        p.update(0.5f);
        ASSERT_EQ(p.getNumParticles(), 1);
        expectNear(p.getParticleVelocity(0), at(1.0f, 0.0f, c.vz), 1e-5f);
        expectNear(p.getParticlePosition(0), at(0.5f, 0.0f, c.vz / 6.0f + 0.001f), 1e-5f);

        // The contact is published by the next update, with the velocity before the bounce.
        EXPECT_EQ(p.getNumContacts(), 0);
        p.update(0.0f);
        ASSERT_EQ(p.getNumContacts(), 1);
        expectNear(p.getContactPoint(0), at(1.0f / 3.0f, 0.0f, 0.0f), 1e-5f);
        expectNear(p.getContactNormal(0), at(0.0f, 0.0f, 1.0f), 0.0f);
        expectNear(p.getContactVelocity(0), at(1.0f, 0.0f, -3.0f), 1e-5f);
        EXPECT_EQ(p.getContactObject(0), nullptr);
    }
}

// The crossing test is strict on the velocity and inclusive on the segment's ends. A clipper
// removes exactly the particles that cross it.
TEST(ParticlesCollisions, DeflectorCrossingEdges) {
    struct Case {
        const char *name;
        vec3 old_position, position, velocity;
        bool hit;
    } cases[] = {
        {"ends on the plane (t = 1)", at(0, 0, 1), at(0, 0, 0), at(0, 0, -1), true},
        {"starts on the plane (t = 0)", at(0, 0, 0), at(0, 0, -1), at(0, 0, -1), true},
        {"through the plane", at(0.5f, -0.5f, 1), at(0.5f, -0.5f, -1), at(0, 0, -1), true},
        {"parallel in the plane", at(-1, 0, 0), at(0, 0, 0), at(1, 0, 0), false},
        {"moving away", at(0, 0, -1), at(0, 0, 1), at(0, 0, 1), false},
        {"velocity away, moved through", at(0, 0, 1), at(0, 0, -1), at(0, 0, 1), false},
        {"short of the plane (t = 2)", at(0, 0, 2), at(0, 0, 1), at(0, 0, -1), false},
        {"beside the rectangle", at(1.5f, 0, 1), at(1.5f, 0, -1), at(0, 0, -1), false},
    };
    for (const Case &c : cases) {
        PlacedParticles p;
        p.setDeflectorType(p.addDeflector(), OBJECT_PARTICLES_DEFLECTOR_CLIPPER);
        Particles::Particle &q = p.place(c.position);
        q.old_position = c.old_position;
        q.velocity = c.velocity;
        p.runDeflectors();
        EXPECT_EQ(p.getNumParticles(), c.hit ? 0 : 1) << c.name;
        EXPECT_EQ(p.getNumNewContacts(), 0) << c.name;
    }
}

// Removing a particle moves the last one into its place, which is examined in turn.
TEST(ParticlesCollisions, CullingReflectorsRemoveEveryCrossingParticle) {
    PlacedParticles p;
    p.setCulling(1);
    p.setDeflectorTransform(p.addDeflector(), translation(at(0.0f, 0.0f, 5.0f)));
    for (float x : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}) {
        Particles::Particle &q = p.place(at(x, 0.0f, x < 0.25f ? 6.0f : 4.0f));
        q.old_position = q.position + at(0.0f, 0.0f, 2.0f);
        q.velocity = at(0.0f, 0.0f, -1.0f);
    }
    p.runDeflectors();
    ASSERT_EQ(p.getNumParticles(), 2);
    EXPECT_EQ(p.getParticlePosition(0).z, 6.0f);
    EXPECT_EQ(p.getParticlePosition(1).z, 6.0f);
    EXPECT_EQ(p.getNumNewContacts(), 3);

    // Attached deflectors move with the emitter: at z = 15 now, the rest stay clear of it.
    p.setTransform(translation(at(0.0f, 0.0f, 10.0f)));
    p.runDeflectors();
    EXPECT_EQ(p.getNumParticles(), 2);
}

// A rough bounce turns the velocity at random but keeps its speed.
TEST(ParticlesCollisions, RoughBouncesKeepTheSpeed) {
    PlacedParticles p;
    p.setSeed(3);
    p.setRestitution(1.0f);
    p.setRoughness(1.0f);
    p.setDeflectorRoughness(p.addDeflector(), 1.0f);
    p.setDeflectorRestitution(0, 1.0f);
    Particles::Particle &q = p.place(at(0.0f, 0.0f, -1.0f));
    q.old_position = at(0.0f, 0.0f, 1.0f);
    q.velocity = at(0.5f, 0.0f, -2.0f);
    p.runDeflectors();
    const vec3 v = p.getParticleVelocity(0);
    EXPECT_NEAR(length(v), length(at(0.5f, 0.0f, -2.0f)), 1e-5f);
    EXPECT_GT(length(v - at(0.5f, 0.0f, 2.0f)), 1e-3f) << "not the plain reflection";
}

// Answers every query from a script of its own, and records what it was asked.
class ScriptedWorld : public ParticlesWorldBase {
public:
    int hit = 1;
    vec3 hit_normal = at(0.0f, 0.0f, 1.0f);
    std::vector<Contact> contacts;
    int queries = 0;
    std::vector<float> frame_times;
    Object *object = reinterpret_cast<Object *>(0x1000);

    void syncEmitters(int) override {}
    int getWinds(VectorStack<Wind, 128> &) override { return 0; }
    int getForces(VectorStack<Force, 128> &) override { return 0; }
    int getIntersection(const vec3 &p0, const vec3 &p1, Intersection &result) override {
        queries++;
        result.point = (p0 + p1) * 0.5f;
        result.normal = hit_normal;
        result.restitution = 1.0f;
        result.roughness = 0.0f;
        result.object = object;
        return hit;
    }
    int getContacts(const vec3 &, const vec3 &, float, VectorStack<Contact, 128> &list,
                    float ifps) override {
        frame_times.push_back(ifps);
        for (const Contact &c : contacts)
            list.append(c);
        return !contacts.empty();
    }
    int getEmitterPoint(vec3 &, vec3 &, vec3 &) override { return 0; }
};

TEST(ParticlesCollisions, WorldIntersectionsReflectOrCull) {
    for (int culling : {0, 1}) {
        ScriptedWorld world;
        PlacedParticles p;
        p.setWorld(&world);
        p.setRestitution(1.0f);
        p.setCulling(culling);
        p.runIntersections();
        EXPECT_EQ(world.queries, 0) << "intersection is off";

        p.setIntersection(1);
        p.place(at(5.0f, 0.0f, 0.0f)).velocity = at(0.0f, 0.0f, -1.0f); // has not moved
        Particles::Particle &q = p.place(at(0.0f, 0.0f, -1.0f));
        q.old_position = at(0.0f, 0.0f, 1.0f);
        q.velocity = at(0.0f, 0.0f, -2.0f);
        p.runIntersections();
        EXPECT_EQ(world.queries, 1);
        ASSERT_EQ(p.getNumNewContacts(), 1);
        EXPECT_EQ(p.getNewContact(0).object, world.object);
        if (culling) {
            EXPECT_EQ(p.getNumParticles(), 1);
            continue;
        }
        // Reflected at (0, 0, 0) with half of the two-unit fall left.
        ASSERT_EQ(p.getNumParticles(), 2);
        expectNear(p.getParticleVelocity(1), at(0.0f, 0.0f, 2.0f), 1e-6f);
        expectNear(p.getParticlePosition(1), at(0.0f, 0.0f, 1.001f), 1e-6f);

        // A hit whose normal faces along the motion is not a hit.
        world.hit_normal = at(0.0f, 0.0f, -1.0f);
        p.particle(1).old_position = at(0.0f, 0.0f, 5.0f);
        p.particle(1).velocity = at(0.0f, 0.0f, -2.0f);
        p.runIntersections();
        EXPECT_EQ(p.getNumNewContacts(), 1);
    }
}

TEST(ParticlesCollisions, ShapeContactsPushOutAndTakeTheNormalVelocity) {
    ScriptedWorld world;
    ParticlesWorldBase::Contact floor = {};
    floor.point = at(0.0f, 0.0f, 0.0f);
    floor.normal = at(0.0f, 0.0f, 1.0f);
    floor.time = 0.1f;
    floor.depth = 0.25f;
    floor.restitution = 0.5f;
    floor.object = world.object;
    ParticlesWorldBase::Contact wall = floor; // faces along the motion: skipped
    wall.normal = at(1.0f, 0.0f, 0.0f);
    world.contacts = {floor, wall};
    for (int culling : {0, 1}) {
        PlacedParticles p;
        p.setWorld(&world);
        p.setCollision(1);
        p.setCulling(culling);
        p.setRestitution(1.0f);
        p.place(at(0.0f, 0.0f, 1.0f)).velocity = at(1.0f, 0.0f, -2.0f);
        p.runContacts(0.02f);
        ASSERT_EQ(p.getNumNewContacts(), 1);
        expectNear(p.getNewContact(0).velocity, at(1.0f, 0.0f, -2.0f), 0.0f);
        if (culling) {
            EXPECT_EQ(p.getNumParticles(), 0);
            continue;
        }
        expectNear(p.getParticlePosition(0), at(0.1f, 0.0f, 1.0f - 0.2f + 0.25f), 1e-6f);
        expectNear(p.getParticleVelocity(0), at(1.0f, 0.0f, 1.0f), 1e-6f);
    }
    // update hands the frame time to the world, without a warming system's pre-run.
    world.frame_times.clear();
    world.contacts.clear();
    PlacedParticles p;
    p.setWorld(&world);
    p.setCollision(1);
    p.place(vec3()).life = 100.0f;
    p.update(0.05f);
    EXPECT_EQ(world.frame_times, std::vector<float>{0.05f});
}

// Without particles the box reaches as far as the fastest particle can fly in the longest
// life, fall under gravity, grow; then a margin of its size and two sub-steps of flight.
TEST(ParticlesCollisions, BoundsWithoutParticlesAreAnEstimate) {
    PlacedParticles p;
    p.setTransform(translation(at(1.0f, 2.0f, 3.0f)));
    p.setEmitterSpread(vec3());
    p.setEmitterDirection(at(0.0f, 0.0f, 1.0f));
    p.setVelocity(1.5f, 0.5f);
    p.setLife(0.75f, 0.25f);
    p.setRadius(0.25f, 0.25f);
    float margin = 0.5f + 2.0f * Particles::MAX_STEP * 2.0f;
    expectNear(p.getBoundBox().getMin(), at(1.0f, 2.0f, 3.0f) - vec3(0.5f + margin), 1e-5f);
    expectNear(p.getBoundBox().getMax(), at(1.0f, 2.0f, 5.0f) + vec3(0.5f + margin), 1e-5f);

    // Growth of up to 1 over the life widens the particle to 1.5; gravity drops it by 2; a
    // pending spark joins the box.
    p.setGravity(at(0.0f, 0.0f, -4.0f));
    p.addEmitterSpark(at(10.0f, 0.0f, 0.0f), vec3(), vec3());
    p.setGrowth(0.5f, 0.5f);
    margin = 1.5f + 2.0f * Particles::MAX_STEP * 2.0f;
    expectNear(p.getBoundBox().getMin(), at(-0.5f, 0.0f, -0.5f) - vec3(margin), 1e-5f);
    expectNear(p.getBoundBox().getMax(), at(10.0f, 3.5f, 6.5f) + vec3(margin), 1e-5f);
    const BoundSphere sphere(p.getBoundBox());
    expectNear(p.getBoundSphere().getCenter(), sphere.getCenter(), 0.0f);
}

// A busy system under a moving, turning, based emitter with deflectors and stretched quads.
TEST(ParticlesCollisions, BoundsHoldEveryParticleOverRandomUpdates) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    PlacedParticles p;
    p.setSeed(5);
    p.setEmitterEnabled(1);
    p.setEmitterBased(1);
    p.setParticlesType(OBJECT_PARTICLES_TYPE_LENGTH);
    p.setLengthStretch(0.3f);
    p.setEmitterVelocity(at(0.0f, 1.0f, 0.0f));
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_SPHERE);
    p.setEmitterSize(at(2.0f, 0.0f, 0.0f));
    p.setSpawnRate(400.0f);
    p.setVelocity(3.0f, 2.0f);
    p.setGravity(at(0.0f, 0.0f, -9.8f));
    p.setGrowth(0.2f, 0.3f);
    p.setRotation(90.0f, 45.0f);
    p.setDeflectorRestitution(p.addDeflector(), 1.0f);
    p.setDeflectorTransform(0, translation(at(0.0f, 0.0f, -1.0f)));
    p.setDeflectorSize(0, at(3.0f, 3.0f, 0.0f));
    p.setForceAttractor(p.addForce(), -5.0f);
    for (int i = 0; i < 1000; i++) {
        mat4 t = translation(at(unit(random), unit(random), unit(random)) * 3.0f);
        t.setColumn3(0, normalize(at(1.0f, unit(random) * 0.2f, 0.0f)));
        t.setColumn3(1, normalize(cross(at(0.0f, 0.0f, 1.0f), t.getColumn3(0))));
        if (i % 3 == 0)
            p.setTransform(t);
        p.update(i % 17 == 0 ? 0.2f : 0.5f * (unit(random) + 1.0f) * 0.05f);
        for (int k = 0; k < p.getNumParticles(); k++)
            ASSERT_TRUE(p.getBoundBox().inside(p.getParticlePosition(k))) << i << " " << k;
    }
    EXPECT_GT(p.getNumParticles(), 100);
}

// The particles' box is the tightest box around the particles after every update, whether the
// step's pass took it (nothing moves particles after it) or a pass of its own did: particles
// dying in the step, chains, sub-steps, stretched quads and a deflector.
TEST(ParticlesCollisions, ParticlesBoxIsTightAfterEveryUpdate) {
    const struct {
        const char *name;
        int type;
        int deflector;
    } cases[] = {
        {"billboards", OBJECT_PARTICLES_TYPE_BILLBOARD, 0},
        {"chain", OBJECT_PARTICLES_TYPE_CHAIN, 0},
        {"stretched", OBJECT_PARTICLES_TYPE_LENGTH, 0},
        {"deflector", OBJECT_PARTICLES_TYPE_BILLBOARD, 1},
    };
    for (const auto &c : cases) {
        PlacedParticles p;
        p.setSeed(3);
        p.setParticlesType(c.type);
        p.setEmitterEnabled(1);
        p.setEmitterType(OBJECT_PARTICLES_EMITTER_SPHERE);
        p.setEmitterSize(at(2.0f, 0.0f, 0.0f));
        p.setSpawnRate(300.0f);
        p.setLife(0.3f, 0.25f);
        p.setVelocity(3.0f, 2.0f);
        p.setGravity(at(0.0f, 0.0f, -9.8f));
        p.setForceAttractor(p.addForce(), -5.0f);
        if (c.deflector) {
            p.setDeflectorRestitution(p.addDeflector(), 1.0f);
            p.setDeflectorTransform(0, translation(at(0.0f, 0.0f, -1.0f)));
            p.setDeflectorSize(0, at(3.0f, 3.0f, 0.0f));
        }
        int died = 0;
        for (int i = 0; i < 120; i++) {
            const int before = p.getNumParticles();
            p.update(i % 10 == 0 ? 0.1f : FRAME);
            died += std::max(before - p.getNumParticles(), 0);
            if (p.getNumParticles() == 0)
                continue;
            vec3 low = p.getParticlePosition(0), high = low;
            for (int k = 1; k < p.getNumParticles(); k++) {
                const vec3 q = p.getParticlePosition(k);
                low = vec3(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
                high = vec3(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
            }
            const BoundBox &box = p.getParticlesBoundBox();
            const auto same = [](const vec3 &a, const vec3 &b) {
                return a.x == b.x && a.y == b.y && a.z == b.z;
            };
            if (c.type != OBJECT_PARTICLES_TYPE_LENGTH) {
                ASSERT_TRUE(same(box.getMin(), low) && same(box.getMax(), high))
                    << c.name << " update " << i;
            } else {
                ASSERT_TRUE(box.inside(low) && box.inside(high)) << c.name << " update " << i;
            }
        }
        EXPECT_GT(p.getNumParticles(), 20) << c.name;
        EXPECT_GT(died, 100) << c.name;
    }
}

// A based emitter carries its particles rigidly: positions as points, velocities and axes as
// directions, and the particles' box with them.
TEST(ParticlesCollisions, BasedEmittersCarryTheirParticles) {
    PlacedParticles p;
    p.setParticlesType(OBJECT_PARTICLES_TYPE_FLAT);
    p.setEmitterBased(1);
    p.setTransform(translation(at(1.0f, 0.0f, 0.0f)));
    Particles::Particle &q = p.place(at(2.0f, 0.0f, 0.0f));
    q.velocity = at(1.0f, 0.0f, 0.0f);
    q.axis = at(0.0f, 1.0f, 0.0f);
    p.update_particles_bounds();
    // A quarter turn about z at the origin, then up by 5.
    mat4 t = translation(at(0.0f, 0.0f, 5.0f));
    t.setColumn3(0, at(0.0f, 1.0f, 0.0f));
    t.setColumn3(1, at(-1.0f, 0.0f, 0.0f));
    p.setTransform(t);
    expectNear(p.getParticlePosition(0), at(0.0f, 1.0f, 5.0f), 1e-6f);
    expectNear(p.getParticleOldPosition(0), at(0.0f, 1.0f, 5.0f), 1e-6f);
    expectNear(p.getParticleVelocity(0), at(0.0f, 1.0f, 0.0f), 1e-6f);
    expectNear(p.particle(0).axis, at(-1.0f, 0.0f, 0.0f), 1e-6f);
    expectNear(p.getParticlesBoundBox().getMin(), at(0.0f, 1.0f, 5.0f), 1e-5f);
    expectNear(p.getParticlesBoundBox().getMax(), at(0.0f, 1.0f, 5.0f), 1e-5f);
    EXPECT_TRUE(p.getBoundBox().inside(at(0.0f, 1.0f, 5.0f)));

    p.setEmitterBased(0);
    p.setTransform(translation(vec3()));
    expectNear(p.getParticlePosition(0), at(0.0f, 1.0f, 5.0f), 0.0f);
}

// Before the first update a jump of an enabled, continuous emitter spawns nothing along it.
TEST(ParticlesCollisions, NoSpawningAlongAJumpBeforeTheFirstUpdate) {
    PlacedParticles p;
    p.setSeed(2);
    p.setWarming(0);
    p.setVelocity(0.0f, 0.0f);
    p.setLife(10.0f, 0.0f);
    p.setSpawnRate(240.0f);
    p.setEmitterEnabled(1);
    p.setTransform(translation(at(8.0f, 0.0f, 0.0f)));
    p.update(FRAME);
    ASSERT_EQ(p.getNumParticles(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(p.getParticlePosition(i).x, 8.0f) << i;
}

} // namespace
