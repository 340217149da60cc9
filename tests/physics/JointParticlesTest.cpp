// The particles joint: a rope hanging from a box on a slider spring stretches the spring by
// the rope's weight, its held particles stay at their places on the box, and the selection,
// the record getters, the element and the state.

#include "tests/physics/SceneFixture.h"
#include "tests/physics/SoftMeshes.h"

#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyCloth.h"
#include "physics/BodyRagDoll.h"
#include "physics/BodyRope.h"
#include "physics/collision/JointParticles.h"
#include "physics/collision/JointPrismatic.h"
#include "render/core/NULLRenderManager.h"
#include "tests/objects/ObjectMeshSkinnedFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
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
    // A box of mass 2 on a slider along z at the origin with the spring given.
    BodyRigid *slidingBox(float spring, JointPrismatic *&slider) {
        BodyRigid *box = addBox(vec3(0.2f), mat4_identity, 2.0f);
        box->setFreezable(0);
        box->getShape(0)->setCollisionMask(0);
        auto object = std::make_unique<ObjectDummy>();
        auto *ground = new BodyDummy(object.get());
        objects.push_back(std::move(object));
        slider = new JointPrismatic(box, ground, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
        slider->setLinearSpring(spring);
        return box;
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> ropes;
};

// A rope of mass m hanging from a box of mass M on a slider spring k (two spring calls a step)
// stretches it further by the weight of the particles below the held one over 2 M k, within
// 5 %. The world's damping settles the box: the slider's own damping row would take a share of
// the spring's push that differs between a weight and the rope's push after the rows.
TEST_F(ParticlesJointTest, ARopePullsOnItsSpring) {
    const float spring = 20.0f, mass = 2.0f, rope_mass = 0.5f;
    physics->setLinearDamping(3.0f);
    physics->setAngularDamping(3.0f);
    float rest[2] = {}, hanging = 0.0f;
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
            hanging = rope_mass * (1.0f - joint->getParticleMass(0));
        }
        frames(900);
        rest[with_rope] = slider->getCurrentLinearDistance();
    }
    EXPECT_LT(rest[0], 0.0f);
    const float extra = hanging * 9.81f / (2.0f * mass * spring);
    EXPECT_NEAR(rest[0] - rest[1], extra, 0.05f * extra) << rest[0] << " " << rest[1];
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

// Under a ragdoll of a skinned chain (its root bone rises one unit along y a frame, the tip
// surface's vertices at (2, 0, 0), (3, 0, 0) and (2, 1, 0)), the particles of a cloth that lie
// on those vertices follow them, placed by the object's transform, when the cloth updates its
// surface and when a step begins; one farther than the threshold from every vertex is not held.
TEST_F(ParticlesJointTest, ParticlesFollowASkinnedRagdoll) {
    const EngineGlobals saved = engine_globals;
    engine_globals.frame = 1;
    std::string dir = testing::TempDir() + "velorin-particles-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    MeshSkinned chain;
    objectSkinnedChain(chain, 3, 11);
    const std::string path = dir + "/chain.smesh";
    ASSERT_EQ(chain.save(path.c_str()), 1);
    {
        const mat4 place = translate(1.0f, -2.0f, 0.5f) * rotateZ(30.0f);
        auto skinned = std::make_unique<ObjectMeshSkinned>(path.c_str());
        skinned->setWorldTransform(place);
        skinned->setFrame(0.0f);
        auto *ragdoll = new BodyRagDoll(skinned.get());
        // A sheet of 2 x 2 particles, one unit apart, from the first tip vertex.
        ropes.push_back(softSheet(2, 2, 1.0f));
        ropes.back()->setWorldTransform(place * translate(2.0f, 0.0f, 0.0f));
        auto *cloth = new BodyCloth(ropes.back().get());
        ASSERT_EQ(cloth->getNumParticles(), 4);
        auto *joint = new JointParticles(ragdoll, cloth, place * vec3(2.5f, 0.5f, 0.0f),
                                         vec3(1.1f, 1.1f, 0.5f));
        ASSERT_EQ(joint->getNumParticles(), 3) << "the particle at (3, 1, 0) is on no vertex";
        int loose = -1;
        for (int i = 0; i < 4; i++) {
            if (length(cloth->getParticlePosition(i) - place * vec3(3.0f, 1.0f, 0.0f)) < 1e-5f)
                loose = i;
        }
        ASSERT_GE(loose, 0);
        const vec3 loose_at = cloth->getParticlePosition(loose);
        const vec3 tips[3] = {vec3(2.0f, 0.0f, 0.0f), vec3(3.0f, 0.0f, 0.0f),
                              vec3(2.0f, 1.0f, 0.0f)};
        auto expectOnTips = [&](float frame, const char *what) {
            for (const vec3 &tip : tips) {
                const vec3 expected = place * (tip + vec3(0.0f, frame, 0.0f));
                float nearest = 1e9f;
                for (int i = 0; i < 4; i++)
                    nearest = std::min(nearest, length(cloth->getParticlePosition(i) - expected));
                EXPECT_LT(nearest, 1e-5f) << what << " " << frame;
            }
            EXPECT_EQ(cloth->getParticlePosition(loose), loose_at) << what;
        };
        skinned->setFrame(3.0f);
        cloth->update_surface();
        expectOnTips(3.0f, "the cloth's surface update");
        skinned->setFrame(5.0f);
        joint->solve_begin(1.0f / 60.0f);
        expectOnTips(5.0f, "a step's start");
        for (int i = 0; i < 4; i++) {
            if (i != loose) {
                EXPECT_EQ(cloth->isParticlePinned(i), 1);
                EXPECT_EQ(cloth->getParticleMass(i), 0.0f);
            }
        }
        joint->solve_end(1.0f / 60.0f);

        // A record without a vertex (as a file without one gives it) stays pinned at its place
        // in the ragdoll's frame.
        Xml xml;
        const std::string element =
            "<joint><particles num_particles=\"1\"><indices>" + std::to_string(loose) +
            "</indices><positions>0.5 -1 0</positions><masses>1</masses></particles></joint>";
        ASSERT_TRUE(xml.parse(element.c_str()));
        ASSERT_EQ(joint->loadWorld(&xml), 1);
        joint->solve_begin(1.0f / 60.0f);
        EXPECT_LT(length(cloth->getParticlePosition(loose) - place * vec3(0.5f, -1.0f, 0.0f)),
                  1e-5f);
        EXPECT_EQ(cloth->isParticlePinned(loose), 1);
        joint->solve_end(1.0f / 60.0f);
        delete cloth;
        delete ragdoll;
    }
    std::filesystem::remove_all(dir);
    engine_globals = saved;
    engine_globals.physics = physics.get();
}

