// The particles joint: a rope hanging from a box on a slider spring stretches the spring by
// the rope's weight, its held particles stay at their places on the box, and the selection,
// the record getters, the element and the state.

#include "tests/physics/SceneFixture.h"
#include "tests/physics/SoftMeshes.h"

#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRope.h"
#include "physics/collision/JointParticles.h"
#include "physics/collision/JointPrismatic.h"
#include "render/core/NULLRenderManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class ParticlesJointTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
        physics->setGravity(vec3(0.0f, 0.0f, -9.81f));
        physics->setNumIterations(1);
        physics->setLinearDamping(0.0f);
        physics->setAngularDamping(0.0f);
    }
    void TearDown() override {
        objects.clear();
        ropes.clear();
        engine_globals.render_manager = saved_manager;
        SceneTest::TearDown();
    }
    // A rope of rings 0.1 apart hanging from the top point down -z, of the given mass, that
    // meets nothing.
    BodyRope *hangingRope(int rings, const vec3 &top, float mass) {
        ropes.push_back(softTube(rings, 6, 0.02f, 0.1f));
        ropes.back()->setWorldTransform(translate(top) * rotateY(90.0f));
        ropes.back()->update_spatial();
        auto *rope = new BodyRope(ropes.back().get());
        rope->setMass(mass);
        rope->setCollision(0);
        rope->setNumIterations(8);
        return rope;
    }
    // A box of mass 2 on a slider along z at the origin with the spring given and damping.
    BodyRigid *slidingBox(float spring, JointPrismatic *&slider) {
        BodyRigid *box = addBox(vec3(0.2f), mat4_identity, 2.0f);
        box->setFreezable(0);
        box->getShape(0)->setCollisionMask(0);
        auto object = std::make_unique<ObjectDummy>();
        auto *ground = new BodyDummy(object.get());
        objects.push_back(std::move(object));
        slider = new JointPrismatic(box, ground, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
        slider->setLinearSpring(spring);
        slider->setLinearDamping(8.0f);
        return box;
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> ropes;
};

// The box alone rests higher than g / (2 k) below its spring's rest (two spring calls a step,
// the damping call after each taking part of the push); a rope of mass m hanging from it pulls
// it down by about m / M times that. The push back of the held particle's displacement
// overshoots the rope's weight by about a quarter: the bound is 30 %.
TEST_F(ParticlesJointTest, ARopePullsOnItsSpring) {
    const float spring = 20.0f, mass = 2.0f, rope_mass = 0.5f;
    float rest[2] = {};
    for (int with_rope = 0; with_rope < 2; with_rope++) {
        SCOPED_TRACE(with_rope);
        objects.clear();
        ropes.clear();
        JointPrismatic *slider = nullptr;
        BodyRigid *box = slidingBox(spring, slider);
        if (with_rope) {
            BodyRope *rope = hangingRope(10, vec3(0.0f, 0.0f, -0.1f), rope_mass);
            auto *joint = new JointParticles(box, rope, vec3(0.0f, 0.0f, -0.1f), vec3(0.05f));
            ASSERT_EQ(joint->getNumParticles(), 1);
        }
        frames(420);
        rest[with_rope] = slider->getCurrentLinearDistance();
    }
    EXPECT_LT(rest[0], 0.0f);
    EXPECT_GT(rest[0], -9.81f / (2.0f * spring));
    const float extra = rope_mass / mass * -rest[0];
    EXPECT_NEAR(rest[0] - rest[1], extra, 0.3f * extra) << rest[0] << " " << rest[1];
}

// Held by a static body, the particles are massless: they stay at their places in its frame
// within 1e-5 while the rest of the rope swings, and nothing is pushed.
TEST_F(ParticlesJointTest, HeldParticlesStayPut) {
    auto object = std::make_unique<ObjectDummy>();
    object->setWorldTransform(translate(0.0f, 0.0f, 1.0f) * rotateZ(30.0f));
    auto *holder = new BodyDummy(object.get());
    objects.push_back(std::move(object));
    BodyRope *rope = hangingRope(10, vec3(0.0f, 0.0f, 1.0f), 1.0f);
    // The top two rings: the box reaches 0.11 down from the holder's origin.
    auto *joint = new JointParticles(holder, rope, vec3(0.0f, 0.0f, 0.95f), vec3(0.12f));
    ASSERT_EQ(joint->getNumParticles(), 2);
    rope->setParticleVelocity(9, vec3(2.0f, 0.0f, 0.0f));
    float moved = 0.0f;
    for (int i = 0; i < 120; i++) {
        frame();
        for (int k = 0; k < joint->getNumParticles(); k++) {
            const vec3 held = holder->getTransform() * joint->getParticlePosition(k);
            float nearest = 1e9f;
            for (int p = 0; p < rope->getNumParticles(); p++)
                nearest = std::min(nearest, length(rope->getParticlePosition(p) - held));
            moved = std::max(moved, nearest);
        }
    }
    EXPECT_LT(moved, 1e-5f);
    EXPECT_LT(rope->getParticlePosition(9).z, 0.5f) << "the rope hangs";

    // An index outside the list is logged and reads zero.
    EXPECT_EQ(joint->getParticlePosition(2), vec3(0.0f));
    EXPECT_EQ(joint->getParticleMass(-1), 0.0f);
    EXPECT_EQ(log.errors, "JointParticles::getParticlePosition(): bad particle number 2\n"
                          "JointParticles::getParticleMass(): bad particle number -1\n");
    // A joint without a particle body selects nothing.
    EXPECT_EQ(JointParticles(holder, nullptr).getNumParticles(), 0);
}

} // namespace
