// The base part of a joint's element, saved state and island scene state.
//
// The element (after the kind's own keys): the type and the id always; enabled (only when 0),
// collision, broken, frozen and the name as arguments where they differ from a new joint's; the
// iterations, the breaking limits, the restitutions and the softness as child elements where
// they differ; the two anchors always.
//
// The state (after the kind's fields): id (int32), the enabled, collision, broken and frozen
// bytes, the name (string), the iterations (int32), max force, max torque, the two restitutions
// and the two softness values (float32), then the two anchors and the two arms (three float32
// each).
//
// The scene state: a byte of enabled (bit 0), broken (bit 1) and frozen (bit 2), then the two
// arms.
//
// The readers take everything in before they change anything: a refused element or record
// (short, or holding a value that is not finite) leaves the joint as it was.

#include "physics/collision/Joint.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <cmath>

// The base values as a reader collects them before they are applied.
struct Joint::Record {
    int flags[4]; // enabled, collision, broken, frozen
    String name;
    int num_iterations;
    float values[6]; // max force, max torque, restitutions, softness
    vec3 vectors[4]; // anchor0, anchor1, arm0, arm1
};

namespace {

const char *const JOINT_FLAG_KEYS[4] = {"enabled", "collision", "broken", "frozen"};
const int JOINT_FLAG_DEFAULTS[4] = {1, 0, 0, 0};

const char *const JOINT_VALUE_KEYS[6] = {
    "max_force",           "max_torque",      "linear_restitution",
    "angular_restitution", "linear_softness", "angular_softness",
};
const float JOINT_VALUE_DEFAULTS[6] = {Joint::NO_LIMIT, Joint::NO_LIMIT, 0.2f, 0.2f, 0.0f, 0.0f};

const char *const JOINT_ANCHOR_KEYS[2] = {"anchor_0", "anchor_1"};

int jointFinite(const float *values, int num) {
    for (int i = 0; i < num; i++) {
        if (!std::isfinite(values[i]))
            return 0;
    }
    return 1;
}

// The six values and the first num vectors of a record.
int jointRecordFinite(const float values[6], const vec3 *vectors, int num) {
    for (int i = 0; i < num; i++) {
        if (!jointFinite(&vectors[i].x, 3))
            return 0;
    }
    return jointFinite(values, 6);
}

} // namespace

void Joint::get_record(Record &record) const {
    record.flags[0] = enabled;
    record.flags[1] = collision;
    record.flags[2] = broken;
    record.flags[3] = frozen;
    record.name = name;
    record.num_iterations = num_iterations;
    record.values[0] = max_force;
    record.values[1] = max_torque;
    record.values[2] = linear_restitution;
    record.values[3] = angular_restitution;
    record.values[4] = linear_softness;
    record.values[5] = angular_softness;
    record.vectors[0] = anchor0;
    record.vectors[1] = anchor1;
    record.vectors[2] = arm0;
    record.vectors[3] = arm1;
}

void Joint::apply(const Record &record) {
    setEnabled(record.flags[0]);
    setCollision(record.flags[1]);
    setBroken(record.flags[2]);
    setFrozen(record.flags[3]);
    setName(record.name.get());
    setNumIterations(record.num_iterations);
    setMaxForce(record.values[0]);
    setMaxTorque(record.values[1]);
    setLinearRestitution(record.values[2]);
    setAngularRestitution(record.values[3]);
    setLinearSoftness(record.values[4]);
    setAngularSoftness(record.values[5]);
    anchor0 = record.vectors[0];
    anchor1 = record.vectors[1];
    arm0 = record.vectors[2];
    arm1 = record.vectors[3];
}

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

