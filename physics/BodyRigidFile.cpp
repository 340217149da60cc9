// BodyRigid: the rigid keys of the "body" element, the binary state, the snapshot part and the
// contact list.
//
// The element's keys are children: freezable and shape_based (written as 0); for a body that is
// not shape based mass, inertia (12 floats, three columns of four, the fourth value of each
// carried as stored) and center_of_mass; linear_scale and angular_scale (3 floats) unless every
// component is within 1e-6 of 1; the two dampings and the two frozen velocities unless 0; the
// two maximum velocities unless 1e9. The base's element follows.
//
// The state, before the base's: freezable, shape_based (bytes); for a body that is not shape
// based mass, inverse mass (float32), inertia (12 float32), center_of_mass (3); the inverse
// world inertia (12), the world centre of mass (3), both scales (3 + 3), the six dampings and
// limits, both velocities, force and torque (3 each), position (3), orientation (x, y, z, w),
// at_rest (byte), rest_counter (int32).
//
// The snapshot part, before the base's flags byte: a byte 1 with both velocities (or 0 when
// every component is below 1e-6), a byte 1 with force and torque (or 0 likewise), position,
// orientation, at_rest, rest_counter and the contact list. The contact list (also the whole
// extra state): the count (int32), then per contact its id, a byte 1 for a contact between two
// shapes followed by the two shape ids and the object's node id, or a byte 0 followed by the
// shape id, the object's node id and the surface; then its age (int32), time, depth, friction,
// restitution, point, normal, velocity and the five impulses. A contact without an object names
// the node id -1.
//
// Every reader takes in its whole record, refusing values that are not finite, an orientation
// that is not a unit quaternion (within 1e-3), a negative rest counter, a contact's age outside
// -1 .. 1 (reported this step, last step or the one before) and lists longer than a body holds,
// before it changes the body: a refused record changes nothing. Restored
// contacts whose shapes or object no longer exist, or whose shape is not this body's, are
// dropped; the others keep their order.

#include "physics/BodyRigid.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "objects/Object.h"
#include "physics/RigidState.h"
#include "physics/collision/Shape.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

int rigidIsOne(const vec3 &v) {
    return std::fabs(v.x - 1.0f) < 1e-6f && std::fabs(v.y - 1.0f) < 1e-6f &&
           std::fabs(v.z - 1.0f) < 1e-6f;
}

int rigidIsSmall(const vec3 &a, const vec3 &b) {
    for (int k = 0; k < 3; k++) {
        if (std::fabs(a[k]) >= 1e-6f || std::fabs(b[k]) >= 1e-6f)
            return 0;
    }
    return 1;
}

// The floats of one key: 1 when absent or read in full and finite, else 0 (logged).
int rigidReadKey(const Xml *xml, const char *name, float *values, int num) {
    if (!xml->isChild(name))
        return 1;
    const Xml *child = xml->getChild(name);
    float read[12];
    int ok = num == 1 ? (read[0] = child->getFloatData(), 1) : child->getFloatArrayData(read, num);
    if (!ok || !isFinite(read, num)) {
        Log::error("BodyRigid::loadWorld(): bad \"%s\" value\n", name);
        return 0;
    }
    for (int i = 0; i < num; i++)
        values[i] = read[i];
    return 1;
}

void rigidWriteKey(Xml *xml, const char *name, const float *values, int num) {
    if (num == 1)
        xml->addChild(name)->setFloatData(values[0]);
    else
        xml->addChild(name)->setFloatArrayData(values, num);
}

// The six scalar keys, in the order of the state, with the values of a new body.
const char *const RIGID_SCALAR_NAMES[6] = {
    "linear_damping",       "angular_damping",        "max_linear_velocity",
    "max_angular_velocity", "frozen_linear_velocity", "frozen_angular_velocity",
};
const float RIGID_SCALAR_DEFAULTS[6] = {0.0f, 0.0f, 1e9f, 1e9f, 0.0f, 0.0f};

void rigidWriteMat3(StateWriter &out, const mat3 &m) {
    for (float value : m.mat)
        out.f32(value);
}

