/*
 * Moves a set of point particles through a physics step, with gravity, forces, rigidity, damping
 * and contacts. Particle data sits in parallel arrays sharing one index, so they must keep equal
 * lengths. solve_begin() updates velocities, saves the old positions, predicts new ones and lets
 * collide() push particles out of what they touch; solve_end() turns the displacement back into
 * velocity and runs respond() on each contact. Positions moved between those two calls therefore
 * become velocity as well. Positions and velocities are in world space, and update_transform()
 * carries them along when the object moves.
 */
#include "physics/BodyParticles.h"

#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/MathLib.h"
#include "math/Random.h"
#include "objects/Object.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRigid.h"
#include "physics/Physical.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Joint.h"
#include "physics/collision/ShapeSphere.h"
#include "platform/EngineGlobals.h"
#include "world/Property.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <algorithm>
#include <cmath>

namespace {

// The two tangents of a unit normal, as the contact solver builds them.
void particleTangents(const vec3 &n, vec3 &t1, vec3 &t2) {
    // The branch picks the pair of components that cannot both be small: for a unit normal the
    // length divided by is at least about 0.7. A normal of (0, 0, 1) gives t1 = (0, -1, 0) and t2
    // = (1, 0, 0).
    if (std::fabs(n.z) > 0.7f) {
        float l2 = n.y * n.y + n.z * n.z;
        float k = l2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(l2);
        t1 = vec3(0.0f, -n.z * k, n.y * k);
    } else {
        float l2 = n.x * n.x + n.y * n.y;
        float k = l2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(l2);
        t1 = vec3(-n.y * k, n.x * k, 0.0f);
    }
    t2 = cross(n, t1);
}

float particleClamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A term of the effective mass: its reciprocal unless it is tiny.
float particleReciprocal(float k) {
    // A zero term stays zero instead of dividing, so a contact in which neither side can move
    // yields no impulse.
    return std::fabs(k) > 1e-6f ? 1.0f / k : k;
}

} // namespace

// The identity matrix matters for the first update_transform(): particles placed before it are
// taken as local coordinates and go through the object's full world transform. The sphere is owned
// here and is the one probe that collide() moves from particle to particle.
BodyParticles::BodyParticles(int type) : Body(type) {
    itransform.setIdentity();
    sphere = new ShapeSphere(0.5f);
}

BodyParticles::~BodyParticles() {
    delete sphere;
}

// There is no copy to be had at this level; copy() fills a body that already exists.
Body *BodyParticles::clone(Object *) const {
    return nullptr;
}

/******************************************************************************\
 *
 * Settings
 *
\******************************************************************************/

void BodyParticles::setNumIterations(int num) {
    num_iterations = std::max(num, 1);
}

void BodyParticles::setDistance(float value) {
    distance = std::max(value, 0.0f);
}

// This is a factor on every particle's own mass: the inverse mass in use is imasses[i] * imass, so
// a particle of mass 2 in a body of mass 4 has 0.125. A mass of 0 gives imass 0, and forces and
// impulses then change no velocity.
void BodyParticles::setMass(float value) {
    mass = std::max(value, 0.0f);
    imass = mass > 0.0f ? 1.0f / mass : 0.0f;
}

void BodyParticles::setRadius(float radius) {
    sphere->setRadius(radius);
}

float BodyParticles::getRadius() const {
    return sphere->getRadius();
}

// The share of the way each velocity is drawn towards the common rigid motion per step: 0 skips
// the blend, 1 replaces the velocity.
void BodyParticles::setRigidity(float value) {
    rigidity = particleClamp(value, 0.0f, 1.0f);
}

void BodyParticles::setFriction(float value) {
    friction = std::max(value, 0.0f);
}

void BodyParticles::setRestitution(float value) {
    restitution = particleClamp(value, 0.0f, 1.0f);
}

void BodyParticles::setLinearDamping(float value) {
    linear_damping = std::max(value, 0.0f);
}

