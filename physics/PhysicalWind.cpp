// PhysicalVolume: the box and the drag steps of the wind and water volumes. PhysicalWind: the
// weight, drawing, cloning, its element and its state.

#include "physics/Physical.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Mat3.h"
#include "math/MathLib.h"
#include "physics/BodyCloth.h"
#include "physics/BodyRigid.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

// Built during static initialisation; its key must equal the type that the PhysicalWind
// constructor passes on.
FactoryCreator<Node, PhysicalWind> physical_wind_creator(Node::PHYSICAL_WIND);

// The inverse length of v, 1e9 for a vector shorter than 1e-9.
float windInverseLength(const vec3 &v) {
    // The cap avoids a division by zero, and a zero vector times the result stays zero. For (3, 4,
    // 0) the square is 25 and the result 0.2.
    const float l2 = length2(v);
    return l2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(l2);
}

// Product by component, used to weigh each shape axis with its own area.
vec3 windComponents(const vec3 &a, const vec3 &b) {
    return vec3(a.x * b.x, a.y * b.y, a.z * b.z);
}

} // namespace

/******************************************************************************\
 *
 * Volume
 *
\******************************************************************************/

PhysicalVolume::PhysicalVolume(int type, const vec3 &size) : Physical(type) {
    // Goes through setSize so that the bounds match the size from the start. A size_changed
    // override of a derived class is not reached from here, so such a class has to do that work in
    // its own constructor.
    setSize(size);
}

// The order matters: the sphere is built from the box, the spatial update comes after both bounds
// are new, and the hook runs last, when everything agrees. A size of (4, 2, 6) gives a box from
// (-2, -1, -3) to (2, 1, 3).
void PhysicalVolume::setSize(const vec3 &value) {
    size = vec3(nonNegative(value.x), nonNegative(value.y), nonNegative(value.z));
    bound_box.set(size * -0.5f, size * 0.5f);
    bound_sphere.set(bound_box);
    update_spatial();
    size_changed();
}

// Adds one shape's drag to force and torque without touching the body; apply_drag later limits and
// applies the sums. c is the shape's centre in world space, s the share of the shape that the
// medium acts on.
void PhysicalVolume::drag_shape(const BodyRigid *body, const Shape *shape, const vec3 &c, float s,
                                const vec3 &world_velocity, float linear_damping,
                                float angular_damping, vec3 &force, vec3 &torque) {
    const mat3 rotation(shape->getTransform());
    mat3 irotation;
    // The transpose stands in for the inverse, which holds as long as the shape's transform is a
    // pure rotation and translation.
    transpose(irotation, rotation);
    const vec3 area = shape->getArea();
    const float k = s * linear_damping;
    vec3 u = world_velocity - body->getWorldVelocity(c);
    // The flow is taken to the shape's axes, each component is scaled by the area facing it, and
    // the result is turned back. With no rotation, a flow of (2, 0, 0), area (3, 1, 1), s = 0.5
    // and damping 1, the force is (3, 0, 0).
    const vec3 f = rotation * windComponents(irotation * u, area * k);
    // Normalised only now, because the force above needs the full speed. The unit flow direction
    // acts as the lever arm, so a torque arises only where unequal areas turn the force away from
    // the flow.
    u = u * windInverseLength(u);
    torque += cross(u, f);
    force += f;
    // Opposes the body's spin, taking the medium as not rotating. Spin about an axis is weighted
    // by half the sum of the two other areas: area (3, 1, 1) with s and damping 1 gives 1 about x
    // and 2 about y and z.
    const float k2 = angular_damping * s * 0.5f;
    const vec3 spin = irotation * -body->getAngularVelocity();
    torque += rotation * windComponents(spin, vec3(k2 * (area.y + area.z), k2 * (area.x + area.z),
                                                   k2 * (area.x + area.y)));
}

// Applies the summed drag but caps it, so that one step can at most cancel the relative motion;
// strong damping or a long step would otherwise throw the body back and forth. Returns the force
// really applied, which the water stores in its contact.
vec3 PhysicalVolume::apply_drag(BodyRigid *body, const vec3 &world_velocity, vec3 force,
                                vec3 torque, float ifps) {
    const vec3 r = world_velocity - body->getLinearVelocity();
    const vec3 dv = force * (ifps * body->getIMass());
    // Only the length is cut, the direction stays. A relative speed of 2 and a speed change of 8
    // leave a quarter of the force. With an inverse mass of 0, dv is zero and nothing is cut.
    if (length2(dv) > length2(r))
        force = force * (length(r) * windInverseLength(dv));
    body->addForce(force);
    const vec3 &w = body->getAngularVelocity();
    const vec3 dw = (body->getIWorldInertia() * torque) * ifps;
    // The same cap for rotation, measured against the body's own spin. A body that does not spin
    // therefore has its torque scaled to zero.
    if (length2(dw) > length2(w))
        torque = torque * (length(w) * windInverseLength(dw));
    body->addTorque(torque);
    return force;
}

