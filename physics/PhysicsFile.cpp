// Physics: the "physics" element, the settings file and the binary state.
//
// The element holds one child per setting that differs from its default, in this order:
// enabled (written as 0), ifps, scale, distance, num_iterations, linear_damping,
// angular_damping, max_linear_velocity, max_angular_velocity, frozen_linear_velocity,
// frozen_angular_velocity, num_frozen_frames, penetration_factor, penetration_tolerance,
// gravity (three floats). ifps, penetration_factor and gravity count as default within 1e-6,
// the other floats only when exactly equal. time and frame are never written.
//
// The state: enabled (byte), ifps, scale, time (float32), frame (int32), distance (float32),
// num_iterations (int32), the six damping, velocity and frozen floats, num_frozen_frames
// (int32), penetration_factor, penetration_tolerance (float32), gravity (three float32), then
// the scene's snapshots.

#include "physics/Physics.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "physics/PhysicsHost.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

// One row of the settings table: the child's name, how its data is read, its default and its
// accessors. Only the pair of accessors that matches kind is set and the other pair is null, so
// kind must be tested before calling through either.
struct PhysicsKey {
    enum Kind { BOOL, INT, FLOAT };

    const char *name;
    Kind kind;
    // Holds the default of every kind, so an integer one is converted to float here and back to
    // int in saveKey. That is exact only up to 16777216 in magnitude.
    float fallback;
    // A float within 1e-6 of the default counts as the default.
    int loose;
    int (Physics::*get_int)() const;
    void (Physics::*set_int)(int);
    float (Physics::*get_float)() const;
    void (Physics::*set_float)(float);
};

constexpr PhysicsKey intKey(const char *name, PhysicsKey::Kind kind, int fallback,
                            int (Physics::*get)() const, void (Physics::*set)(int)) {
    // loose stays 0 because saveKey compares these two kinds without isDefault.
    return {name, kind, float(fallback), 0, get, set, nullptr, nullptr};
}

constexpr PhysicsKey floatKey(const char *name, float fallback, int loose,
                              float (Physics::*get)() const, void (Physics::*set)(float)) {
    return {name, PhysicsKey::FLOAT, fallback, loose, nullptr, nullptr, get, set};
}

// loadNode and saveNode both walk this table, so the row order is the order of the setter calls
// and of the written children. A default changed here also changes what existing elements mean,
// since a value equal to the default is left out when saving. The binary state does not use the
// table: a setting added here reaches it only through Settings and the four functions that handle
// it.
const PhysicsKey PHYSICS_KEYS[] = {
    intKey("enabled", PhysicsKey::BOOL, 1, &Physics::isEnabled, &Physics::setEnabled),
    floatKey("ifps", 1.0f / 60.0f, 1, &Physics::getIFps, &Physics::setIFps),
    floatKey("scale", 1.0f, 0, &Physics::getScale, &Physics::setScale),
    floatKey("distance", 1e9f, 0, &Physics::getDistance, &Physics::setDistance),
    intKey("num_iterations", PhysicsKey::INT, 1, &Physics::getNumIterations,
           &Physics::setNumIterations),
    floatKey("linear_damping", 0.01f, 0, &Physics::getLinearDamping, &Physics::setLinearDamping),
    floatKey("angular_damping", 0.01f, 0, &Physics::getAngularDamping,
             &Physics::setAngularDamping),
    floatKey("max_linear_velocity", 100.0f, 0, &Physics::getMaxLinearVelocity,
             &Physics::setMaxLinearVelocity),
    floatKey("max_angular_velocity", 100.0f, 0, &Physics::getMaxAngularVelocity,
             &Physics::setMaxAngularVelocity),
    floatKey("frozen_linear_velocity", 0.01f, 0, &Physics::getFrozenLinearVelocity,
             &Physics::setFrozenLinearVelocity),
    floatKey("frozen_angular_velocity", 0.01f, 0, &Physics::getFrozenAngularVelocity,
             &Physics::setFrozenAngularVelocity),
    intKey("num_frozen_frames", PhysicsKey::INT, 2, &Physics::getNumFrozenFrames,
           &Physics::setNumFrozenFrames),
    floatKey("penetration_factor", 0.1f, 1, &Physics::getPenetrationFactor,
             &Physics::setPenetrationFactor),
    floatKey("penetration_tolerance", 0.01f, 0, &Physics::getPenetrationTolerance,
             &Physics::setPenetrationTolerance),
};

// Kept outside the table because a row holds a single number; saveNode compares with it by
// component.
const vec3 PHYSICS_GRAVITY(0.0f, 0.0f, -9.81f);

// With loose set, an ifps of 0.016667 counts as the default 1/60, being about 3.3e-7 away. Without
// it, a scale of 1.000001 is already a difference and gets written.
int isDefault(float value, float fallback, int loose) {
    return loose ? std::fabs(value - fallback) < 1e-6f : value == fallback;
}