void BodyParticles::setLinearStretch(float value) {
    linear_stretch = std::max(value, 0.0f);
}

void BodyParticles::setLinearThreshold(float value) {
    linear_threshold = std::max(value, 0.0f);
}

void BodyParticles::setAngularThreshold(float value) {
    angular_threshold = std::max(value, 0.0f);
}

void BodyParticles::setLinearRestitution(float value) {
    linear_restitution = particleClamp(value, 0.0f, 1.0f);
}

void BodyParticles::setAngularRestitution(float value) {
    angular_restitution = particleClamp(value, 0.0f, 1.0f);
}

/******************************************************************************\
 *
 * Particles
 *
\******************************************************************************/

int BodyParticles::check_particle(const char *function, int num) const {
    // A bad number is logged and answered with 0, on which the setters do nothing and the getters
    // return zero values.
    if (num >= 0 && num < positions.size())
        return 1;
    Log::error("BodyParticles::%s(): bad particle number %d\n", function, num);
    return 0;
}

// Appends a duplicate of particle a to all eight arrays and returns its number, which is the old
// particle count. The number a must be valid, since it is not checked here. The order array is
// left as it was and needs a new shuffle_order() to include the particle.
int BodyParticles::copy_particle(int a) {
    const int n = positions.size();
    // Copied out first: an append may move the array its argument lives in.
    const vec3 p = positions[a], v = velocities[a], o = old_positions[a], r = render_positions[a],
               f = forces[a];
    const float m = masses[a], w = imasses[a];
    const unsigned char pin = pinned[a];
    positions.append(p);
    velocities.append(v);
    old_positions.append(o);
    render_positions.append(r);
    forces.append(f);
    masses.append(m);
    imasses.append(w);
    pinned.append(pin);
    return n;
}

// The two refusals differ: an object of the wrong type is let go, while a mesh with a surface that
// is not made of triangles stays attached and only this call gives null.
ObjectMeshDynamic *BodyParticles::mesh_object() {
    Object *object = getObject();
    if (object == nullptr)
        return nullptr;
    if (object->getType() != Node::OBJECT_MESH_DYNAMIC) {
        Log::error("%s::update_object(): can't set %s to %s\n", getTypeName(), getTypeName(),
                   object->getTypeName());
        setObject(nullptr, 1);
        return nullptr;
    }
    ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic *>(object);
    for (int i = 0; i < mesh->getNumSurfaces(); i++) {
        if (mesh->getSurfaceMode(i) != ObjectMeshDynamic::MODE_TRIANGLES) {
            Log::error("%s::update_object(): bad surface rendering mode %d\n", getTypeName(),
                       mesh->getSurfaceMode(i));
            return nullptr;
        }
    }
    return mesh;
}

// Unlike mesh_object() this neither logs nor detaches; it also gives null while the body is
// disabled or too far from the camera.
ObjectMeshDynamic *BodyParticles::surface_object() const {
    Object *object = getObject();
    if (object == nullptr || object->getType() != Node::OBJECT_MESH_DYNAMIC || !isEnabled() ||
        !is_active())
        return nullptr;
    return static_cast<ObjectMeshDynamic *>(object);
}

void BodyParticles::setParticlePosition(int num, const vec3 &position) {
    if (check_particle("setParticlePosition", num))
        positions[num] = position;
}

vec3 BodyParticles::getParticlePosition(int num) const {
    return check_particle("getParticlePosition", num) ? positions[num] : vec3(0.0f);
}

void BodyParticles::setParticleVelocity(int num, const vec3 &velocity) {
    if (check_particle("setParticleVelocity", num))
        velocities[num] = velocity;
}

vec3 BodyParticles::getParticleVelocity(int num) const {
    return check_particle("getParticleVelocity", num) ? velocities[num] : vec3(0.0f);
}