// One step's calls on a free box: a particle of mass 1 in a rope of mass 2, displaced by 0.01
// during a step of 1/60 s, pushes the box by 1.2 along the displacement and gets its mass back;
// a second selection gives the held particles their masses and places back first.
TEST_F(ParticlesJointTest, ThePushAndASecondSelection) {
    BodyRigid *box = addBox(vec3(0.2f), mat4_identity, 3.0f);
    BodyRope *rope = hangingRope(3, vec3(0.0f, 0.0f, -0.1f), 2.0f);
    rope->setParticleMass(0, 1.0f);
    auto *joint = new JointParticles(box, rope, vec3(0.0f, 0.0f, -0.1f), vec3(0.05f));
    ASSERT_EQ(joint->getNumParticles(), 1);
    EXPECT_EQ(joint->getParticleMass(0), 1.0f);
    joint->solve_begin(1.0f / 60.0f);
    EXPECT_EQ(rope->getParticleMass(0), 1.0f) << "a body of mass 3 holds it with its mass";
    EXPECT_EQ(rope->isParticlePinned(0), 1);
    rope->setParticlePosition(0, vec3(0.0f, 0.01f, -0.1f));
    rope->setParticleMass(0, 0.0f);
    const vec3 before = box->getLinearVelocity();
    joint->solve_end(1.0f / 60.0f);
    EXPECT_EQ(rope->getParticleMass(0), 1.0f);
    const vec3 push = (box->getLinearVelocity() - before) * 3.0f;
    EXPECT_NEAR(push.y, 1.2f, 1e-4f);
    EXPECT_NEAR(push.x, 0.0f, 1e-6f);
    EXPECT_NEAR(push.z, 0.0f, 1e-6f);

    // Held massless by a static body, then selected again: the particle is back at its place
    // with its mass.
    BodyRope *other = hangingRope(3, vec3(5.0f, 0.0f, -0.1f), 1.0f);
    const float mass = other->getParticleMass(0);
    JointParticles still(nullptr, other, vec3(5.0f, 0.0f, -0.1f), vec3(0.05f));
    ASSERT_EQ(still.getNumParticles(), 1);
    still.solve_begin(1.0f / 60.0f);
    EXPECT_EQ(other->getParticleMass(0), 0.0f);
    other->setParticlePosition(0, vec3(9.0f));
    still.setSize(vec3(0.06f));
    EXPECT_EQ(other->getParticleMass(0), mass);
    EXPECT_LT(length(other->getParticlePosition(0) - vec3(5.0f, 0.0f, -0.1f)), 1e-6f);
    EXPECT_EQ(still.getNumParticles(), 1);
    // Cleared, the particles are left as they are: massless until their body is reset.
    still.solve_begin(1.0f / 60.0f);
    still.clearParticles();
    EXPECT_EQ(still.getNumParticles(), 0);
    EXPECT_EQ(other->getParticleMass(0), 0.0f);
    // A rigid body1 is no particle body: nothing is selected.
    EXPECT_EQ(JointParticles(nullptr, box, vec3(0.0f), vec3(10.0f)).getNumParticles(), 0);
}

