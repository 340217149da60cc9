// PhysicalWater: the planes, the surface and the contacts in the node update, buoyancy and drag,
// drawing, cloning, its element and its state.

#include "physics/Physical.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Mat3.h"
#include "math/MathLib.h"
#include "objects/ObjectParticles.h"
#include "physics/BodyCloth.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <cmath>
#include <utility>

namespace {

// Built during static initialisation and keyed by the same node type that the constructor passes
// to PhysicalVolume; the two must stay equal.
FactoryCreator<Node, PhysicalWater> physical_water_creator(Node::PHYSICAL_WATER);

// Positive on the inner side of a face. The planes are carried over unnormalised, so the value is
// a distance in the node's local units even when the node is scaled.
float waterValue(const vec4 &plane, const vec3 &p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

} // namespace

// PhysicalVolume's constructor already runs setSize, but a virtual call made there cannot reach an
// override of this class, so the planes are computed here once the members exist. The dampings of
// 1 are the values that saveWorld leaves out.
PhysicalWater::PhysicalWater(const vec3 &size) : PhysicalVolume(PHYSICAL_WATER, size) {
    setLinearDamping(1.0f);
    setAngularDamping(1.0f);
    update_planes();
}

PhysicalWater::~PhysicalWater() = default;

/******************************************************************************\
 *
 * Planes and contacts
 *
\******************************************************************************/

// The local faces, inward, carried to world space as row vectors times the inverse transform:
// a plane's value at a world point is the local plane's at the local point.
void PhysicalWater::update_planes() {
    // Faces come in pairs per axis: index 2 * axis is the positive side, the next one the negative
    // side. With a size of 4 along x, h.x is 2, and a point at x = 1 has the values 1 and 3, which
    // add up to the size. triangle_weight relies on this order.
    const vec3 h = getSize() * 0.5f;
    const vec4 local[6] = {vec4(-1.0f, 0.0f, 0.0f, h.x), vec4(1.0f, 0.0f, 0.0f, h.x),
                           vec4(0.0f, -1.0f, 0.0f, h.y), vec4(0.0f, 1.0f, 0.0f, h.y),
                           vec4(0.0f, 0.0f, -1.0f, h.z), vec4(0.0f, 0.0f, 1.0f, h.z)};
    const mat4 &iworld = getIWorldTransform();
    // For a node moved by 5 along x, the plane (1, 0, 0, 2) becomes (1, 0, 0, -3): the world point
    // x = 5 then gives 2, as the local origin did before.
    for (int k = 0; k < 6; k++) {
        float out[4];
        for (int col = 0; col < 4; col++) {
            out[col] = 0.0f;
            for (int row = 0; row < 4; row++)
                out[col] += local[k][row] * iworld.mat[mat4::index(row, col)];
        }
        planes[k] = vec4(out[0], out[1], out[2], out[3]);
    }
}

void PhysicalWater::transform_changed() {
    // The planes and the place in the spatial structure depend on the transform, not only on the
    // size. Setting the unchanged size again runs the whole chain in PhysicalVolume::setSize.
    setSize(getSize());
}

// Guards the contact getters: a bad index is logged under the getter's name and answered with 0,
// upon which the getter returns a zero value or null. Only the published contacts are indexed, not
// the pending ones.
int PhysicalWater::check_contact(const char *function, int num) const {
    if (num >= 0 && num < contacts.size())
        return 1;
    Log::error("PhysicalWater::%s(): bad contact number %d\n", function, num);
    return 0;
}

vec3 PhysicalWater::getContactPoint(int num) const {
    return check_contact("getContactPoint", num) ? contacts[num].point : vec3(0.0f);
}

vec3 PhysicalWater::getContactVelocity(int num) const {
    return check_contact("getContactVelocity", num) ? contacts[num].velocity : vec3(0.0f);
}

vec3 PhysicalWater::getContactForce(int num) const {
    return check_contact("getContactForce", num) ? contacts[num].force : vec3(0.0f);
}

float PhysicalWater::getContactDepth(int num) const {
    return check_contact("getContactDepth", num) ? contacts[num].depth : 0.0f;
}

// The body only while it still lives under its id.
Body *PhysicalWater::getContactBody(int num) const {
    if (!check_contact("getContactBody", num))
        return nullptr;
    const Contact &c = contacts[num];
    // The stored pointer may refer to a deleted body, so it is compared and not dereferenced.
    // Comparing it with the body now registered also rejects an id that has passed to another
    // body.
    return Body::isBodyID(c.body_id) && Body::getBody(c.body_id) == c.body ? c.body : nullptr;
}

void PhysicalWater::update(float ifps) {
    if (!need_update())
        return;
    const Physics *physics = engine_globals.physics;
    const vec3 gravity = physics != nullptr ? physics->getGravity() : vec3(0.0f, 0.0f, -9.81f);
    // The surface is the face whose inward normal points most along gravity. For an unrotated node
    // and gravity (0, 0, -9.81), plane 4 with normal (0, 0, -1) scores 9.81 and wins, which is the
    // upper z face. On a tie the later index wins, so zero gravity selects plane 5.
    float best = -1e9f;
    for (int k = 0; k < 6; k++) {
        const float d = planes[k].x * gravity.x + planes[k].y * gravity.y + planes[k].z * gravity.z;
        if (d >= best) {
            best = d;
            surface = k;
        }
    }
    // Publishes what update_body gathered since the last update and starts an empty list for the
    // next bodies. Getters and sparks thus read a list that no body update appends to. The swap
    // takes no lock, so it must not overlap with update_body.
    std::swap(pending, contacts);
    pending.clear();
    for (int i = 0; i < getNumChilds(); i++) {
        Node *child = getChild(i);
        if (!child->isEnabled() || child->getType() != OBJECT_PARTICLES)
            continue;
        ObjectParticles *particles = static_cast<ObjectParticles *>(child);
        if (particles->getEmitterType() != OBJECT_PARTICLES_EMITTER_SPARK)
            continue;
        // Squares are compared to spare a root: a threshold of 3 lets a velocity of length 4
        // through, as 16 >= 9. The velocity is that of the water relative to the body, and the
        // sparks' direction is world z whichever face is the surface.
        const float threshold = particles->getSpawnThreshold();
        for (const Contact &c : contacts) {
            if (length2(c.velocity) >= threshold * threshold)
                particles->addEmitterSpark(c.point, vec3(0.0f, 0.0f, 1.0f), c.velocity);
        }
    }
    Node::update(ifps);
}

/******************************************************************************\
 *
 * Bodies
 *
\******************************************************************************/

// Wholly inside: every corner within the box along each axis, bounds included (a NaN value, as a
// degenerate transform gives, is outside).
float PhysicalWater::triangle_weight(const vec3 &p0, const vec3 &p1, const vec3 &p2) const {
    // One plane per axis is enough, since its value runs from 0 at the positive face to the full
    // size at the negative one. With a size of 2, x = -1 gives 2 and counts as inside, while x =
    // 1.5 gives -0.5 and makes the weight 0.
    const vec3 &size = getSize();
    for (const vec3 *p : {&p0, &p1, &p2}) {
        for (int k = 0; k < 3; k++) {
            const float value = waterValue(planes[2 * k], *p);
            if (!(value >= 0.0f && value <= size[k]))
                return 0.0f;
        }
    }
    return 1.0f;
}

// A shape of no volume has no submerged share and is skipped.
void PhysicalWater::update_body(Body *body, float ifps) {
    // Without a chosen surface there is no plane to measure submersion against, so bodies are left
    // alone until update has picked one.
    if (!acts_on(body) || surface < 0)
        return;
    // The velocity is set in the node's space; mat3 turns it to world space without the
    // translation.
    const vec3 W = mat3(getWorldTransform()) * getVelocity();
    if (body->getType() == Body::BODY_CLOTH) {
        drag_triangles(static_cast<BodyCloth *>(body), W, ifps);
        return;
    }
    if (body->getType() != Body::BODY_RIGID)
        return;
    BodyRigid *rigid = static_cast<BodyRigid *>(body);
    const Physics *physics = engine_globals.physics;
    const vec3 G = physics != nullptr ? physics->getGravity() : vec3(0.0f, 0.0f, -9.81f);
    const vec4 &S = planes[surface];
    const vec3 centre = rigid->getWorldCenterOfMass();
    // Drag is summed over the shapes and applied once after the loop, because apply_drag limits
    // the total and not the single shares. Buoyancy goes to the body directly and is not limited.
    vec3 F(0.0f), T(0.0f);
    for (int i = 0; i < rigid->getNumShapes(); i++) {
        const Shape *shape = rigid->getShape(i);
        if (!shape->isEnabled())
            continue;
        const float V = shape->getVolume();
        if (!(V > 0.0f))
            continue;
        vec3 b(0.0f);
        // Fills b with the point where buoyancy acts. The share s scales the drag, while buoyancy
        // uses the volume v itself: with V = 2 and v = 0.5, s is 0.25.
        const float v = shape->get_volume_below(S, b);
        const float s = v / V;
        if (s < 1e-6f)
            continue;
        const vec3 c = shape->getTransform() * shape->getCenterOfMass();
        // The shape's centre of mass must lie within the five other faces. The surface is exempt,
        // since a floating shape may have its centre above the water and still be partly
        // submerged.
        int inside = 1;
        for (int k = 0; k < 6; k++)
            inside &= k == surface || waterValue(planes[k], c) >= 0.0f;
        if (!inside)
            continue;
        // The weight of the displaced water, turned against gravity: v = 0.5, density 1 and
        // gravity -9.81 along z push up with 4.905. As the force is added without a point, the
        // turn about the centre of mass is added as a torque.
        const vec3 B = G * -(v * density);
        rigid->addForce(B);
        rigid->addTorque(cross(b - centre, B));
        drag_shape(rigid, shape, c, s, W, F, T);
    }
    // The same two quantities that apply_drag compares, here used to decide whether there is a
    // contact: dv is the speed change before limiting. A body with no wet shape has F = 0 and
    // leaves none, nor does one moving along with the water.
    const vec3 r = W - rigid->getLinearVelocity();
    const vec3 dv = F * (ifps * rigid->getIMass());
    const vec3 limited = apply_drag(rigid, W, F, T, ifps);
    if (length2(r) > 1e-6f && length2(dv) > 1e-6f) {
        // Bodies may be updated in parallel, so the append to the shared list is locked. The
        // contact holds the limited drag without buoyancy, and the depth of the centre of mass,
        // which is negative when that centre is above the surface.
        SpinLockGuard guard(lock);
        pending.append({centre, r, limited, waterValue(S, centre), body, body->getID()});
    }
}

/******************************************************************************\
 *
 * Drawing, cloning, element and state
 *
\******************************************************************************/

void PhysicalWater::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(0.33333334f), vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

void PhysicalWater::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(getSize(), getWorldTransform(), vec4(0.0f, 0.0f, 1.0f, 0.25f));
}