// A mass of 0 stores an inverse of 0, but the particle becomes pinned only at the end of the next
// active step, when solve_end() derives the flags from the masses.
void BodyParticles::setParticleMass(int num, float value) {
    if (!check_particle("setParticleMass", num))
        return;
    masses[num] = value;
    imasses[num] = value != 0.0f ? 1.0f / value : 0.0f;
}

float BodyParticles::getParticleMass(int num) const {
    return check_particle("getParticleMass", num) ? masses[num] : 0.0f;
}

float BodyParticles::getParticleIMass(int num) const {
    return check_particle("getParticleIMass", num) ? imasses[num] : 0.0f;
}

// Forces add up until the next active solve_begin(), which applies and clears them.
void BodyParticles::addParticleForce(int num, const vec3 &force) {
    if (check_particle("addParticleForce", num) && !pinned[num])
        forces[num] += force;
}

// Acts on the velocity at once, without waiting for a step: an impulse of 6 on a particle of mass
// 2 in a body of mass 3 adds a speed of 1.
void BodyParticles::addParticleImpulse(int num, const vec3 &impulse) {
    if (check_particle("addParticleImpulse", num) && !pinned[num])
        velocities[num] += impulse * (imasses[num] * imass);
}

// The flag holds until the end of the next active step, where solve_end() sets it again from the
// mass; a lasting pin comes from a mass of 0.
void BodyParticles::setParticlePinned(int num, int value) {
    if (check_particle("setParticlePinned", num))
        pinned[num] = value != 0;
}

int BodyParticles::isParticlePinned(int num) const {
    return check_particle("isParticlePinned", num) ? pinned[num] : 0;
}

// Takes the count from positions, so those must be filled first, and resets everything else.
// Masses start at 0 and have to be set before a step, or solve_end() pins every particle.
void BodyParticles::resize_particles() {
    const int num = positions.size();
    velocities.resize(num);
    old_positions.resize(num);
    render_positions.resize(num);
    forces.resize(num);
    masses.resize(num);
    imasses.resize(num);
    pinned.resize(num);
    for (int i = 0; i < num; i++) {
        velocities[i] = vec3(0.0f);
        old_positions[i] = positions[i];
        render_positions[i] = vec3(0.0f);
        forces[i] = vec3(0.0f);
        masses[i] = 0.0f;
        imasses[i] = 0.0f;
        pinned[i] = 0;
    }
}

// Fills order with a permutation of 0 to count - 1. Seed 0 keeps the ascending order; another seed
// makes (count - 1) / 2 + 1 random swaps, which is 5 for a count of 10. Swapping keeps each index
// present exactly once.
void BodyParticles::shuffle_order(int count, int seed) {
    order.resize(count);
    for (int i = 0; i < count; i++)
        order[i] = i;
    if (seed == 0 || count <= 0)
        return;
    Random random(seed);
    for (int i = 0; i < (count - 1) / 2 + 1; i++) {
        int a = random.getInt(0, count);
        int b = random.getInt(0, count);
        std::swap(order[a], order[b]);
    }
}

// Places each particle ahead along its velocity by the time physics reports, then brings it into
// the object's local space. The simulated positions are not changed.
void BodyParticles::update_render_positions() {
    Object *object = getObject();
    const Physics *physics = engine_globals.physics;
    if (object == nullptr)
        return;
    const float time = physics != nullptr ? physics->getTime() : 0.0f;
    const mat4 &iworld = object->getIWorldTransform();
    for (int i = 0; i < positions.size(); i++)
        render_positions[i] = iworld * (positions[i] + velocities[i] * time);
}

