/*
 * Sweeps a shape through the world as one segment query from its centre, lengthened by the
 * subclass's reach, yielding at most one contact.
 */
#include "physics/Shape.h"

#include "math/Transform.h"
#include "physics/PhysicsQueries.h"

#include <cmath>

void Shape::setPosition(const vec3 &position) {
    transform = translate(position);
}

void Shape::setRestitution(float value) {
    // A NaN fails the first comparison and becomes 0.
    restitution = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// The leading point of the shape runs from its start to where the step takes it; the hit's
// distance along that run gives the time.
int Shape::getCollision(Vector<ShapeContact> &contacts, float ifps) {
    contacts.clear();
    vec3 step = velocity * ifps;
    float distance = length(step);
    // Written negated so that NaN is rejected too; the divisions by distance below rely on it.
    if (!(distance > 1e-6f) || !std::isfinite(distance))
        return 0;
    vec3 direction = step * (1.0f / distance);
    float reach = getReach(direction);
    vec3 p0 = transform.getColumn3(3);
    vec3 p1 = p0 + direction * (distance + reach);
    PhysicsHit hit;
    if (!PhysicsQueries::getIntersection(p0, p1, collision_mask, hit))
        return 0;
    // With a step of 2 and reach 0.5, a hit 1.5 from the centre gives time 0.5; one at 0.3 gives
    // time 0, depth 0.2.
    float travelled = length(hit.point - p0) - reach;
    ShapeContact contact;
    contact.point = hit.point;
    contact.normal = hit.normal;
    contact.time = travelled > 0.0f ? travelled / distance : 0.0f;
    contact.depth = travelled < 0.0f ? -travelled : 0.0f;
    contact.object = hit.object;
    contact.surface = hit.surface;
    contact.shape0 = this;
    contact.shape1 = hit.shape;
    contacts.append(contact);
    return 1;
}

float ShapeCapsule::getReach(const vec3 &direction) const {
    // Normalized so that scale in the transform does not stretch the reach.
    vec3 axis = normalize(getTransform().getColumn3(2));
    return radius + std::fabs(dot(axis, direction)) * height * 0.5f;
}
