#include "physics/collision/ShapeCapsule.h"

#include "corelib/Factory.h"
#include "math/Intersection.h"
#include "physics/collision/ShapeSphere.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <cmath>

namespace {

const FactoryCreator<Shape, ShapeCapsule> capsule_creator(Shape::SHAPE_CAPSULE);

} // namespace

ShapeCapsule::ShapeCapsule() : ShapeAxial(SHAPE_CAPSULE) {
    update_transform();
}

ShapeCapsule::ShapeCapsule(float radius, float height) : ShapeCapsule() {
    setRadius(radius);
    setHeight(height);
}

ShapeCapsule::ShapeCapsule(Body *body, float radius, float height)
    : ShapeCapsule(radius, height) {
    setBody(body);
}

void ShapeCapsule::update_bounds() {
    vec3 extent;
    for (int i = 0; i < 3; i++)
        extent[i] = radius + std::fabs(axis[i]) * half_height + 1e-6f;
    bound_box.set(center - extent, center + extent);
    bound_sphere.set(center, half_height + radius);
}

/******************************************************************************\
 *
 * Mass properties
 *
\******************************************************************************/

vec3 ShapeCapsule::getArea() const {
    float cap = PI * radius * radius;
    float side = cap + 2.0f * radius * height;
    return vec3(side, side, cap);
}

float ShapeCapsule::getVolume() const {
    return (1.3333334f * radius + height) * PI * radius * radius;
}

// The caps make a ball whose halves sit at the ends; the straight part is a cylinder.
mat3 ShapeCapsule::getInertia() const {
    float r = radius, h = height, m = getMass();
    float vs = BALL_VOLUME * r * r * r, vc = PI * r * r * h;
    float total = vs + vc;
    float ms = total > 0.0f ? m * vs / total : 0.0f;
    float mc = total > 0.0f ? m * vc / total : 0.0f;
    float side = ms * (0.4f * r * r + h * h * 0.25f + 0.375f * r * h) +
                 mc * (h * h * 0.083333336f + r * r * 0.25f);
    float along = mc * r * r * 0.5f + ms * 0.4f * r * r;
    mat3 inertia;
    inertia.setDiagonal(vec3(side, side, along));
    return inertia;
}

/******************************************************************************\
 *
 * Segments
 *
\******************************************************************************/

// The side of the straight part first; otherwise the cap ball on the side where the line meets
// the infinite cylinder, or towards which it moves when it runs along the axis. A segment that
// starts inside the capsule does not hit it, although it may enter a cap ball from inside.
int ShapeCapsule::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                                  vec3 &normal) const {
    vec3 closest;
    getClosestPointOnSegment(p0, end0, end1, closest);
    if (length2(p0 - closest) < radius * radius)
        return 0;
    vec3 direction = p1 - p0;
    float t = 0.0f, o = 0.0f;
    const vec3 *end = dot(direction, axis) < 0.0f ? &end1 : &end0;
    if (enter_side(p0, direction, t, o)) {
        if (t >= 0.0f && t <= 1.0f && std::fabs(o) < half_height) {
            point = p0 + direction * t;
            normal = side_normal(point, o);
            return 1;
        }
        end = o > 0.0f ? &end1 : &end0;
    }
    if (!ShapeSphere::intersectBall(p0, direction, *end, radius, t))
        return 0;
    point = p0 + direction * t;
    normal = (point - *end) * (1.0f / radius);
    return 1;
}

/******************************************************************************\
 *
 * Drawing and copies
 *
\******************************************************************************/

void ShapeCapsule::renderVisualizer(const vec4 &color) const {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderCapsule(radius, height, transform, color);
}

Shape *ShapeCapsule::clone() const {
    return copy(new ShapeCapsule(radius, height));
}