// A triangle without area has no normal and is skipped.
void PhysicalVolume::drag_triangles(BodyCloth *cloth, const vec3 &world_velocity,
                                    float ifps) const {
    const float m = cloth->getIMass();
    for (int t = 0; t < cloth->getNumTriangles(); t++) {
        const int ids[3] = {cloth->getTriangleParticle(t, 0), cloth->getTriangleParticle(t, 1),
                            cloth->getTriangleParticle(t, 2)};
        const vec3 p0 = cloth->getParticlePosition(ids[0]);
        const vec3 p1 = cloth->getParticlePosition(ids[1]);
        const vec3 p2 = cloth->getParticlePosition(ids[2]);
        // The weight comes from the volume; the water's is 0 or 1, so a triangle partly outside
        // gets no drag there.
        const float s = triangle_weight(p0, p1, p2);
        if (s < 1e-6f)
            continue;
        vec3 n = cross(p1 - p0, p2 - p0);
        // The cross product's length is twice the triangle's area, hence the half below.
        const float a2 = length(n);
        if (!(a2 > 0.0f))
            continue;
        n = n * (1.0f / a2);
        const vec3 u = world_velocity -
                       (cloth->getParticleVelocity(ids[0]) + cloth->getParticleVelocity(ids[1]) +
                        cloth->getParticleVelocity(ids[2])) *
                           0.33333334f;
        // Only flow along the normal pushes. Winding does not matter, because flipping n also
        // flips the sign of j and n * j stays the same. With a2 = 2, a normal flow of 3, damping
        // 0.5 and weight 1, j is 1.5 and each particle receives 0.5.
        float j = dot(u, n) * (a2 * 0.5f) * linear_damping * s;
        const float l = ifps *
                        (cloth->getParticleIMass(ids[0]) + cloth->getParticleIMass(ids[1]) +
                         cloth->getParticleIMass(ids[2])) *
                        m * std::fabs(j);
        // l estimates the speed change of this step and is held to the relative speed: lu = 1 and
        // l = 4 keep a quarter of j. The division is reached only when l exceeds lu, so l is above
        // zero.
        const float lu = length(u);
        if (lu < l)
            j = j * lu / l;
        j = j * 0.33333334f;
        for (int k = 0; k < 3; k++)
            cloth->addParticleForce(ids[k], n * j);
    }
}

/******************************************************************************\
 *
 * Wind
 *
\******************************************************************************/

PhysicalWind::PhysicalWind(const vec3 &size) : PhysicalVolume(PHYSICAL_WIND, size) {}

PhysicalWind::~PhysicalWind() = default;

// 0 outside the box, rising from the faces inwards over the threshold distance and 1 beyond it;
// the axis with the lowest value decides. With h.x = 5 and a threshold of 2, a point at x = 4 gets
// (5 - 4) / 2 = 0.5. The point is measured in local space, so the node's rotation and scale count.
float PhysicalWind::get_weight(const vec3 &point) const {
    const vec3 q = getIWorldTransform() * point;
    const vec3 h = getSize() * 0.5f;
    const vec3 a(std::fabs(q.x), std::fabs(q.y), std::fabs(q.z));
    // Written so that a point a degenerate transform makes NaN lies outside too.
    if (!(a.x <= h.x && a.y <= h.y && a.z <= h.z))
        return 0.0f;
    float w = 1.0f;
    // A threshold near zero means a hard edge on that axis and would otherwise divide by zero. A
    // threshold of 10 with h.x = 5 yields no more than 0.5, even at the centre.
    if (threshold.x > 1e-6f)
        w = std::min((h.x - a.x) / threshold.x, 1.0f);
    if (threshold.y > 1e-6f)
        w = std::min(w, (h.y - a.y) / threshold.y);
    if (threshold.z > 1e-6f)
        w = std::min(w, (h.z - a.z) / threshold.z);
    return w;
}

