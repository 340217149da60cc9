#include "physics/BodyRigid.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/Concave.h"
#include "math/MathLib.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/ContactSolver.h"
#include "physics/Physical.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/RigidState.h"
#include "physics/collision/ShapeContact.h"
#include "physics/collision/ShapeConvex.h"
#include "platform/EngineGlobals.h"
#include "render/resources/Mesh.h"
#include "world/Property.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Body, BodyRigid> body_rigid_creator(Body::BODY_RIGID);

const vec3 RIGID_ZERO(0.0f);
// Pi / 180 as a 32-bit float: the velocity transform's angles are degrees.
constexpr float RIGID_DEG2RAD = 0.017453292f;
// A createShapes split deeper than this could give more parts than a body holds.
constexpr int RIGID_MAX_SPLIT_DEPTH = 15;

int finite3(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int finite3x3(const mat3 &m) {
    return finite3(m.getColumn(0)) && finite3(m.getColumn(1)) && finite3(m.getColumn(2));
}

// [v]x squared = v v^T - |v|^2 E: the parallel-axis term of an offset v, negated.
mat3 crossSquared(const vec3 &v) {
    mat3 m;
    float l2 = dot(v, v);
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++)
            m.mat[mat3::index(r, c)] = v[r] * v[c] - (r == c ? l2 : 0.0f);
    }
    return m;
}

vec3 divided3(const vec3 &v, float k) {
    return vec3(v.x / k, v.y / k, v.z / k);
}

mat3 transposed3(const mat3 &m) {
    mat3 ret;
    transpose(ret, m);
    return ret;
}

// The pure quaternion of a vector.
quat pureQuat(const vec3 &v) {
    quat q;
    q.x = v.x;
    q.y = v.y;
    q.z = v.z;
    q.w = 0.0f;
    return q;
}

// One first-order step of the orientation by the rotation vector w (radians): q + 0.5 w q,
// normalised (the zero guard scales a vanishing quaternion by 1e9).
quat advanceOrientation(const quat &q, const vec3 &w) {
    quat step = pureQuat(w) * q;
    step *= 0.5f;
    quat ret = q;
    ret += step;
    return normalize(ret);
}

// The surface property's float parameter of that name times value; value when it has none.
float surfaceFactor(Object *object, int surface, const char *name, int slot, float value) {
    if (object == nullptr || surface < 0 || surface >= object->getNumSurfaces())
        return value;
    Property *property = object->getProperty(surface);
    if (property == nullptr)
        return value;
    int num = property->find_parameter_cached(name, slot);
    if (num == -1 || property->getParameterType(num) != Property::PARAMETER_FLOAT)
        return value;
    return value * property->getParameterFloat(num);
}

// The positions of the vertices every enabled surface's indices name, in index order.
void gatherPoints(ObjectMesh *object, Vector<vec3> &points) {
    Mesh *mesh = object->getMesh();
    if (mesh == nullptr)
        return;
    int num = std::min(object->getNumSurfaces(), mesh->getNumSurfaces());
    for (int s = 0; s < num; s++) {
        if (!object->isEnabled(s))
            continue;
        const MeshSurface &surface = mesh->getSurface(s);
        for (int i = 0; i < surface.num_indices; i++) {
            int index = surface.indices[i];
            if (index >= 0 && index < surface.num_vertex)
                points.append(surface.vertex[index].position);
        }
    }
}

void gatherPoints(ObjectMeshDynamic *object, Vector<vec3> &points) {
    int num_indices = object->getNumIndices(), num_vertex = object->getNumVertex();
    for (int s = 0; s < object->getNumSurfaces(); s++) {
        if (!object->isEnabled(s))
            continue;
        int end = std::min(object->getSurfaceEnd(s), num_indices);
        for (int i = std::max(object->getSurfaceBegin(s), 0); i < end; i++) {
            int index = object->getIndex(i);
            if (index < num_vertex)
                points.append(object->getVertex(index));
        }
    }
}

void setNonNegative(float &field, float value) {
    if (std::isfinite(value))
        field = std::max(value, 0.0f);
}

// A limit of 0 also takes the motion out of the solver.
void setLimit(float &field, float value, int &flags, int bit) {
    setNonNegative(field, value);
    flags = field != 0.0f ? flags | bit : flags & ~bit;
}

} // namespace

