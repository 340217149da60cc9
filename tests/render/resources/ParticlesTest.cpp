/*
 * Checks how a particle system behaves over time: the limits its setters apply, how update()
 * splits a frame into sub-steps, when and where particles are born, how they move and die, and the
 * order in which it calls its world. TestParticles records each sub-step on its way to the real
 * simulate(), and RecordingWorld logs the callbacks. Most tests begin with makeQuiet(), whose
 * particles stay at their birthplace, so positions and counts can be worked out by hand. Where the
 * arithmetic or the random distribution itself is in question, the values go through a text file
 * to a Python script that judges them.
 */
#include "render/resources/Particles.h"

#include "tests/render/resources/ParticlesTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The base with the back end's slots filled and every sub-step recorded.
class TestParticles : public Particles {
public:
    int destroy_calls = 0;
    std::vector<float> steps;

    void destroy() override { destroy_calls++; }
    int render(const mat4 &, const vec3 &) override { return 2 * getNumParticles(); }
    void simulate(const Winds &winds, const Fields &fields, int substep, float ifps) override {
        // The length is noted before the base class runs, so steps holds the sub-steps in order
        // and their sum is the simulated time. Tests clear it between updates when they want the
        // count for one update.
        steps.push_back(ifps);
        Particles::simulate(winds, fields, substep, ifps);
    }
};

// A quiet emitter: no warming, fixed seed, enabled, particles that stay where they are born.
void makeQuiet(Particles &p, unsigned int seed = 7) {
    p.setSeed(seed);
    p.setWarming(0);
    p.setVelocity(0.0f, 0.0f);
    // A life of 100 s with no spread outlasts the runs that keep these settings, so the number of
    // particles is the number of births. Tests that need deaths or movement override this after
    // the call.
    p.setLife(100.0f, 0.0f);
    p.setEmitterEnabled(1);
}

// The state a seeded run must reproduce exactly, field by field (no padding bytes).
std::vector<uint32_t> motionFingerprint(const Particles &p) {
    std::vector<uint32_t> bits;
    auto add = [&](float f) {
        // The copy into an integer keeps the exact bits, so two runs match only if no rounding
        // differs anywhere. Taking the fields one at a time leaves out padding, whose contents are
        // not defined.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        bits.push_back(u);
    };
    auto add3 = [&](const vec3 &v) {
        add(v.x);
        add(v.y);
        add(v.z);
    };
    for (int i = 0; i < p.getNumParticles(); i++) {
        const Particles::Particle &q = p.getParticle(i);
        add3(q.position);
        add3(q.old_position);
        add3(q.axis);
        add3(q.velocity);
        for (float f : {q.angle, q.angular_velocity, q.radius, q.growth, q.life, q.life_scale})
            add(f);
        bits.push_back(uint32_t(q.texture_row));
    }
    bits.push_back(p.getSeed());
    return bits;
}

