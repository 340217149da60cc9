/*
 * Implements a ball that is fully described by a radius and a centre. The centre is derived from
 * the transform's translation, and both bounds are derived from the two, so a change of radius or
 * placement must end in update_bounds(). Segment tests and plane cuts work in closed form on the
 * centre and radius. Loading and restoring read the radius into a local first and set it only
 * after the base part has been accepted.
 */
#include "physics/collision/ShapeSphere.h"

#include "corelib/Factory.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <cmath>

namespace {

const FactoryCreator<Shape, ShapeSphere> sphere_creator(Shape::SHAPE_SPHERE);

const Shape::SizeKey SPHERE_KEYS[] = {{"radius", 1}};

} // namespace

// The base constructor cannot reach this class's override, so the call here derives the centre and
// bounds, with radius still 0.
ShapeSphere::ShapeSphere() : Shape(SHAPE_SPHERE) {
    update_transform();
}

ShapeSphere::ShapeSphere(float radius) : ShapeSphere() {
    setRadius(radius);
}

ShapeSphere::ShapeSphere(Body *body, float radius) : ShapeSphere(radius) {
    setBody(body);
}

void ShapeSphere::setRadius(float value) {
    radius = clamp_size(value, radius);
    // The bounds are renewed before the body is told, so it never sees the old box with the new
    // radius.
    update_bounds();
    notify_body();
}

/******************************************************************************\
 *
 * Placement
 *
\******************************************************************************/

// A sphere keeps no rotation.
void ShapeSphere::update_transform() {
    // The centre must be taken before setIdentity() wipes the translation.
    center = transform.getColumn3(3);
    transform.setIdentity();
    transform.setColumn3(3, center);
    translation_only = 1;
    update_bounds();
}

void ShapeSphere::update_bounds() {
    vec3 extent(radius + 1e-6f);
    bound_box.set(center - extent, center + extent);
    bound_sphere.set(center, radius);
}

/******************************************************************************\
 *
 * Mass properties
 *
\******************************************************************************/

vec3 ShapeSphere::getArea() const {
    // The silhouette along each axis is the same disc.
    return vec3(PI * radius * radius);
}

float ShapeSphere::getVolume() const {
    return BALL_VOLUME * radius * radius * radius;
}

mat3 ShapeSphere::getInertia() const {
    mat3 inertia;
    inertia.setDiagonal(vec3(0.4f * getMass() * radius * radius));
    return inertia;
}

// The spherical cap on the positive side: its height is r + t for the centre's distance t.
// A ball without size, or one that only touches the plane, has nothing below it.
float ShapeSphere::get_volume_below(const vec4 &plane, vec3 &ret) const {
    // The plane's normal must have unit length, as t is used as a distance.
    vec3 normal(plane);
    float r = radius;
    float t = dot(normal, center) + plane.w;
    if (!(r > 0.0f) || !(t > -r))
        return 0.0f;
    // Capping t at r makes a ball wholly on the positive side give its full volume and its own
    // centre.
    t = t < r ? t : r;
    float a = r + t, b = r - t;
    // With r = 1 and t = 0 the offset is 0.75 / 2 = 0.375 along the normal, and the volume is PI *
    // 2/3, half the ball.
    ret = center + normal * (0.75f * a * a * b * b / (4.0f * r * r * r - (t + 2.0f * r) * b * b));
    return PI * ((t + r) * r * r - (t * t * t + r * r * r) * 0.33333334f);
}

/******************************************************************************\
 *
 * Segments
 *
\******************************************************************************/

int ShapeSphere::intersectBall(const vec3 &p0, const vec3 &direction, const vec3 &center,
                               float radius, float &t) {
    float a = length2(direction);
    if (a < 1e-6f)
        return 0;
    vec3 m = p0 - center;
    float b = dot(direction, m);
    // A quarter of the quadratic's discriminant; the threshold drops misses and grazing lines
    // alike.
    float q = b * b - a * (length2(m) - radius * radius);
    if (q < 1e-6f)
        return 0;
    // The smaller root is the entry, negative when the start is inside. From x = -2 along 4 at a
    // unit ball: a = 16, b = -8, q = 16, t = 0.25.
    t = -(b + std::sqrt(q)) / a;
    return t >= 0.0f && t <= 1.0f;
}

int ShapeSphere::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                                 vec3 &normal) const {
    vec3 direction = p1 - p0;
    float t = 0.0f;
    if (!intersectBall(p0, direction, center, radius, t))
        return 0;
    point = p0 + direction * t;
    normal = (point - center) * (1.0f / radius);
    return 1;
}

int ShapeSphere::getIntersection(const vec3 &p0, const vec3 &p1) const {
    float t = 0.0f;
    return intersectBall(p0, p1 - p0, center, radius, t);
}

/******************************************************************************\
 *
 * Drawing, copies, files and states
 *
\******************************************************************************/

void ShapeSphere::renderVisualizer(const vec4 &color) const {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSphere(radius, transform, color);
}

Shape *ShapeSphere::clone() const {
    return copy(new ShapeSphere(radius));
}

int ShapeSphere::loadWorld(const Xml *xml) {
    // Starting from the current radius keeps it when the element has no such key.
    float size = radius;
    if (!loadSizes(xml, SPHERE_KEYS, &size) || !Shape::loadWorld(xml))
        return 0;
    setRadius(size);
    return 1;
}

int ShapeSphere::saveWorld(Xml *xml) const {
    saveSizes(xml, SPHERE_KEYS, &radius);
    return Shape::saveWorld(xml);
}

int ShapeSphere::saveState(Stream &stream) const {
    // The radius precedes the base state, and restoreState() must read in the same order.
    return saveSizes(stream, &radius, 1) && Shape::saveState(stream);
}

int ShapeSphere::restoreState(Stream &stream) {
    float size = 0.0f;
    if (!restoreSizes(stream, &size, 1) || !Shape::restoreState(stream))
        return 0;
    setRadius(size);
    return 1;
}
