// The volume objects' setters fed by scripts: a value that is not finite is refused with an
// error and changes nothing; a huge finite one is clamped so that the bounds stay finite.

#include "tests/objects/ObjectFixture.h"

#include "objects/ObjectVolumeBox.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/ObjectVolumeSphere.h"
#include "world/NodeBoxSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using ObjectVolumeSetterTest = ObjectTest;

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
// Still finite, as the largest float is about 3.4e38, but doubling or squaring it overflows to
// infinity. It therefore passes a finiteness check and yet can spoil bounds computed from it.
constexpr float HUGE_VALUE = 3e38f;

// One setter: the error it logs names it, huge and -huge give the two expected values.
struct SetterCase {
    // Matched as a substring of the logged errors and also used as the trace label, so it must
    // name the setter clearly enough to tell rows apart.
    const char *error;
    // Returns a raw pointer that the caller owns; the test puts it into a unique_ptr at once.
    std::function<ObjectVolume *()> make;
    // Feeds the value into one argument or component only. The others stay at 2.0f, so the result
    // can be blamed on the one under test.
    std::function<void(ObjectVolume &, float)> set;
    std::function<float(const ObjectVolume &)> get;
    float huge, negative_huge;
};

// The cast is unchecked: within a row, set and get must name the same class that make creates, or
// the access is undefined behaviour.
template <class Volume>
Volume &as(ObjectVolume &volume) {
    return static_cast<Volume &>(volume);
}

template <class Volume>
const Volume &as(const ObjectVolume &volume) {
    return static_cast<const Volume &>(volume);
}