void loadKey(Physics &physics, const PhysicsKey &key, const Xml *child) {
    if (key.kind != PhysicsKey::FLOAT) {
        int value = key.kind == PhysicsKey::BOOL ? child->getBoolData() : child->getIntData();
        (physics.*key.set_int)(value);
        return;
    }
    float value = child->getFloatData();
    // A NaN or an infinity is refused for this key alone: the setting keeps its current value and
    // loadNode goes on with the next key.
    if (!std::isfinite(value)) {
        Log::error("Physics::loadNode(): bad \"%s\" value\n", key.name);
        return;
    }
    (physics.*key.set_float)(value);
}

// 1 when the key differs from its default and was written.
int saveKey(const Physics &physics, const PhysicsKey &key, Xml *xml) {
    if (key.kind != PhysicsKey::FLOAT) {
        int value = (physics.*key.get_int)();
        // Booleans are compared by truth, so an enabled value of 5 still matches the default 1 and
        // is not written; integers must be equal.
        int same = key.kind == PhysicsKey::BOOL ? (value != 0) == (key.fallback != 0.0f)
                                                : value == int(key.fallback);
        if (same)
            return 0;
        if (key.kind == PhysicsKey::BOOL)
            xml->addChild(key.name)->setBoolData(value);
        else
            xml->addChild(key.name)->setIntData(value);
        return 1;
    }
    float value = (physics.*key.get_float)();
    if (isDefault(value, key.fallback, key.loose))
        return 0;
    xml->addChild(key.name)->setFloatData(value);
    return 1;
}

} // namespace

/******************************************************************************\
 *
 * Element and settings file
 *
\******************************************************************************/

int Physics::loadNode(const Xml *xml) {
    // A missing child leaves the current value alone and does not bring the default back. Loading
    // an element without "scale" into an object whose scale is 2 keeps the 2.
    for (const PhysicsKey &key : PHYSICS_KEYS) {
        if (xml->isChild(key.name))
            loadKey(*this, key, xml->getChild(key.name));
    }
    if (xml->isChild("gravity")) {
        vec3 value = gravity;
        // Three floats are written from the address of x, which relies on x, y and z lying next to
        // each other in vec3. The local copy lets a bad value be dropped before it reaches
        // setGravity.
        xml->getChild("gravity")->getFloatArrayData(&value.x, 3);
        if (isFinite(&value.x, 3))
            setGravity(value);
        else
            Log::error("Physics::loadNode(): bad \"gravity\" value\n");
    }
    // Refused values are only logged, so the result is 1 even then, and loadSettings passes that
    // on.
    return 1;
}

int Physics::saveNode(Xml *xml) const {
    int written = 0;
    for (const PhysicsKey &key : PHYSICS_KEYS)
        written += saveKey(*this, key, xml);
    vec3 difference = gravity - PHYSICS_GRAVITY;
    // One differing component is enough to write all three: gravity (0, 0, -9.8) is 0.01 off in z
    // and is stored whole.
    if (std::fabs(difference.x) >= 1e-6f || std::fabs(difference.y) >= 1e-6f ||
        std::fabs(difference.z) >= 1e-6f) {
        xml->addChild("gravity")->setFloatArrayData(&gravity.x, 3);
        written++;
    }
    // An element that received nothing is taken out of its parent and deleted, so a caller must
    // not use xml after this call. An element without a parent, such as a document's root, is left
    // in place.
    if (written == 0 && xml->getParent() != nullptr)
        delete xml->getParent()->removeChild(xml);
    return 1;
}

int Physics::loadSettings(const char *path) {
    if (!PhysicsHost::get()->isWorldLoaded()) {
        Log::warning("Physics::loadSettings(): world is not loaded\n");
        return 0;
    }
    Xml xml;
    if (!xml.load(path)) {
        Log::error("Physics::loadSettings(): can't open \"%s\" file\n", path);
        return 0;
    }
    // The version has to be present and not empty, but its value is not compared with anything.
    if (xml.getName() != "settings" || !xml.isArg("version") || xml.getArg("version").empty()) {
        Log::error("Physics::loadSettings(): bad settings file \"%s\"\n", path);
        return 0;
    }
    // The checks up to here come before loadNode, so a file refused by one of them changes no
    // setting.
    if (!xml.isChild("physics")) {
        Log::error("Physics::loadSettings(): can't load physics settings from \"%s\" file\n",
                   path);
        return 0;
    }
    return loadNode(xml.getChild("physics"));
}