float BodyRigid::getSurfaceFactor(Object *object, int surface, const char *name, int slot,
                                  float value) {
    return surfaceFactor(object, surface, name, slot, value);
}

/******************************************************************************\
 *
 * Construction and copies
 *
\******************************************************************************/

BodyRigid::BodyRigid() : Body(BODY_RIGID), state(new RigidState()) {}

BodyRigid::BodyRigid(Object *object) : BodyRigid() {
    setObject(object, 1);
}

BodyRigid::~BodyRigid() {
    delete state;
}

BodyRigid *BodyRigid::cast(Body *body) {
    return body != nullptr && body->getType() == BODY_RIGID ? dynamic_cast<BodyRigid *>(body)
                                                            : nullptr;
}

/* The placement of the copy (Body::copy sets its transform) clears velocities and contacts as
 * any transform set from outside does; the velocities are copied again after it.
 */
Body *BodyRigid::clone(Object *object) const {
    BodyRigid *body = new BodyRigid();
    body->freezable = freezable;
    body->shape_based = shape_based;
    body->mass = mass;
    body->state->imass = state->imass;
    body->inertia = inertia;
    body->state->iworld_inertia = state->iworld_inertia;
    body->center_of_mass = center_of_mass;
    body->state->center = state->center;
    body->setLinearScale(linear_scale);
    body->setAngularScale(angular_scale);
    body->setLinearDamping(linear_damping);
    body->setAngularDamping(angular_damping);
    body->setMaxLinearVelocity(max_linear_velocity);
    body->setMaxAngularVelocity(max_angular_velocity);
    body->setFrozenLinearVelocity(frozen_linear_velocity);
    body->setFrozenAngularVelocity(frozen_angular_velocity);
    body->position = position;
    body->orientation = orientation;
    copy(body);
    body->state->linear_velocity = state->linear_velocity;
    body->state->angular_velocity = state->angular_velocity;
    body->setObject(object, 0);
    return body;
}

/******************************************************************************\
 *
 * Parameters
 *
\******************************************************************************/

void BodyRigid::setFreezable(int value) {
    freezable = value != 0;
    if (!freezable)
        setFrozen(0);
}

void BodyRigid::setShapeBased(int value) {
    shape_based = value != 0;
    update_shapes();
}

void BodyRigid::setMass(float value) {
    if (!std::isfinite(value))
        return;
    mass = std::max(value, 0.0f);
    update_mass();
}

float BodyRigid::getIMass() const {
    return state->imass;
}

void BodyRigid::setInertia(const mat3 &value) {
    if (!finite3x3(value))
        return;
    inertia = value;
    update_mass();
}

void BodyRigid::setCenterOfMass(const vec3 &value) {
    if (!finite3(value))
        return;
    center_of_mass = value;
    update_mass();
}

const mat3 &BodyRigid::getIWorldInertia() const {
    return state->iworld_inertia;
}

const vec3 &BodyRigid::getWorldCenterOfMass() const {
    return state->center;
}

void BodyRigid::setLinearScale(const vec3 &value) {
    if (finite3(value))
        linear_scale = vec3(std::clamp(value.x, 0.0f, 1.0f), std::clamp(value.y, 0.0f, 1.0f),
                            std::clamp(value.z, 0.0f, 1.0f));
}

void BodyRigid::setAngularScale(const vec3 &value) {
    if (finite3(value))
        angular_scale = vec3(std::clamp(value.x, 0.0f, 1.0f), std::clamp(value.y, 0.0f, 1.0f),
                             std::clamp(value.z, 0.0f, 1.0f));
}

void BodyRigid::setLinearDamping(float value) {
    setNonNegative(linear_damping, value);
}

void BodyRigid::setAngularDamping(float value) {
    setNonNegative(angular_damping, value);
}

void BodyRigid::setMaxLinearVelocity(float value) {
    setLimit(max_linear_velocity, value, state->flags, RigidState::LINEAR);
}

void BodyRigid::setMaxAngularVelocity(float value) {
    setLimit(max_angular_velocity, value, state->flags, RigidState::ANGULAR);
}

void BodyRigid::setFrozenLinearVelocity(float value) {
    setNonNegative(frozen_linear_velocity, value);
}