// The target keeps its own sphere and receives only the radius, so the two bodies never share a
// probe. itransform has to travel with the positions, because the next update_transform() measures
// the object's motion from it. Contacts and order are not copied.
void BodyParticles::copy(BodyParticles *to) const {
    to->collision = collision;
    to->collision_mask = collision_mask;
    to->num_iterations = num_iterations;
    to->distance = distance;
    to->mass = mass;
    to->imass = imass;
    to->rigidity = rigidity;
    to->friction = friction;
    to->restitution = restitution;
    to->linear_damping = linear_damping;
    to->linear_stretch = linear_stretch;
    to->linear_threshold = linear_threshold;
    to->angular_threshold = angular_threshold;
    to->linear_restitution = linear_restitution;
    to->angular_restitution = angular_restitution;
    to->sphere->setRadius(sphere->getRadius());
    to->itransform = itransform;
    to->positions = positions;
    to->velocities = velocities;
    to->old_positions = old_positions;
    to->render_positions = render_positions;
    to->forces = forces;
    to->masses = masses;
    to->imasses = imasses;
    to->pinned = pinned;
    Body::copy(to);
}

/******************************************************************************\
 *
 * Contacts
 *
\******************************************************************************/

int BodyParticles::getContactID(int) const {
    return 0;
}

float BodyParticles::getContactImpulse(int) const {
    return 0.0f;
}

float BodyParticles::getContactTime(int) const {
    return 0.0f;
}

Body *BodyParticles::getContactBody0(int) const {
    return nullptr;
}

Shape *BodyParticles::getContactShape0(int) const {
    return nullptr;
}

/******************************************************************************\
 *
 * The step
 *
\******************************************************************************/

int BodyParticles::is_active() const {
    // Measures from the camera to the surface of the object's bounding sphere, not to its centre:
    // 30 units from the centre with a radius of 5 counts as 25, which is inactive at a distance of
    // 20. Without an object, a host or a camera the body does not simulate.
    Object *object = getObject();
    PhysicsHost *host = PhysicsHost::get();
    vec3 camera(0.0f);
    if (object == nullptr || host == nullptr || !host->getCameraPosition(camera))
        return 0;
    const BoundSphere &bs = object->getWorldBoundSphere();
    return length(camera - bs.getCenter()) - bs.getRadius() < distance;
}

// Velocities must be final before the positions are predicted, and the positions predicted before
// contacts are sought.
void BodyParticles::solve_begin(float ifps) {
    const Physics *physics = engine_globals.physics;
    if (physics == nullptr || !is_active())
        return;
    const int num = positions.size();
    if (isGravity()) {
        const vec3 g = physics->getGravity() * ifps;
        for (int i = 0; i < num; i++) {
            if (!pinned[i])
                velocities[i] += g;
        }
    }
    {
        // Physicals reaching the body's bounding sphere act before the forces are summed, so a
        // force they add to a particle counts in this step.
        VectorStack<Node *, 128> nodes;
        WorldQueries(WorldSpatial::get()).getIntersectionPhysicals(getWorldBoundSphere(), nodes);
        for (Node *node : nodes) {
            if (Physical *physical = dynamic_cast<Physical *>(node))
                physical->update_body(this, ifps);
        }
    }
    // Pinned particles have their forces cleared too, so nothing stored builds up and is released
    // when they come loose.
    for (int i = 0; i < num; i++) {
        if (!pinned[i])
            velocities[i] += forces[i] * (ifps * imasses[i] * imass);
        forces[i] = vec3(0.0f);
    }
    if (rigidity > 1e-6f)
        solve_rigidity();
    // The exponential makes the loss independent of the step length: two steps of 0.01 slow a
    // particle as much as one of 0.02.
    if (linear_damping > 1e-6f) {
        const float k = std::exp(-ifps * linear_damping);
        for (int i = 0; i < num; i++) {
            if (!pinned[i])
                velocities[i] *= k;
        }
    }
    // The old position is saved for pinned particles as well; solve_end() measures displacement
    // from it.
    for (int i = 0; i < num; i++) {
        old_positions[i] = positions[i];
        if (!pinned[i])
            positions[i] = old_positions[i] + velocities[i] * ifps;
    }
    collide(ifps);
}

/* The unpinned particles' common rigid motion: the mean velocity and the spin of their angular
 * momentum. An inertia whose determinant is negligible against its scale (all particles on one
 * line, or one particle) has no spin to give, and the blend goes towards the mean velocity.
 */
