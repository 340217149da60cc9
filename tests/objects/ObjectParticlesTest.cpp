// The particle object: clamps it forwards, the world element (nothing at defaults, pairs read
// only together, forces and deflectors, refusals), saved states, the origin that free forces
// follow, children fed with contacts (sparks, decals projected in the flush) and followers,
// the shared distance key of sequences, and the world callback: volumes by mask, restitution,
// synchronised emitters, random emitters and segment hits checked against Embree.

#include "tests/objects/DecalFixture.h"
#include "tests/objects/ParticleFountain.h"
#include "tests/objects/ParameterShader.h"

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/DecalOrtho.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectParticlesWorld.h"
#include "objects/RenderSurface.h"
#include "physics/BodyDummy.h"
#include "physics/Physical.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeSphere.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/StateStream.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/EmbreeScene.h"
#include "tests/support/MeshObject.h"
#include "world/NodeDummy.h"
#include "world/Property.h"
#include "world/WorldSpatial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Only the mean of each mean and spread pair is listed here. The test of a default object checks
// just these names, so a new key has to be added here before that test covers it.
const char *const PARTICLE_KEYS[] = {
    "particles_type", "warming", "depth_sort", "variation_x", "variation_y", "texture_atlas",
    "intersection", "collision", "culling", "spawn_rate", "spawn_scale", "spawn_threshold",
    "physical_mask", "physical_mass", "length_stretch", "linear_damping", "angular_damping",
    "growth_damping", "restitution", "roughness", "emitter_type", "emitter_enabled",
    "emitter_based", "emitter_shift", "emitter_continuous", "emitter_sequence", "emitter_limit",
    "emitter_sync", "emitter_size", "emitter_direction", "emitter_spread", "emitter_velocity",
    "delay_mean", "life_mean", "velocity_mean", "angle_mean", "radius_mean", "gravity", "force",
    "deflector"};

// The tolerance is absolute and applies to each of the sixteen elements, so it has to suit the
// largest one. Near 100 neighbouring floats are about 8e-6 apart, which is why the origin test
// passes 1e-4. A difference of exactly epsilon still counts as near.
int is_near(const mat4 &a, const mat4 &b, float epsilon) {
    for (int i = 0; i < 16; i++) {
        if (std::fabs(a.mat[i] - b.mat[i]) > epsilon)
            return 0;
    }
    return 1;
}

} // namespace

// The game's frame time that the systems advance by.
class ParticlesClock : public RenderHost {
public:
    // Building the clock installs it as the render host, and destroying it puts null back, so the
    // host never points at a dead object. As a fixture member it exists before SetUp and until
    // after TearDown.
    ParticlesClock() { RenderHost::set(this); }
    ~ParticlesClock() override { RenderHost::set(nullptr); }
    // The value is read on each call, so a test that changes the global frame time affects its
    // very next step.
    float getGameIFps() const override { return engine_globals.ifps; }
};

// Fixture for the systems that need no drawing. Nodes handed to keep() live until TearDown, and
// tests move time forward only by step(), so each test controls its own frames.
class ObjectParticlesTest : public DecalTest {
protected:
    void SetUp() override {
        // The base is set up before the frame time is written. As this runs before each test, a
        // test that picks another frame time does not pass it on to the next one.
        DecalTest::SetUp();
        engine_globals.ifps = 0.1f;
    }
    void TearDown() override {
        // Nodes go first, while the spatial index and the base fixture's world still exist, then
        // the index, then the base. Changing this order would leave nodes alive after the
        // structures they were placed in.
        nodes.clear();
        spatial.reset();
        DecalTest::TearDown();
    }

    // Takes ownership and hands the pointer back for use until TearDown. A node passed here must
    // not be deleted by the test or live on the stack, since it would be destroyed twice.
    template <class Type>
    Type *keep(Type *node) {
        nodes.emplace_back(node);
        return node;
    }
    // Attaching to a parent does not change the owner: parent and child both stay in the list of
    // kept nodes.
    ObjectParticles *addParticles(Node *parent = nullptr) {
        ObjectParticles *particles = keep(new ObjectParticles());
        if (parent != nullptr)
            parent->addChild(particles);
        return particles;
    }
    static void fountain(ObjectParticles &particles) { makeFountain(particles); }
    // A reflector half a unit below the emitter, across its path.
    static void floor(ObjectParticles &particles) {
        int num = particles.addDeflector();
        particles.setDeflectorTransform(num, translate(0.0f, 0.0f, -0.5f));
    }
    // The frame counter rises together with the update, so two steps never share a frame number.
    static void step(Node &node) {
        engine_globals.frame++;
        node.update(engine_globals.ifps);
    }
    // A square of side 2 under the fountain, in the world's index among the colliders, which
    // particles hit.
    ObjectMesh *addGround() {
        // The quad lies at z = -0.5, the same height as the deflector that floor() adds, so the
        // points where particles bounce lie on a surface that can receive decals.
        ObjectMesh *ground = addQuad(-0.5f, vec3(0.0f, 0.0f, 1.0f), 1.0f);
        ground->setCollider(1);
        // The index is created after the quad has its collider flag, then updated once. It is kept
        // in the fixture because the flush, called later by the test, still has to find the ground
        // through it.
        spatial = std::make_unique<WorldSpatial>();
        spatial->update();
        return ground;
    }
    // Children are attached by the caller before the first step, so that they are already there
    // when the first contacts appear.
    ObjectParticles *addFountain() {
        ObjectParticles *parent = addParticles();
        fountain(*parent);
        floor(*parent);
        return parent;
    }
    // The world marks the nodes again before its flush pass.
    static void flush(Node &node) {
        // The node is marked one frame ahead of the last update without raising the global
        // counter, so the flush belongs to the step just made and not to a new one.
        node.setFrame(engine_globals.frame + 1);
        node.flush(engine_globals.ifps);
    }
    static void stepUntilContacts(ObjectParticles &particles) {
        // Stops at the first step with contacts, so counts read afterwards describe that single
        // step. It gives up quietly after ten steps, one second at the default frame time, so
        // callers must assert that contacts exist.
        for (int i = 0; i < 10 && particles.getNumContacts() == 0; i++)
            step(particles);
    }

