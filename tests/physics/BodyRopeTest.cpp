/*
 * Checks a rope body that is built from a tube-shaped mesh: how it reads the mesh, refuses bad
 * input, moves, touches a floor or a box, breaks, draws itself, and survives cloning, saving and
 * restoring. The fixture makes a tube, keeps it alive and attaches a rope body to it; a test then
 * either drives that body alone through begin, iteration and end, or runs whole frames of the
 * scene. Results are held against hand-computed numbers, against answers from an oracle that is
 * sent one line of text, or against text and byte snapshots of the rope. A strand lists particle
 * numbers in chain order, so tests that need neighbours go through that list instead of counting
 * indices.
 */
#include "physics/BodyRope.h"
#include "corelib/Buffer.h"
#include "corelib/CPUExt.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "render/core/NULLRenderManager.h"
#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"
#include "tests/physics/SoftMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Builds one request for the oracle: the command, then each value after a space, then a newline.
// For example "cmd" with {2, 0.5} gives "cmd 2 0.5".
std::string ropeLine(const char *command, const std::vector<float> &values) {
    std::ostringstream line;
    // Nine significant digits are enough to bring back any float32 exactly. With fewer, the oracle
    // would start from slightly different numbers and the exact comparisons of the Euler test
    // could fail.
    line.precision(9);
    line << command;
    for (float value : values)
        line << ' ' << value;
    line << '\n';
    return line.str();
}

// Scene fixture that swaps in a NULLRenderManager for the length of a test and owns the meshes
// that carry the ropes.
class RopeTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
    }
    void TearDown() override {
        // The meshes have to go while the substitute manager and the scene are still in place.
        // Left to the member destructors, they would be destroyed only after both had been taken
        // down.
        ropes.clear();
        engine_globals.render_manager = saved_manager;
        SceneTest::TearDown();
    }

    // Returns a body attached to a new tube along x with one ring per particle. The fixture owns
    // the tube, so ropes.back() is the mesh of the rope added last, and the pointer must not be
    // used after ropes.clear().
    BodyRope *addRope(int rings, int sides = 8, float radius = 0.1f, float spacing = 0.5f,
                      const vec3 &origin = vec3(0.0f)) {
        ropes.push_back(softTube(rings, sides, radius, spacing, origin));
        ropes.back()->setCollider(1);
        ropes.back()->update_spatial();
        return new BodyRope(ropes.back().get());
    }
    // A whole step of the body alone, as the island job runs it.
    void step(BodyParticles *body, float ifps, int num = 1) {
        // The order is fixed: solve_begin moves the particles with their new velocities, the
        // iteration corrects them, solve_end finishes the step. The rigidity test calls
        // solve_begin alone and reads the velocities it leaves.
        for (int i = 0; i < num; i++) {
            body->solve_begin(ifps);
            body->solve_iteration(ifps);
            body->solve_end(ifps);
        }
    }
    // The strand's particles from one end, in chain order.
    static std::vector<int> chain(const BodyRope *rope, int strand) {
        // The numbers are copied out, so the returned vector still describes the old chain after
        // break_link has changed the strand.
        const auto &particles = rope->getStrand(strand).particles;
        return std::vector<int>(particles.get(), particles.get() + particles.size());
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> ropes;
};

// Ten rings give ten particles, nine links between neighbours and eight corners, one at each inner
// particle.
TEST_F(RopeTest, TubeBecomesOneStrandWithHalfMassEnds) {
    BodyRope *rope = addRope(10);
    ASSERT_EQ(rope->getNumStrands(), 1);
    EXPECT_EQ(rope->getNumParticles(), 10);
    EXPECT_EQ(rope->getNumLinearConstraints(), 9);
    EXPECT_EQ(rope->getNumAngularConstraints(), 8);
    EXPECT_EQ(rope->getRopeSlices(), 8);
    EXPECT_NEAR(rope->getRopeRadius(), 0.1f, 1e-6f);
    std::vector<int> ids = chain(rope, 0);
    ASSERT_EQ(ids.size(), 10u);
    float total = 0.0f;
    for (size_t i = 0; i < ids.size(); i++) {
        float mass = rope->getParticleMass(ids[i]);
        total += mass;
        // The mass of 1 is shared over nine links, and each link counts half for either end. An
        // inner particle touches two links and has 2/18 = 1/9, an end touches one and has 1/18;
        // eight inner and two end particles add up to 8/9 + 2/18 = 1.
        float expected = (i == 0 || i == 9) ? 1.0f / 18.0f : 1.0f / 9.0f;
        EXPECT_NEAR(mass, expected, 1e-6f) << i;
        // Every particle sits on the tube's axis at its ring.
        vec3 p = rope->getParticlePosition(ids[i]);
        // The distance is taken without its sign because the chain may start at either end of the
        // tube.
        EXPECT_NEAR(std::fabs(p.x - rope->getParticlePosition(ids[0]).x), 0.5f * float(i), 1e-5f);
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    }
    EXPECT_NEAR(total, 1.0f, 1e-6f);
    for (int i = 0; i < rope->getNumLinearConstraints(); i++)
        EXPECT_NEAR(rope->getLinearConstraint(i).rest, 0.5f, 1e-5f);
    // A straight rope has corners of pi. An angle found through a cosine is poorly determined
    // there, as an error of 1e-7 in the cosine already shifts it by about 4.5e-4, so the tolerance
    // is wider than for the lengths.
    for (int i = 0; i < rope->getNumAngularConstraints(); i++)
        EXPECT_NEAR(rope->getAngularConstraint(i).rest, float(M_PI), 1e-3f);
}

