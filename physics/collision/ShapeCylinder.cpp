#include "physics/collision/ShapeCylinder.h"

#include "corelib/Factory.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <cmath>

namespace {

const FactoryCreator<Shape, ShapeCylinder> cylinder_creator(Shape::SHAPE_CYLINDER);

} // namespace

ShapeCylinder::ShapeCylinder() : ShapeAxial(SHAPE_CYLINDER) {
    update_transform();
}

ShapeCylinder::ShapeCylinder(float radius, float height) : ShapeCylinder() {
    setRadius(radius);
    setHeight(height);
}

ShapeCylinder::ShapeCylinder(Body *body, float radius, float height)
    : ShapeCylinder(radius, height) {
    setBody(body);
}

// The box holds the cap discs by the transform's x and y columns; the sphere is taken with the
// whole height, a generous bound.
void ShapeCylinder::update_bounds() {
    vec3 x = transform.getColumn3(0), y = transform.getColumn3(1);
    vec3 extent;
    for (int i = 0; i < 3; i++) {
        extent[i] = radius * std::fabs(x[i]) + radius * std::fabs(y[i]) +
                    half_height * std::fabs(axis[i]) + 1e-6f;
    }
    bound_box.set(center - extent, center + extent);
    bound_sphere.set(center, std::sqrt(radius * radius + height * height));
}

/******************************************************************************\
 *
 * Mass properties
 *
\******************************************************************************/

vec3 ShapeCylinder::getArea() const {
    float side = 2.0f * radius * height;
    return vec3(side, side, PI * radius * radius);
}

float ShapeCylinder::getVolume() const {
    return PI * radius * radius * height;
}

mat3 ShapeCylinder::getInertia() const {
    float m = getMass(), r2 = radius * radius;
    float side = m * (r2 * 0.25f + height * height * 0.083333336f);
    mat3 inertia;
    inertia.setDiagonal(vec3(side, side, m * r2 * 0.5f));
    return inertia;
}

/******************************************************************************\
 *
 * Segments
 *
\******************************************************************************/

int ShapeCylinder::enter_cap(const vec3 &p0, const vec3 &direction, const vec3 &end,
                             float &t) const {
    float dd = dot(direction, axis);
    if (dd == 0.0f)
        return 0;
    t = (dot(axis, end) - dot(axis, p0)) / dd;
    return t >= 0.0f && t <= 1.0f && length2(p0 + direction * t - end) <= radius * radius;
}

// The side first; otherwise the cap on the side where the line meets the infinite cylinder, or
// the one it moves towards when it runs along the axis. A segment that starts inside the
// cylinder does not hit it, although it may leave through a cap.
int ShapeCylinder::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                                   vec3 &normal) const {
    float md = dot(p0 - center, axis);
    if (std::fabs(md) < half_height && length2(p0 - center - axis * md) < radius * radius)
        return 0;
    vec3 direction = p1 - p0;
    float t = 0.0f, o = 0.0f;
    int top = dot(direction, axis) < 0.0f;
    if (enter_side(p0, direction, t, o)) {
        if (t >= 0.0f && t <= 1.0f && std::fabs(o) < half_height) {
            point = p0 + direction * t;
            normal = side_normal(point, o);
            return 1;
        }
        top = o > 0.0f;
    }
    if (!enter_cap(p0, direction, top ? end1 : end0, t))
        return 0;
    point = p0 + direction * t;
    normal = top ? axis : -axis;
    return 1;
}

/******************************************************************************\
 *
 * Drawing and copies
 *
\******************************************************************************/

void ShapeCylinder::renderVisualizer(const vec4 &color) const {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderCylinder(radius, height, transform, color);
}

Shape *ShapeCylinder::clone() const {
    return copy(new ShapeCylinder(radius, height));
}
