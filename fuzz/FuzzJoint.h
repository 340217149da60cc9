/* The joints of the joint fuzz targets: the kinds of the joint factory, and a stand-in kind
 * with the base's keys and states and one number of its own (written first, a negative one
 * refused, as a kind's fields come before the base's), made directly, without the factory.
 */

#pragma once

#include "corelib/Xml.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/JointCylindrical.h"
#include "physics/collision/JointFixed.h"
#include "physics/collision/JointHinge.h"
#include "physics/collision/JointParticles.h"
#include "physics/collision/JointPrismatic.h"
#include "physics/collision/JointRail.h"
#include "physics/collision/JointSuspension.h"
#include "physics/collision/JointWheel.h"
#include "render/resources/StateStream.h"

class FuzzJoint : public Joint {
public:
    FuzzJoint() : Joint(JOINT_RAIL) {}

    void renderVisualizer(const vec4 &) const override {}
    int loadWorld(const Xml *xml) override {
        float read = value;
        if (xml->isChild("value"))
            read = xml->getChild("value")->getFloatData();
        if (!(read >= 0.0f) || !Joint::loadWorld(xml))
            return 0;
        value = read;
        return 1;
    }
    int saveWorld(Xml *xml) const override {
        xml->addChild("value")->setFloatData(value);
        return Joint::saveWorld(xml);
    }
    int saveState(Stream &stream) const override {
        StateWriter out(stream);
        out.f32(value);
        return out.ok && Joint::saveState(stream);
    }
    int restoreState(Stream &stream) override {
        StateReader in(stream);
        float read = 0.0f;
        in.f32(read);
        if (!in.ok || !(read >= 0.0f) || !Joint::restoreState(stream))
            return 0;
        value = read;
        return 1;
    }

    float value = 1.0f;
};

// The number of fuzzed kinds: fixed, ball, hinge, prismatic, cylindrical, suspension, wheel,
// particles, rail, then the stand-in.
constexpr int FUZZ_JOINT_KINDS = 10;

// A new joint of the fuzzed kinds by number, modulo FUZZ_JOINT_KINDS.
inline Joint *fuzzJointKind(int kind) {
    switch (kind % FUZZ_JOINT_KINDS) {
    case 0:
        return new JointFixed();
    case 1:
        return new JointBall();
    case 2:
        return new JointHinge();
    case 3:
        return new JointPrismatic();
    case 4:
        return new JointCylindrical();
    case 5:
        return new JointSuspension();
    case 6:
        return new JointWheel();
    case 7:
        return new JointParticles();
    case 8:
        return new JointRail();
    default:
        return new FuzzJoint();
    }
}