void BodyParticles::solve_rigidity() {
    // Pinned particles take no part in the sums and are not changed. The mass factor of the whole
    // body is left out because it would cancel.
    const int num = positions.size();
    float total = 0.0f;
    vec3 c(0.0f), vc(0.0f);
    for (int i = 0; i < num; i++) {
        if (pinned[i])
            continue;
        total += masses[i];
        c += positions[i] * masses[i];
        vc += velocities[i] * masses[i];
    }
    // Reached when every particle is pinned or has no mass, and it guards the divisions below.
    if (total <= 0.0f)
        return;
    c = c * (1.0f / total);
    vc = vc * (1.0f / total);
    vec3 L(0.0f);
    mat3 I;
    I.setZero();
    for (int i = 0; i < num; i++) {
        if (pinned[i])
            continue;
        const vec3 r = positions[i] - c;
        const float m = masses[i];
        L += cross(r, velocities[i]) * m;
        // S(r) S(r)^T = |r|^2 E - r r^T.
        const float r2 = dot(r, r);
        for (int col = 0; col < 3; col++) {
            for (int row = 0; row < 3; row++)
                I.mat[mat3::index(row, col)] += m * ((row == col ? r2 : 0.0f) - r[row] * r[col]);
        }
    }
    // The determinant grows with the cube of the inertia, so it is compared with the cube of the
    // mean diagonal and the test works at any size. Two particles of mass 1 at x = -1 and x = 1
    // give a diagonal of 0, 2, 2 and a determinant of 0, hence no spin.
    const float det = determinant(I);
    const float mean = (I.m00 + I.m11 + I.m22) / 3.0f;
    const int spin = std::fabs(det) >= 1e-6f * mean * mean * mean && det != 0.0f;
    vec3 w(0.0f);
    if (spin) {
        mat3 inv;
        inverse(inv, I, det);
        w = inv * L;
    }
    for (int i = 0; i < num; i++) {
        if (pinned[i])
            continue;
        // The targets carry the same total momentum as the current velocities, so blending towards
        // them does not push the body as a whole.
        const vec3 target = spin ? vc + cross(w, positions[i] - c) : vc;
        velocities[i] += (target - velocities[i]) * rigidity;
    }
}

void BodyParticles::collide(float ifps) {
    // Cleared even when collision is off, so that solve_end() does not answer contacts of an
    // earlier step.
    contacts.clear();
    if (!collision)
        return;
    // Bodies tied to this one by a working joint that has collision switched off are collected
    // here, and contacts with them are dropped.
    VectorStack<Body *, 16> excluded;
    for (int i = 0; i < getNumJoints(); i++) {
        Joint *joint = getJoint(i);
        if (!joint->isEnabled() || joint->isBroken() || joint->getCollision())
            continue;
        Body *other = joint->getBody0() == this ? joint->getBody1() : joint->getBody0();
        if (other != nullptr)
            excluded.append(other);
    }
    sphere->setCollisionMask(collision_mask);
    VectorStack<ShapeContact, 64> found;
    mat4 placement;
    placement.setIdentity();
    for (int i = 0; i < positions.size(); i++) {
        if (pinned[i])
            continue;
        placement.setColumn3(3, positions[i]);
        sphere->setTransform(placement);
        sphere->getCollision(nullptr, found, ifps);
        for (const ShapeContact &c : found) {
            Body *body = c.shape1 != nullptr ? c.shape1->getBody() : nullptr;
            if (body != nullptr &&
                std::find(excluded.begin(), excluded.end(), body) != excluded.end())
                continue;
            ParticleContact added;
            added.particle = i;
            added.depth = c.depth;
            added.point = c.point;
            added.normal = c.normal;
            // The velocity before the contact is kept, made relative to the touched point further
            // down if that belongs to a rigid body. respond() needs it for the bounce, since by
            // then the particle's own velocity has been recomputed.
            added.velocity = velocities[i];
            added.body = body;
            added.shape = c.shape1;
            added.object = c.object;
            added.surface = c.surface;
            // With a shape the coefficients are multiplied, so 0.5 on the body and 0.4 on the
            // shape give 0.2. Without one, they are looked up from the object's surface.
            if (c.shape1 != nullptr) {
                added.friction = friction * c.shape1->getFriction();
                added.restitution = restitution * c.shape1->getRestitution();
            } else {
                added.friction = BodyRigid::getSurfaceFactor(c.object, c.surface, "friction",
                                                             Property::SLOT_FRICTION, friction);
                added.restitution = BodyRigid::getSurfaceFactor(
                    c.object, c.surface, "restitution", Property::SLOT_RESTITUTION, restitution);
            }
            if (BodyRigid *rigid = BodyRigid::cast(body)) {
                const vec3 r = c.point - rigid->getWorldCenterOfMass();
                added.velocity -=
                    rigid->getLinearVelocity() + cross(rigid->getAngularVelocity(), r);
            }
            // Only an approaching particle is pushed out along the normal. The push changes the
            // position alone; solve_end() sees it as velocity, and respond() then sets the normal
            // part anew.
            if (dot(added.velocity, added.normal) < 0.0f) {
                positions[i] += added.normal * added.depth;
                placement.setColumn3(3, positions[i]);
                sphere->setTransform(placement);
            }
            contacts.append(added);
        }
    }
}

