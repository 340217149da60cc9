/*
 * Models a wheel as a ray cast from the chassis instead of a constraint between two bodies.
 * solve_prepare casts the ray along the suspension axis and keeps the contact; solve_iteration
 * turns that contact into spring, damper and tyre impulses on the chassis and updates the spin,
 * which is a plain number here; solve_end adds up the wheel's angle and places the wheel's body to
 * match. The iterations reuse one contact and one pair of axes, so solve_prepare has to come
 * before them. The distance and spin carry over from step to step and are part of the saved state.
 */
#include "physics/collision/JointWheel.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Vector.h"
#include "objects/Object.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/JointKeys.h"
#include "physics/collision/JointSettings.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "world/ObjectBase.h"
#include "world/Property.h"

#include <algorithm>
#include <cmath>

namespace {

const FactoryCreator<Joint, JointWheel> wheel_creator(Joint::JOINT_WHEEL);

// The order is that of get_settings, set_settings and WHEEL_UNWRITTEN, and the settings in a state
// have no keys, so there the position alone tells them apart.
const char *const WHEEL_KEYS[16] = {
    "linear_damping",   "linear_limit_from", "linear_limit_to",   "linear_distance",
    "linear_spring",    "angular_damping",   "angular_velocity",  "angular_torque",
    "tangent_angle",    "tangent_friction",  "binormal_angle",    "binormal_friction",
    "wheel_threshold",  "wheel_mass",        "wheel_radius",      "wheel_width",
};
// The values a key is left out at: the spring is written unless it is 0, so that a new wheel's
// spring of 1 is in its element.
const float WHEEL_UNWRITTEN[16] = {0.0f, -1e9f, 1e9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   1.0f, 1.0f,  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

const float WHEEL_RAD2DEG = 57.295776f;

// The comparison is exact on purpose of saving: a matrix off by mere rounding counts as different
// and is written.
int wheelIsIdentity(const mat4 &m) {
    for (int i = 0; i < 16; i++) {
        if (m.mat[i] != mat4_identity.mat[i])
            return 0;
    }
    return 1;
}

// A rotation about the axis by the angle in degrees; the identity for an axis of no length.
mat4 wheelRotation(const vec3 &axis, float angle) {
    mat4 ret = mat4_identity;
    // The limit is on the squared length, so an axis shorter than 1e-9 counts as none. solve_end
    // relies on this: the cross product of two axles that line up is zero and gives no direction
    // to turn about.
    if (length2(axis) > 1e-18f)
        ret.setRotate(axis, angle);
    return ret;
}

} // namespace

JointWheel::JointWheel() : JointAxle(JOINT_WHEEL, nullptr, nullptr) {
    init(vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 0.0f));
}

JointWheel::JointWheel(Body *body0, Body *body1) : JointAxle(JOINT_WHEEL, body0, body1) {
    init(get_wheel_anchor(), vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 0.0f));
}

JointWheel::JointWheel(Body *body0, Body *body1, const vec3 &anchor, const vec3 &axis0,
                       const vec3 &axis1)
    : JointAxle(JOINT_WHEEL, body0, body1) {
    init(anchor, axis0, axis1);
}

void JointWheel::init(const vec3 &anchor, const vec3 &axis0, const vec3 &axis1) {
    setWorldAnchor(anchor);
    setWorldAxis0(axis0);
    setWorldAxis1(axis1);
}

void JointWheel::setWorldAxis1(const vec3 &axis) {
    // The test comes before anything changes, because the lines below would otherwise take a new
    // wheel_transform for an axis that was refused.
    if (!JointValues::finite(&axis.x, 3))
        return;
    JointAxle::setWorldAxis1(axis);
    // Setting the axle also records how the wheel is turned relative to the chassis at this
    // moment, which solve_end uses as the wheel's pose at angle 0. It is a rotation only; the
    // position comes from the anchor. Without both bodies it is the identity.
    wheel_transform = mat4_identity;
    if (getBody0() != nullptr && getBody1() != nullptr)
        wheel_transform = mat4(inverse(get_body_matrix0()) * get_body_matrix1());
}

void JointWheel::setLinearDamping(float damping) {
    // What jointSetPositive gives is dropped, as this joint keeps no enabled flags: in
    // solve_iteration a damping or spring of 0 adds no force.
    jointSetPositive(damping, linear_damping);
}

void JointWheel::setLinearLimitFrom(float from) {
    // The helper keeps from at or below to, and solve_end depends on it: std::clamp has no defined
    // result when its lower bound is above its upper one.
    jointSetDistanceFrom(from, linear_limit_from, linear_limit_to);
}

