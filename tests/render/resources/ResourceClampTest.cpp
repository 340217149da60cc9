// NaN and the infinities through every clamping setter of the render resources, which scripts,
// files and saved states reach: a NaN takes the lower bound, an infinity the nearer one (itself
// where the range is open), so no NaN setting spreads into what is computed from it.
#include "render/resources/Clouds.h"
#include "render/resources/Grass.h"
#include "render/resources/Particles.h"
#include "render/resources/Terrain.h"

#include "corelib/Buffer.h"
#include "tests/render/resources/AnimatedMesh.h"
#include "tests/render/resources/GrassTestUtil.h"
#include "tests/render/resources/ParticlesTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One clamping setter: how to give it a float, how to read back what it stored, and its range.
struct ResourceClampSetter {
    // Printed when a check fails; every row shares the same expectation, so this text is what
    // tells which setter broke.
    std::string name;
    std::function<void(float)> set;
    // Reads back the one value that set changed. Where the setter takes a vector, both work on the
    // same component, such as y for the emitter spread.
    std::function<float()> get;
    // low is expected after a NaN or negative infinity, high after positive infinity. Both are
    // compared exactly, so they must be the very floats the setter clamps to.
    float low, high;
};

// Owns one object of each resource under test. The table from setters() works on these members, so
// what one row stores is still there when the next row runs.
class ResourceClamp : public testing::Test {
protected:
    // Creates what the rows address by index: force 0, deflector 0 and an animated instance of the
    // mesh. A failed ASSERT here makes gtest skip the test body, so no row runs on a half-built
    // fixture.
    void SetUp() override {
        particles.addForce();
        particles.addDeflector();
        AnimatedMesh::buildChain(mesh, 2);
        ASSERT_EQ(mesh.attach(AnimatedMesh::chainAnimation("walk", 2, 4)), 0);
        // Has to come before setAnimation(), which takes the instance number; the weight row and
        // the restore test use the same number.
        instance = mesh.addInstance();
        ASSERT_EQ(mesh.setAnimation("walk", instance), 1);
    }

    std::vector<ResourceClampSetter> setters();

    Clouds clouds;
    RecordingGrass grass;
    PlacedParticles particles;
    AnimatedMesh mesh;
    int instance = -1;
    // The last argument, 50, is also the upper bound that the "terrain height" row expects, so the
    // two change together. That row's sample (3, 5) lies inside the 257 by 257 grid.
    Terrain terrain{257, 257, 1.0f, 50.0f};
};

// Upper bound of a range without an upper end. Infinity compares equal to itself, so such a row
// passes only if the setter keeps the infinity; a cap at the largest finite float would fail.
constexpr float OPEN = INFINITY;