void BodyRigid::setFrozenAngularVelocity(float value) {
    setNonNegative(frozen_angular_velocity, value);
}

void BodyRigid::setLinearVelocity(const vec3 &value) {
    if (finite3(value))
        state->linear_velocity = value;
}

const vec3 &BodyRigid::getLinearVelocity() const {
    return state->linear_velocity;
}

void BodyRigid::setAngularVelocity(const vec3 &value) {
    if (finite3(value))
        state->angular_velocity = value;
}

const vec3 &BodyRigid::getAngularVelocity() const {
    return state->angular_velocity;
}

/******************************************************************************\
 *
 * Forces and impulses
 *
\******************************************************************************/

void BodyRigid::addForce(const vec3 &value) {
    if (finite3(value))
        force += value;
}

void BodyRigid::addTorque(const vec3 &value) {
    if (finite3(value))
        torque += value;
}

void BodyRigid::addForce(const vec3 &radius, const vec3 &value) {
    if (!finite3(radius) || !finite3(value))
        return;
    force += value;
    torque += cross(radius, value);
}

void BodyRigid::addTorque(const vec3 &radius, const vec3 &value) {
    if (!finite3(radius) || !finite3(value))
        return;
    torque += value;
    force += cross(radius, value);
}

void BodyRigid::addWorldForce(const vec3 &point, const vec3 &value) {
    addForce(point - state->center, value);
}

void BodyRigid::addWorldTorque(const vec3 &point, const vec3 &value) {
    addTorque(point - state->center, value);
}

void BodyRigid::addImpulse(const vec3 &radius, const vec3 &impulse) {
    if (!finite3(radius) || !finite3(impulse))
        return;
    state->linear_velocity += impulse * state->imass;
    state->angular_velocity += state->iworld_inertia * cross(radius, impulse);
}

void BodyRigid::addWorldImpulse(const vec3 &point, const vec3 &impulse) {
    addImpulse(point - state->center, impulse);
}

vec3 BodyRigid::getVelocity(const vec3 &radius) const {
    return state->linear_velocity + cross(state->angular_velocity, radius);
}

vec3 BodyRigid::getWorldVelocity(const vec3 &point) const {
    return getVelocity(point - state->center);
}

/******************************************************************************\
 *
 * Contact accessors
 *
\******************************************************************************/

// Scripts pass the index: outside the list the base's zero values answer.
#define RIGID_CONTACT_FIELD(type, name, list, field)                                               \
    type BodyRigid::name(int num) const {                                                          \
        if (static_cast<unsigned int>(num) >= static_cast<unsigned int>(list.size()))              \
            return Body::name(num);                                                                \
        return list[num].field;                                                                    \
    }

RIGID_CONTACT_FIELD(int, getContactID, contact_keys, id)
RIGID_CONTACT_FIELD(Shape *, getContactShape0, contact_keys, shape0)
RIGID_CONTACT_FIELD(Shape *, getContactShape1, contact_keys, shape1)
RIGID_CONTACT_FIELD(Object *, getContactObject, contact_keys, object)
RIGID_CONTACT_FIELD(int, getContactSurface, contact_keys, surface)
RIGID_CONTACT_FIELD(const vec3 &, getContactPoint, contacts, point)
RIGID_CONTACT_FIELD(const vec3 &, getContactNormal, contacts, normal)
RIGID_CONTACT_FIELD(const vec3 &, getContactVelocity, contacts, velocity)
RIGID_CONTACT_FIELD(float, getContactTime, contacts, time)
RIGID_CONTACT_FIELD(float, getContactDepth, contacts, depth)
RIGID_CONTACT_FIELD(float, getContactFriction, contacts, friction)
RIGID_CONTACT_FIELD(float, getContactRestitution, contacts, restitution)
RIGID_CONTACT_FIELD(Body *, getContactBody0, contacts, body0)
RIGID_CONTACT_FIELD(Body *, getContactBody1, contacts, body1)
RIGID_CONTACT_FIELD(float, getContactImpulse, contacts, impulses[4])

#undef RIGID_CONTACT_FIELD

/******************************************************************************\
 *
 * Mass properties
 *
\******************************************************************************/