int Joint::loadWorld(const Xml *xml) {
    Record record;
    get_record(record);
    for (int i = 0; i < 4; i++) {
        if (xml->isArg(JOINT_FLAG_KEYS[i]))
            record.flags[i] = xml->getBoolArg(JOINT_FLAG_KEYS[i]) != 0;
    }
    if (xml->isArg("name"))
        record.name = xml->getArg("name");
    if (xml->isChild("num_iterations"))
        record.num_iterations = xml->getChild("num_iterations")->getIntData();
    for (int i = 0; i < 6; i++) {
        if (xml->isChild(JOINT_VALUE_KEYS[i]))
            record.values[i] = xml->getChild(JOINT_VALUE_KEYS[i])->getFloatData();
    }
    for (int i = 0; i < 2; i++) {
        vec3 anchor = record.vectors[i];
        if (xml->isChild(JOINT_ANCHOR_KEYS[i]) &&
            xml->getChild(JOINT_ANCHOR_KEYS[i])->getFloatArrayData(&anchor.x, 3))
            record.vectors[i] = vec3(anchor.x, anchor.y, anchor.z);
    }
    if (!jointRecordFinite(record.values, record.vectors, 2)) {
        Log::error("Joint::loadWorld(): bad value\n");
        return 0;
    }
    // An id another live joint holds is not taken: the joint keeps its own.
    if (xml->isArg("id"))
        setID(xml->getIntArg("id"));
    apply(record);
    return 1;
}

int Joint::saveWorld(Xml *xml) const {
    xml->setArg("type", getTypeName());
    xml->setIntArg("id", getID());
    const int flags[4] = {enabled, collision, broken, frozen};
    for (int i = 0; i < 4; i++) {
        if (flags[i] != JOINT_FLAG_DEFAULTS[i])
            xml->setBoolArg(JOINT_FLAG_KEYS[i], flags[i]);
    }
    if (!name.empty())
        xml->setArg("name", name.get());
    if (num_iterations != 1)
        xml->addChild("num_iterations")->setIntData(num_iterations);
    const float values[6] = {max_force,           max_torque,      linear_restitution,
                             angular_restitution, linear_softness, angular_softness};
    for (int i = 0; i < 6; i++) {
        if (values[i] != JOINT_VALUE_DEFAULTS[i])
            xml->addChild(JOINT_VALUE_KEYS[i])->setFloatData(values[i]);
    }
    xml->addChild(JOINT_ANCHOR_KEYS[0])->setFloatArrayData(&anchor0.x, 3);
    xml->addChild(JOINT_ANCHOR_KEYS[1])->setFloatArrayData(&anchor1.x, 3);
    return 1;
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int Joint::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(getID());
    out.byte(enabled);
    out.byte(collision);
    out.byte(broken);
    out.byte(frozen);
    out.text(name.get());
    out.i32(num_iterations);
    const float values[6] = {max_force,           max_torque,      linear_restitution,
                             angular_restitution, linear_softness, angular_softness};
    for (float value : values)
        out.f32(value);
    out.v3(anchor0);
    out.v3(anchor1);
    out.v3(arm0);
    out.v3(arm1);
    return out.ok ? 1 : 0;
}

// The id is tried first: a record whose id another live joint holds is not read further.
int Joint::restoreState(Stream &stream) {
    StateReader in(stream);
    int saved_id = 0;
    in.i32(saved_id);
    if (!in.ok) {
        Log::error("Joint::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (saved_id != getID() && (saved_id < 0 || is_joint_id(saved_id))) {
        Log::error("Joint::restoreState(): can't restore joint identifier\n");
        return 0;
    }
    Record record;
    get_record(record);
    for (int &flag : record.flags)
        in.byte(flag);
    in.text(record.name);
    in.i32(record.num_iterations);
    for (float &value : record.values)
        in.f32(value);
    for (vec3 &vector : record.vectors)
        in.v3(vector);
    if (!in.ok) {
        Log::error("Joint::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!jointRecordFinite(record.values, record.vectors, 4)) {
        Log::error("Joint::restoreState(): bad value\n");
        return 0;
    }
    setID(saved_id);
    apply(record);
    return 1;
}

/******************************************************************************\
 *
 * Scene state
 *
\******************************************************************************/

int Joint::save_scene(Stream &stream) const {
    StateWriter out(stream);
    out.byte((enabled != 0) | (broken != 0) << 1 | (frozen != 0) << 2);
    out.v3(arm0);
    out.v3(arm1);
    return out.ok ? 1 : 0;
}

int Joint::restore_scene(Stream &stream) {
    StateReader in(stream);
    int flags = 0;
    vec3 arms[2];
    in.byte(flags);
    in.v3(arms[0]);
    in.v3(arms[1]);
    if (!in.ok || !jointFinite(&arms[0].x, 3) || !jointFinite(&arms[1].x, 3))
        return 0;
    setEnabled(flags & 1);
    setBroken((flags >> 1) & 1);
    setFrozen((flags >> 2) & 1);
    arm0 = arms[0];
    arm1 = arms[1];
    return 1;
}