std::vector<ResourceClampSetter> ResourceClamp::setters() {
    // Through these references the names are looked up in the base classes, so a member of a test
    // helper that hides a setter is not picked up.
    Particles &p = particles;
    Grass &g = grass;
    // Puts the tested value in x and an ordinary 1 in the other components; the rows read back x
    // alone.
    auto lane = [](float v) { return vec4(v, 1.0f, 1.0f, 1.0f); };
    // Setters that take a mean with a second argument get 0 for the latter, and just the mean is
    // checked. A lower bound of 1e-6f marks a value that must stay above zero: "grass step" turns
    // a NaN into 1e-6f, not 0.
    return {
        {"clouds humidity", [&](float v) { clouds.setHumidity(v); },
         [&] { return clouds.getHumidity(); }, 0.0f, 1.0f},
        {"clouds transition", [&](float v) { clouds.setTransition(v); },
         [&] { return clouds.getTransition(); }, 0.0f, 1.0f},
        {"clouds extinction", [&](float v) { clouds.setExtinction(v); },
         [&] { return clouds.getExtinction(); }, 0.0f, 1.0f},

        {"grass size x", [&](float v) { g.setSizeX(v); }, [&] { return g.getSizeX(); }, 0.0f, OPEN},
        {"grass size y", [&](float v) { g.setSizeY(v); }, [&] { return g.getSizeY(); }, 0.0f, OPEN},
        {"grass step", [&](float v) { g.setStep(v); }, [&] { return g.getStep(); }, 1e-6f, OPEN},
        {"grass density", [&](float v) { g.setDensity(v); }, [&] { return g.getDensity(); }, 0.0f,
         OPEN},
        {"grass threshold", [&](float v) { g.setThreshold(v); }, [&] { return g.getThreshold(); },
         0.0f, 1.0f},
        {"grass angle", [&](float v) { g.setAngle(v); }, [&] { return g.getAngle(); }, 0.0f, 1.0f},
        {"grass min height", [&](float v) { g.setMinHeight(lane(v), vec4(0.0f)); },
         [&] { return g.getMinHeightMean().x; }, 1e-6f, OPEN},
        {"grass max height", [&](float v) { g.setMaxHeight(lane(v), vec4(0.0f)); },
         [&] { return g.getMaxHeightMean().x; }, 1e-6f, OPEN},
        {"grass aspect", [&](float v) { g.setAspect(lane(v), vec4(0.0f)); },
         [&] { return g.getAspectMean().x; }, 1e-6f, OPEN},
        {"grass min fade distance", [&](float v) { g.setMinFadeDistance(v); },
         [&] { return g.getMinFadeDistance(); }, 0.0f, OPEN},
        {"grass max fade distance", [&](float v) { g.setMaxFadeDistance(v); },
         [&] { return g.getMaxFadeDistance(); }, 0.0f, OPEN},

        {"particles spawn rate", [&](float v) { p.setSpawnRate(v); },
         [&] { return p.getSpawnRate(); }, 0.0f, OPEN},
        {"particles spawn scale", [&](float v) { p.setSpawnScale(v); },
         [&] { return p.getSpawnScale(); }, 0.0f, 1.0f},
        {"particles spawn threshold", [&](float v) { p.setSpawnThreshold(v); },
         [&] { return p.getSpawnThreshold(); }, 0.0f, OPEN},
        {"particles physical mass", [&](float v) { p.setPhysicalMass(v); },
         [&] { return p.getPhysicalMass(); }, 0.0f, OPEN},
        {"particles length stretch", [&](float v) { p.setLengthStretch(v); },
         [&] { return p.getLengthStretch(); }, 0.0f, OPEN},
        {"particles linear damping", [&](float v) { p.setLinearDamping(v); },
         [&] { return p.getLinearDamping(); }, 0.0f, OPEN},
        {"particles angular damping", [&](float v) { p.setAngularDamping(v); },
         [&] { return p.getAngularDamping(); }, 0.0f, OPEN},
        {"particles growth damping", [&](float v) { p.setGrowthDamping(v); },
         [&] { return p.getGrowthDamping(); }, 0.0f, OPEN},
        {"particles restitution", [&](float v) { p.setRestitution(v); },
         [&] { return p.getRestitution(); }, 0.0f, 1.0f},
        {"particles roughness", [&](float v) { p.setRoughness(v); },
         [&] { return p.getRoughness(); }, 0.0f, 1.0f},
        {"particles emitter size", [&](float v) { p.setEmitterSize(vec3(v, 1.0f, 1.0f)); },
         [&] { return p.getEmitterSize().x; }, 0.0f, OPEN},
        {"particles emitter spread", [&](float v) { p.setEmitterSpread(vec3(1.0f, v, 1.0f)); },
         [&] { return p.getEmitterSpread().y; }, 0.0f, OPEN},
        {"particles delay", [&](float v) { p.setDelay(v, 0.0f); }, [&] { return p.getDelayMean(); },
         0.0f, OPEN},
        {"particles period", [&](float v) { p.setPeriod(v, 0.0f); },
         [&] { return p.getPeriodMean(); }, 0.0f, OPEN},
        {"particles duration", [&](float v) { p.setDuration(v, 0.0f); },
         [&] { return p.getDurationMean(); }, 0.0f, OPEN},
        {"particles life", [&](float v) { p.setLife(v, 0.0f); }, [&] { return p.getLifeMean(); },
         1e-6f, OPEN},
        {"particles radius", [&](float v) { p.setRadius(v, 0.0f); },
         [&] { return p.getRadiusMean(); }, 1e-6f, OPEN},
        {"particles force radius", [&](float v) { p.setForceRadius(0, v); },
         [&] { return p.getForceRadius(0); }, 0.0f, OPEN},
        {"particles force attenuation", [&](float v) { p.setForceAttenuation(0, v); },
         [&] { return p.getForceAttenuation(0); }, 1e-6f, OPEN},
        {"particles deflector size", [&](float v) { p.setDeflectorSize(0, vec3(1.0f, 1.0f, v)); },
         [&] { return p.getDeflectorSize(0).z; }, 0.0f, OPEN},
        {"particles deflector restitution", [&](float v) { p.setDeflectorRestitution(0, v); },
         [&] { return p.getDeflectorRestitution(0); }, 0.0f, 1.0f},
        {"particles deflector roughness", [&](float v) { p.setDeflectorRoughness(0, v); },
         [&] { return p.getDeflectorRoughness(0); }, 0.0f, 1.0f},

        {"skinned mesh weight", [&](float v) { mesh.setWeight(v, instance); },
         [&] { return mesh.getWeight(instance); }, 0.0f, OPEN},

        {"terrain lod distance", [&](float v) { terrain.setLodDistance(v); },
         [&] { return terrain.getLodDistance(); }, 0.0f, OPEN},
        {"terrain height", [&](float v) { terrain.setHeight(3, 5, v); },
         [&] { return terrain.getHeight(3, 5); }, 0.0f, 50.0f},
    };
}