    std::vector<std::unique_ptr<Node>> nodes;
    // Filled only by addGround(). Tests that need another scene build an index of their own as a
    // local.
    std::unique_ptr<WorldSpatial> spatial;
    ParticlesClock game;
};

/******************************************************************************\
 *
 * Parameters and files
 *
\******************************************************************************/

TEST_F(ObjectParticlesTest, FactoryMakesTypeWithOneSurface) {
    std::unique_ptr<Node> node(Node::createNode("ObjectParticles"));
    ASSERT_NE(node, nullptr);
    auto *particles = static_cast<ObjectParticles *>(node.get());
    EXPECT_EQ(particles->getType(), Node::OBJECT_PARTICLES);
    EXPECT_EQ(particles->getNumSurfaces(), 1);
    EXPECT_STREQ(particles->getSurfaceName(0), "particles");
    // Index 1 is one past the only surface. Such an index gives a null name and no triangles, so
    // callers can probe without checking the count first.
    EXPECT_EQ(particles->getSurfaceName(1), nullptr);
    EXPECT_EQ(particles->getNumTriangles(1), 0);
    // Later tests call this world object directly. This check makes their results count for the
    // simulation too, because the simulator holds the same one.
    EXPECT_EQ(particles->getParticles()->getWorld(), particles->getParticlesWorld());
}

// Each setter and what reads back.
TEST_F(ObjectParticlesTest, SettersClampThroughTheSimulator) {
    ObjectParticles particles;
    // Lambdas without captures convert to plain function pointers, so each row carries its own
    // setter and getter. Integer results are cast to float to fit one expected column.
    struct Case {
        const char *title;
        void (*set)(ObjectParticles &);
        float (*get)(const ObjectParticles &);
        float expected;
    };
    // Each row passes a value outside the range and names the bound it lands on, so exact
    // comparison is right. A life of 0 becomes 1e-6 rather than 0, which keeps lifetimes positive,
    // and a sync of 7 becomes the flag value 1.
    const Case cases[] = {
        {"spawn scale above 1", [](ObjectParticles &p) { p.setSpawnScale(2.0f); },
         [](const ObjectParticles &p) { return p.getSpawnScale(); }, 1.0f},
        {"life mean 0", [](ObjectParticles &p) { p.setLife(0.0f, 1.0f); },
         [](const ObjectParticles &p) { return p.getLifeMean(); }, 1e-6f},
        {"emitter limit -5", [](ObjectParticles &p) { p.setEmitterLimit(-5); },
         [](const ObjectParticles &p) { return float(p.getEmitterLimit()); }, 0.0f},
        {"restitution 3", [](ObjectParticles &p) { p.setRestitution(3.0f); },
         [](const ObjectParticles &p) { return p.getRestitution(); }, 1.0f},
        {"spawn rate -1", [](ObjectParticles &p) { p.setSpawnRate(-1.0f); },
         [](const ObjectParticles &p) { return p.getSpawnRate(); }, 0.0f},
        {"emitter sync 7", [](ObjectParticles &p) { p.setEmitterSync(7); },
         [](const ObjectParticles &p) { return float(p.getEmitterSync()); }, 1.0f},
    };
    for (const Case &c : cases) {
        c.set(particles);
        EXPECT_EQ(c.get(particles), c.expected) << c.title;
    }
}

TEST_F(ObjectParticlesTest, NewObjectWritesNoParticleKey) {
    ObjectParticles particles;
    Xml xml("node");
    // Values equal to their defaults are left out of the element. A new object that loads it
    // relies on its own defaults, so changing a default also changes what existing elements mean.
    ASSERT_EQ(particles.saveWorld(&xml), 1);
    for (const char *key : PARTICLE_KEYS)
        EXPECT_FALSE(xml.isChild(key)) << key;
}

TEST_F(ObjectParticlesTest, PairsAreReadOnlyTogether) {
    ObjectParticles particles;
    Xml xml("node");
    // The delay has a mean but no spread, so it is skipped and stays at 0. The life has both
    // halves and is applied. Half a pair is not an error: the load still returns 1.
    ASSERT_EQ(xml.parse("<node><delay_mean>3</delay_mean><life_mean>4</life_mean>"
                        "<life_spread>0.25</life_spread></node>"),
              1);
    ASSERT_EQ(particles.loadWorld(&xml), 1);
    EXPECT_EQ(particles.getDelayMean(), 0.0f);
    EXPECT_EQ(particles.getLifeMean(), 4.0f);
    EXPECT_EQ(particles.getLifeSpread(), 0.25f);
}

