// Physical: the physical mask in the node element and the state, copying, and the force field
// (construction, the field, drawing, its element and state).

#include "physics/Physical.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "physics/Body.h"
#include "physics/BodyParticles.h"
#include "physics/BodyRigid.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

// Constructing this object during static initialization ties the PHYSICAL_FORCE type to
// PhysicalForce in the node factory. Nothing else here refers to it.
FactoryCreator<Node, PhysicalForce> physical_force_creator(Node::PHYSICAL_FORCE);

} // namespace

/******************************************************************************\
 *
 * Physical
 *
\******************************************************************************/

int Physical::acts_on(const Body *body) const {
    // One common bit is enough: masks 6 and 3 share bit 2, so the node acts; 4 and 3 share none. A
    // mask of 0 on either side switches the pair off.
    return (body->getPhysicalMask() & physical_mask) != 0;
}

void Physical::copy(Physical *to) const {
    to->physical_mask = physical_mask;
    Node::copy(to);
}

// A missing key also answers 1, so callers put the current setting in value first and get it back
// unchanged.
int Physical::read_float(const Xml *xml, const char *key, float &value) const {
    if (!xml->isChild(key))
        return 1;
    const float read = xml->getChild(key)->getFloatData();
    if (!std::isfinite(read)) {
        Log::error("%s::loadWorld(): bad \"%s\" value\n", getTypeName(), key);
        return 0;
    }
    value = read;
    return 1;
}

int Physical::read_vector(const Xml *xml, const char *key, vec3 &value) const {
    if (!xml->isChild(key))
        return 1;
    // Read into a copy, so a refused key cannot leave value partly overwritten.
    vec3 read = value;
    // A key that does not hold three floats is skipped without an error and counts as success;
    // only a non-finite component makes the load fail.
    if (!xml->getChild(key)->getFloatArrayData(&read.x, 3))
        return 1;
    if (!isFinite(&read.x, 3)) {
        Log::error("%s::loadWorld(): bad \"%s\" value\n", getTypeName(), key);
        return 0;
    }
    value = read;
    return 1;
}

void Physical::write_vector(Xml *xml, const char *key, const vec3 &value, float fallback) {
    for (int k = 0; k < 3; k++) {
        // The negated test is also true for a NaN component, which a plain "difference >= 1e-6"
        // would miss.
        if (!(std::fabs(value[k] - fallback) < 1e-6f)) {
            // The first differing component writes the whole vector once: (1, 1, 2) against a
            // fallback of 1 is found at k = 2 and stored with all three values.
            xml->addChild(key)->setFloatArrayData(&value.x, 3);
            return;
        }
    }
}

int Physical::loadWorld(const Xml *xml) {
    if (xml->isChild("physical_mask"))
        physical_mask = xml->getChild("physical_mask")->getIntData();
    return Node::loadWorld(xml);
}

int Physical::saveWorld(Xml *xml) const {
    // 1 is the field's initial value, so a new node loaded without the key ends with the same
    // mask.
    if (physical_mask != 1)
        xml->addChild("physical_mask")->setIntData(physical_mask);
    return Node::saveWorld(xml);
}

int Physical::saveState(Stream &stream) const {
    StateWriter out(stream);
    // The mask goes ahead of the node's part, and restoreState() reads in this same order; change
    // both together.
    out.i32(physical_mask);
    return out.ok && Node::saveState(stream);
}

// The mask changes only when the node's part restores too.
int Physical::restoreState(Stream &stream) {
    StateReader in(stream);
    int mask = 0;
    in.i32(mask);
    if (!in.ok) {
        Log::error("%s::restoreState(): unexpected end of stream\n", getTypeName());
        return 0;
    }
    if (!Node::restoreState(stream))
        return 0;
    physical_mask = mask;
    return 1;
}

/******************************************************************************\
 *
 * Force field
 *
\******************************************************************************/

PhysicalForce::PhysicalForce(float radius) : Physical(PHYSICAL_FORCE) {
    // Going through setRadius() clamps the argument and gives the node its bounds from the start.
    setRadius(radius);
}

PhysicalForce::~PhysicalForce() = default;

// The bounds are in the node's own space, centred on its origin. They follow the radius here, so
// code that assigned radius directly would leave them stale.
void PhysicalForce::setRadius(float value) {
    radius = nonNegative(value);
    bound_sphere.set(vec3(0.0f), radius);
    bound_box.set(bound_sphere);
    update_spatial();
}

// The falloff is (1 - d / radius) ^ attenuation. With radius 2 (iradius 0.5), attenuation 2 and a
// point at distance 1, f = 0.5 ^ 2 = 0.25; an attractor of 4 then gives a push of length 1 away
// from the centre.
vec3 PhysicalForce::getForce(const vec3 &point, float iradius) const {
    const mat4 &world = getWorldTransform();
    const vec3 axis = world.getColumn3(2);
    const vec3 r = point - world.getColumn3(3);
    const float d = length(r);
    // At the centre there is no direction to push in, and the division by d below needs a nonzero
    // distance.
    if (d < 1e-6f)
        return vec3(0.0f);
    // The max() keeps the base from going negative outside the radius, where pow() with a
    // fractional exponent would give NaN. At distance 3 with iradius 0.5 the base is -0.5, raised
    // to 0, so f is 0.
    const float f = std::pow(std::max(1.0f - d * iradius, 0.0f), attenuation);
    if (f < 1e-6f)
        return vec3(0.0f);
    vec3 force = r * (f * attractor / d);
    // The swirl is perpendicular to both the offset and the Z axis. Dividing by its length leaves
    // f * rotator as its strength, whatever the axis scale. On the axis the cross product vanishes
    // and only the radial part remains.
    const vec3 w = cross(r, axis);
    const float w2 = length2(w);
    if (w2 > 1e-6f)
        force += w * (f * rotator / std::sqrt(w2));
    return force;
}