TEST(Particles, DefaultsAndSetterRules) {
    TestParticles p;
    EXPECT_EQ(p.getParticlesType(), OBJECT_PARTICLES_TYPE_BILLBOARD);
    EXPECT_EQ(p.getWarming(), 1);
    EXPECT_EQ(p.getSpawnRate(), 20.0f);
    EXPECT_EQ(p.getSpawnScale(), 1.0f);
    EXPECT_EQ(p.getRestitution(), 0.5f);
    EXPECT_EQ(p.isEmitterEnabled(), 0);
    EXPECT_EQ(p.isEmitterContinuous(), 1);
    EXPECT_EQ(p.getEmitterLimit(), 10000);
    EXPECT_TRUE(p.getEmitterSpread() == at(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p.getDurationMean(), 1e9f);
    EXPECT_EQ(p.getLifeSpread(), 0.5f);
    EXPECT_EQ(p.getAngleSpread(), 180.0f);
    EXPECT_EQ(p.getMemoryUsage(), 0u);

    p.setSpawnRate(-3.0f);
    p.setSpawnScale(2.0f);
    p.setPhysicalMass(-1.0f);
    p.setRoughness(-0.5f);
    p.setEmitterLimit(-4);
    p.setEmitterSize(at(-1.0f, 2.0f, -3.0f));
    p.setLife(-1.0f, 0.25f);
    // The mean is raised to the smallest allowed value, 1e-6, while the spread is stored as given,
    // even when it is negative. Code that draws from mean and spread therefore has to cope with a
    // negative spread.
    p.setRadius(0.0f, -2.0f);
    p.setDelay(-1.0f, 3.0f);
    EXPECT_EQ(p.getSpawnRate(), 0.0f);
    EXPECT_EQ(p.getSpawnScale(), 1.0f);
    EXPECT_EQ(p.getPhysicalMass(), 0.0f);
    EXPECT_EQ(p.getRoughness(), 0.0f);
    EXPECT_EQ(p.getEmitterLimit(), 0);
    EXPECT_TRUE(p.getEmitterSize() == at(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(p.getLifeMean(), 1e-6f);
    EXPECT_EQ(p.getLifeSpread(), 0.25f);
    EXPECT_EQ(p.getRadiusMean(), 1e-6f);
    EXPECT_EQ(p.getRadiusSpread(), -2.0f);
    EXPECT_EQ(p.getDelayMean(), 0.0f);
    EXPECT_EQ(p.getDelaySpread(), 3.0f);
}

TEST(Particles, ForcesAndDeflectorsAreEditedByIndex) {
    TestParticles p;
    EXPECT_EQ(p.addForce(), 0);
    EXPECT_EQ(p.addForce(), 1);
    p.setForceAttractor(1, 5.0f);
    p.setForceRadius(0, -1.0f);
    p.setForceAttenuation(0, 0.0f);
    EXPECT_EQ(p.getForceRadius(0), 0.0f);
    EXPECT_EQ(p.getForceAttenuation(0), 1e-6f);
    EXPECT_EQ(p.isForceAttached(1), 1);
    // Indices above a removed force move down by one: force 1, with its attractor of 5, is found
    // at index 0 afterwards. An index kept from before a removal may name another force.
    p.removeForce(0);
    ASSERT_EQ(p.getNumForces(), 1);
    EXPECT_EQ(p.getForceAttractor(0), 5.0f);

    EXPECT_EQ(p.addDeflector(), 0);
    EXPECT_EQ(p.getDeflectorRestitution(0), 0.85f);
    EXPECT_TRUE(p.getDeflectorSize(0) == at(1.0f, 1.0f, 0.0f));
    p.setDeflectorRestitution(0, 3.0f);
    p.setDeflectorSize(0, at(-1.0f, 4.0f, 1.0f));
    EXPECT_EQ(p.getDeflectorRestitution(0), 1.0f);
    // The components are limited one by one, so a negative x becomes 0 while y and z keep their
    // values.
    EXPECT_TRUE(p.getDeflectorSize(0) == at(0.0f, 4.0f, 1.0f));
    p.removeDeflector(0);
    EXPECT_EQ(p.getNumDeflectors(), 0);
}

TEST(Particles, SubStepsAreAtMostOneThirtiethOfASecond) {
    // The number of sub-steps is the time divided by 1/30 s and rounded up, with at least one even
    // for a zero-length frame. 0.1 s gives 3, and a warmed first frame of 1/60 + 1.5 s gives 45.5,
    // so 46.
    struct Case {
        float ifps;
        int warming;
        int substeps;
    } cases[] = {
        {0.0f, 0, 1},
        {0.1f, 0, 3},
        {FRAME, 0, 1},
        // Warming with life (1, 0.5) runs the frame plus 1.5 s.
        {FRAME, 1, 46},
    };
    for (const Case &c : cases) {
        TestParticles p;
        p.setWarming(c.warming);
        p.update(c.ifps);
        ASSERT_EQ(int(p.steps.size()), c.substeps) << c.ifps << " " << c.warming;
        float sum = 0.0f;
        for (float step : p.steps) {
            EXPECT_LE(step, Particles::MAX_STEP);
            sum += step;
        }
        EXPECT_NEAR(sum, c.ifps + (c.warming ? 1.5f : 0.0f), 1e-5f);
        // Cleared so that the second update is counted alone. It must be back to the plain number
        // for the frame, 3 or 1, without the 1.5 s of warming.
        p.steps.clear();
        p.update(c.ifps);
        EXPECT_EQ(int(p.steps.size()), c.ifps > 0.05f ? 3 : 1) << "warming only once";
    }
}

TEST(Particles, WarmingOfAHugeLifeIsBounded) {
    TestParticles p;
    // At 1/30 s a step, warming over a life of 1e7 s would take 300 million sub-steps. The cap
    // keeps the first update from hanging.
    p.setLife(1e7f, 0.0f);
    p.update(FRAME);
    EXPECT_EQ(int(p.steps.size()), Particles::MAX_WARMING_STEPS);
}

// A spread whose range overflows to infinity can never draw a positive life or radius: the
// particle takes the mean instead of drawing for ever. Rates beyond int spawn the limit.
TEST(Particles, HugeSpreadsAndRatesStillSpawn) {
    TestParticles p;
    makeQuiet(p);
    // The range from -2e38 to 2e38 is 4e38 wide, more than the largest float of about 3.4e38, so
    // it becomes infinite. Without a way out, drawing until a positive value turned up would not
    // end.
    p.setLife(2.0f, -2e38f);
    p.setRadius(0.5f, -2e38f);
    p.setSpawnRate(1e30f);
    p.setEmitterLimit(3);
    p.update(FRAME);
    ASSERT_EQ(p.getNumParticles(), 3);
    // Radius and life fall back to their means of 0.5 and 2. The life is already one frame
    // shorter, because a new particle is advanced in the frame of its birth. The count of 3 is the
    // emitter limit, as a rate of 1e30 asks for far more.
    EXPECT_EQ(p.getParticle(0).radius, 0.5f);
    EXPECT_NEAR(p.getParticle(0).life, 2.0f - FRAME, 1e-6f);
}

TEST(Particles, RateTwentyAtSixtyUpdatesSpawnsEveryThirdUpdate) {
    TestParticles p;
    makeQuiet(p);
    std::vector<int> births;
    for (int i = 1; i <= 12; i++) {
        int before = p.getNumParticles();
        p.update(FRAME);
        if (p.getNumParticles() > before)
            births.push_back(i);
    }
    // At 20 per second an update of 1/60 s earns a third of a particle. The fractions are carried
    // over and reach a whole particle at the third update, then again every three updates.
    EXPECT_EQ(births, (std::vector<int>{3, 6, 9, 12}));
}

TEST(Particles, SetPeriodSilencesTheNextSubStep) {
    TestParticles p;
    makeQuiet(p);
    p.setSpawnRate(600.0f);
    p.update(FRAME);
    int born = p.getNumParticles();
    EXPECT_EQ(born, 10);
    // A period of zero length is still a change of period, and it costs the following update its
    // births. 600 per second gives 10 particles before it, none right after it, and births again
    // in the update after that.
    p.setPeriod(0.0f, 0.0f);
    p.update(FRAME);
    EXPECT_EQ(p.getNumParticles(), born);
    p.update(FRAME);
    EXPECT_GT(p.getNumParticles(), born);
}

TEST(Particles, EmitterLimitCapsEachSubStep) {
    for (int limit : {0, 5}) {
        TestParticles p;
        makeQuiet(p);
        p.setSpawnRate(1000.0f);
        p.setEmitterLimit(limit);
        p.update(0.1f);
        // The limit holds for a sub-step, not for the number of particles alive. 0.1 s runs as
        // three sub-steps that would each like about 33 births; with a limit of 5 they give 3 * 5
        // = 15, and with 0 they give none.
        EXPECT_EQ(p.getNumParticles(), 3 * limit);
    }
}

TEST(Particles, DelayHoldsTheEmitterBack) {
    TestParticles p;
    makeQuiet(p);
    // makeQuiet() has already enabled the emitter, so it is switched off, given its delay and
    // switched on again. The delay of 0.05 s is three frames of 1/60 s, which is why the first
    // births are expected in the fourth update.
    p.setEmitterEnabled(0);
    p.setDelay(0.05f, 0.0f);
    p.setSpawnRate(600.0f);
    p.setEmitterEnabled(1);
    p.update(FRAME);
    p.update(FRAME);
    p.update(FRAME);
    EXPECT_EQ(p.getNumParticles(), 0);
    p.update(FRAME);
    EXPECT_GT(p.getNumParticles(), 0);
}

TEST(Particles, SparksSpawnByVelocityOverThreshold) {
    TestParticles p;
    makeQuiet(p);
    p.setEmitterEnabled(0);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_SPARK);
    p.setSpawnRate(10.0f);
    p.setSpawnThreshold(2.0f);
    p.addEmitterSpark(at(5.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 1.0f), at(1.0f, 0.0f, 0.0f));
    p.addEmitterSpark(at(0.0f, 5.0f, 0.0f), at(1.0f, 0.0f, 0.0f), at(0.0f, 4.0f, 0.0f));
    p.update(FRAME);
    EXPECT_EQ(p.getNumParticles(), 0);
    EXPECT_EQ(p.getNumEmitterSparks(), 2) << "disabled: sparks stay pending";
    // The bounds must take in sparks that are still waiting, though no particle exists yet.
    // Otherwise a system with nothing but pending sparks could be missed by code that goes by its
    // bounds.
    EXPECT_TRUE(p.getBoundBox().inside(at(0.0f, 5.0f, 0.0f)));

    p.setEmitterEnabled(1);
    p.update(0.1f);
    // The first spark's speed of 1 is half the threshold of 2 and gives half the rate, 5
    // particles. The second's speed of 4 is above the threshold and gives the full rate of 10, not
    // 20. The sparks are used up by this, so nothing is left pending.
    ASSERT_EQ(p.getNumParticles(), 15);
    EXPECT_EQ(p.getNumEmitterSparks(), 0);
    int first = 0;
    // The exact comparison with 5.0f works because the particles stay where they were born. It
    // counts the births that belong to the first spark.
    for (int i = 0; i < 15; i++)
        first += p.getParticlePosition(i).x == 5.0f;
    EXPECT_EQ(first, 5);
}

TEST(Particles, ContinuousEmitterSpreadsBirthsAlongTheMove) {
    TestParticles p;
    makeQuiet(p);
    p.setSpawnRate(240.0f);
    // An update of zero length comes before the move, so the emitter has been updated at the
    // origin and the step to x = 1 falls between two updates. The four births of the next frame
    // are then spread over that step, at x = 0, 0.25, 0.5 and 0.75.
    p.update(0.0f);
    p.setTransform(translation(at(1.0f, 0.0f, 0.0f)));
    p.update(FRAME);
    ASSERT_EQ(p.getNumParticles(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(p.getParticlePosition(i).x, 0.25f * float(i));
}

TEST(Particles, LateBirthsAreAdvancedOnlyOverTheRestOfTheFrame) {
    TestParticles p;
    makeQuiet(p);
    p.setSpawnRate(240.0f);
    p.setVelocity(6.0f, 0.0f);
    // With no spread, all particles leave along the given direction at a speed of 6, which makes x
    // a measure of the time each one has been moving.
    p.setEmitterSpread(vec3());
    p.setEmitterDirection(at(1.0f, 0.0f, 0.0f));
    p.update(0.0f);
    p.update(FRAME);
    // A full frame covers 6 / 60 = 0.1. The births are a quarter of a frame apart, so the
    // particles have moved 0.1, 0.075, 0.05 and 0.025 by the end. Advancing all of them by the
    // whole frame would bunch them up at 0.1.
    ASSERT_EQ(p.getNumParticles(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(p.getParticlePosition(i).x, 6.0f * FRAME * (1.0f - 0.25f * float(i)), 1e-6f);
}

TEST(Particles, ShiftEmitterSpawnsByDistanceMoved) {
    TestParticles p;
    makeQuiet(p);
    // In this mode the rate counts particles per unit of distance and not per second. Standing
    // still gives none however long it lasts, and the move of length 1 gives 10. The last update
    // shows that the same move is not counted twice.
    p.setEmitterShift(1);
    p.setSpawnRate(10.0f);
    p.update(FRAME);
    p.update(FRAME);
    EXPECT_EQ(p.getNumParticles(), 0);
    p.setTransform(translation(at(0.0f, 1.0f, 0.0f)));
    p.update(FRAME);
    EXPECT_EQ(p.getNumParticles(), 10);
    p.update(FRAME);
    EXPECT_EQ(p.getNumParticles(), 10);
}

// Particles born along a move in one frame lie at increasing x in spawn order.
bool inSpawnOrder(const Particles &p) {
    // Equal positions count as out of order. Zero or one particle is in order, so callers check
    // the count as well.
    for (int i = 1; i < p.getNumParticles(); i++)
        if (p.getParticlePosition(i).x <= p.getParticlePosition(i - 1).x)
            return false;
    return true;
}

TEST(Particles, ChainsKeepTheirOrderWhenParticlesDie) {
    for (int type : {OBJECT_PARTICLES_TYPE_CHAIN, OBJECT_PARTICLES_TYPE_BILLBOARD}) {
        TestParticles p;
        makeQuiet(p);
        p.setParticlesType(type);
        p.setLife(1.0f, 0.9f);
        p.setSpawnRate(60.0f * 30.0f);
        p.update(0.0f);
        p.setTransform(translation(at(1.0f, 0.0f, 0.0f)));
        // 1800 per second gives 30 births in this frame, spread along the move to x = 1, so x
        // rises with the order of birth.
        p.update(FRAME);
        p.setEmitterEnabled(0);
        ASSERT_EQ(p.getNumParticles(), 30);
        ASSERT_TRUE(inSpawnOrder(p));
        for (int i = 0; i < 60; i++)
            p.update(FRAME);
        EXPECT_GT(p.getNumParticles(), 0);
        EXPECT_LT(p.getNumParticles(), 30);
        // The lives spread around 1 s and the 60 updates last 1 s, so some particles have died and
        // some remain. Chains must close the gaps without reordering, since their neighbours are
        // joined by geometry. For billboards the test expects the order to be broken, so their
        // removal doesn't keep it.
        EXPECT_EQ(inSpawnOrder(p), type == OBJECT_PARTICLES_TYPE_CHAIN) << type;
    }
}

void configureBusy(Particles &p) {
    // The spreads on rotation, growth, period and duration, together with the box emitter and the
    // random orientation, draw from the seeded generator in many places. A change in the order or
    // number of those draws shows up as a different run.
    p.setSeed(12345);
    p.setEmitterEnabled(1);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_BOX);
    p.setEmitterSize(at(1.0f, 2.0f, 3.0f));
    p.setParticlesType(OBJECT_PARTICLES_TYPE_RANDOM);
    p.setSpawnRate(300.0f);
    p.setGravity(at(0.0f, 0.0f, -9.8f));
    p.setLinearDamping(0.3f);
    p.setRotation(10.0f, 5.0f);
    p.setGrowth(0.1f, 0.05f);
    p.setVariationX(1);
    p.setPeriod(0.2f, 0.1f);
    p.setDuration(0.3f, 0.1f);
    int f = p.addForce();
    p.setForceRadius(f, 3.0f);
    p.setForceAttractor(f, -2.0f);
    p.setForceRotator(f, 1.5f);
}

TEST(Particles, SeededSystemRepeatsBitForBit) {
    std::vector<uint32_t> runs[2];
    for (auto &run : runs) {
        TestParticles p;
        configureBusy(p);
        for (int i = 0; i < 90; i++) {
            p.setTransform(translation(at(0.01f * float(i), 0.0f, 0.0f)));
            // Every seventh frame lasts 0.05 s, which is 1.5 times the longest step and runs as
            // two sub-steps. The runs must agree across split frames as well as plain ones.
            p.update(i % 7 == 0 ? 0.05f : FRAME);
        }
        ASSERT_GT(p.getNumParticles(), 0);
        run = motionFingerprint(p);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// Records every callback with its arguments.
class RecordingWorld : public ParticlesWorldBase {
public:
    std::vector<std::string> calls;
    int points = 0;

    void syncEmitters(int spawn) override { calls.push_back("sync " + std::to_string(spawn)); }
    int getWinds(VectorStack<Wind, 128> &winds) override {
        calls.push_back("winds");
        Wind wind = {};
        // With an identity transform and a size of 100 in each direction, the box covers the whole
        // test scene, so the wind acts on the particles wherever they are.
        wind.itransform.setIdentity();
        wind.size = at(100.0f, 100.0f, 100.0f);
        wind.velocity = at(3.0f, 0.0f, 0.0f);
        wind.coefficient = 1.0f;
        winds.append(wind);
        return 1;
    }
    int getForces(VectorStack<Force, 128> &) override {
        calls.push_back("forces");
        return 0;
    }
    int getIntersection(const vec3 &, const vec3 &, Intersection &) override {
        calls.push_back("intersection");
        return 0;
    }
    int getContacts(const vec3 &, const vec3 &, float, VectorStack<Contact, 128> &,
                    float) override {
        calls.push_back("contacts");
        return 0;
    }
    int getEmitterPoint(vec3 &position, vec3 &normal, vec3 &velocity) override {
        calls.push_back("point");
        position = at(float(points), 0.0f, 0.0f);
        normal = at(0.0f, 0.0f, 1.0f);
        // The first, third and later odd-numbered calls give a speed of 2, the calls between them
        // 0.5. With a threshold of 1 half of the points are turned down, and the number of
        // callbacks stays apart from the number of births.
        velocity = at(0.0f, 0.0f, points % 2 ? 0.5f : 2.0f);
        points++;
        return 1;
    }
};

TEST(Particles, WorldCallbacksComeInOrder) {
    RecordingWorld world;
    TestParticles p;
    makeQuiet(p);
    p.setWorld(&world);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_RANDOM);
    p.setSpawnThreshold(1.0f);
    p.setSpawnRate(180.0f);
    p.update(0.1f);
    // 0.1 s runs as three sub-steps, and 180 per second asks for 6 points in each. The log has 6
    // points, one sync and then 12 points, so the emitters are synced after the first sub-step and
    // not again in this update. Of the 18 points 9 pass the threshold.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"point", "point", "point", "point", "point",
                                                     "point", "sync 1", "point", "point", "point",
                                                     "point", "point", "point", "point", "point",
                                                     "point", "point", "point", "point"}));
    // Every second point is below the threshold; the source's velocity is added.
    ASSERT_EQ(p.getNumParticles(), 9);
    EXPECT_NEAR(p.getParticleVelocity(0).z, 2.0f, 1e-6f);

    // The first log holds no request for winds or forces. Once a mass is set they are fetched,
    // ahead of the sync. The sync now passes 0 because the emitter is off.
    world.calls.clear();
    p.setEmitterEnabled(0);
    p.setPhysicalMass(1.0f);
    p.update(FRAME);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"winds", "forces", "sync 0"}));
    EXPECT_GT(p.getParticleVelocity(0).x, 0.0f) << "the wind drags the particles along";
}