// One NaN or infinite component is enough to give 0.
int isFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Each row is a full test of one setter argument, so a new setter needs only a new row. In the box
// row the setter gets (2, v, 2) and y is read back: 3e38 must give NODE_BOX_SIZE_MAX and -3e38
// must give 0. Rows that expect HUGE_VALUE, such as velocity and rotation, require the value to
// come back unchanged, since it is not limited there.
const SetterCase setter_cases[] = {
    {"ObjectVolumeBox::setSize(): bad size",
     [] { return new ObjectVolumeBox(vec3(2.0f)); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeBox>(o).setSize(vec3(2.0f, v, 2.0f)); },
     [](const ObjectVolume &o) { return as<ObjectVolumeBox>(o).getSize().y; }, NODE_BOX_SIZE_MAX,
     0.0f},
    {"ObjectVolumeSphere::setRadius(): bad radius",
     [] { return new ObjectVolumeSphere(vec3(2.0f)); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeSphere>(o).setRadius(vec3(v, 2.0f, 2.0f)); },
     [](const ObjectVolume &o) { return as<ObjectVolumeSphere>(o).getRadius().x; },
     NODE_BOX_SIZE_MAX, 0.0f},
    {"ObjectVolumeOmni::setSize(): bad width",
     [] { return new ObjectVolumeOmni(2.0f, 2.0f, 2.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeOmni>(o).setSize(v, 2.0f); },
     [](const ObjectVolume &o) { return as<ObjectVolumeOmni>(o).getWidth(); }, NODE_BOX_SIZE_MAX,
     0.0f},
    {"ObjectVolumeOmni::setSize(): bad height",
     [] { return new ObjectVolumeOmni(2.0f, 2.0f, 2.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeOmni>(o).setSize(2.0f, v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeOmni>(o).getHeight(); }, NODE_BOX_SIZE_MAX,
     0.0f},
    {"ObjectVolumeOmni::setRadius(): bad radius",
     [] { return new ObjectVolumeOmni(2.0f, 2.0f, 2.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeOmni>(o).setRadius(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeOmni>(o).getRadius(); }, NODE_BOX_SIZE_MAX,
     0.0f},
    {"ObjectVolumeOmni::setAttenuation(): bad attenuation",
     [] { return new ObjectVolumeOmni(2.0f, 2.0f, 2.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeOmni>(o).setAttenuation(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeOmni>(o).getAttenuation(); }, HUGE_VALUE,
     1e-6f},
    {"ObjectVolumeProj::setSize(): bad size",
     [] { return new ObjectVolumeProj(0.5f, 2.0f, 60.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeProj>(o).setSize(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeProj>(o).getSize(); }, NODE_BOX_SIZE_MAX,
     0.001f},
    {"ObjectVolumeProj::setRadius(): bad radius",
     [] { return new ObjectVolumeProj(0.5f, 2.0f, 60.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeProj>(o).setRadius(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeProj>(o).getRadius(); }, NODE_BOX_SIZE_MAX,
     0.0f},
    {"ObjectVolumeProj::setFov(): bad fov",
     [] { return new ObjectVolumeProj(0.5f, 2.0f, 60.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeProj>(o).setFov(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeProj>(o).getFov(); }, 90.0f, 10.0f},
    {"ObjectVolumeProj::setStep(): bad step",
     [] { return new ObjectVolumeProj(0.5f, 2.0f, 60.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeProj>(o).setStep(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeProj>(o).getStep(); }, 1.0f, 0.1f},
    {"ObjectVolumeProj::setVelocity(): bad velocity",
     [] { return new ObjectVolumeProj(0.5f, 2.0f, 60.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeProj>(o).setVelocity(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeProj>(o).getVelocity(); }, HUGE_VALUE,
     -HUGE_VALUE},
    {"ObjectVolumeProj::setRotation(): bad rotation",
     [] { return new ObjectVolumeProj(0.5f, 2.0f, 60.0f); },
     [](ObjectVolume &o, float v) { as<ObjectVolumeProj>(o).setRotation(v); },
     [](const ObjectVolume &o) { return as<ObjectVolumeProj>(o).getRotation(); }, HUGE_VALUE,
     -HUGE_VALUE},
};

// The sphere's radius is checked apart from its centre, because a finite centre can go with an
// infinite radius. The checks are EXPECTs, so one failure does not hide the rest; the caller's
// SCOPED_TRACE tells which row and value were in use.
void expectFiniteBounds(const ObjectVolume &volume) {
    EXPECT_TRUE(isFinite(volume.getBoundBox().getMin()));
    EXPECT_TRUE(isFinite(volume.getBoundBox().getMax()));
    EXPECT_TRUE(isFinite(volume.getBoundSphere().getCenter()));
    EXPECT_TRUE(std::isfinite(volume.getBoundSphere().getRadius()));
}

} // namespace

// One volume serves a whole row, and the order matters: refused values come first, while the
// volume still holds what its constructor gave it.
TEST_F(ObjectVolumeSetterTest, NonFiniteValuesAreRefusedAndHugeOnesKeepTheBoundsFinite) {
    for (const SetterCase &c : setter_cases) {
        SCOPED_TRACE(c.error);
        std::unique_ptr<ObjectVolume> volume(c.make());
        // Read once for all three bad values, which works because none of them may change the
        // volume.
        const float before = c.get(*volume);
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), INF, -INF}) {
            SCOPED_TRACE(bad);
            // Without this, the error from the previous bad value would satisfy the search below
            // even if this call logged nothing.
            log.clear();
            c.set(*volume, bad);
            // Also catches a stored NaN, since NaN compares unequal to everything.
            EXPECT_EQ(c.get(*volume), before);
            EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
            expectFiniteBounds(*volume);
        }
        // The negative value is set on top of the clamped positive one, so the second round also
        // shows that the setter moves from one limit to the other.
        for (auto [value, expected] : {std::pair(HUGE_VALUE, c.huge),
                                       std::pair(-HUGE_VALUE, c.negative_huge)}) {
            SCOPED_TRACE(value);
            log.clear();
            c.set(*volume, value);
            EXPECT_EQ(c.get(*volume), expected);
            // Clamping must be silent: only refused values log an error.
            EXPECT_EQ(log.errors, "");
            expectFiniteBounds(*volume);
        }
    }
}

// The constructors clamp rather than refuse: whatever they are given, the bounds are finite.
TEST_F(ObjectVolumeSetterTest, ConstructorsKeepTheBoundsFinite) {
    // The same value goes into all constructor arguments at once, so no sound argument can mask a
    // bad one. Only the bounds are checked here, not the log or the stored values.
    for (float value : {std::numeric_limits<float>::quiet_NaN(), INF, -INF, HUGE_VALUE}) {
        SCOPED_TRACE(value);
        expectFiniteBounds(ObjectVolumeBox(vec3(value)));
        expectFiniteBounds(ObjectVolumeSphere(vec3(value)));
        expectFiniteBounds(ObjectVolumeOmni(value, value, value));
        expectFiniteBounds(ObjectVolumeProj(value, value, value));
    }
}