void PhysicalWind::update_body(Body *body, float ifps) {
    if (!acts_on(body))
        return;
    const vec3 W = mat3(getWorldTransform()) * getVelocity();
    if (body->getType() == Body::BODY_RIGID) {
        BodyRigid *rigid = static_cast<BodyRigid *>(body);
        vec3 F(0.0f), T(0.0f);
        // Each enabled shape is weighted at its own centre of mass, so a long body reaching out of
        // the wind is pushed only on the shapes inside. The sums are limited together in
        // apply_drag.
        for (int i = 0; i < rigid->getNumShapes(); i++) {
            const Shape *shape = rigid->getShape(i);
            if (!shape->isEnabled())
                continue;
            const vec3 c = shape->getTransform() * shape->getCenterOfMass();
            const float s = get_weight(c);
            if (s >= 1e-6f)
                drag_shape(rigid, shape, c, s, W, F, T);
        }
        apply_drag(rigid, W, F, T, ifps);
    } else if (body->getType() == Body::BODY_CLOTH) {
        drag_triangles(static_cast<BodyCloth *>(body), W, ifps);
    }
}

void PhysicalWind::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(0.33333334f), vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

void PhysicalWind::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(getSize(), getWorldTransform(), vec4(0.0f, 0.0f, 1.0f, 0.25f));
}

Node *PhysicalWind::clone() const {
    PhysicalWind *wind = new PhysicalWind(getSize());
    // The threshold has no part in the bounds, so it is assigned directly, while the size went
    // through the constructor.
    wind->threshold = threshold;
    wind->setVelocity(getVelocity());
    wind->setLinearDamping(getLinearDamping());
    wind->setAngularDamping(getAngularDamping());
    copy(wind);
    return wind;
}

int PhysicalWind::loadWorld(const Xml *xml) {
    vec3 size = getSize(), read_threshold = threshold, velocity = getVelocity();
    float linear = getLinearDamping(), angular = getAngularDamping();
    // Nothing is assigned until the wind's own values have been read without failure.
    if (!read_vector(xml, "size", size) || !read_vector(xml, "threshold", read_threshold) ||
        !read_vector(xml, "velocity", velocity) || !read_float(xml, "linear_damping", linear) ||
        !read_float(xml, "angular_damping", angular))
        return 0;
    setSize(size);
    threshold = read_threshold;
    setVelocity(velocity);
    setLinearDamping(linear);
    setAngularDamping(angular);
    return Physical::loadWorld(xml);
}

int PhysicalWind::saveWorld(Xml *xml) const {
    write_vector(xml, "size", getSize(), 1.0f);
    write_vector(xml, "threshold", threshold, 0.0f);
    write_vector(xml, "velocity", getVelocity(), 0.0f);
    // Dampings are left out at 0 here, where the water leaves them out at 1.
    if (getLinearDamping() != 0.0f)
        xml->addChild("linear_damping")->setFloatData(getLinearDamping());
    if (getAngularDamping() != 0.0f)
        xml->addChild("angular_damping")->setFloatData(getAngularDamping());
    return Physical::saveWorld(xml);
}

int PhysicalWind::saveState(Stream &stream) const {
    // restoreState depends on this order: size, threshold, velocity, linear and angular damping,
    // then the physical's part.
    StateWriter out(stream);
    out.v3(getSize());
    out.v3(threshold);
    out.v3(getVelocity());
    out.f32(getLinearDamping());
    out.f32(getAngularDamping());
    return out.ok && Physical::saveState(stream);
}

// Read aside: a short or non-finite record, or a failing node part, changes nothing.
int PhysicalWind::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 values[3];
    float dampings[2] = {};
    for (vec3 &v : values)
        in.v3(v);
    in.f32(dampings[0]);
    in.f32(dampings[1]);
    // Finite values are checked before anything is set, since a NaN in the size or velocity would
    // spread into the bounds and the forces.
    int finite = isFinite(dampings, 2);
    for (const vec3 &v : values)
        finite = finite && isFinite(&v.x, 3);
    if (!in.ok || !finite) {
        Log::error("PhysicalWind::restoreState(): bad wind\n");
        return 0;
    }
    // Runs before the setters, so its failure leaves the wind's settings as they were.
    if (!Physical::restoreState(stream))
        return 0;
    setSize(values[0]);
    threshold = values[1];
    setVelocity(values[2]);
    setLinearDamping(dampings[0]);
    setAngularDamping(dampings[1]);
    return 1;
}