void rigidReadMat3(StateReader &in, mat3 &m) {
    for (float &value : m.mat)
        in.f32(value);
}

void rigidWriteQuat(StateWriter &out, const quat &q) {
    out.v4(vec4(q.x, q.y, q.z, q.w));
}

void rigidReadQuat(StateReader &in, quat &q) {
    vec4 v;
    in.v4(v);
    q.x = v.x;
    q.y = v.y;
    q.z = v.z;
    q.w = v.w;
}

int rigidFinite(const vec3 &v) {
    return isFinite(&v.x, 3);
}

// The largest rest counter a record may hold: far beyond any number of frozen frames.
constexpr int RIGID_MAX_REST = 1 << 30;

// A saved orientation is a unit quaternion: the body's transform is built from it.
int rigidUnit(const quat &q) {
    return isFinite(&q.x, 4) &&
           std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) < 1e-3f;
}

} // namespace

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

void BodyRigid::get_scalars(float values[6]) const {
    const float fields[6] = {linear_damping,       angular_damping,        max_linear_velocity,
                             max_angular_velocity, frozen_linear_velocity, frozen_angular_velocity};
    for (int k = 0; k < 6; k++)
        values[k] = fields[k];
}

// Through the setters: their clamps and the solver's flag bits apply.
void BodyRigid::set_scalars(const float values[6]) {
    setLinearDamping(values[0]);
    setAngularDamping(values[1]);
    setMaxLinearVelocity(values[2]);
    setMaxAngularVelocity(values[3]);
    setFrozenLinearVelocity(values[4]);
    setFrozenAngularVelocity(values[5]);
}

/* Every key the body reads is taken in and checked first: a value that is not finite refuses
 * the element before anything changes. As in a new body, the mass, inertia and centre of mass
 * are read only for a body that is not shape based.
 */
int BodyRigid::loadWorld(const Xml *xml) {
    int read_freezable =
        xml->isChild("freezable") ? xml->getChild("freezable")->getBoolData() : freezable;
    int read_shape_based =
        xml->isChild("shape_based") ? xml->getChild("shape_based")->getBoolData() : shape_based;
    float read_mass = mass;
    mat3 read_inertia = inertia;
    vec3 read_center = center_of_mass, read_linear = linear_scale, read_angular = angular_scale;
    float scalars[6];
    get_scalars(scalars);
    int ok = 1;
    if (!read_shape_based) {
        ok = ok && rigidReadKey(xml, "mass", &read_mass, 1);
        ok = ok && rigidReadKey(xml, "inertia", read_inertia.mat, 12);
        ok = ok && rigidReadKey(xml, "center_of_mass", &read_center.x, 3);
    }
    ok = ok && rigidReadKey(xml, "linear_scale", &read_linear.x, 3);
    ok = ok && rigidReadKey(xml, "angular_scale", &read_angular.x, 3);
    for (int k = 0; k < 6 && ok; k++)
        ok = rigidReadKey(xml, RIGID_SCALAR_NAMES[k], &scalars[k], 1);
    if (!ok)
        return 0;
    setFreezable(read_freezable);
    setShapeBased(read_shape_based);
    if (!shape_based) {
        setMass(read_mass);
        setInertia(read_inertia);
        setCenterOfMass(read_center);
    }
    setLinearScale(read_linear);
    setAngularScale(read_angular);
    set_scalars(scalars);
    return Body::loadWorld(xml);
}