int Physics::saveSettings(const char *path) const {
    if (!PhysicsHost::get()->isWorldLoaded()) {
        Log::warning("Physics::saveSettings(): world is not loaded\n");
        return 0;
    }
    Xml xml("settings", "version=\"1.00\"");
    // The new child's pointer is not kept, because saveNode may delete the child.
    saveNode(xml.addChild("physics"));
    if (!xml.save(path)) {
        Log::error("Physics::saveSettings(): can't save \"%s\" file\n", path);
        return 0;
    }
    return 1;
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

// The settings as the state holds them, in its order.
struct Physics::Settings {
    int enabled;
    float ifps, scale, time;
    int frame;
    float distance;
    int num_iterations;
    // In order: linear damping, angular damping, largest linear velocity, largest angular
    // velocity, frozen linear velocity, frozen angular velocity. get_settings fills the array by
    // position and apply reads it by index, so both must change together.
    float damping[6];
    int num_frozen_frames;
    float penetration_factor, penetration_tolerance;
    vec3 gravity;
};

void Physics::get_settings(Settings &s) const {
    // The values are matched to the fields by position. Swapping two floats here would still
    // compile and would store each under the other's name.
    s = {enabled,
         ifps,
         scale,
         time,
         frame,
         distance,
         num_iterations,
         {linear_damping, angular_damping, max_linear_velocity, max_angular_velocity,
          frozen_linear_velocity, frozen_angular_velocity},
         num_frozen_frames,
         penetration_factor,
         penetration_tolerance,
         gravity};
}

// Goes through the same setters as loadNode instead of assigning the members, so whatever a setter
// does beyond storing also happens on a restore.
void Physics::apply(const Settings &s) {
    setEnabled(s.enabled);
    setIFps(s.ifps);
    setScale(s.scale);
    setTime(s.time);
    setFrame(s.frame);
    setDistance(s.distance);
    setNumIterations(s.num_iterations);
    setLinearDamping(s.damping[0]);
    setAngularDamping(s.damping[1]);
    setMaxLinearVelocity(s.damping[2]);
    setMaxAngularVelocity(s.damping[3]);
    setFrozenLinearVelocity(s.damping[4]);
    setFrozenAngularVelocity(s.damping[5]);
    setNumFrozenFrames(s.num_frozen_frames);
    setPenetrationFactor(s.penetration_factor);
    setPenetrationTolerance(s.penetration_tolerance);
    setGravity(s.gravity);
}

int Physics::saveState(Stream &stream) const {
    Settings s;
    get_settings(s);
    StateWriter out(stream);
    // No names or sizes are written between the fields, so read_settings must read the same types
    // in the same order. One field added on one side only would shift every value after it, the
    // scene's data included.
    out.byte(s.enabled);
    out.f32(s.ifps);
    out.f32(s.scale);
    out.f32(s.time);
    out.i32(s.frame);
    out.f32(s.distance);
    out.i32(s.num_iterations);
    for (float value : s.damping)
        out.f32(value);
    out.i32(s.num_frozen_frames);
    out.f32(s.penetration_factor);
    out.f32(s.penetration_tolerance);
    out.v3(s.gravity);
    // Tested once for all the fields above, before the scene adds its part. When this function
    // returns 0, the stream may already hold some of the state.
    if (!out.ok)
        return 0;
    if (!scene.saveState(stream)) {
        Log::error("Physics::saveState(): can't save scene\n");
        return 0;
    }
    return 1;
}

int Physics::read_settings(Stream &stream, Settings &s) {
    StateReader in(stream);
    in.byte(s.enabled);
    in.f32(s.ifps);
    in.f32(s.scale);
    in.f32(s.time);
    in.i32(s.frame);
    in.f32(s.distance);
    in.i32(s.num_iterations);
    for (float &value : s.damping)
        in.f32(value);
    in.i32(s.num_frozen_frames);
    in.f32(s.penetration_factor);
    in.f32(s.penetration_tolerance);
    in.v3(s.gravity);
    // Comes before the test for finite values, so a short stream is reported as such and its
    // leftover values are not examined.
    if (!in.ok) {
        Log::error("Physics::restoreState(): unexpected end of stream\n");
        return 0;
    }
    const float floats[] = {s.ifps, s.scale, s.time, s.distance, s.penetration_factor,
                            s.penetration_tolerance};
    // Unlike loadNode, which skips a single bad value, one NaN or infinity here refuses the whole
    // state. At this point neither the scene nor any setting has been touched.
    if (!isFinite(floats, 6) || !isFinite(s.damping, 6) || !isFinite(&s.gravity.x, 3)) {
        Log::error("Physics::restoreState(): bad settings\n");
        return 0;
    }
    return 1;
}

// The scene is read before the settings are applied: a refused scene changes nothing.
int Physics::restoreState(Stream &stream) {
    Settings s;
    // Starting from the current settings gives every field a defined value, even if the stream
    // ends early.
    get_settings(s);
    if (!read_settings(stream, s))
        return 0;
    if (!scene.restoreState(stream)) {
        Log::error("Physics::restoreState(): can't restore scene\n");
        return 0;
    }
    apply(s);
    return 1;
}
