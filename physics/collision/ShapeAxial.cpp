/*
 * Keeps the world-space ends and bounds of a shape built around an axis, and answers the plane cut
 * and the side test its kinds share. Transform and size changes both run through update_ends,
 * which finishes in the kind's update_bounds. Loading and restoring read everything first, then go
 * through the same setters.
 */
#include "physics/collision/ShapeAxial.h"

#include <cmath>

namespace {

// The order must match the sizes arrays below: radius, then height.
const Shape::SizeKey AXIAL_KEYS[] = {{"radius", 1}, {"height", 1}};

} // namespace

void ShapeAxial::setRadius(float value) {
    radius = clamp_size(value, radius);
    update_ends();
    notify_body();
}

void ShapeAxial::setHeight(float value) {
    height = clamp_size(value, height);
    // update_ends reads half_height, so it is set first; the body is told last and finds finished
    // bounds.
    half_height = height * 0.5f;
    update_ends();
    notify_body();
}

void ShapeAxial::update_transform() {
    center = transform.getColumn3(3);
    axis = transform.getColumn3(2);
    update_ends();
}

void ShapeAxial::update_ends() {
    end0 = center - axis * half_height;
    end1 = center + axis * half_height;
    update_bounds();
}

// A shape without reach along the normal has no volume to cut: 0, the centroid untouched.
float ShapeAxial::get_volume_below(const vec4 &plane, vec3 &ret) const {
    vec3 normal(plane);
    float along = dot(normal, axis);
    float e = radius + half_height * std::fabs(along);
    float t = dot(normal, center) + plane.w;
    if (!(e > 0.0f) || !(t >= -e))
        return 0.0f;
    // Beyond e the whole shape counts. With e = 2, t = 1 and the axis along the normal, s is 0.5
    // and the fraction 3 / 4.
    t = t < e ? t : e;
    float s = along >= 0.0f ? (e - t) * 0.5f : (t - e) * 0.5f;
    ret = center + axis * s;
    return getVolume() * (t + e) / (2.0f * e);
}

// Solves a quadratic in the parts of m and direction across the axis, taking the smaller root as
// the entry. Radius 1, a start 3 away and a direction of 4 straight at the axis give a = 16, b =
// -12, q = 16 and t = 0.5.
int ShapeAxial::enter_side(const vec3 &p0, const vec3 &direction, float &t, float &o) const {
    vec3 m = p0 - center;
    float md = dot(m, axis), dd = dot(direction, axis);
    float a = length2(direction) - dd * dd;
    float b = dot(direction, m) - dd * md;
    float q = b * b - a * (length2(m) - radius * radius - md * md);
    if (q < 1e-6f || !(a > 0.0f))
        return 0;
    t = -(b + std::sqrt(q)) / a;
    o = md + dd * t;
    return 1;
}

vec3 ShapeAxial::side_normal(const vec3 &point, float o) const {
    return (point - (center + axis * o)) * (1.0f / radius);
}

/******************************************************************************\
 *
 * Files and states
 *
\******************************************************************************/

int ShapeAxial::loadWorld(const Xml *xml) {
    float sizes[2] = {radius, height};
    if (!loadSizes(xml, AXIAL_KEYS, sizes) || !Shape::loadWorld(xml))
        return 0;
    setRadius(sizes[0]);
    setHeight(sizes[1]);
    return 1;
}

int ShapeAxial::saveWorld(Xml *xml) const {
    const float sizes[2] = {radius, height};
    saveSizes(xml, AXIAL_KEYS, sizes);
    return Shape::saveWorld(xml);
}

int ShapeAxial::saveState(Stream &stream) const {
    const float sizes[2] = {radius, height};
    return saveSizes(stream, sizes, 2) && Shape::saveState(stream);
}

int ShapeAxial::restoreState(Stream &stream) {
    float sizes[2] = {};
    if (!restoreSizes(stream, sizes, 2) || !Shape::restoreState(stream))
        return 0;
    setRadius(sizes[0]);
    setHeight(sizes[1]);
    return 1;
}