TEST_F(ResourceClamp, NaNTakesTheLowerBoundAndInfinitiesTheNearerOne) {
    // The negated NaN has its sign bit flipped and must land on the lower bound too. Negative
    // infinity also expects low, because no range in the table is open downwards.
    const struct {
        float value;
        bool high;
    } inputs[] = {{NAN, false}, {-NAN, false}, {-INFINITY, false}, {INFINITY, true}};
    // Objects are not reset between rows, and each row ends with positive infinity. The minimum
    // fade distance, for example, is still infinite when the maximum one gets its NaN and has to
    // read back 0, so a bound may not depend on a neighbouring setting.
    for (const ResourceClampSetter &setter : setters()) {
        for (const auto &input : inputs) {
            setter.set(input.value);
            // A stored NaN fails against either bound, since NaN equals nothing. EXPECT rather
            // than ASSERT lets the remaining rows run after a failure.
            EXPECT_EQ(setter.get(), input.high ? setter.high : setter.low)
                << setter.name << " set to " << input.value;
        }
    }
}

// A saved layer's weight is outside input too: a NaN one comes back as 0.
TEST_F(ResourceClamp, RestoredNaNWeightIsZero) {
    // Must match the weight in the search pattern below. 0.75 has an exact float form, so its four
    // bytes can be searched for.
    mesh.setWeight(0.75f, instance);
    Buffer state;
    ASSERT_EQ(mesh.saveState(state, instance), 1);
    // The size is passed explicitly because the state holds zero bytes, which would end a C string
    // early.
    std::string bytes(reinterpret_cast<const char *>(state.getData()), size_t(state.getSize()));
    // The layer record: the weight, then the animation's name as a Stream string.
    const float weight = 0.75f;
    std::string record(reinterpret_cast<const char *>(&weight), sizeof(weight));
    // Nine bytes: the length 5 as four bytes, lowest first, then "walk" and its terminator, which
    // the length counts. Without the explicit 9 the string would stop after the first byte. With
    // the weight the pattern is 13 bytes long.
    record += std::string("\x05\0\0\0walk\0", 9);
    size_t at = bytes.find(record);
    ASSERT_NE(at, std::string::npos);
    // A second match would leave it open which one is the layer record, and the patch could land
    // in other data.
    ASSERT_EQ(bytes.find(record, at + 1), std::string::npos);
    const float nan = NAN;
    // Overwrites the first four bytes of the match with as many new ones, so the name and
    // everything after it keep their offsets.
    bytes.replace(at, sizeof(nan), reinterpret_cast<const char *>(&nan), sizeof(nan));

    Buffer damaged;
    damaged.write(bytes.data(), 1, bytes.size());
    // Goes back to the first byte, so that restoreState() reads what was just written.
    damaged.seekSet(0);
    // The restore has to succeed: a NaN weight is replaced, and does not make the whole state be
    // refused.
    ASSERT_EQ(mesh.restoreState(damaged, instance), 1);
    // The instance still had 0.75 before the restore, so a 0 here shows that the weight was read
    // from the patched state and clamped.
    EXPECT_EQ(mesh.getWeight(instance), 0.0f);
}

} // namespace