// Four ways to give a rope an unusable source. Each block has its own LogRecorder, so a message
// from one case can't satisfy the search of the next.
TEST_F(RopeTest, BadObjectsAndMeshesAreRefused) {
    {
        LogRecorder log;
        ObjectDummy dummy;
        BodyRope *rope = new BodyRope(&dummy);
        EXPECT_EQ(dummy.getBody(), nullptr);
        EXPECT_NE(log.errors.find("BodyRope::update_object(): can't set BodyRope to"),
                  std::string::npos)
            << log.errors;
        // The object did not take this body, as its null getBody() shows, so the test has to
        // delete it.
        delete rope;
    }
    {
        LogRecorder log;
        auto mesh = softTube(4, 8, 0.1f, 0.5f);
        // The mode is set before the body is made because the constructor is what reads the
        // surface. addRope can't be used here, since it builds the body at once.
        mesh->setSurfaceMode(ObjectMeshDynamic::MODE_LINES, 0);
        BodyRope *rope = new BodyRope(mesh.get());
        EXPECT_EQ(rope->getNumParticles(), 0);
        EXPECT_NE(log.errors.find("BodyRope::update_object(): bad surface rendering mode 1"),
                  std::string::npos)
            << log.errors;
    }
    {
        // A tube of no width merges every ring into one vertex, and the fill takes them all.
        LogRecorder log;
        BodyRope *rope = addRope(4, 8, 0.0f, 0.5f);
        EXPECT_EQ(rope->getNumParticles(), 0);
        EXPECT_NE(log.errors.find("BodyRope::create_rope(): can't create rope"), std::string::npos)
            << log.errors;
    }
    {
        LogRecorder log;
        // A mesh without any geometry fails earlier than the flat tube does, and with a different
        // message.
        auto mesh = std::make_unique<ObjectMeshDynamic>();
        BodyRope *rope = new BodyRope(mesh.get());
        EXPECT_EQ(rope->getNumParticles(), 0);
        EXPECT_NE(log.errors.find("BodyRope::create_rope(): can't create particles"),
                  std::string::npos)
            << log.errors;
    }
}

TEST_F(RopeTest, ParticleIndicesOutsideTheArraysAreRefused) {
    // Three particles make 0 to 2 the valid numbers, so 3 is the first one past the end.
    BodyRope *rope = addRope(3);
    LogRecorder log;
    rope->setParticlePosition(3, vec3(1.0f));
    rope->setParticleVelocity(-1, vec3(1.0f));
    rope->setParticleMass(7, 2.0f);
    rope->addParticleForce(3, vec3(1.0f));
    rope->addParticleImpulse(3, vec3(1.0f));
    EXPECT_EQ(rope->getParticlePosition(3), vec3(0.0f));
    EXPECT_EQ(rope->getParticleVelocity(-1), vec3(0.0f));
    EXPECT_EQ(rope->getParticleMass(99), 0.0f);
    EXPECT_EQ(rope->getNumParticles(), 3);
    // Five setters and three getters were given a bad number, and each call logs exactly one line,
    // which makes eight. The getters also return zero, and the particle count stays at 3.
    EXPECT_EQ(int(std::count(log.errors.begin(), log.errors.end(), '\n')), 8) << log.errors;
    EXPECT_NE(log.errors.find("BodyParticles::setParticlePosition(): bad particle number 3"),
              std::string::npos);
}