TEST(Particles, EmitterRandomWithoutWorldSpawnsNothing) {
    TestParticles p;
    makeQuiet(p);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_RANDOM);
    // This emitter type takes its points from the world. With no world set, a whole second of
    // updates must pass without a birth and without a crash.
    p.update(1.0f);
    EXPECT_EQ(p.getNumParticles(), 0);
}

std::string oracle(const std::string &mode, const std::string &text) {
    std::string path = testing::TempDir() + "particles_" + mode + ".txt";
    // The stream is closed at the end of the statement, so the script reads a finished file. An
    // empty return value means that the script ended with status 0; otherwise its output and
    // status become the failure message.
    std::ofstream(path) << text;
    ProcessResult r = runProgram({"/usr/bin/python3", scriptPath("particles_oracle.py"), mode, path},
                                 {.errors_too = true});
    return r.status == 0 ? std::string() : r.output + " (status " + std::to_string(r.status) + ")";
}

std::string line(const char *name, const vec3 &a, const vec3 &b) {
    char text[256];
    snprintf(text, sizeof(text), "%s %.9g %.9g %.9g %.9g %.9g %.9g\n", name, a.x, a.y, a.z, b.x,
             b.y, b.z);
    return text;
}

TEST(Particles, MotionMatchesTheClosedForm) {
    struct Case {
        float damping;
        vec3 gravity;
    } cases[] = {
        {0.0f, at(0.0f, 0.0f, -9.8f)},
        {1.5f, vec3()},
        {0.7f, at(1.0f, 2.0f, -3.0f)},
    };
    for (const Case &c : cases) {
        TestParticles p;
        makeQuiet(p);
        p.setVelocity(2.0f, 0.0f);
        p.setSpawnRate(300.0f);
        p.setGravity(c.gravity);
        p.setLinearDamping(c.damping);
        p.update(FRAME);
        p.setEmitterEnabled(0);
        // Five particles: four fill a group of lanes, the last a short group of its own.
        ASSERT_EQ(p.getNumParticles(), 5);
        std::string starts;
        // The starting values are taken after the frame of birth, when each particle has already
        // been advanced over a different part of it. The closed form then begins from equal terms
        // and covers exactly the 30 whole steps that follow.
        for (int i = 0; i < 5; i++)
            starts += line("start", p.getParticlePosition(i), p.getParticleVelocity(i));
        const int n = 30;
        for (int i = 0; i < n; i++)
            p.update(FRAME);
        char head[256];
        snprintf(head, sizeof(head), "damping %.9g\nstep %.9g %d\ngravity %.9g %.9g %.9g\n",
                 c.damping, FRAME, n, c.gravity.x, c.gravity.y, c.gravity.z);
        std::string text = head + starts;
        for (int i = 0; i < 5; i++)
            text += line("end", p.getParticlePosition(i), p.getParticleVelocity(i));
        EXPECT_EQ(oracle("motion", text), "") << c.damping;
    }
}