int BodyRigid::saveWorld(Xml *xml) const {
    if (!freezable)
        xml->addChild("freezable")->setBoolData(0);
    if (!shape_based) {
        xml->addChild("shape_based")->setBoolData(0);
        rigidWriteKey(xml, "mass", &mass, 1);
        rigidWriteKey(xml, "inertia", inertia.mat, 12);
        rigidWriteKey(xml, "center_of_mass", &center_of_mass.x, 3);
    }
    if (!rigidIsOne(linear_scale))
        rigidWriteKey(xml, "linear_scale", &linear_scale.x, 3);
    if (!rigidIsOne(angular_scale))
        rigidWriteKey(xml, "angular_scale", &angular_scale.x, 3);
    float scalars[6];
    get_scalars(scalars);
    for (int k = 0; k < 6; k++) {
        if (scalars[k] != RIGID_SCALAR_DEFAULTS[k])
            rigidWriteKey(xml, RIGID_SCALAR_NAMES[k], &scalars[k], 1);
    }
    return Body::saveWorld(xml);
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

// The motion both the state and the snapshot part hold: velocities, force and torque, the
// placement and the rest counters.
struct BodyRigid::Motion {
    vec3 linear_velocity;
    vec3 angular_velocity;
    vec3 force;
    vec3 torque;
    vec3 position;
    quat orientation;
    unsigned char at_rest = 0;
    int rest_counter = 0;

    // Finite values, a unit orientation and a rest counter the steps can count on without
    // overflowing.
    int finite() const {
        return rigidFinite(linear_velocity) && rigidFinite(angular_velocity) &&
               rigidFinite(force) && rigidFinite(torque) && rigidFinite(position) &&
               rigidUnit(orientation) && rest_counter >= 0 && rest_counter <= RIGID_MAX_REST;
    }
    // The placement and the rest counters, the common end of both records.
    void write_placement(StateWriter &out) const {
        out.v3(position);
        rigidWriteQuat(out, orientation);
        out.byte(at_rest);
        out.i32(rest_counter);
    }
    void read_placement(StateReader &in) {
        in.v3(position);
        rigidReadQuat(in, orientation);
        in.byte(at_rest);
        in.i32(rest_counter);
    }
};

BodyRigid::Motion BodyRigid::get_motion() const {
    Motion m;
    m.linear_velocity = state->linear_velocity;
    m.angular_velocity = state->angular_velocity;
    m.force = force;
    m.torque = torque;
    m.position = position;
    m.orientation = orientation;
    m.at_rest = (unsigned char)at_rest;
    m.rest_counter = rest_counter;
    return m;
}

void BodyRigid::set_motion(const Motion &m) {
    state->linear_velocity = m.linear_velocity;
    state->angular_velocity = m.angular_velocity;
    force = m.force;
    torque = m.torque;
    position = m.position;
    orientation = m.orientation;
    at_rest = m.at_rest != 0;
    rest_counter = m.rest_counter;
}

// What a state record holds, read aside until the base's record has been taken in too.
struct BodyRigid::StateRecord {
    unsigned char freezable = 0;
    unsigned char shape_based = 0;
    float mass = 0.0f;
    float imass = 0.0f;
    mat3 inertia;
    vec3 center_of_mass;
    mat3 iworld_inertia;
    vec3 center;
    vec3 linear_scale;
    vec3 angular_scale;
    float scalars[6] = {};
    Motion motion;

    int finite() const {
        return isFinite(&mass, 1) && isFinite(&imass, 1) && isFinite(inertia.mat, 12) &&
               rigidFinite(center_of_mass) && isFinite(iworld_inertia.mat, 12) &&
               rigidFinite(center) && rigidFinite(linear_scale) && rigidFinite(angular_scale) &&
               isFinite(scalars, 6) && motion.finite();
    }
};

int BodyRigid::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(freezable);
    out.byte(shape_based);
    if (!shape_based) {
        out.f32(mass);
        out.f32(state->imass);
        rigidWriteMat3(out, inertia);
        out.v3(center_of_mass);
    }
    rigidWriteMat3(out, state->iworld_inertia);
    out.v3(state->center);
    out.v3(linear_scale);
    out.v3(angular_scale);
    float scalars[6];
    get_scalars(scalars);
    for (float value : scalars)
        out.f32(value);
    const Motion m = get_motion();
    out.v3(m.linear_velocity);
    out.v3(m.angular_velocity);
    out.v3(m.force);
    out.v3(m.torque);
    m.write_placement(out);
    return out.ok && Body::saveState(stream);
}

/* The rigid record is read first and applied last, once the base has taken in its own record:
 * its shapes are then in place for the mass properties that follow.
 */