TEST_F(RopeTest, SettingsClamp) {
    BodyRope *rope = addRope(2);
    // Each setter gets a value outside its range and must store the nearest bound instead of
    // ignoring the call: -3 iterations become 1, a restitution of 1.5 becomes 1, a negative
    // damping becomes 0.
    rope->setNumIterations(-3);
    rope->setDistance(-1.0f);
    rope->setMass(-2.0f);
    rope->setRigidity(2.0f);
    rope->setFriction(-1.0f);
    rope->setRestitution(1.5f);
    rope->setLinearDamping(-1.0f);
    rope->setLinearRestitution(-0.5f);
    rope->setAngularRestitution(3.0f);
    EXPECT_EQ(rope->getNumIterations(), 1);
    EXPECT_EQ(rope->getDistance(), 0.0f);
    EXPECT_EQ(rope->getMass(), 0.0f);
    // The inverse of a zero mass is stored as 0, not as infinity, so impulses multiplied by it
    // vanish.
    EXPECT_EQ(rope->getIMass(), 0.0f);
    EXPECT_EQ(rope->getRigidity(), 1.0f);
    EXPECT_EQ(rope->getFriction(), 0.0f);
    EXPECT_EQ(rope->getRestitution(), 1.0f);
    EXPECT_EQ(rope->getLinearDamping(), 0.0f);
    EXPECT_EQ(rope->getLinearRestitution(), 0.0f);
    EXPECT_EQ(rope->getAngularRestitution(), 1.0f);
}

// Without constraints at work the particles follow the float32 Euler steps exactly; a distant
// player freezes them; a body of mass 0 gives no impulse its effect.
TEST_F(RopeTest, FreeParticlesFollowEulerSteps) {
    BodyRope *rope = addRope(2, 8, 0.1f, 0.5f, vec3(0.0f, 0.0f, 20.0f));
    rope->setCollision(0);
    // With two particles there is one link and no corner, so turning off the link's correction
    // leaves gravity and the starting velocity as the only influences.
    rope->setLinearRestitution(0.0f);
    rope->setParticleVelocity(0, vec3(0.5f, -0.25f, 3.0f));
    const vec3 start = rope->getParticlePosition(0);
    const vec3 v0 = rope->getParticleVelocity(0);
    const float ifps = 1.0f / 60.0f;
    const vec3 g = physics->getGravity();
    step(rope, ifps, 25);
    std::vector<double> expected =
        runShapeOracle("soft_bodies", ropeLine("euler", {ifps, g.x, g.y, g.z, 25.0f, start.x,
                                                         start.y, start.z, v0.x, v0.y, v0.z}));
    // The answer holds the position in the first three numbers and the velocity in the last three.
    // They are compared without tolerance, so a change in the order of the float operations in the
    // step can fail this test.
    ASSERT_EQ(expected.size(), 6u);
    const vec3 p = rope->getParticlePosition(0), v = rope->getParticleVelocity(0);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(p[k], float(expected[k])) << k;
        EXPECT_EQ(v[k], float(expected[3 + k])) << k;
    }

    // Two separate conditions freeze the rope: having no player at all, and having one farther
    // away than the distance setting. The camera at z = 1000 is hundreds of units from the rope,
    // well over 10.
    host.has_player = 0;
    step(rope, ifps, 3);
    EXPECT_EQ(rope->getParticlePosition(0), p);
    host.has_player = 1;
    host.camera = vec3(0.0f, 0.0f, 1000.0f);
    rope->setDistance(10.0f);
    step(rope, ifps, 3);
    EXPECT_EQ(rope->getParticlePosition(0), p);
    rope->setDistance(1e9f);
    // One step with a huge distance must move the particle again, which shows that the equal
    // positions before came from the freeze and not from a rope at rest.
    step(rope, ifps);
    EXPECT_NE(rope->getParticlePosition(0), p);

    rope->setMass(0.0f);
    const vec3 before = rope->getParticleVelocity(1);
    rope->addParticleImpulse(1, vec3(100.0f));
    EXPECT_EQ(rope->getParticleVelocity(1), before);
}

// A particle of mass 0 falls in the first step after the arrays were reset and stays from then
// on, through gravity, impulses and constraints.
TEST_F(RopeTest, MassZeroParticlesStayAfterTheirFirstStep) {
    BodyRope *rope = addRope(3);
    rope->setCollision(0);
    rope->setParticleMass(0, 0.0f);
    const vec3 start = rope->getParticlePosition(0);
    const float ifps = 1.0f / 60.0f;
    step(rope, ifps);
    const vec3 after = rope->getParticlePosition(0);
    EXPECT_LT(after.z, start.z);
    // The test never pins the particle itself. The first step does so on finding its mass to be 0.
    EXPECT_TRUE(rope->isParticlePinned(0));
    rope->addParticleImpulse(0, vec3(0.0f, 0.0f, 100.0f));
    rope->addParticleForce(0, vec3(0.0f, 0.0f, 100.0f));
    // The far end is flung away so that the links pull on the massless particle during the next 20
    // steps. Its position must stay equal to the bit.
    rope->setParticleVelocity(2, vec3(50.0f, 0.0f, 0.0f));
    step(rope, ifps, 20);
    EXPECT_EQ(rope->getParticlePosition(0), after);
}