std::string hexFloats(const char *name, std::initializer_list<float> values) {
    std::string text = name;
    char number[32];
    for (float v : values) {
        // %a writes a float in hexadecimal, so the script gets the exact bits. Rounded decimals
        // would blur the last digit, which is what the comparison is about.
        snprintf(number, sizeof(number), " %a", double(v));
        text += number;
    }
    return text + "\n";
}

std::string particleValues(const char *name, const Particles::Particle &q) {
    return hexFloats(name, {q.position.x, q.position.y, q.position.z, q.velocity.x, q.velocity.y,
                            q.velocity.z, q.angle, q.angular_velocity, q.radius, q.growth, q.life});
}

// A force, two wind boxes and a force field on particles that take every branch (at the force, on
// its axis, beyond its radius, outside a wind box, on its face, NaN), in a full group of
// four, a short one and a second block: every value must be the bits of plain float32
// arithmetic done particle by particle.
TEST(Particles, ForcesWindsAndFieldsMatchFloat32Arithmetic) {
    PlacedParticles p;
    // These are the factors by which damping shrinks linear velocity, angular velocity and growth
    // over one step: exp(-damping * dt). They are worked out once here and passed on, so the
    // script doesn't depend on its own exp() giving the same last bit.
    const float dt = FRAME, kl = std::exp(-0.3f * dt), ka = std::exp(-0.5f * dt);
    const float kg = std::exp(-0.2f * dt);
    const vec3 gravity = at(0.5f, -1.0f, -9.8f);
    p.setLinearDamping(0.3f);
    p.setAngularDamping(0.5f);
    p.setGrowthDamping(0.2f);
    p.setGravity(gravity);
    p.setPhysicalMass(2.0f);
    const int f = p.addForce();
    p.setForceAttached(f, 0);
    p.setForceTransform(f, translation(at(1.0f, 2.0f, 3.0f)));
    p.setForceRadius(f, 12.0f);
    p.setForceAttractor(f, 0.7f);
    p.setForceRotator(f, 1.3f);
    // This test calls simulate() directly and not through update(), so the forces have to be
    // prepared by hand, after their settings are final.
    p.runForces();

    Particles::Winds winds;
    ParticlesWorldBase::Wind wind = {};
    mat4 rotation;
    rotation.setRotate(at(0.2f, 0.3f, 1.0f), 35.0f);
    wind.itransform = rotation * translation(at(-1.0f, 0.5f, 2.0f));
    wind.size = at(6.0f, 5.0f, 4.0f);
    wind.velocity = at(3.0f, -1.0f, 0.5f);
    wind.coefficient = 0.3f;
    winds.append(wind);
    ParticlesWorldBase::Wind square = wind;
    // Without the rotation, this box is centred at (1, -0.5, -2), the negative of the translation,
    // and reaches x = 1 + 6 = 7. The particle placed at (7, -0.5, -2) below is therefore exactly
    // on its face, where rounding in a rotated box would make the outcome uncertain.
    square.itransform = translation(at(-1.0f, 0.5f, 2.0f));
    winds.append(square);
    Particles::Fields fields;
    fields.append({at(-2.0f, 0.0f, 1.0f), at(0.6f, 0.8f, 0.0f), 0.125f, 2.5f, -0.4f, 0.9f});

    // In order: at the force's centre, on its axis, beyond its radius of 12, not a number, at the
    // field's centre, and 11.5 from the force, just inside. The NaN shares the first group of four
    // with ordinary particles, so their values also show that it doesn't spread to its neighbours.
    const vec3 special[] = {at(1.0f, 2.0f, 3.0f), at(1.0f, 2.0f, 9.0f),  at(30.0f, 0.0f, 0.0f),
                            at(NAN, 0.0f, 0.0f),  at(-2.0f, 0.0f, 1.0f), at(12.5f, 2.0f, 3.0f)};
    for (const vec3 &position : special)
        p.place(position);
    // On the second wind box's face: inside, as a point at the half size is.
    p.place(at(7.0f, -0.5f, -2.0f));
    for (int i = 0; i < 12; i++)
        p.place(at(float(i % 4) * 2.5f - 4.0f, float(i / 4) * 3.0f - 3.0f, 0.7f * float(i)));
    for (int i = 0; i < p.getNumParticles(); i++) {
        Particles::Particle &q = p.particle(i);
        q.velocity = at(0.1f * float(i), -0.2f, 0.3f * float(i % 3));
        q.angular_velocity = 0.25f * float(i);
        q.growth = 0.01f * float(i);
    }
    ASSERT_EQ(p.getNumParticles(), 19);

    // The step divided by the mass of 2. The world's force field is passed to the script with this
    // value, while the system's own force gets the plain dt, so its pull does not depend on the
    // mass.
    const float im = dt * 0.5f;
    std::string text = hexFloats("step", {dt, im, kl, ka, kg, gravity.x, gravity.y, gravity.z});
    const vec3 fp = p.getForceTransform(f).getColumn3(3);
    // The axis is (0, 0, 1) because the force's transform is a pure translation, and the radius of
    // 12 is passed as its inverse. The field further down has the same layout, with 0.125 standing
    // for a radius of 8.
    text += hexFloats("force",
                      {fp.x, fp.y, fp.z, 0.0f, 0.0f, 1.0f, 1.0f / 12.0f, 1.0f, 0.7f, 1.3f, dt});
    for (const ParticlesWorldBase::Wind &w : winds) {
        const mat4 &m = w.itransform;
        text +=
            hexFloats("wind", {m.element(0, 0), m.element(0, 1), m.element(0, 2), m.element(0, 3),
                               m.element(1, 0), m.element(1, 1), m.element(1, 2), m.element(1, 3),
                               m.element(2, 0), m.element(2, 1), m.element(2, 2), m.element(2, 3),
                               6.0f, 5.0f, 4.0f, 3.0f, -1.0f, 0.5f, 0.3f});
    }
    text +=
        hexFloats("force", {-2.0f, 0.0f, 1.0f, 0.6f, 0.8f, 0.0f, 0.125f, 2.5f, -0.4f, 0.9f, im});
    for (int i = 0; i < p.getNumParticles(); i++)
        text += particleValues("in", p.getParticle(i));
    p.simulate(winds, fields, 0, dt);
    // No particle may have died, as the script needs an output line for each input line.
    ASSERT_EQ(p.getNumParticles(), 19);
    for (int i = 0; i < p.getNumParticles(); i++)
        text += particleValues("out", p.getParticle(i));
    EXPECT_EQ(oracle("forces", text), "");
}

TEST(Particles, SpawnDirectionsAndLivesFollowTheirDistributions) {
    TestParticles p;
    makeQuiet(p);
    p.setLife(1.0f, 0.5f);
    p.setVelocity(2.0f, 1.0f);
    p.setSpawnRate(5000.0f * 60.0f);
    p.update(FRAME);
    // 300000 per second over 1/60 s gives 5000 births in one frame, below the default emitter
    // limit of 10000, so none are cut off.
    ASSERT_EQ(p.getNumParticles(), 5000);
    std::string text = "life 1 0.5\n";
    char row[160];
    for (int i = 0; i < p.getNumParticles(); i++) {
        const Particles::Particle &q = p.getParticle(i);
        // The life at birth is recovered from life_scale, which is 65535 divided by it. The life
        // field itself can't be used, because part of the first frame has already been taken off.
        snprintf(row, sizeof(row), "p %.9g %.9g %.9g %.9g\n", 65535.0f / q.life_scale,
                 q.velocity.x, q.velocity.y, q.velocity.z);
        text += row;
    }
    EXPECT_EQ(oracle("spawn", text), "");
}

} // namespace