// Relies on old_positions from solve_begin() of the same step and on a step length above zero.
// Contacts are answered after all velocities are rebuilt, as respond() corrects those values.
void BodyParticles::solve_end(float ifps) {
    if (!is_active())
        return;
    const int num = positions.size();
    const float k = 1.0f / ifps;
    for (int i = 0; i < num; i++) {
        if (!pinned[i])
            velocities[i] = (positions[i] - old_positions[i]) * k;
        pinned[i] = masses[i] == 0.0f;
    }
    for (ParticleContact &contact : contacts)
        respond(contact, ifps);
    update_bounds();
}

void BodyParticles::respond(ParticleContact &c, float ifps) {
    const vec3 &n = c.normal;
    const vec3 &u0 = c.velocity;
    const float vn0 = dot(u0, n);
    // A contact that was already separating gets no response, matching the test for the push in
    // collide().
    if (vn0 >= 0.0f)
        return;
    vec3 t1, t2;
    particleTangents(n, t1, t2);
    vec3 &v = velocities[c.particle];
    BodyRigid *rigid = BodyRigid::cast(c.body);
    // Anything that is not a rigid body counts as immovable. Friction is limited by the change in
    // normal speed: from -4 to 1 with a friction of 0.2 allows 1, so a tangent speed of 3 drops to
    // 2. The normal speed is then replaced by the bounce, 2 at a restitution of 0.5.
    if (rigid == nullptr) {
        const float F = c.friction * std::fabs(dot(v - u0, n));
        v -= t1 * particleClamp(dot(v, t1), -F, F);
        v -= t2 * particleClamp(dot(v, t2), -F, F);
        v += n * (-dot(v, n) - c.restitution * vn0);
        return;
    }
    const float w = imasses[c.particle] * imass;
    const vec3 r = c.point - rigid->getWorldCenterOfMass();
    const vec3 u = v - (rigid->getLinearVelocity() + cross(rigid->getAngularVelocity(), r));
    // Inverse effective masses along the normal and both tangents, starting from the particle's
    // share.
    float kn = w, k1 = w, k2 = w;
    // A velocity limit of 0 means the body cannot move in that way, so it adds nothing here and
    // acts as if infinitely heavy. The same holds for rotation below.
    if (rigid->getMaxLinearVelocity() != 0.0f) {
        kn += rigid->getIMass();
        k1 += rigid->getIMass();
        k2 += rigid->getIMass();
    }
    if (rigid->getMaxAngularVelocity() != 0.0f) {
        const mat3 &iinertia = rigid->getIWorldInertia();
        kn += dot(n, cross(iinertia * cross(r, n), r));
        k1 += dot(t1, cross(iinertia * cross(r, t1), r));
        k2 += dot(t2, cross(iinertia * cross(r, t2), r));
    }
    const float Mn = particleReciprocal(kn), M1 = particleReciprocal(k1),
                M2 = particleReciprocal(k2);
    // The friction limit is an impulse here, not a speed, because the normal change is multiplied
    // by the effective mass.
    const float F = c.friction * std::fabs(dot(u - u0, n) * Mn);
    const float f1 = particleClamp(M1 * dot(u, t1), -F, F);
    const float f2 = particleClamp(M2 * dot(u, t2), -F, F);
    const vec3 tangent = t1 * f1 + t2 * f2;
    v -= tangent * w;
    // The particle takes only its part of the normal change: with w = 1 and 3 added by the rigid
    // body, Mn is 0.25 and so is its part. If the rigid body cannot move, w * Mn is 1 and the
    // result equals that of the immovable case.
    v += n * (w * Mn * (-dot(u, n) - c.restitution * vn0));
    // The body receives the tangent impulse the particle lost, and along the normal a push away
    // from the particle. That push is the penetration turned into a speed: a depth of 0.02 in a
    // step of 0.02 is a speed of 1, times Mn.
    const vec3 impulse = tangent - n * (Mn * c.depth / ifps);
    if (Physics *physics = engine_globals.physics)
        physics->addWorldImpulse(this, rigid, c.point, impulse);
}