// At rigidity 1, solve_begin replaces the particles' velocities with those of a single rigid
// motion. Gravity and both restitutions are 0, so nothing else alters them and the total momentum
// has to stay the same.
TEST_F(RopeTest, RigidityOneMovesAllParticlesAsOneBody) {
    physics->setGravity(vec3(0.0f));
    // A fixed seed repeats the same positions and velocities on each run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    struct Case {
        const char *name;
        int straight;
    };
    for (const Case &c : {Case{"spread", 0}, Case{"straight", 1}}) {
        SCOPED_TRACE(c.name);
        BodyRope *rope = addRope(10);
        rope->setCollision(0);
        rope->setRigidity(1.0f);
        rope->setLinearRestitution(0.0f);
        rope->setAngularRestitution(0.0f);
        vec3 momentum(0.0f);
        for (int i = 0; i < 10; i++) {
            if (!c.straight)
                rope->setParticlePosition(i, vec3(unit(random), unit(random), unit(random)));
            rope->setParticleVelocity(i, vec3(unit(random), unit(random), unit(random)));
            momentum += rope->getParticleVelocity(i) * rope->getParticleMass(i);
        }
        rope->solve_begin(1.0f / 60.0f);
        // The request starts with the number of particles, followed by six numbers for each:
        // position, then velocity.
        std::vector<float> values = {10.0f};
        vec3 after(0.0f);
        // solve_begin has already advanced the positions by velocity times the step, so that
        // product is taken off again before the oracle sees them.
        for (int i = 0; i < 10; i++) {
            // The old positions are where the velocities were blended.
            vec3 p = rope->getParticlePosition(i) - rope->getParticleVelocity(i) * (1.0f / 60.0f);
            vec3 v = rope->getParticleVelocity(i);
            values.insert(values.end(), {p.x, p.y, p.z, v.x, v.y, v.z});
            after += v * rope->getParticleMass(i);
        }
        // The oracle returns one number, the residual of the velocities against a rigid motion; 0
        // would be a perfect fit.
        std::vector<double> residual = runShapeOracle("soft_bodies", ropeLine("rigid", values));
        ASSERT_EQ(residual.size(), 1u);
        EXPECT_LT(residual[0], 1e-4);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(after[k], momentum[k], 1e-5f);
        if (c.straight) {
            // No spin along a line: every particle takes the mean velocity.
            for (int i = 1; i < 10; i++) {
                vec3 d = rope->getParticleVelocity(i) - rope->getParticleVelocity(0);
                EXPECT_LT(length(d), 1e-5f) << i;
            }
        }
    }
}