// Every kind of key written away from its default comes back, forces and deflectors in the
// world frame whatever the origin.
TEST_F(ObjectParticlesTest, WorldElementRoundTrip) {
    ObjectParticles source;
    // The system is still empty, so its origin moves to x = 50 with it. This separates the world
    // frame from the simulator's frame for the force added below.
    source.setWorldTransform(translate(50.0f, 0.0f, 0.0f));
    source.setParticlesType(OBJECT_PARTICLES_TYPE_LENGTH);
    source.setCulling(1);
    source.setPhysicalMask(6);
    source.setEmitterSync(0);
    source.setEmitterSpread(vec3(2.0f, 1.0f, 1.0f));
    source.setEmitterVelocity(vec3(0.0f, 3.0f, 0.0f));
    source.setGrowth(0.5f, 0.125f);
    source.setGravity(vec3(0.0f, 0.0f, -9.8f));
    int force = source.addForce();
    // The force is detached before it is placed, so the transform on the next line is taken as a
    // world placement. At x = 52 it stands 2 units from the origin, and 52 is the number that has
    // to come back.
    source.setForceAttached(force, 0);
    source.setForceTransform(force, translate(52.0f, 1.0f, 0.0f));
    source.setForceAttractor(force, 2.0f);
    int deflector = source.addDeflector();
    source.setDeflectorType(deflector, OBJECT_PARTICLES_DEFLECTOR_CLIPPER);
    source.setDeflectorSize(deflector, vec3(3.0f, 2.0f, 0.0f));
    Xml xml("node");
    ASSERT_EQ(source.saveWorld(&xml), 1);
    // Each key is judged on its own: values that differ elsewhere do not cause an untouched one to
    // be written.
    EXPECT_FALSE(xml.isChild("warming"));

    ObjectParticles copy;
    ASSERT_EQ(copy.loadWorld(&xml), 1);
    EXPECT_EQ(copy.getParticlesType(), OBJECT_PARTICLES_TYPE_LENGTH);
    EXPECT_EQ(copy.getCulling(), 1);
    EXPECT_EQ(copy.getPhysicalMask(), 6);
    EXPECT_EQ(copy.getEmitterSync(), 0);
    EXPECT_EQ(copy.getEmitterSpread().x, 2.0f);
    EXPECT_EQ(copy.getEmitterVelocity().y, 3.0f);
    EXPECT_EQ(copy.getGrowthSpread(), 0.125f);
    // The value -9.8 has no exact binary form, so this equality also demands that the text carries
    // enough digits to restore the very same float.
    EXPECT_EQ(copy.getGravity().z, -9.8f);
    ASSERT_EQ(copy.getNumForces(), 1);
    EXPECT_EQ(copy.isForceAttached(0), 0);
    // The placement is compared with a tolerance because it may pass through the origin's frame,
    // where adding and subtracting 50 can round.
    EXPECT_TRUE(is_near(copy.getForceTransform(0), translate(52.0f, 1.0f, 0.0f), 1e-5f));
    EXPECT_EQ(copy.getForceAttractor(0), 2.0f);
    ASSERT_EQ(copy.getNumDeflectors(), 1);
    EXPECT_EQ(copy.getDeflectorType(0), OBJECT_PARTICLES_DEFLECTOR_CLIPPER);
    EXPECT_EQ(copy.getDeflectorSize(0).x, 3.0f);
}

// A value that is not a number anywhere refuses the element and changes nothing.
TEST_F(ObjectParticlesTest, BadElementIsRefusedWhole) {
    // The largest float is about 3.4e38, so 1e39 and 1e40 do not fit. Each element also holds a
    // valid culling of 1, before the bad value in three of them and after it in the first.
    // Whatever the order, the whole element has to be checked before anything is applied.
    const char *const elements[] = {
        "<node><spawn_rate>1e40</spawn_rate><culling>1</culling></node>",
        "<node><culling>1</culling><force><transform>1 0 0 0 0 1 0 0 0 0 1 0 -1e39 0 0 1"
        "</transform></force></node>",
        "<node><culling>1</culling><deflector><size>1 1e39 0</size></deflector></node>",
        "<node><culling>1</culling><radius_mean>1e40</radius_mean><radius_spread>1"
        "</radius_spread></node>",
    };
    for (const char *element : elements) {
        // A new object for each element keeps a value left by one case from hiding behind the
        // next.
        ObjectParticles particles;
        Xml xml("node");
        ASSERT_EQ(xml.parse(element), 1) << element;
        EXPECT_EQ(particles.loadWorld(&xml), 0) << element;
        EXPECT_EQ(particles.getCulling(), 0) << element;
        EXPECT_EQ(particles.getNumForces() + particles.getNumDeflectors(), 0) << element;
        EXPECT_NE(log.errors.find("ObjectParticles::loadWorld(): bad "), std::string::npos);
    }
}

TEST_F(ObjectParticlesTest, StateRoundTripAndShortStreams) {
    // Held by pointer so that it can be destroyed before the restore, as two objects may not share
    // the saved identifier.
    auto source = std::make_unique<ObjectParticles>();
    fountain(*source);
    source->setPhysicalMask(12);
    source->setEmitterVelocity(vec3(1.0f, 2.0f, 3.0f));
    // Moved before the first step, while there are no particles, so the origin becomes 7 and is
    // part of what is saved.
    source->setWorldTransform(translate(7.0f, 0.0f, 0.0f));
    step(*source);
    ASSERT_GT(source->getNumParticles(), 0);
    Buffer blob;
    ASSERT_EQ(source->saveState(blob), 1);
    // The expected values are copied out here because the source is gone by the time they are
    // compared.
    int num = source->getNumParticles();
    vec3 position = source->getParticlePosition(0);
    source.reset(); // the saved identifier is free again

    ObjectParticles copy;
    // Writing leaves the position at the end of the buffer, so it has to be rewound before
    // reading.
    blob.seekSet(0);
    ASSERT_EQ(copy.restoreState(blob), 1);
    EXPECT_EQ(copy.getPhysicalMask(), 12);
    EXPECT_EQ(copy.getEmitterVelocity().z, 3.0f);
    EXPECT_EQ(copy.getOrigin().x, 7.0f);
    EXPECT_EQ(copy.getNumParticles(), num);
    EXPECT_EQ(copy.getParticlePosition(0).x, position.x);

    // Three bytes end inside the first record, while losing the last four bytes fails near the
    // end, after most of the state has been read. Both must return 0. Only the first promises an
    // untouched object: the mask stays at its default 1 instead of the saved 12.
    for (int size : {3, blob.getSize() - 4}) {
        Buffer cut;
        cut.write(blob.getData(), 1, size);
        cut.seekSet(0);
        ObjectParticles target;
        EXPECT_EQ(target.restoreState(cut), 0) << size;
        if (size == 3)
            EXPECT_EQ(target.getPhysicalMask(), 1) << "a short simulator record changes nothing";
    }
}