// A contact of a shape that left the body goes with it.
void BodyRigid::update_shapes() {
    Body::update_shapes();
    for (int i = contacts.size() - 1; i >= 0; i--) {
        if (!isShape(contact_keys[i].shape0))
            remove_contact(i);
    }
    update_mass();
}

/* Each shape's tensor (about its own origin, in its axes) is turned into the body's axes, moved
 * to the shape's centre of mass and from there to the body's origin; the sum is moved to the
 * body's centre of mass. The floor of a quarter of the largest moment keeps long thin bodies
 * from spinning up about their axis; rescaling the diagonal afterwards keeps the trace.
 */
void BodyRigid::update_mass() {
    if (shape_based) {
        mass = 0.0f;
        inertia.setZero();
        center_of_mass = vec3(0.0f);
        for (int i = 0; i < getNumShapes(); i++) {
            const Shape *shape = getShape(i);
            if (!shape->isEnabled())
                continue;
            const mat4 &local = getShapeTransform(i);
            const mat3 rotation(local);
            const float m = shape->getMass();
            const vec3 c = shape->getCenterOfMass();
            const vec3 p = local * c;
            mass += m;
            center_of_mass += p * m;
            mat3 a = rotation * shape->getInertia() * transposed3(rotation) +
                     crossSquared(rotation * c) * m;
            inertia += a - crossSquared(p) * m;
        }
        if (mass > 0.0f)
            center_of_mass = divided3(center_of_mass, mass);
        inertia += crossSquared(center_of_mass) * mass;
        inertia.m10 = inertia.m01;
        inertia.m20 = inertia.m02;
        inertia.m21 = inertia.m12;
        float s = inertia.m00 + inertia.m11 + inertia.m22;
        if (s > 0.0f) {
            float e = 0.25f * std::max({inertia.m00, inertia.m11, inertia.m22});
            for (float *d : {&inertia.m00, &inertia.m11, &inertia.m22})
                *d = std::max(*d, e);
            float k = s / (inertia.m00 + inertia.m11 + inertia.m22);
            for (float *d : {&inertia.m00, &inertia.m11, &inertia.m22})
                *d *= k;
        }
    }
    state->imass = mass == 0.0f ? 0.0f : 1.0f / mass;
    update_world_mass();
    if (mass == 0.0f) {
        state->linear_velocity = vec3(0.0f);
        state->angular_velocity = vec3(0.0f);
    }
}

void BodyRigid::update_world_mass() {
    update_world_inertia();
    state->center = getTransform() * center_of_mass;
}

// A tensor too small to invert in floats (its inverse overflows) stops the body from turning,
// as a singular one does.
void BodyRigid::update_world_inertia() {
    float d = determinant(inertia);
    if (std::fabs(d) > 0.0f) {
        mat3 r = orientation.getMat3(), inverted;
        inverse(inverted, inertia, d);
        state->iworld_inertia = r * inverted * transposed3(r);
        if (isFinite(state->iworld_inertia.mat, 12))
            return;
    }
    // Its padding too: the state records all twelve values.
    state->iworld_inertia = mat3();
}

/******************************************************************************\
 *
 * Shapes from the object
 *
\******************************************************************************/

int BodyRigid::createShapes(int depth, float error, float threshold) {
    while (getNumShapes() > 0)
        delete getShape(getNumShapes() - 1);
    Object *object = getObject();
    if (object == nullptr)
        return 0;
    VectorStack<vec3, 128> points;
    if (object->getType() == Node::OBJECT_MESH)
        gatherPoints(static_cast<ObjectMesh *>(object), points);
    else if (object->getType() == Node::OBJECT_MESH_DYNAMIC)
        gatherPoints(static_cast<ObjectMeshDynamic *>(object), points);
    else
        return 0;
    Concave concave;
    if (!concave.create(points.get(), points.size(), std::clamp(depth, 0, RIGID_MAX_SPLIT_DEPTH),
                        error, threshold)) {
        Log::error("BodyRigid::createShapes(): can't create concave\n");
        return 0;
    }
    for (int i = 0; i < concave.getNumPieces(); i++) {
        ShapeConvex *shape = new ShapeConvex();
        if (shape->setConvex(&concave.getPiece(i)))
            shape->setBody(this);
        if (shape->getBody() != this)
            delete shape;
    }
    return getNumShapes() > 0;
}