// Restitution 0.5 and friction 0 against a floor: half the approach speed back, the tangential
// speed kept.
TEST_F(RopeTest, FloorContactsBounceAtHalfTheNormalSpeed) {
    physics->setGravity(vec3(0.0f));
    addFloor(mat4_identity, 0.0f, 1.0f);
    // The test calls the step directly instead of running a frame, so it refreshes the spatial
    // tree itself, once for the floor and once more for the rope.
    spatial.update();
    BodyRope *rope = addRope(2, 8, 0.1f, 2.0f, vec3(0.0f, 0.0f, 0.52f));
    spatial.update();
    rope->setLinearRestitution(0.0f);
    rope->setFriction(0.0f);
    for (int i = 0; i < 2; i++)
        rope->setParticleVelocity(i, vec3(1.0f, 0.0f, -5.0f));
    // At speed 5 a step of 0.1 would carry the particles from z = 0.52 down to 0.02. The contact
    // stops them at 0.5 and turns -5 into 5 * 0.5 = 2.5, while the speed of 1 along x is
    // untouched.
    step(rope, 0.1f);
    ASSERT_EQ(rope->getNumContacts(), 2);
    for (int i = 0; i < 2; i++) {
        vec3 v = rope->getParticleVelocity(i);
        EXPECT_NEAR(v.z, 2.5f, 1e-4f) << i;
        EXPECT_NEAR(v.x, 1.0f, 1e-4f) << i;
        EXPECT_NEAR(v.y, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(rope->getParticlePosition(i).z, 0.5f, 1e-4f) << i;
        EXPECT_EQ(rope->getContactNormal(i), vec3(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(rope->getContactRestitution(i), 0.5f, 1e-6f);
        EXPECT_EQ(rope->getContactShape0(i), nullptr);
    }
}

// A chain pinned at both ends, its span 80 % of its length, sags as the catenary of its length.
TEST_F(RopeTest, PinnedRopeSettlesOnTheCatenary) {
    const int num = 40;
    // Forty particles have 39 links of 0.1, so the length is 3.9 and the span 3.12.
    const float spacing = 0.1f, length = spacing * float(num - 1), span = 0.8f * length;
    BodyRope *rope = addRope(num, 6, 0.02f, spacing);
    rope->setCollision(0);
    rope->setNumIterations(32);
    // Damping takes the swing out, so that the rope is at rest after the 1800 steps of 1/120,
    // which are 15 seconds.
    rope->setLinearDamping(2.0f);
    // A chain: nothing holds its angles.
    rope->setAngularRestitution(0.0f);
    std::vector<int> ids = chain(rope, 0);
    const int first = ids.front(), last = ids.back();
    const vec3 a = rope->getParticlePosition(first);
    const vec3 b = rope->getParticlePosition(last);
    const vec3 end = a + (b - a) * 0.8f;
    // Only the last particle is moved; the links pull the others into place during the steps.
    rope->setParticlePosition(last, end);
    for (int id : {first, last}) {
        rope->setParticleMass(id, 0.0f);
        // Mass 0 alone would let the ends fall during the first step. Pinning them at once keeps
        // them where they were placed, as the exact check on the last particle requires.
        rope->setParticlePinned(id, 1);
    }
    step(rope, 1.0f / 120.0f, 1800);
    // Both ends lie at z = 0, so the lowest particle, with its sign turned, is the sag itself.
    float lowest = 0.0f;
    for (int id : ids)
        lowest = std::min(lowest, rope->getParticlePosition(id).z);
    EXPECT_EQ(rope->getParticlePosition(last), end);
    std::vector<double> sag = runShapeOracle("soft_bodies", ropeLine("catenary", {span, length}));
    ASSERT_EQ(sag.size(), 1u);
    EXPECT_NEAR(-lowest, sag[0], 0.03 * sag[0]);
}

// Breaking a link splits the strand at the link's first particle, which is doubled so that each
// part keeps its own copy.
TEST_F(RopeTest, StretchedLinksBreakTheStrand) {
    struct Case {
        int link;
        size_t first, second;
    };
    // The link from position link to link + 1 of a 5-particle strand.
    const Case cases[] = {{0, 5, 0}, {1, 2, 4}, {2, 3, 3}, {3, 4, 2}};
    // The first part keeps positions 0 to link, and the second gets the copy and everything after
    // it. For link 1 that is 2 particles and 1 + 3 = 4, six in all from five. Link 0 would leave a
    // first part of a single particle, so the strand stays whole.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        BodyRope *rope = addRope(5);
        std::vector<int> ids = chain(rope, 0);
        rope->break_link(ids[c.link], ids[c.link + 1]);
        ASSERT_EQ(rope->getNumStrands(), c.second == 0 ? 1 : 2);
        EXPECT_EQ(chain(rope, 0).size(), c.first);
        if (c.second == 0)
            continue;
        std::vector<int> part = chain(rope, 1);
        EXPECT_EQ(part.size(), c.second);
        EXPECT_EQ(part[0], 5);
        EXPECT_EQ(rope->getNumParticles(), 6);
        EXPECT_EQ(rope->getParticlePosition(5), rope->getParticlePosition(ids[c.link]));
        // The broken link isn't dropped but moved to the copy: the pair with the old particle must
        // be gone, and exactly one link must join particle 5 to the next.
        int linked = 0;
        for (int i = 0; i < rope->getNumLinearConstraints(); i++) {
            const auto &l = rope->getLinearConstraint(i);
            EXPECT_FALSE(l.a == ids[c.link] && l.b == ids[c.link + 1]);
            linked += l.a == 5 && l.b == ids[c.link + 1];
        }
        EXPECT_EQ(linked, 1);
        // No corner may reach across the break. The one at the old particle disappears, and the
        // one at the following particle must now name the copy as its previous, not the old
        // particle.
        for (int i = 0; i < rope->getNumAngularConstraints(); i++) {
            const auto &k = rope->getAngularConstraint(i);
            EXPECT_FALSE(k.corner == ids[c.link] && k.next == ids[c.link + 1]);
            EXPECT_NE(k.previous, ids[c.link]);
        }
    }

    // Stretched far in a step: with the threshold at 1e9 nothing breaks, below it the rope does.
    for (float threshold : {1e9f, 0.1f}) {
        SCOPED_TRACE(threshold);
        BodyRope *rope = addRope(5);
        rope->setCollision(0);
        rope->setLinearThreshold(threshold);
        std::vector<int> ids = chain(rope, 0);
        // A move of 10 to the side stretches the last link from 0.5 to about 10.01.
        rope->setParticlePosition(ids[4],
                                  rope->getParticlePosition(ids[4]) + vec3(0.0f, 10.0f, 0.0f));
        step(rope, 1.0f / 60.0f);
        // The threshold comes unchanged from the list above, so comparing it with == is exact.
        if (threshold == 1e9f)
            EXPECT_EQ(rope->getNumStrands(), 1);
        else
            EXPECT_GE(rope->getNumStrands(), 2);
    }
}

TEST_F(RopeTest, SurfaceIsATubeAroundEachStrand) {
    BodyRope *rope = addRope(10);
    rope->update_surface();
    ObjectMeshDynamic *mesh = ropes.back().get();
    // A ring of 8 sides has 9 vertices, the last repeating the first so that the texture can run
    // from 0 to 1 without a jump. The 9 gaps between rings have 8 quads each, and a quad takes two
    // triangles or 6 indices, which makes 432.
    EXPECT_EQ(mesh->getNumVertex(), 10 * 9);
    EXPECT_EQ(mesh->getNumIndices(), 9 * 8 * 6);
    std::vector<int> ids = chain(rope, 0);
    for (int i = 0; i < 10; i++) {
        vec3 centre = rope->getParticleRenderPosition(ids[i]);
        for (int k = 0; k <= 8; k++) {
            vec3 p = mesh->getVertex(i * 9 + k);
            EXPECT_NEAR(length(p - centre), 0.1f, 1e-5f);
            EXPECT_NEAR(mesh->getTexCoord(i * 9 + k).x, float(k) / 8.0f, 1e-6f);
        }
        EXPECT_NEAR(length(mesh->getVertex(i * 9 + 8) - mesh->getVertex(i * 9)), 0.0f, 1e-6f);
    }
    for (int i = 0; i < mesh->getNumIndices(); i++)
        EXPECT_LT(mesh->getIndex(i), mesh->getNumVertex());
    // Broken in two, the rope draws two tubes.
    rope->break_link(ids[4], ids[5]);
    // The mesh is rebuilt only on this call. The break leaves strands of 5 and 6 particles, the
    // doubled one included, so there are 11 rings of 9 vertices, 99 in all.
    rope->update_surface();
    EXPECT_EQ(mesh->getNumVertex(), (5 + 6) * 9);
}

TEST_F(RopeTest, CloneKeepsTheRope) {
    BodyRope *rope = addRope(6);
    rope->setRigidity(0.25f);
    rope->setParticleVelocity(2, vec3(1.0f, 2.0f, 3.0f));
    // The second tube has the same shape, so the counts alone couldn't tell a copy from a rope
    // freshly built on it. The rigidity and the velocity do.
    auto other = softTube(6, 8, 0.1f, 0.5f);
    Body *copy = rope->clone(other.get());
    ASSERT_NE(copy, nullptr);
    auto *clone = static_cast<BodyRope *>(copy);
    EXPECT_EQ(clone->getNumParticles(), 6);
    EXPECT_EQ(clone->getNumStrands(), 1);
    EXPECT_EQ(clone->getRigidity(), 0.25f);
    EXPECT_EQ(clone->getParticleVelocity(2), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(clone->getNumLinearConstraints(), 5);
    // Nothing in the test deletes the clone; it is handed to its mesh as the body.
    other->setBody(clone, 1);
}

} // namespace

namespace {

std::string ropeElement(const BodyRope &rope) {
    Editor::clearBuffers();
    Xml xml("body");
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(rope.saveWorld(&xml));
    return xml.getSubTree().get();
}

// Everything a file or state carries, as text to compare.
std::string ropeSummary(const BodyRope &rope) {
    // The stream keeps its default of six significant digits, so two ropes that differ only in the
    // last bits of a float give the same text. Velocities are not part of it, which is why the
    // state test compares them separately.
    std::ostringstream text;
    text << rope.getNumParticles() << ' ' << rope.getRopeRadius() << ' ' << rope.getRopeSlices()
         << ' ' << rope.getRigidity() << ' ' << rope.getCollision() << ' '
         << rope.getNumIterations() << ' ' << rope.getRadius() << ' ' << rope.getMass() << '\n';
    for (int i = 0; i < rope.getNumParticles(); i++) {
        vec3 p = rope.getParticlePosition(i);
        text << p.x << ' ' << p.y << ' ' << p.z << ' ' << rope.getParticleMass(i) << '\n';
    }
    for (int i = 0; i < rope.getNumLinearConstraints(); i++) {
        const auto &c = rope.getLinearConstraint(i);
        text << "l " << c.a << ' ' << c.b << ' ' << c.rest << '\n';
    }
    for (int i = 0; i < rope.getNumAngularConstraints(); i++) {
        const auto &c = rope.getAngularConstraint(i);
        text << "a " << c.corner << ' ' << c.next << ' ' << c.previous << ' ' << c.rest << '\n';
    }
    for (int i = 0; i < rope.getNumStrands(); i++) {
        text << "s";
        for (int k = 0; k < rope.getStrand(i).particles.size(); k++)
            text << ' ' << rope.getStrand(i).particles[k] << ':' << rope.getStrand(i).texcoords[k];
        text << '\n';
    }
    return text.str();
}

} // namespace

TEST_F(RopeTest, FilesAndStatesKeepTheRope) {
    BodyRope *rope = addRope(6);
    rope->setRigidity(0.25f);
    rope->setCollision(0);
    rope->setNumIterations(4);
    rope->setRadius(0.125f);
    rope->setMass(2.0f);
    rope->setParticleVelocity(1, vec3(1.0f, 2.0f, 3.0f));
    std::vector<int> ids = chain(rope, 0);
    // The break makes the saved rope less regular: two strands of 3 and 4 particles and seven
    // particles from six rings.
    rope->break_link(ids[2], ids[3]);
    const std::string summary = ropeSummary(*rope);

    Xml xml;
    ASSERT_TRUE(xml.parse(ropeElement(*rope).c_str()));
    BodyRope loaded;
    ASSERT_TRUE(loaded.loadWorld(&xml));
    EXPECT_EQ(ropeSummary(loaded), summary);

    // The state carries the body's id: it restores into the same body.
    const std::string bytes = stateBytes(*rope);
    rope->setRigidity(0.75f);
    // A second break, inside the first strand, brings the rope to three strands and eight
    // particles, so restoring has to shrink the arrays again and not just overwrite values.
    rope->break_link(ids[1], ids[2]);
    rope->setParticleVelocity(1, vec3(0.0f));
    ASSERT_TRUE(restoreBytes(*rope, bytes));
    EXPECT_EQ(ropeSummary(*rope), summary);
    EXPECT_EQ(rope->getParticleVelocity(1), vec3(1.0f, 2.0f, 3.0f));
    // Saving again must give the same bytes, which also covers fields that the summary leaves out.
    EXPECT_EQ(stateBytes(*rope), bytes);

    Buffer flags;
    ASSERT_TRUE(rope->save_flags(flags));
    // The buffer stands at its end after writing and has to be rewound before it can be read.
    flags.seekSet(0);
    BodyRope snapshot;
    ASSERT_TRUE(snapshot.restore_flags(flags));
    EXPECT_EQ(snapshot.getNumParticles(), rope->getNumParticles());
    EXPECT_EQ(snapshot.getNumStrands(), 2);
}

// Loading and restoring must be all or nothing: refused input leaves the rope as it was, with no
// part of the new data taken over.
TEST_F(RopeTest, BadFilesAndStatesChangeNothing) {
    BodyRope *rope = addRope(4);
    const std::string summary = ropeSummary(*rope);
    const std::string good = ropeElement(*rope);
    struct Case {
        const char *name;
        const char *from;
        const char *to;
    };
    // Each case rewrites one piece of the good element.
    const Case cases[] = {
        {"strand index", "<particles>0 1 2 3</particles>", "<particles>0 1 2 9</particles>"},
        {"strand size", "<rope num_particles=\"4\">", "<rope num_particles=\"5\">"},
        {"particle count", "num_particles=\"4\"><", "num_particles=\"7\"><"},
        {"linear count", "num_linear=\"3\"", "num_linear=\"4\""},
        {"slices", "<rope_slices>8</rope_slices>", "<rope_slices>129</rope_slices>"},
        {"negative slices", "<rope_slices>8</rope_slices>", "<rope_slices>-1</rope_slices>"},
        {"angle index", "num_angular=\"2\"><indices>", "num_angular=\"2\"><indices>-1 "},
    };
    // The cases break the element in different ways: a number beyond the particles, a count that
    // disagrees with its list, slices on either side of the range, and a -1 put in front of the
    // corner indices.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = good;
        size_t at = text.find(c.from);
        // If the file format changes and a pattern no longer occurs, this stops the test instead
        // of letting it load an unaltered element.
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, strlen(c.from), c.to);
        Xml xml;
        ASSERT_TRUE(xml.parse(text.c_str()));
        LogRecorder log;
        EXPECT_FALSE(rope->loadWorld(&xml));
        EXPECT_FALSE(log.errors.empty());
        EXPECT_EQ(ropeSummary(*rope), summary);
    }

    // Every cut-off state is refused and leaves the rope as it was.
    const std::string bytes = stateBytes(*rope);
    LogRecorder log;
    // Lengths go up by 7, which shares no factor with 4, so the cuts fall at varying places inside
    // the four-byte values and not just between them. The full length is never tried.
    for (size_t size = 0; size < bytes.size(); size += 7) {
        EXPECT_FALSE(restoreBytes(*rope, bytes.substr(0, size))) << size;
        EXPECT_EQ(ropeSummary(*rope), summary) << size;
    }
    // A strand that names a particle beyond the count.
    std::string bad = bytes;
    const int num_linear = rope->getNumLinearConstraints();
    const int num_angular = rope->getNumAngularConstraints();
    // Offset of the first particle number in the strand, for 12 bytes per link and 16 per corner.
    // With 3 links and 2 corners it is 4 + 36 + 4 + 32 + 16 = 92. It has to follow any change in
    // the layout of the state.
    const size_t strand = 4 + 12 * size_t(num_linear) + 4 + 16 * size_t(num_angular) + 8 + 4 + 4;
    int index = 40;
    // The offset points into a string of characters, so the number is copied bytewise instead of
    // being written through an int pointer.
    memcpy(&bad[strand], &index, 4);
    EXPECT_FALSE(restoreBytes(*rope, bad));
    EXPECT_EQ(ropeSummary(*rope), summary);
}