/******************************************************************************\
 *
 * Origin
 *
\******************************************************************************/

// A free force keeps its world placement while the origin follows the empty node, and the
// origin stays once particles exist.
TEST_F(ObjectParticlesTest, FreeForcesFollowTheOrigin) {
    ObjectParticles particles;
    fountain(particles);
    int force = particles.addForce();
    particles.setForceAttached(force, 0);
    mat4 placed = translate(3.0f, 4.0f, 5.0f);
    particles.setForceTransform(force, placed);
    // The origin jumps from 0 to 100 after the force was placed. Measured from the origin its x
    // goes from 3 to 3 - 100 = -97, so the stored offset must be rewritten for the world placement
    // to stay at 3.
    particles.setWorldTransform(translate(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(particles.getOrigin().x, 100.0f);
    EXPECT_TRUE(is_near(particles.getForceTransform(force), placed, 1e-4f));
    step(particles);
    ASSERT_GT(particles.getNumParticles(), 0);
    // Particles are kept relative to the origin, so moving it now would carry the live ones along.
    // The node goes on to 200 while the origin stays at 100.
    particles.setWorldTransform(translate(200.0f, 0.0f, 0.0f));
    EXPECT_EQ(particles.getOrigin().x, 100.0f);
    EXPECT_TRUE(is_near(particles.getForceTransform(force), placed, 1e-4f));
}

TEST_F(ObjectParticlesTest, ShiftingEnabledEmitterKeepsTheOrigin) {
    ObjectParticles particles;
    // Both flags are set before the move, because the move is where it is decided whether the
    // origin follows. Here the system is empty and still the origin stays at 0, and the
    // simulator's own transform takes the whole offset, 10 - 0 = 10.
    particles.setEmitterShift(1);
    particles.setEmitterEnabled(1);
    particles.setWorldTransform(translate(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(particles.getOrigin().x, 0.0f);
    EXPECT_EQ(particles.getParticles()->getTransform().getColumn3(3).x, 10.0f);
}

/******************************************************************************\
 *
 * Children
 *
\******************************************************************************/

TEST_F(ObjectParticlesTest, EverySparkChildGetsEveryContact) {
    ObjectParticles *parent = addFountain();
    // Two spark children show that contacts are copied to each rather than shared out: with three
    // contacts both receive three. The plain child keeps the default emitter type and receives
    // none.
    ObjectParticles *sparks[2] = {addParticles(parent), addParticles(parent)};
    ObjectParticles *plain = addParticles(parent);
    for (ObjectParticles *child : sparks)
        child->setEmitterType(OBJECT_PARTICLES_EMITTER_SPARK);
    stepUntilContacts(*parent);
    int contacts = parent->getNumContacts();
    ASSERT_GT(contacts, 0);
    for (ObjectParticles *child : sparks)
        EXPECT_EQ(child->getParticles()->getNumEmitterSparks(), contacts);
    EXPECT_EQ(plain->getParticles()->getNumEmitterSparks(), 0);
}

// The update only queues; the flush projects one decal per contact where the particles hit.
TEST_F(ObjectParticlesTest, DecalChildLeavesOneDecalPerContactInTheFlush) {
    ObjectMesh *ground = addGround();
    ObjectParticles *parent = addFountain();
    DecalOrtho *decal = keep(new DecalOrtho(0.5f, 0.2f, 0.2f, "stone"));
    parent->addChild(decal);
    stepUntilContacts(*parent);
    int contacts = parent->getNumContacts();
    ASSERT_GT(contacts, 0);
    EXPECT_EQ(parent->getNumPendingDecals(), contacts);
    // The contacts have been queued but the ground is still bare, which ties the projection to the
    // flush.
    EXPECT_EQ(ground->getNumObjectDecals(0), 0);
    flush(*parent);
    EXPECT_EQ(parent->getNumPendingDecals(), 0);
    EXPECT_EQ(ground->getNumObjectDecals(0), contacts);
    EXPECT_EQ(decal->getNumObjectDecals(), 0) << "each decal is released to its object";
}

TEST_F(ObjectParticlesTest, DeletedDecalChildProjectsNothing) {
    ObjectMesh *ground = addGround();
    ObjectParticles *parent = addFountain();
    // Created without keep() because the test deletes it itself before TearDown.
    auto *decal = new DecalOrtho(0.5f, 0.2f, 0.2f, "stone");
    parent->addChild(decal);
    stepUntilContacts(*parent);
    ASSERT_GT(parent->getNumPendingDecals(), 0);
    // The queue still holds entries made for this child. The flush has to notice that the child is
    // gone and drop them instead of projecting through it.
    delete decal;
    flush(*parent);
    EXPECT_EQ(ground->getNumObjectDecals(0), 0);
}

// With three followers and two particles the third is switched off; the first two move onto
// the particles.
TEST_F(ObjectParticlesTest, SurplusFollowersAreSwitchedOff) {
    engine_globals.ifps = 0.02f; // one sub-step, so the limit is the count
    ObjectParticles *parent = addParticles();
    fountain(*parent);
    parent->setEmitterLimit(2);
    // At 1000 per second a step of 0.02 asks for 20 particles, far more than the limit of 2, so
    // the limit alone decides the count.
    parent->setSpawnRate(1000.0f);
    std::vector<ObjectParticles *> followers;
    for (int i = 0; i < 3; i++) {
        followers.push_back(addParticles(parent));
        // A shifting, enabled emitter is what makes a child a follower. Followers pair with
        // particles by index, so the third finds no partner and loses its emitter.
        followers.back()->setEmitterShift(1);
        followers.back()->setEmitterEnabled(1);
    }
    step(*parent);
    ASSERT_EQ(parent->getNumParticles(), 2);
    EXPECT_EQ(followers[2]->isEmitterEnabled(), 0);
    for (int k = 0; k < 2; k++) {
        // The parent was never moved, so its origin is zero and particle positions can be compared
        // with world positions directly.
        vec3 at = followers[k]->getWorldTransform().getColumn3(3);
        EXPECT_LT(length(at - parent->getParticlePosition(k)), 1e-5f) << k;
    }
}

/******************************************************************************\
 *
 * Sort keys
 *
\******************************************************************************/

TEST_F(ObjectParticlesTest, SequencesShareTheRootDistance) {
    // The nodes are placed so that their own distances differ: from the camera at z = 20, the
    // first is 15 away, the second 25 and the root 20. Equal keys can therefore only come from the
    // root's box.
    ObjectMesh *root = addQuad(0.0f, vec3(0.0f, 0.0f, 1.0f), 1.0f);
    ObjectParticles *a = addParticles(root);
    ObjectParticles *b = addParticles(root);
    a->setWorldTransform(translate(0.0f, 0.0f, 5.0f));
    b->setWorldTransform(translate(0.0f, 0.0f, -5.0f));
    vec3 camera(0.0f, 0.0f, 20.0f);
    float root_distance = root->getWorldBoundBox().distance(camera);
    a->setEmitterSequence(1);
    b->setEmitterSequence(2);
    EXPECT_EQ(a->getSurfaceBoxDistance(camera, 0), root_distance);
    EXPECT_EQ(b->getSurfaceBoxDistance(camera, 0), root_distance);
    // With equal distances the sequence number is what is left to order the systems.
    EXPECT_EQ(b->getSequence(camera, 0), 2);
    // A sequence of 0 takes the system out of the shared ordering, and its own box counts again.
    a->setEmitterSequence(0);
    EXPECT_EQ(a->getSurfaceBoxDistance(camera, 0), a->getWorldBoundBox().distance(camera));
}

/******************************************************************************\
 *
 * World callback
 *
\******************************************************************************/

TEST_F(ObjectParticlesTest, WindsAndForcesByPhysicalMask) {
    ObjectParticles *particles = addParticles();
    particles->setPhysicalMask(2);
    PhysicalWind *wind = keep(new PhysicalWind());
    PhysicalWind *other = keep(new PhysicalWind());
    PhysicalWater *water = keep(new PhysicalWater());
    PhysicalForce *force = keep(new PhysicalForce());
    // A volume acts when its mask shares a bit with the system's mask of 2. For this wind 3 & 2 =
    // 2, so it passes; for the other 1 & 2 = 0, so it is dropped.
    wind->setPhysicalMask(3);
    wind->setSize(vec3(4.0f));
    wind->setVelocity(vec3(1.0f, 0.0f, 0.0f));
    // The wind's velocity is given along its local x. A quarter turn about z makes it point along
    // world y, which is what the result must show.
    wind->setWorldTransform(rotateZ(90.0f));
    other->setPhysicalMask(1);
    water->setPhysicalMask(2);
    water->setLinearDamping(0.25f);
    force->setPhysicalMask(2);
    force->setRadius(4.0f);
    force->setWorldTransform(translate(1.0f, 2.0f, 3.0f));
    // Water is listed first on purpose: the result still has the wind first, so the order comes
    // from the kind of volume and not from this list.
    world.placed = {water, other, wind, force};

    VectorStack<ParticlesWorldBase::Wind, 128> winds;
    ASSERT_EQ(particles->getParticlesWorld()->getWinds(winds), 1);
    ASSERT_EQ(winds.size(), 2);
    // Sizes are handed over halved: a full size of 4 becomes 2 from the centre.
    EXPECT_EQ(winds[0].size.x, 2.0f) << "wind volumes come first";
    EXPECT_NEAR(winds[0].velocity.y, 1.0f, 1e-6f);
    // Water travels in the same list as wind, with its linear damping as the coefficient.
    EXPECT_EQ(winds[1].coefficient, 0.25f);

    VectorStack<ParticlesWorldBase::Force, 128> forces;
    ASSERT_EQ(particles->getParticlesWorld()->getForces(forces), 1);
    ASSERT_EQ(forces.size(), 1);
    // The radius is stored as its inverse, 1 / 4 = 0.25.
    EXPECT_EQ(forces[0].iradius, 0.25f);
    EXPECT_EQ(forces[0].position.z, 3.0f);
    // The list holds plain pointers to nodes that TearDown destroys, so it is emptied first.
    world.placed.clear();
}

TEST_F(ObjectParticlesTest, RestitutionFromThePropertyElseHalf) {
    Property bouncy;
    Xml xml("property");
    ASSERT_EQ(xml.parse("<property name=\"bouncy\"><parameter name=\"restitution\" "
                        "type=\"float\">0.25</parameter></property>"),
              1);
    ASSERT_EQ(bouncy.load(&xml, nullptr), 1);
    Property plain;
    EXPECT_EQ(ObjectParticlesWorld::getRestitution(&bouncy), 0.25f);
    // A property without the parameter and no property at all give the same fallback of one half.
    EXPECT_EQ(ObjectParticlesWorld::getRestitution(&plain), 0.5f);
    EXPECT_EQ(ObjectParticlesWorld::getRestitution(nullptr), 0.5f);
    ShapeSphere shape;
    shape.setRestitution(0.75f);
    // With no property, a shape supplies its own value before the fallback of one half is reached.
    EXPECT_EQ(ObjectParticlesWorld::getRestitution(nullptr, -1, &shape), 0.75f);
}

TEST_F(ObjectParticlesTest, SyncSwitchesOnlyPlainSynchronisedChildren) {
    ObjectParticles *parent = addParticles();
    ObjectParticles *plain = addParticles(parent);
    ObjectParticles *shifted = addParticles(parent);
    ObjectParticles *sparks = addParticles(parent);
    ObjectParticles *unsynced = addParticles(parent);
    // Each of the three children differs from the plain one in a single setting, so every
    // exclusion is tested by itself. The zeros expected below rely on new emitters being off.
    shifted->setEmitterShift(1);
    sparks->setEmitterType(OBJECT_PARTICLES_EMITTER_SPARK);
    unsynced->setEmitterSync(0);
    parent->getParticlesWorld()->syncEmitters(1);
    EXPECT_EQ(plain->isEmitterEnabled(), 1);
    EXPECT_EQ(shifted->isEmitterEnabled(), 0);
    EXPECT_EQ(sparks->isEmitterEnabled(), 0);
    EXPECT_EQ(unsynced->isEmitterEnabled(), 0);
}

// Under a parent system a random emitter spawns at its particles, normal (1, 1, 1); under a
// dummy over a mesh it spawns on the mesh, or nowhere while the mesh has no material.
TEST_F(ObjectParticlesTest, RandomEmitterSources) {
    ObjectParticles *source = addParticles();
    fountain(*source);
    source->setMaterial("stone", 0);
    // Moved before the step so that its origin is at 5, away from that of the child created below.
    source->setWorldTransform(translate(5.0f, 0.0f, 0.0f));
    step(*source);
    ASSERT_GT(source->getNumParticles(), 0);
    ObjectParticles *child = addParticles(source);
    child->setWorldTransform(translate(-5.0f, 0.0f, 0.0f));
    vec3 position, normal, velocity;
    ASSERT_EQ(child->getParticlesWorld()->getEmitterPoint(position, normal, velocity), 1);
    EXPECT_EQ(normal.x + normal.y + normal.z, 3.0f);
    EXPECT_EQ(velocity.z, -5.0f);
    // The point is given in the child's own frame. The particle at world x = 5 is 5 - (-5) = 10
    // from the child's origin, and adding that origin of -5 gives 5 again.
    EXPECT_NEAR(position.x + child->getOrigin().x, 5.0f, 1e-5f);

    ObjectMesh *mesh = addQuad(0.0f);
    mesh->setWorldTransform(translate(0.0f, 0.0f, 3.0f));
    // The emitter is not attached to the mesh directly, so the search for a source has to pass
    // through the dummy to the mesh above it.
    NodeDummy *dummy = keep(new NodeDummy());
    mesh->addChild(dummy);
    ObjectParticles *under = addParticles(dummy);
    under->setWorldTransform(translate(0.0f, 0.0f, 10.0f));
    ObjectParticlesWorld *world = under->getParticlesWorld();
    // The same object is asked again once the mesh has a material, so the answer must be worked
    // out on each call and not remembered.
    EXPECT_EQ(world->getEmitterPoint(position, normal, velocity), 0) << "no material";
    mesh->setMaterial("stone", 0);
    ASSERT_EQ(world->getEmitterPoint(position, normal, velocity), 1);
    // The mesh is at z = 3 and the system's origin at 10, so the returned z is -7 and only the sum
    // gives the world height.
    vec3 at = position + under->getOrigin();
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    EXPECT_LE(std::fabs(at.x), 0.25f + 1e-5f);
}

// Segment hits of particles on random scenes are Embree's, in the simulator's frame of a
// system far from the world's centre.
TEST_F(ObjectParticlesTest, IntersectionsMatchEmbree) {
    Mesh shapes;
    shapes.addBoxSurface(vec3(1.0f, 2.0f, 0.5f));
    shapes.addSphereSurface(0.7f, 6, 9);
    Material material;
    Property property;
    property.setIntersection(1);
    Random random;
    // A fixed seed makes each run use the same scene and segments, so a failing index can be
    // reproduced.
    random.setSeed(11);
    EmbreeScene embree;
    std::vector<std::unique_ptr<MeshObject>> objects;
    std::map<unsigned, MeshObject *> geometries;
    vec3 center(20.0f, -10.0f, 5.0f);
    for (int i = 0; i < 30; i++) {
        objects.push_back(std::make_unique<MeshObject>(&shapes, &material, &property));
        // The rotation is applied first and the offset second, so objects turn about their own
        // centres. The axis always has y = 1 before normalising, so its length is never zero.
        mat4 placed = translate(center + vec3(random.getFloat(-6, 6), random.getFloat(-6, 6),
                                              random.getFloat(-6, 6))) *
                      rotate(normalize(vec3(random.getFloat(-1, 1), 1.0f, 0.5f)),
                             random.getFloat(0.0f, 360.0f));
        objects.back()->setWorldTransform(placed);
        objects.back()->setCollider(1);
        // Every surface goes to Embree with the same matrix as the object, so both scenes hold the
        // same triangles.
        for (int s = 0; s < shapes.getNumSurfaces(); s++)
            geometries[embree.add(shapes.getSurfacePoints(s), shapes.getNumSurfacePoints(s),
                                  shapes.getSurfaceTriangles(s),
                                  shapes.getNumSurfaceTriangles(s), placed)] =
                objects.back().get();
    }
    // Embree answers queries only on a committed scene, so this follows the last added geometry.
    embree.commit();
    WorldSpatial spatial;
    spatial.update();
    ObjectParticles particles;
    particles.setWorldTransform(translate(center));
    const vec3 &origin = particles.getOrigin();
    // Exact equality matters, since this origin is added to the segments given to Embree. If it
    // differed from the centre, the segments would miss the cluster of objects.
    ASSERT_EQ(length(origin - center), 0.0f);

    int hits = 0;
    for (int i = 0; i < 400; i++) {
        // Ends lie within 9 units of the centre on each axis and object centres within 6, so the
        // segments give both hits and misses.
        vec3 p0 = vec3(random.getFloat(-9, 9), random.getFloat(-9, 9), random.getFloat(-9, 9));
        vec3 p1 = vec3(random.getFloat(-9, 9), random.getFloat(-9, 9), random.getFloat(-9, 9));
        ParticlesWorldBase::Intersection hit{};
        int found = particles.getParticlesWorld()->getIntersection(p0, p1, hit);
        float t = 0.0f;
        int triangle = -1;
        unsigned geometry = 0;
        // Embree works in world space, so the origin is added here, while the callback above
        // received the same segment relative to the origin.
        if (!embree.intersect(p0 + origin, p1 + origin, t, triangle, geometry)) {
            EXPECT_EQ(found, 0) << i;
            continue;
        }
        hits++;
        ASSERT_EQ(found, 1) << i;
        // Here t is a fraction of the segment: t = 0.25 on a segment of length 8 means a hit 2
        // units from its start. Comparing distances instead of triangles accepts either neighbour
        // when a hit falls on a shared edge.
        EXPECT_NEAR(length(hit.point - p0), t * length(p1 - p0), 1e-4f) << i;
        EXPECT_EQ(hit.restitution, 0.5f);
        EXPECT_EQ(hit.roughness, 1.0f);
        EXPECT_EQ(hit.object, nullptr) << "the stand-in objects are not scene objects";
    }
    // Guards against a scene where nearly everything misses, as the comparisons above would then
    // prove very little.
    EXPECT_GT(hits, 80);
}

// A particle just above a floor touches it within the step; a stretched one, a capsule
// reaching forward along its velocity, touches it from higher up, and still is a sphere when
// it does not move. The floor is a surface, answered through its property; a ball on a body
// answers with its shape's restitution.
TEST_F(ObjectParticlesTest, ContactsBySphereOrCapsule) {
    // Declared before the other locals, so it is destroyed after them, also when an assertion
    // leaves the test early.
    struct Colliders {
        Colliders() { init_colliders(); }
        ~Colliders() { clear_colliders(); }
    } colliders;
    auto *slab = new Mesh();
    slab->addBoxSurface(vec3(10.0f, 10.0f, 1.0f));
    auto *floor = new ObjectMesh("particles_floor", slab);
    objects.emplace_back(floor);
    floor->setWorldTransform(translate(0.0f, 0.0f, -0.5f));
    floor->setMaterial("stone", "*");
    floor->setProperty("base", "*");
    floor->setCollider(1);
    ObjectDummy holder;
    // A ball of radius 0.5 centred at height 0.5 rests on the floor and has its top at 1, off to
    // the side of the points used for the floor cases.
    holder.setWorldTransform(translate(3.0f, -3.0f, 0.5f));
    holder.setCollider(1);
    auto *body = new BodyDummy(&holder);
    auto *ball = new ShapeSphere(0.5f);
    ball->setRestitution(0.25f);
    body->addShape(ball);
    WorldSpatial spatial;
    spatial.update();
    // The height is read from the bounding box, so the cases depend on the real surface and not on
    // how the box is dimensioned.
    float top = floor->getWorldBoundBox().getMax().z;
    ObjectParticles particles;
    particles.setWorldTransform(translate(0.0f, 0.0f, 1.0f));
    ObjectParticlesWorld *world = particles.getParticlesWorld();
    VectorStack<ParticlesWorldBase::Contact, 128> contacts;
    struct Case {
        const char *title;
        int type;
        float stretch;
        vec3 at; // above the floor's top
        vec3 velocity;
        int touches;
        float z;           // of the contact point above the floor's top: on the surface, the
                           // capsule's deepest point, the middle of the spheres' centres
        float restitution; // the surface's or the shape's
    };
    // All cases use radius 0.1 and a step of 0.1. At 0.12 the gap is 0.02, less than the 0.1
    // travelled at speed 1; at 2.0 it is 1.9, out of reach. The capsule reaches 2 * 1 = 2 down, to
    // height 0, and its radius takes it to -0.1. On the ball, the middle of the centres at 0.5 and
    // 1.1 is 0.8.
    const Case cases[] = {
        {"sphere near", OBJECT_PARTICLES_TYPE_BILLBOARD, 0.0f, vec3(1.3f, 0.6f, 0.12f),
         vec3(0, 0, -1), 1, 0.0f, 0.5f},
        {"sphere far", OBJECT_PARTICLES_TYPE_BILLBOARD, 0.0f, vec3(1.3f, 0.6f, 2.0f),
         vec3(0, 0, -1), 0, 0.0f, 0.0f},
        {"capsule far", OBJECT_PARTICLES_TYPE_LENGTH, 2.0f, vec3(1.3f, 0.6f, 2.0f), vec3(0, 0, -1),
         1, -0.1f, 0.5f},
        {"still capsule", OBJECT_PARTICLES_TYPE_LENGTH, 2.0f, vec3(1.3f, 0.6f, 2.0f), vec3(0.0f), 0,
         0.0f, 0.0f},
        {"sphere on the ball", OBJECT_PARTICLES_TYPE_BILLBOARD, 0.0f, vec3(3.0f, -3.0f, 1.15f),
         vec3(0, 0, -1), 1, 0.8f, 0.25f},
    };
    for (const Case &c : cases) {
        particles.setParticlesType(c.type);
        particles.setLengthStretch(c.stretch);
        // Emptied for each case so that the size checked below counts this case's contacts alone.
        contacts.clear();
        // Heights in the table are above the floor, but the callback expects positions relative to
        // the origin. With the top at 0 and the origin at z = 1, a height of 0.12 is passed as
        // -0.88.
        vec3 position = c.at + vec3(0.0f, 0.0f, top) - particles.getOrigin();
        EXPECT_EQ(world->getContacts(position, c.velocity, 0.1f, contacts, 0.1f), c.touches)
            << c.title;
        ASSERT_EQ(contacts.size(), c.touches) << c.title;
        if (c.touches) {
            EXPECT_NEAR(contacts[0].point.z + particles.getOrigin().z, top + c.z, 1e-4f) << c.title;
            EXPECT_NEAR(contacts[0].normal.z, 1.0f, 1e-4f) << c.title;
            EXPECT_EQ(contacts[0].restitution, c.restitution) << c.title;
        }
    }
}

// The systems run on the game's clock: a paused game spawns nothing.
TEST_F(ObjectParticlesTest, PausedGameDoesNotAdvance) {
    ObjectParticles *particles = addParticles();
    fountain(*particles);
    engine_globals.ifps = 0.0f;
    step(*particles);
    EXPECT_EQ(particles->getNumParticles(), 0);
    // The same object spawns as soon as time passes, which shows that the zero above came from the
    // paused clock and not from its settings.
    engine_globals.ifps = 0.1f;
    step(*particles);
    EXPECT_GT(particles->getNumParticles(), 0);
}

// Drawing needs the null back end, so these tests use a separate fixture. It has no list of kept
// nodes, and the systems are locals of each test.
class ObjectParticlesRenderTest : public NULLBackEndFixture {
protected:
    ObjectTestWorld world;
};

// A system faded out past its visible distance is not drawn; one in view is one draw.
TEST_F(ObjectParticlesRenderTest, FadedOutSystemIsNotDrawn) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    ObjectParticles particles;
    // A camera at 2 is well inside the visible distance, while one at 100 is beyond even the two
    // distances added together, 10 + 5 = 15.
    particles.setMaxVisibleDistance(10.0f, 0);
    particles.setMaxFadeDistance(5.0f, 0);
    RenderSurface record;
    record.set(&particles, 0);
    struct Case {
        float camera_x;
        int draws;
    };
    for (const Case &c : {Case{2.0f, 1}, Case{100.0f, 0}}) {
        renderer->setModelview(lookAt(vec3(c.camera_x, 0.0f, 0.0f), vec3(0.0f),
                                      vec3(0.0f, 0.0f, 1.0f)));
        int dips = render.getNumDips();
        // The next record is returned whether or not anything was drawn, so a caller walking the
        // list goes on past a faded system.
        EXPECT_EQ(particles.render(Material::PASS_AMBIENT, &record), record.next);
        EXPECT_EQ(render.getNumDips(), dips + c.draws) << c.camera_x;
    }
}

// Loading an element without the period keeps a running emitter's timers.
TEST_F(ObjectParticlesTest, UnchangedPairsKeepTheTimers) {
    ObjectParticles particles;
    fountain(particles);
    particles.setPeriod(0.5f, 0.0f);
    particles.setDuration(0.05f, 0.0f);
    // One step gets the period and duration timers running, so there is something for the load to
    // disturb.
    step(particles);
    Buffer before;
    // The simulator's saved bytes include its timers. Applying an unchanged pair again could
    // restart them, and the bytes would then differ although every parameter reads the same.
    ASSERT_EQ(particles.getParticles()->saveState(before), 1);
    Xml xml("node");
    ASSERT_EQ(xml.parse("<node><spawn_rate>20</spawn_rate></node>"), 1);
    ASSERT_EQ(particles.loadWorld(&xml), 1);
    Buffer after;
    ASSERT_EQ(particles.getParticles()->saveState(after), 1);
    // Sizes are compared first because memcmp reads the first buffer's length from both.
    ASSERT_EQ(before.getSize(), after.getSize());
    EXPECT_EQ(std::memcmp(before.getData(), after.getData(), before.getSize()), 0);
}

// The particles reach camera space by the first three rows of the modelview placed at the
// origin, handed to the shader in elements the graphics back ends send.
TEST_F(ObjectParticlesRenderTest, TransformReachesTheShaderAsThreeRows) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    ObjectParticles particles;
    ParameterShader shader({"s_particles_transform", "s_particles_fade"});
    RenderSurface record;
    record.set(&particles, 0);
    // The record's shader is the one that receives the parameters, so it has to be set before
    // rendering.
    record.shader = &shader;
    // The camera is off every axis, so the rows and columns of the matrix differ and a transposed
    // upload would not match.
    const mat4 modelview = lookAt(vec3(2.0f, 1.0f, 3.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    renderer->setModelview(modelview);
    particles.render(Material::PASS_AMBIENT, &record);
    std::vector<float> rows;
    // The system stays at the world's centre, so the expected transform is the modelview itself.
    // Elements are gathered row by row, twelve floats in all; the fourth row of a look-at matrix
    // is constant and is not sent.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++)
            rows.push_back(modelview.element(r, c));
    }
    EXPECT_EQ(shader.sent("s_particles_transform"), rows);
    EXPECT_EQ(shader.sent("s_particles_fade"), std::vector<float>{1.0f});
}