/******************************************************************************\
 *
 * Prediction
 *
\******************************************************************************/

quat BodyRigid::predict_orientation(float t) const {
    return advanceOrientation(orientation, state->angular_velocity * t);
}

vec3 BodyRigid::predict_point(const vec3 &radius, float t) const {
    return state->center + radius + getVelocity(radius) * t;
}

vec3 BodyRigid::predict_position(const quat &orientation_t, float t) const {
    return state->center + state->linear_velocity * t - orientation_t * center_of_mass;
}

/******************************************************************************\
 *
 * Contacts
 *
\******************************************************************************/

// The bounds grow by the step's motion in world axes, which is the body's velocity for every
// shape whatever its place in the body.
void BodyRigid::update_bounds_swept(float ifps) {
    for (int i = 0; i < getNumShapes(); i++)
        getShape(i)->setVelocity(state->linear_velocity, ifps);
    update_bounds();
}

// The friction and restitution of a contact: the product of the two shapes' values, or the
// shape's against the surface's.
namespace {
void rigidContactFactors(const ShapeContact &c, float &friction, float &restitution) {
    if (c.shape1 != nullptr) {
        friction = c.shape0->getFriction() * c.shape1->getFriction();
        restitution = c.shape0->getRestitution() * c.shape1->getRestitution();
    } else {
        friction = surfaceFactor(c.object, c.surface, "friction", Property::SLOT_FRICTION,
                                 c.shape0->getFriction());
        restitution = surfaceFactor(c.object, c.surface, "restitution",
                                    Property::SLOT_RESTITUTION, c.shape0->getRestitution());
    }
}
} // namespace

/* A reported contact takes the place of a kept one of the same identity that this step has not
 * reported yet: colliders may report two contacts of one call under the same id, and each keeps
 * its own entry.
 */
void BodyRigid::add_contacts(Vector<ShapeContact> &list) {
    num_step_contacts += list.size();
    for (const ShapeContact &c : list) {
        int match = -1;
        for (int i = 0; i < contact_keys.size() && match == -1; i++) {
            const BodyContactKey &k = contact_keys[i];
            if (contacts[i].state == -1 || k.id != c.id || k.shape0 != c.shape0)
                continue;
            if (c.shape1 != nullptr
                    ? k.shape1 == c.shape1
                    : k.shape1 == nullptr && k.object == c.object && k.surface == c.surface)
                match = i;
        }
        if (match == -1) {
            add_contact(c);
            continue;
        }
        BodyContact &kept = contacts[match];
        kept.state = -1;
        kept.solver_index = -1;
        kept.time = c.time;
        kept.depth = c.depth;
        kept.point = c.point;
        kept.normal = c.normal;
        // A shape's friction or restitution changed since the contact began applies now.
        rigidContactFactors(c, kept.friction, kept.restitution);
        if (BodyRigid *other = cast(kept.body1))
            other->num_step_contacts++;
    }
}

void BodyRigid::add_contact(const ShapeContact &c) {
    if (contacts.size() >= MAX_CONTACTS) {
        Log::error("BodyRigid::add_contacts(): too many contacts\n");
        return;
    }
    contact_keys.append({c.id, c.shape0, c.shape1, c.object, c.surface});
    BodyContact added = {};
    added.state = -1;
    added.solver_index = -1;
    added.time = c.time;
    added.depth = c.depth;
    added.body0 = c.shape0->getBody();
    added.point = c.point;
    added.normal = c.normal;
    const int num = contacts.size();
    setFrozen(0);
    contact_added(this, num);
    rigidContactFactors(c, added.friction, added.restitution);
    if (c.shape1 != nullptr) {
        added.body1 = c.shape1->getBody();
        if (added.body1 != nullptr) {
            added.body1->setFrozen(0);
            added.body1->contact_added(this, num);
            if (BodyRigid *other = cast(added.body1))
                other->num_step_contacts++;
        }
    }
    contacts.append(added);
}

void BodyRigid::remove_contact(int num) {
    int last = contacts.size() - 1;
    contact_keys[num] = contact_keys[last];
    contacts[num] = contacts[last];
    contact_keys.remove(last, 1);
    contacts.remove(last, 1);
}