// A rope falling across a rigid box, and one falling on the floor beside a box, stepped on one
// thread and spread over the workers: the same particles and box to the bit. The rope's step
// reads and pushes the box it touches, so the two share one island.
TEST_F(RopeTest, TheThreadedStepMovesTheRopeTheSame) {
    ASSERT_EQ(CPUExt::init(4), 1);
    struct Case {
        const char *name;
        vec3 box_size;
        vec3 box_at;
        float rest_z;
        int resting;
    };
    // A particle of radius 0.1 rests at 1.1 on the box, whose top is at 1, and at 0.1 on the
    // floor. The rope is 9 * 0.25 = 2.25 long and the box only 2, so just five particles have to
    // lie on top, while beside the box all ten must reach the floor.
    const Case cases[] = {
        {"on the box", vec3(2.0f, 2.0f, 1.0f), vec3(0.0f, 0.0f, 0.5f), 1.1f, 5},
        {"beside the box", vec3(1.0f), vec3(0.0f, 5.0f, 0.6f), 0.1f, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string runs[2];
        for (int threaded : {0, 2}) {
            // Each run starts from an emptied scene and new physics, so nothing carries over from
            // the run before.
            ropes.clear();
            objects.clear();
            ThreadedSetting setting(threaded);
            makePhysics(4);
            host.frame_time = physics->getIFps();
            // Fixed ids, so that both runs order their islands and contacts alike.
            BodyDummy *floor = addFloor();
            EXPECT_EQ(floor->setID(99999), 1);
            EXPECT_EQ(floor->getObject()->setID(99999), 1);
            EXPECT_EQ(floor->getShape(0)->setID(99999), 1);
            BodyRigid *box = addBox(c.box_size, translate(c.box_at), 1.0f, 1000);
            EXPECT_EQ(box->getObject()->setID(100001), 1);
            EXPECT_EQ(box->getShape(0)->setID(200001), 1);
            BodyRope *rope = addRope(10, 8, 0.05f, 0.25f, vec3(-1.1f, 0.0f, 1.3f));
            EXPECT_EQ(rope->setID(1001), 1);
            EXPECT_EQ(ropes.back()->setID(100002), 1);
            rope->setNumIterations(4);
            rope->setRadius(0.1f);
            // The settings 0 and 2 select the entries 0 and 1.
            std::string &run = runs[threaded / 2];
            for (int s = 0; s < 90; s++)
                frame();
            for (int i = 0; i < rope->getNumParticles(); i++) {
                vec3 p = rope->getParticlePosition(i), v = rope->getParticleVelocity(i);
                // Takes the 12 bytes of x, y and z and no more. Comparing raw bytes is stricter
                // than comparing floats, as it even tells 0 from -0.
                run.append(reinterpret_cast<const char *>(&p.x), 12);
                run.append(reinterpret_cast<const char *>(&v.x), 12);
            }
            const mat4 &t = box->getTransform();
            run.append(reinterpret_cast<const char *>(t.mat), sizeof(t.mat));
            // Guards against an empty success: two runs in which the rope touched nothing would
            // agree as well.
            EXPECT_GT(rope->getNumContacts(), 0);
            int resting = 0;
            for (int i = 0; i < rope->getNumParticles(); i++)
                resting += std::fabs(rope->getParticlePosition(i).z - c.rest_z) < 0.05f;
            EXPECT_GE(resting, c.resting);
        }
        // Compared inside EXPECT_TRUE so that a failure doesn't print the raw bytes of both runs.
        EXPECT_TRUE(runs[0] == runs[1]) << "the particles differ";
    }
    // The scene of the last run is emptied before the worker threads are shut down.
    ropes.clear();
    objects.clear();
    CPUExt::shutdown();
}