void JointWheel::setLinearLimitTo(float to) {
    jointSetDistanceTo(to, linear_limit_from, linear_limit_to);
}

void JointWheel::setLinearDistance(float distance) {
    jointSetFinite(distance, linear_distance);
}

void JointWheel::setLinearSpring(float spring) {
    jointSetPositive(spring, linear_spring);
}

void JointWheel::setAngularDamping(float damping) {
    jointSetPositive(damping, angular_damping);
}

void JointWheel::setAngularVelocity(float velocity) {
    jointSetFinite(velocity, angular_velocity);
}

void JointWheel::setAngularTorque(float torque) {
    jointSetPositive(torque, angular_torque);
}

void JointWheel::setTangentAngle(float angle) {
    jointSetPositive(angle, tangent_angle);
}

void JointWheel::setTangentFriction(float friction) {
    jointSetPositive(friction, tangent_friction);
}

void JointWheel::setBinormalAngle(float angle) {
    jointSetPositive(angle, binormal_angle);
}

void JointWheel::setBinormalFriction(float friction) {
    jointSetPositive(friction, binormal_friction);
}

void JointWheel::setWheelThreshold(float threshold) {
    // A threshold of 0 turns the fading of the tyre forces off: no slip is below it, so
    // solve_iteration never divides by it.
    jointSetPositive(threshold, wheel_threshold);
}

void JointWheel::setWheelMass(float mass) {
    jointSetPositive(mass, wheel_mass);
}

void JointWheel::setWheelRadius(float radius) {
    jointSetPositive(radius, wheel_radius);
}

void JointWheel::setWheelWidth(float width) {
    jointSetPositive(width, wheel_width);
}

void JointWheel::setCurrentLinearDistance(float distance) {
    jointSetFinite(distance, current_linear_distance);
}