/* A partner shape that was deleted, or left its body, since the contact was made ends the
 * contact: its body and solver state may be gone. So does a rigid partner that the step does not
 * solve in this body's island: a contact kept from the last step links two bodies whose bounds
 * no longer meet, and the partner may be solved in another island at the same time.
 */
int BodyRigid::isContactLive(int num) const {
    const BodyContactKey &key = contact_keys[num];
    if (key.shape1 == nullptr)
        return 1;
    Body *other = contacts[num].body1;
    if (!Shape::isShape(key.shape1) || key.shape1->getBody() != other ||
        (other != nullptr && !Body::isBody(other)))
        return 0;
    return cast(other) == nullptr ||
           (other->getStamp() == getStamp() && other->getIsland() == getIsland());
}

void BodyRigid::prepare_contacts(Vector<SolverContact> &records) {
    if (isFrozen())
        state->flags |= RigidState::FROZEN;
    else
        state->flags &= ~RigidState::FROZEN;
    for (int i = 0; i < contacts.size();) {
        BodyContact &c = contacts[i];
        int old = c.state;
        c.state = old + 1;
        if (old >= 1 || !isContactLive(i)) {
            remove_contact(i);
            continue;
        }
        c.solver_index = records.size();
        records.append(SolverContact{});
        SolverContact &r = records[records.size() - 1];
        r.time = c.time;
        r.depth = c.state == 0 ? c.depth : 0.0f;
        r.friction = c.friction;
        r.restitution = c.steps == BodyContact::HIT ? c.restitution + 1.0f : 1.0f;
        c.steps = std::min(c.steps + 1, int(BodyContact::SETTLED));
        r.state0 = state;
        BodyRigid *other = cast(c.body1);
        r.state1 = other != nullptr ? other->state : nullptr;
        r.point = vec4(c.point, 0.0f);
        r.normal = vec4(c.normal, 0.0f);
        r.normal_impulse = c.impulses[0];
        r.tangent1_impulse = c.impulses[1];
        r.tangent2_impulse = c.impulses[2];
        r.position_impulse = c.impulses[3];
        r.impulse = c.impulses[4];
        i++;
    }
}

void BodyRigid::store_contacts(Vector<SolverContact> &records) {
    for (BodyContact &c : contacts) {
        if (c.solver_index < 0 || c.solver_index >= records.size())
            continue;
        const SolverContact &r = records[c.solver_index];
        c.velocity = vec3(r.velocity);
        c.impulses[0] = r.normal_impulse;
        c.impulses[1] = r.tangent1_impulse;
        c.impulses[2] = r.tangent2_impulse;
        c.impulses[3] = r.position_impulse;
        c.impulses[4] = r.impulse;
    }
}

void BodyRigid::clear_contacts() {
    state->linear_velocity = vec3(0.0f);
    state->angular_velocity = vec3(0.0f);
    force = vec3(0.0f);
    torque = vec3(0.0f);
    contact_keys.clear();
    contacts.clear();
}

/******************************************************************************\
 *
 * The step
 *
\******************************************************************************/

void BodyRigid::solve_begin(float ifps) {
    const Physics *physics = engine_globals.physics;
    if (physics == nullptr)
        return;
    if (isGravity() && (!isFrozen() || at_rest))
        force += physics->getGravity() * mass;
    if (mass != 0.0f) {
        VectorStack<Node *, 128> nodes;
        WorldQueries(WorldSpatial::get()).getIntersectionPhysicals(getWorldBoundSphere(), nodes);
        for (Node *node : nodes) {
            if (Physical *physical = dynamic_cast<Physical *>(node))
                physical->update_body(this, ifps);
        }
    }
    RigidState *s = state;
    s->linear_velocity += force * (ifps * s->imass);
    s->angular_velocity += (s->iworld_inertia * torque) * ifps;
    s->linear_velocity *= std::exp(-ifps * (physics->getLinearDamping() + linear_damping));
    s->angular_velocity *= std::exp(-ifps * (physics->getAngularDamping() + angular_damping));
    s->linear_bias_velocity = vec3(0.0f);
    s->angular_bias_velocity = vec3(0.0f);
    force = vec3(0.0f);
    torque = vec3(0.0f);
}