/******************************************************************************\
 *
 * Hooks
 *
\******************************************************************************/

void BodyParticles::update_transform(int mode) {
    // While the world is still loading the particles and itransform both stay as they are, so the
    // first call afterwards carries the whole motion.
    Body::update_transform(mode);
    PhysicsHost *host = PhysicsHost::get();
    Object *object = getObject();
    if (object == nullptr || (host != nullptr && !host->isWorldLoaded()))
        return;
    if (positions.size() > 0) {
        // The motion since the last call: the old world transform is undone, then the new one
        // applied. An object going from x = 2 to x = 5 moves a particle at 2.5 to 5.5. Old
        // positions move too, or solve_end() would read the jump as velocity.
        const mat4 T = object->getWorldTransform() * itransform;
        for (int i = 0; i < positions.size(); i++) {
            positions[i] = T * positions[i];
            old_positions[i] = T * old_positions[i];
            vec3 v;
            mul3(v, T, velocities[i]);
            velocities[i] = vec3(v.x, v.y, v.z);
        }
    }
    // Stored even when there are no particles, so that later ones are moved only by what the
    // object does from here on.
    itransform = object->getIWorldTransform();
}

// Removing a shape calls the hook again: the inner call finds nothing left to do.
void BodyParticles::update_shapes() {
    // This body keeps no shapes: each one found is logged, taken off the list and then deleted.
    // The collision sphere is not in that list and is unaffected.
    if (dropping_shapes)
        return;
    dropping_shapes = 1;
    while (getNumShapes() > 0) {
        Shape *shape = getShape(getNumShapes() - 1);
        Log::error("BodyParticles::update_shapes(): can't create shape\n");
        removeShape(shape);
        delete shape;
    }
    dropping_shapes = 0;
}

// Widens the base's bounds by the two extreme corners of the particle positions, which covers all
// of them, and derives the sphere from the box. Without particles the base's bounds stand.
void BodyParticles::update_bounds() {
    Body::update_bounds();
    if (positions.size() == 0)
        return;
    vec3 lo = positions[0], hi = positions[0];
    for (int i = 1; i < positions.size(); i++) {
        const vec3 &p = positions[i];
        lo = vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    bound_box.expand(lo);
    bound_box.expand(hi);
    bound_sphere.set(bound_box);
}