Node *PhysicalWater::clone() const {
    PhysicalWater *water = new PhysicalWater(getSize());
    water->setVelocity(getVelocity());
    water->setDensity(density);
    water->setLinearDamping(getLinearDamping());
    water->setAngularDamping(getAngularDamping());
    copy(water);
    return water;
}

int PhysicalWater::loadWorld(const Xml *xml) {
    // Everything is read into locals that start from the present settings, so a failing read
    // returns before a setter has run. The physical's own keys follow after the setters.
    vec3 size = getSize(), velocity = getVelocity();
    float values[3] = {density, getLinearDamping(), getAngularDamping()};
    if (!read_vector(xml, "size", size) || !read_vector(xml, "velocity", velocity) ||
        !read_float(xml, "density", values[0]) || !read_float(xml, "linear_damping", values[1]) ||
        !read_float(xml, "angular_damping", values[2]))
        return 0;
    setSize(size);
    setVelocity(velocity);
    setDensity(values[0]);
    setLinearDamping(values[1]);
    setAngularDamping(values[2]);
    return Physical::loadWorld(xml);
}

int PhysicalWater::saveWorld(Xml *xml) const {
    write_vector(xml, "size", getSize(), 1.0f);
    write_vector(xml, "velocity", getVelocity(), 0.0f);
    if (density != 1.0f)
        xml->addChild("density")->setFloatData(density);
    if (getLinearDamping() != 1.0f)
        xml->addChild("linear_damping")->setFloatData(getLinearDamping());
    if (getAngularDamping() != 1.0f)
        xml->addChild("angular_damping")->setFloatData(getAngularDamping());
    return Physical::saveWorld(xml);
}

int PhysicalWater::saveState(Stream &stream) const {
    // The record has no keys, so restoreState must read the same values in the same order. The
    // physical's part comes last and is skipped once a write has failed.
    StateWriter out(stream);
    out.v3(getSize());
    out.v3(getVelocity());
    out.f32(density);
    out.f32(getLinearDamping());
    out.f32(getAngularDamping());
    return out.ok && Physical::saveState(stream);
}

// Read aside: a short or non-finite record, or a failing node part, changes nothing.
int PhysicalWater::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 size, velocity;
    float values[3] = {};
    in.v3(size);
    in.v3(velocity);
    for (float &value : values)
        in.f32(value);
    if (!in.ok || !isFinite(&size.x, 3) || !isFinite(&velocity.x, 3) || !isFinite(values, 3)) {
        Log::error("PhysicalWater::restoreState(): bad water\n");
        return 0;
    }
    // Must precede the setters, so that a failure here leaves the water's settings alone. It also
    // means that setSize refreshes the bounds after the physical's part is restored.
    if (!Physical::restoreState(stream))
        return 0;
    setSize(size);
    setVelocity(velocity);
    setDensity(values[0]);
    setLinearDamping(values[1]);
    setAngularDamping(values[2]);
    return 1;
}