int BodyRigid::restoreState(Stream &stream) {
    StateRecord r;
    StateReader in(stream);
    in.byte(r.freezable);
    in.byte(r.shape_based);
    if (in.ok && !r.shape_based) {
        in.f32(r.mass);
        in.f32(r.imass);
        rigidReadMat3(in, r.inertia);
        in.v3(r.center_of_mass);
    }
    rigidReadMat3(in, r.iworld_inertia);
    in.v3(r.center);
    in.v3(r.linear_scale);
    in.v3(r.angular_scale);
    for (float &value : r.scalars)
        in.f32(value);
    in.v3(r.motion.linear_velocity);
    in.v3(r.motion.angular_velocity);
    in.v3(r.motion.force);
    in.v3(r.motion.torque);
    r.motion.read_placement(in);
    if (!in.ok) {
        Log::error("BodyRigid::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!r.finite()) {
        Log::error("BodyRigid::restoreState(): bad value\n");
        return 0;
    }
    if (!Body::restoreState(stream))
        return 0;
    setFreezable(r.freezable);
    setShapeBased(r.shape_based);
    if (!shape_based) {
        mass = r.mass;
        state->imass = r.imass;
        inertia = r.inertia;
        center_of_mass = r.center_of_mass;
    }
    state->iworld_inertia = r.iworld_inertia;
    state->center = r.center;
    linear_scale = r.linear_scale;
    angular_scale = r.angular_scale;
    set_scalars(r.scalars);
    set_motion(r.motion);
    return 1;
}

/******************************************************************************\
 *
 * Contact list
 *
\******************************************************************************/

struct BodyRigid::ContactRecord {
    int id = 0;
    unsigned char pair = 0;
    int shape0 = 0;
    int shape1 = 0;
    int object = 0;
    int surface = -1;
    int age = 0;
    float values[4] = {};
    vec3 point;
    vec3 normal;
    vec3 velocity;
    float impulses[5] = {};
};

// The contacts whose shapes and object still exist are written; the others would name nothing
// on the way back.
int BodyRigid::save_contacts(Stream &stream) const {
    auto saved = [this](int i) {
        const BodyContactKey &k = contact_keys[i];
        return isShape(k.shape0) && (k.shape1 == nullptr || Shape::isShape(k.shape1)) &&
               (k.object == nullptr || Node::isNode(k.object));
    };
    int num = 0;
    for (int i = 0; i < contacts.size(); i++)
        num += saved(i);
    StateWriter out(stream);
    out.i32(num);
    for (int i = 0; i < contacts.size(); i++) {
        if (!saved(i))
            continue;
        const BodyContactKey &k = contact_keys[i];
        const BodyContact &c = contacts[i];
        const int object = k.object != nullptr ? k.object->getID() : -1;
        out.i32(k.id);
        out.byte(k.shape1 != nullptr);
        out.i32(k.shape0->getID());
        if (k.shape1 != nullptr) {
            out.i32(k.shape1->getID());
            out.i32(object);
        } else {
            out.i32(object);
            out.i32(k.surface);
        }
        out.i32(c.state);
        for (float value : {c.time, c.depth, c.friction, c.restitution})
            out.f32(value);
        out.v3(c.point);
        out.v3(c.normal);
        out.v3(c.velocity);
        for (float value : c.impulses)
            out.f32(value);
    }
    return out.ok ? 1 : 0;
}

// The whole list is taken in before anything changes: a count beyond what a body holds, a short
// list or a value that is not finite refuses it.
int BodyRigid::read_contacts(Stream &stream, Vector<ContactRecord> &records, const char *caller) {
    StateReader in(stream);
    int num = -1;
    in.count(num);
    if (!in.ok || num > MAX_CONTACTS) {
        Log::error("BodyRigid::%s(): bad number of contacts\n", caller);
        return 0;
    }
    for (int i = 0; i < num && in.ok; i++) {
        ContactRecord r;
        in.i32(r.id);
        in.byte(r.pair);
        in.i32(r.shape0);
        if (r.pair) {
            in.i32(r.shape1);
            in.i32(r.object);
        } else {
            in.i32(r.object);
            in.i32(r.surface);
        }
        in.i32(r.age);
        for (float &value : r.values)
            in.f32(value);
        in.v3(r.point);
        in.v3(r.normal);
        in.v3(r.velocity);
        for (float &value : r.impulses)
            in.f32(value);
        if (!in.ok)
            break;
        if (!isFinite(r.values, 4) || !rigidFinite(r.point) || !rigidFinite(r.normal) ||
            !rigidFinite(r.velocity) || !isFinite(r.impulses, 5) || r.age < -1 || r.age > 1) {
            Log::error("BodyRigid::%s(): bad contact\n", caller);
            return 0;
        }
        records.append(r);
    }
    if (!in.ok) {
        Log::error("BodyRigid::%s(): unexpected end of stream\n", caller);
        return 0;
    }
    return 1;
}

void BodyRigid::apply_contacts(const Vector<ContactRecord> &records) {
    contact_keys.clear();
    contacts.clear();
    for (const ContactRecord &r : records) {
        Shape *shape0 = Shape::getShape(r.shape0);
        Shape *shape1 = r.pair ? Shape::getShape(r.shape1) : nullptr;
        Object *object = nullptr;
        if (r.object != -1) {
            object = dynamic_cast<Object *>(ObjectBase::cast(Node::getNode(r.object)));
            if (object == nullptr)
                continue;
        }
        if (shape0 == nullptr || shape0->getBody() != this || (r.pair && shape1 == nullptr) ||
            (!r.pair && r.surface == -1))
            continue;
        contact_keys.append({r.id, shape0, shape1, object, r.pair ? -1 : r.surface});
        BodyContact c = {};
        c.state = r.age;
        // The state does not say when the contact began: it bounces no more.
        c.steps = BodyContact::SETTLED;
        c.solver_index = -1;
        c.time = r.values[0];
        c.depth = r.values[1];
        c.friction = r.values[2];
        c.restitution = r.values[3];
        c.body0 = this;
        c.body1 = shape1 != nullptr ? shape1->getBody() : nullptr;
        c.point = r.point;
        c.normal = r.normal;
        c.velocity = r.velocity;
        for (int k = 0; k < 5; k++)
            c.impulses[k] = r.impulses[k];
        contacts.append(c);
    }
}

int BodyRigid::save_extra(Stream &stream) const {
    return save_contacts(stream) && Body::save_extra(stream);
}

int BodyRigid::restore_extra(Stream &stream) {
    Vector<ContactRecord> records;
    if (!read_contacts(stream, records, "restore_extra") || !Body::restore_extra(stream))
        return 0;
    apply_contacts(records);
    return 1;
}

/******************************************************************************\
 *
 * Snapshot part
 *
\******************************************************************************/

int BodyRigid::save_flags(Stream &stream) const {
    StateWriter out(stream);
    const Motion m = get_motion();
    int moving = !rigidIsSmall(m.linear_velocity, m.angular_velocity);
    out.byte(moving);
    if (moving) {
        out.v3(m.linear_velocity);
        out.v3(m.angular_velocity);
    }
    int pushed = !rigidIsSmall(m.force, m.torque);
    out.byte(pushed);
    if (pushed) {
        out.v3(m.force);
        out.v3(m.torque);
    }
    m.write_placement(out);
    return out.ok && save_contacts(stream) && Body::save_flags(stream);
}

int BodyRigid::restore_flags(Stream &stream) {
    Motion m;
    StateReader in(stream);
    unsigned char present = 0;
    in.byte(present);
    if (in.ok && present) {
        in.v3(m.linear_velocity);
        in.v3(m.angular_velocity);
    }
    in.byte(present);
    if (in.ok && present) {
        in.v3(m.force);
        in.v3(m.torque);
    }
    m.read_placement(in);
    if (!in.ok) {
        Log::error("BodyRigid::restore_flags(): unexpected end of stream\n");
        return 0;
    }
    if (!m.finite()) {
        Log::error("BodyRigid::restore_flags(): bad value\n");
        return 0;
    }
    Vector<ContactRecord> contacts_read;
    if (!read_contacts(stream, contacts_read, "restore_flags") || !Body::restore_flags(stream))
        return 0;
    set_motion(m);
    apply_contacts(contacts_read);
    store_transform(mat4(orientation, position));
    update_world_mass();
    Body::update_transform(1);
    return 1;
}