void JointWheel::setCurrentAngularVelocity(float velocity) {
    jointSetFinite(velocity, current_angular_velocity);
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointWheel::set_contact(ObjectBase *object, Shape *shape, const vec3 &end) {
    contact_object = object;
    contact_shape = shape;
    if (shape != nullptr) {
        contact_friction = shape->getFriction();
        contact_surface = -1;
    } else if (object != nullptr) {
        // A friction of 1 stands when the surface is out of range, has no property, or its
        // property has no float parameter of that name.
        contact_friction = 1.0f;
        const int surface = contact_surface;
        Property *property = surface >= 0 && surface < object->getNumSurfaces()
                                 ? object->getProperty(surface)
                                 : nullptr;
        const int num = property != nullptr
                            ? property->find_parameter_cached("friction", Property::SLOT_FRICTION)
                            : -1;
        if (num != -1 && property->getParameterType(num) == Property::PARAMETER_FLOAT)
            contact_friction = property->getParameterFloat(num);
    } else {
        // With nothing hit the contact is the ray's lower end. solve_iteration then gets
        // -(linear_distance + wheel_radius) + linear_distance + wheel_radius = 0, so the wheel
        // hangs at its rest distance.
        contact_point = end;
        contact_normal = world_axis0;
        contact_surface = -1;
    }
}

void JointWheel::solve_prepare(float) {
    update_anchors();
    BodyRigid *rigid0 = getBodyRigid0(), *rigid1 = getBodyRigid1();
    if (rigid0 == nullptr || rigid1 == nullptr)
        return;
    const mat3 m0 = mat3(rigid0->getTransform());
    world_axis0 = normalize_axis(m0 * axis00);
    world_axis1 = normalize_axis(m0 * axis10);
    // The ray is two radii long and centred on the wheel's rest position, linear_distance below
    // the anchor. With a radius of 0.4 and a distance of 0.6 it runs from 0.2 to 1.0 below the
    // anchor. Both bodies' own objects are excluded, or the ray could stop at the car itself.
    const vec3 p = world_anchor0 + world_axis0 * (wheel_radius - linear_distance);
    const vec3 q = world_anchor0 - world_axis0 * (linear_distance + wheel_radius);
    Vector<Node *> exclude;
    if (rigid0->getObject() != nullptr)
        exclude.append(rigid0->getObject());
    if (rigid1->getObject() != nullptr)
        exclude.append(rigid1->getObject());
    Shape *shape = nullptr;
    ObjectBase *object = Physics::getIntersection(p, q, intersection_mask, exclude, &contact_point,
                                                  &contact_normal, &contact_surface, &shape);
    set_contact(object, shape, q);
}

void JointWheel::solve_iteration(float ifps) {
    BodyRigid *rigid0 = getBodyRigid0();
    if (rigid0 == nullptr || getBodyRigid1() == nullptr)
        return;
    // h is how far the ground lifts the wheel above its rest position. With a radius of 0.4 and a
    // distance of 0.6, a hit 0.9 below the anchor gives -0.9 + 0.6 + 0.4 = 0.1, and the wheel's
    // centre c lies 0.5 below the anchor.
    const float h = std::clamp(dot(contact_point - world_anchor0, world_axis0) + linear_distance +
                                   wheel_radius,
                               -wheel_radius, wheel_radius);
    const float h_old = current_linear_distance;
    current_linear_distance = h;
    const float inertia = get_inertia();
    if (contact_object != nullptr) {
        const vec3 c = world_anchor0 + world_axis0 * (h - linear_distance);
        // The damper may weaken the spring but the sum never pulls the chassis down: a spring
        // force of 20 with a damping of 50, h falling by 0.02 and an ifps of 0.02 gives 20 - 50 =
        // -30, which becomes 0.
        float force = std::max(0.0f, dot(contact_normal, world_axis0) * h * linear_spring) +
                      linear_damping * (h - h_old) / ifps;
        force = std::max(force, 0.0f);
        // The directions lie in the contact plane. For an axle along x and both the suspension
        // axis and the normal along z, f is -y, side is x and tangent is +y, so tangent points
        // against f.
        const vec3 f = cross(world_axis1, world_axis0);
        const vec3 side = normalize_axis(cross(contact_normal, f));
        const vec3 tangent = normalize_axis(cross(contact_normal, cross(contact_normal, f)));
        const vec3 v = rigid0->getWorldVelocity(c);
        const float rim = wheel_radius * current_angular_velocity;
        const float vt = dot(v, tangent), vs = dot(v, side);
        // The difference is divided by the larger of the two speeds, which cannot be 0 in its
        // branch. A rim speed of 10 over a ground speed of 8 gives 2 / 10, a ratio of 20 that
        // drives; 8 over 10 gives -2 / 10, a ratio of -20 that brakes.
        const float d = std::fabs(rim) - std::fabs(vt);
        const float s = d > 0.0f ? d / rim : (d < 0.0f ? d / vt : 0.0f);
        current_slip_ratio = s * 100.0f;
        current_slip_angle =
            std::fabs(vt) > 1e-6f ? std::atan2(vs, std::fabs(vt)) * WHEEL_RAD2DEG : 0.0f;
        const float mu_t = tangent_friction * contact_friction;
        // The force grows with the slip up to the friction: a ratio of 20 with a tangent_angle of
        // 1 and a mu_t of 0.5 is cut to 0.5 times the load. Below the threshold it fades with the
        // slip speed, so that it does not flip between full forces around zero slip.
        float ft = std::clamp(current_slip_ratio * tangent_angle, -mu_t, mu_t) * force;
        const float slip = std::fabs(vt - rim);
        if (wheel_threshold > slip)
            ft *= slip / wheel_threshold;
        const float mu_b = binormal_friction * contact_friction;
        float fs = std::clamp(-(current_slip_angle * binormal_angle), -mu_b, mu_b) * force;
        if (wheel_threshold > std::fabs(vs))
            fs *= std::fabs(vs) / wheel_threshold;
        const vec3 impulse = (contact_normal * force + tangent * ft + side * fs) * ifps;
        // The impulse of a breaking iteration is applied all the same.
        const float limit = ifps * getMaxForce();
        if (getMaxForce() != NO_LIMIT && length2(impulse) > limit * limit)
            setBroken(1);
        // The chassis alone gets the impulse, at the wheel's centre and not at the contact point;
        // neither the contact object nor the wheel's body is pushed.
        rigid0->addWorldImpulse(c, impulse);
        // The tyre force brakes the spin, but never past a standstill.
        if (inertia > 0.0f) {
            const float old = current_angular_velocity;
            float w = old - ifps * ft * wheel_radius / inertia;
            // A spin of 2 with a change of -3 would end at -1 and is stopped at 0. A wheel that
            // already stands still is exempt, so the ground can start it turning either way.
            if (std::fabs(old) > 1e-6f && w * old < 0.0f)
                w = 0.0f;
            current_angular_velocity = w;
        }
    }
    if (inertia > 0.0f) {
        // The motor asks for the torque that reaches the target in one step and is cut to
        // angular_torque. With inertia 2, spin 4, target 10 and an ifps of 0.1 it asks for 120;
        // cut to 50 it adds 0.1 * 50 / 2 = 2.5, and the damping then scales the 6.5. This runs
        // without a contact too.
        const float torque =
            std::clamp(inertia * (angular_velocity - current_angular_velocity) / ifps,
                       -angular_torque, angular_torque);
        current_angular_velocity = std::exp(-ifps * angular_damping) *
                                   (ifps * torque / inertia + current_angular_velocity);
    }
}

void JointWheel::solve_end(float ifps) {
    BodyRigid *rigid0 = getBodyRigid0(), *rigid1 = getBodyRigid1();
    if (rigid0 == nullptr)
        return;
    wheel_angle += current_angular_velocity * ifps * WHEEL_RAD2DEG;
    if (rigid1 == nullptr)
        return;
    const mat4 &t0 = rigid0->getTransform();
    const mat3 m0 = mat3(t0);
    world_axis0 = normalize_axis(m0 * axis00);
    // From here until the next solve_prepare world_axis1 holds the wheel's axle in the chassis'
    // frame, not in the world, so that it can be compared with axis10.
    world_axis1 = normalize_axis(mat3(wheel_transform) * axis11);
    const vec3 a = t0 * anchor0;
    // The limits are negated because they measure the chassis' anchor minus the wheel's, while the
    // current distance grows as the wheel rises: limits of -0.1 to 0.3 allow -0.3 to 0.1. They
    // bound where the body is placed, not the forces of solve_iteration.
    const float d = std::clamp(current_linear_distance, -linear_limit_to, -linear_limit_from);
    const vec3 c = a + world_axis0 * (d - linear_distance);
    const mat4 spin = wheelRotation(axis11, -wheel_angle);
    // Rounding can bring the dot product of two unit axles just above 1, where acos gives no
    // number; hence the clamp.
    const float turn = std::acos(std::clamp(dot(axis10, world_axis1), -1.0f, 1.0f));
    const mat4 align = wheelRotation(cross(world_axis1, axis10), turn * WHEEL_RAD2DEG);
    // Read from the right: the wheel spins about its own axle, is turned into the chassis' frame,
    // has its axle lined up with axis10, and is then carried to c. The negated angle makes a
    // positive spin roll towards the tangent of solve_iteration.
    rigid1->setTransform(mat4(m0, c) * align * wheel_transform * spin);
    rigid1->setLinearVelocity(rigid0->getWorldVelocity(c));
    rigid1->setAngularVelocity(rigid0->getAngularVelocity());
}

void JointWheel::renderVisualizer(const vec4 &color) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (!isEnabled() || visualizer == nullptr)
        return;
    const vec3 p0 = get_body_transform0() * anchor0;
    const mat3 m0 = get_body_matrix0();
    const vec3 a = m0 * axis00, b = m0 * axis10;
    // This end uses the distance without the limits, so past a limit it is drawn apart from the
    // place solve_end gives the body.
    const vec3 p1 = p0 + a * (current_linear_distance - linear_distance);
    const float s0 = visualizer->getScale(p0) * 0.25f, s1 = visualizer->getScale(p1) * 0.25f;
    visualizer->renderPoint3D(p0, s0 * 0.1f, color);
    visualizer->renderPoint3D(p1, s1 * 0.1f, color);
    visualizer->renderPoint3D(p0 + a * s0, s0 * 0.1f, color);
    visualizer->renderPoint3D(p1 + a * s1, s1 * 0.1f, color);
    visualizer->renderPoint3D(p0 + b * s0, s0 * 0.1f, color);
    visualizer->renderPoint3D(p1 + b * s1, s1 * 0.1f, color);
    visualizer->renderLine3D(get_body_position0(), p0, color);
    visualizer->renderLine3D(p0, p0 + a * s0, color);
    visualizer->renderLine3D(p1, p1 + a * s1, color);
    visualizer->renderLine3D(p0, p0 + b * s0, color);
    visualizer->renderLine3D(p1, p1 + b * s1, color);
    if (!isBroken())
        visualizer->renderLine3D(p0, p1, vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

void JointWheel::get_settings(float values[NUM_SETTINGS]) const {
    const float settings[NUM_SETTINGS] = {
        linear_damping,   linear_limit_from, linear_limit_to,   linear_distance,
        linear_spring,    angular_damping,   angular_velocity,  angular_torque,
        tangent_angle,    tangent_friction,  binormal_angle,    binormal_friction,
        wheel_threshold,  wheel_mass,        wheel_radius,      wheel_width,
    };
    std::copy(settings, settings + NUM_SETTINGS, values);
}

void JointWheel::set_settings(const float values[NUM_SETTINGS]) {
    // Going through the setters applies their rules to loaded values as well, and from before to
    // lets an ordered pair replace any earlier range unchanged.
    setLinearDamping(values[0]);
    setLinearLimitFrom(values[1]);
    setLinearLimitTo(values[2]);
    setLinearDistance(values[3]);
    setLinearSpring(values[4]);
    setAngularDamping(values[5]);
    setAngularVelocity(values[6]);
    setAngularTorque(values[7]);
    setTangentAngle(values[8]);
    setTangentFriction(values[9]);
    setBinormalAngle(values[10]);
    setBinormalFriction(values[11]);
    setWheelThreshold(values[12]);
    setWheelMass(values[13]);
    setWheelRadius(values[14]);
    setWheelWidth(values[15]);
}

Joint *JointWheel::clone() const {
    auto *joint = new JointWheel();
    joint->intersection_mask = intersection_mask;
    const vec3 axes[3] = {axis00, axis10, axis11};
    joint->set_axes(axes);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    joint->set_settings(settings);
    // The recorded pose is copied, as the new joint has no bodies to take it from. The current
    // distance, spin and angle are not handed over here.
    joint->wheel_transform = wheel_transform;
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

int JointWheel::loadWorld(const Xml *xml) {
    JointValues values;
    int mask = intersection_mask;
    if (xml->isChild("intersection_mask"))
        mask = xml->getChild("intersection_mask")->getIntData();
    vec3 axes[3];
    read_axes(values, xml, axes);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    values.keys(xml, WHEEL_KEYS, settings, NUM_SETTINGS);
    mat4 transform = wheel_transform;
    if (xml->isChild("wheel_transform")) {
        float read[16];
        if (xml->getChild("wheel_transform")->getFloatArrayData(read, 16))
            std::copy(read, read + 16, transform.mat);
        values.ok = values.ok && JointValues::finite(transform.mat, 16);
    }
    if (!values.ok) {
        Log::error("JointWheel::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    intersection_mask = mask;
    set_axes(axes);
    set_settings(settings);
    wheel_transform = transform;
    return 1;
}

int JointWheel::saveWorld(Xml *xml) const {
    if (intersection_mask != 1)
        xml->addChild("intersection_mask")->setIntData(intersection_mask);
    save_axes(xml);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    jointSaveKeys(xml, WHEEL_KEYS, settings, WHEEL_UNWRITTEN, NUM_SETTINGS);
    if (!wheelIsIdentity(wheel_transform))
        jointSaveKey(xml, "wheel_transform", wheel_transform.mat, 16);
    return Joint::saveWorld(xml);
}

int JointWheel::saveState(Stream &stream) const {
    // restoreState reads in this same order, with Joint's part last. The contact is left out,
    // since solve_prepare finds it again from the bodies.
    StateWriter out(stream);
    out.i32(intersection_mask);
    save_axes(out);
    float settings[NUM_SETTINGS];
    get_settings(settings);
    jointSaveField(out, settings, NUM_SETTINGS);
    out.m4(wheel_transform);
    const float current[NUM_CURRENT] = {current_linear_distance, current_angular_velocity,
                                        wheel_angle, current_slip_ratio, current_slip_angle};
    jointSaveField(out, current, NUM_CURRENT);
    return out.ok && Joint::saveState(stream);
}

int JointWheel::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    int mask = 0;
    vec3 axes[3];
    float settings[NUM_SETTINGS], current[NUM_CURRENT];
    mat4 transform;
    in.i32(mask);
    read_axes(values, in, axes);
    values.field(in, settings, NUM_SETTINGS);
    in.m4(transform);
    values.field(in, current, NUM_CURRENT);
    if (!in.ok) {
        Log::error("JointWheel::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The matrix is read by the stream itself and not through values, so it needs its own test for
    // finite numbers.
    if (!values.ok || !JointValues::finite(transform.mat, 16)) {
        Log::error("JointWheel::restoreState(): bad value\n");
        return 0;
    }
    if (!Joint::restoreState(stream))
        return 0;
    intersection_mask = mask;
    set_axes(axes);
    set_settings(settings);
    wheel_transform = transform;
    current_linear_distance = current[0];
    current_angular_velocity = current[1];
    wheel_angle = current[2];
    current_slip_ratio = current[3];
    current_slip_angle = current[4];
    return 1;
}