void BodyRigid::solve_end(float ifps) {
    const Physics *physics = engine_globals.physics;
    if (physics == nullptr)
        return;
    RigidState *s = state;
    s->linear_velocity = s->linear_velocity * linear_scale;
    s->linear_bias_velocity = s->linear_bias_velocity * linear_scale;
    s->angular_velocity = s->angular_velocity * angular_scale;
    s->angular_bias_velocity = s->angular_bias_velocity * angular_scale;

    // The squares in double: the square of a speed above about 1.8e19 overflows a float, and
    // its infinite inverse length would set the body to rest instead of to the limit.
    auto limit = [](vec3 &v, float max) {
        const double v2 = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
        if (v2 > double(max) * max)
            v = v * float(max / std::sqrt(v2));
        return dot(v, v);
    };
    const float v2 =
        limit(s->linear_velocity, std::min(physics->getMaxLinearVelocity(), max_linear_velocity));
    const float w2 = limit(s->angular_velocity,
                           std::min(physics->getMaxAngularVelocity(), max_angular_velocity));

    const float fl = std::max(physics->getFrozenLinearVelocity(), frozen_linear_velocity);
    const float fa = std::max(physics->getFrozenAngularVelocity(), frozen_angular_velocity);
    const int moving = v2 > fl * fl || w2 > fa * fa ||
                       dot(s->linear_bias_velocity, s->linear_bias_velocity) > fl * fl ||
                       dot(s->angular_bias_velocity, s->angular_bias_velocity) > fa * fa;
    if (moving)
        rest_counter--;
    else if (getNumJoints() + num_step_contacts > 0)
        rest_counter++;
    num_step_contacts = 0;
    const int limit_frames = physics->getNumFrozenFrames();
    if (rest_counter < 0) {
        rest_counter = 0;
        setFrozen(0);
    } else if (rest_counter > limit_frames) {
        rest_counter = limit_frames;
        if (!isFrozen())
            at_rest = 1;
        if (freezable)
            setFrozen(1);
    }

    if (isFrozen()) {
        s->linear_velocity = vec3(0.0f);
        s->angular_velocity = vec3(0.0f);
        return;
    }
    if (!skip_integration) {
        s->center += (s->linear_velocity + s->linear_bias_velocity) * ifps;
        orientation = advanceOrientation(orientation,
                                         (s->angular_velocity + s->angular_bias_velocity) * ifps);
        position = s->center - orientation * center_of_mass;
        // The inverse inertia turns with the body.
        update_world_inertia();
        place();
    }
    skip_integration = 0;
}

void BodyRigid::place() {
    store_transform(mat4(orientation, position));
    Body::update_transform(1);
}

void BodyRigid::flush_object(float time) {
    Object *object = getObject();
    if (object == nullptr)
        return;
    if (time > 1e-6f) {
        quat q = predict_orientation(time);
        object->setWorldTransform(mat4(q, predict_position(q, time)));
    } else {
        object->setWorldTransform(getTransform());
    }
}

/* A transform set from outside. The orientation is the rotation of the transform (a scaled one
 * is orthonormalised first). The velocity transform gives the velocities that carry the old
 * placement to the new one within one step, in world axes, and the next integration does not
 * move the body.
 */
void BodyRigid::update_transform(int mode) {
    if (!PhysicsHost::get()->isWorldLoaded())
        return;
    const vec3 old_center = state->center;
    const quat old_orientation = orientation;
    const mat4 &transform = getTransform();
    position = transform.getColumn3(3);
    orientation = quat(orthonormalize(mat3(transform)));
    update_world_mass();
    const Physics *physics = engine_globals.physics;
    if (mode == 0) {
        clear_contacts();
        num_step_contacts = 0;
        rest_counter = 0;
    } else if (mode == 2 && physics != nullptr) {
        const float ifps = physics->getIFps();
        state->linear_velocity = divided3(state->center - old_center, ifps);
        vec3 axis;
        float angle = 0.0f;
        normalize(orientation * inverse(old_orientation)).getAxisAngle(axis, angle);
        state->angular_velocity = axis * (angle * RIGID_DEG2RAD / ifps);
        force = vec3(0.0f);
        torque = vec3(0.0f);
        skip_integration = 1;
        num_step_contacts = 0;
        rest_counter = 0;
    }
    Body::update_transform(mode);
}