void PhysicalForce::update_body(Body *body, float ifps) {
    // The radius test must come before the division below.
    if (!acts_on(body) || radius <= 0.0f)
        return;
    const float iradius = 1.0f / radius;
    switch (body->getType()) {
    case Body::BODY_RIGID: {
        BodyRigid *rigid = static_cast<BodyRigid *>(body);
        // The field is sampled once, at the centre of mass, and no torque is added: the rotator
        // drives the body around the axis without spinning it directly.
        rigid->addForce(getForce(rigid->getWorldCenterOfMass(), iradius));
        break;
    }
    case Body::BODY_ROPE:
    case Body::BODY_CLOTH: {
        BodyParticles *particles = static_cast<BodyParticles *>(body);
        // Particles take impulses, so the force is multiplied by the step: a force of 10 over 0.02
        // s is 0.2. The rigid body above takes the plain force.
        for (int i = 0; i < particles->getNumParticles(); i++)
            particles->addParticleImpulse(i, getForce(particles->getParticlePosition(i), iradius) *
                                                 ifps);
        break;
    }
    default:
        break;
    }
}

void PhysicalForce::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSphereHandler(this, 0.33333334f,
                                        attractor > 0.0f ? vec4(0.0f, 0.0f, 1.0f, 1.0f)
                                                         : vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

void PhysicalForce::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    const vec4 color =
        attractor > 0.0f ? vec4(0.0f, 0.0f, 1.0f, 1.0f) : vec4(1.0f, 0.0f, 0.0f, 1.0f);
    const mat4 &world = getWorldTransform();
    const vec3 centre = world.getColumn3(3);
    for (int k = 0; k < 3; k++) {
        const vec3 c = world.getColumn3(k) * radius;
        // Two arrows per local axis, pointing outwards for a positive attractor and inwards
        // otherwise; an attractor of 0 is therefore drawn like a pull.
        for (const vec3 &end : {centre + c, centre - c}) {
            if (attractor > 0.0f)
                visualizer->renderVector(centre, end, color);
            else
                visualizer->renderVector(end, centre, color);
        }
    }
    visualizer->renderSphere(radius, world, color);
}

Node *PhysicalForce::clone() const {
    PhysicalForce *force = new PhysicalForce(radius);
    force->setAttenuation(attenuation);
    force->attractor = attractor;
    force->rotator = rotator;
    // Adds what the base classes hold, the physical mask and the node's part, to the field
    // settings copied above.
    copy(force);
    return force;
}

int PhysicalForce::loadWorld(const Xml *xml) {
    // Starts from the current settings, so an absent key keeps its value. All four are checked
    // before the first is applied: a bad "rotator" does not leave a new radius behind.
    float values[4] = {radius, attenuation, attractor, rotator};
    const char *keys[4] = {"radius", "attenuation", "attractor", "rotator"};
    for (int i = 0; i < 4; i++) {
        if (!read_float(xml, keys[i], values[i]))
            return 0;
    }
    // The setters clamp what the finite check lets through: a radius of -2 becomes 0, an
    // attenuation of 0 becomes 1e-6.
    setRadius(values[0]);
    setAttenuation(values[1]);
    attractor = values[2];
    rotator = values[3];
    return Physical::loadWorld(xml);
}

int PhysicalForce::saveWorld(Xml *xml) const {
    if (radius != 1.0f)
        xml->addChild("radius")->setFloatData(radius);
    if (attenuation != 1.0f)
        xml->addChild("attenuation")->setFloatData(attenuation);
    if (attractor != 0.0f)
        xml->addChild("attractor")->setFloatData(attractor);
    if (rotator != 0.0f)
        xml->addChild("rotator")->setFloatData(rotator);
    return Physical::saveWorld(xml);
}

int PhysicalForce::saveState(Stream &stream) const {
    StateWriter out(stream);
    // This order is the record's layout: restoreState() picks the values out by index, 0 for the
    // radius to 3 for the rotator.
    for (float value : {radius, attenuation, attractor, rotator})
        out.f32(value);
    return out.ok && Physical::saveState(stream);
}

// The field's values are read aside: a short or non-finite record, or a failing node part,
// leaves the field as it was.
int PhysicalForce::restoreState(Stream &stream) {
    StateReader in(stream);
    float values[4] = {};
    for (float &value : values)
        in.f32(value);
    if (!in.ok || !isFinite(values, 4)) {
        Log::error("PhysicalForce::restoreState(): bad force field\n");
        return 0;
    }
    // The base part follows the four floats in the stream and can still fail, so the setters wait
    // until it has succeeded.
    if (!Physical::restoreState(stream))
        return 0;
    setRadius(values[0]);
    setAttenuation(values[1]);
    attractor = values[2];
    rotator = values[3];
    return 1;
}