// The records of a file and a state: stored as read, a record with an index outside the body
// is kept and skipped, arrays that do not hold num_particles entries, values that are not
// finite and counts beyond the bytes present are refused.
TEST_F(ParticlesJointTest, FilesAndStatesAreChecked) {
    BodyRope *rope = hangingRope(3, vec3(0.0f, 0.0f, -0.1f), 1.0f);
    auto *joint = new JointParticles(nullptr, rope, vec3(0.0f, 0.0f, -0.1f), vec3(0.05f));
    const std::string records = "<indices>2 -3 7</indices><positions>0 0 -0.25 1 1 1 2 2 2"
                                "</positions><masses>0.5 1 1</masses>";
    Xml xml;
    ASSERT_TRUE(xml.parse(("<joint><size>1 2 3</size><particles num_particles=\"3\">" + records +
                           "<vertex>0 4 -1 -1 1 1</vertex></particles></joint>")
                              .c_str()));
    ASSERT_EQ(joint->loadWorld(&xml), 1);
    EXPECT_EQ(joint->getNumParticles(), 3);
    EXPECT_EQ(joint->getSize(), vec3(1.0f, 2.0f, 3.0f));
    const vec3 kept = rope->getParticlePosition(1);
    joint->solve_begin(1.0f / 60.0f);
    EXPECT_EQ(rope->isParticlePinned(2), 1) << "index 2 counts";
    EXPECT_EQ(rope->getParticlePosition(2), vec3(0.0f, 0.0f, -0.25f));
    EXPECT_EQ(rope->getParticlePosition(1), kept) << "-3 and 7 do not";
    EXPECT_EQ(log.errors, "");
    joint->solve_end(1.0f / 60.0f);

    Xml saved("joint");
    ASSERT_EQ(joint->saveWorld(&saved), 1);
    const std::string bytes = savedState(*joint);
    const std::string text = saved.getSubTree().get();
    EXPECT_NE(text.find("<vertex>0 4 -1 -1 1 1</vertex>"), std::string::npos) << text;
    const struct {
        const char *what;
        std::string element;
    } refused[] = {
        {"too few indices", "<particles num_particles=\"4\">" + records + "</particles>"},
        {"a short vertex array",
         "<particles num_particles=\"3\">" + records + "<vertex>0 4</vertex></particles>"},
        {"a mass that is not finite",
         "<particles num_particles=\"1\"><indices>0</indices><positions>0 0 0</positions>"
         "<masses>1e39</masses></particles>"},
        {"a negative count", "<particles num_particles=\"-1\"><indices/><positions/><masses/>"
                             "</particles>"},
    };
    for (const auto &c : refused) {
        log.clear();
        Xml bad;
        ASSERT_TRUE(bad.parse(("<joint>" + c.element + "</joint>").c_str())) << c.what;
        EXPECT_EQ(joint->loadWorld(&bad), 0) << c.what;
        EXPECT_EQ(log.errors, "JointParticles::loadWorld(): bad value\n") << c.what;
        EXPECT_EQ(savedState(*joint), bytes) << c.what;
    }
    // Without the three arrays the list stays.
    Xml none;
    ASSERT_TRUE(none.parse("<joint><particles num_particles=\"5\"><masses>1</masses>"
                           "</particles></joint>"));
    EXPECT_EQ(joint->loadWorld(&none), 1);
    EXPECT_EQ(joint->getNumParticles(), 3);

    // A state claiming a million records in the bytes of three, and one holding NaN.
    log.clear();
    std::string huge = bytes;
    const int million = 1000000;
    memcpy(&huge[16], &million, 4);
    EXPECT_EQ(restoredState(*joint, huge), 0);
    EXPECT_EQ(log.errors, "JointParticles::restoreState(): unexpected end of stream\n");
    std::string nan = bytes;
    const float not_a_number = std::nanf("");
    memcpy(&nan[20 + 4], &not_a_number, 4);
    EXPECT_EQ(restoredState(*joint, nan), 0);
    EXPECT_EQ(savedState(*joint), bytes);
    const int id = joint->getID();
    delete joint;
    JointParticles restored;
    ASSERT_EQ(restoredState(restored, bytes), 1);
    EXPECT_EQ(restored.getID(), id);
    EXPECT_EQ(savedState(restored), bytes);
}

} // namespace
