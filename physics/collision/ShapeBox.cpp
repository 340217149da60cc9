/*
 * Derives a box's bounds, corners and planes from its transform and half size, and computes its
 * mass properties, plane cut and segment hits from them. A size change passes through setSize,
 * which refreshes the half size, radius and bounds before telling the body. A transform change
 * only needs new bounds, since the other world data is computed on request. Loading and restoring
 * end in setSize once every read has succeeded.
 */
#include "physics/collision/ShapeBox.h"

#include "corelib/Factory.h"
#include "physics/collision/ClippedVolume.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"

#include <cmath>

namespace {

const FactoryCreator<Shape, ShapeBox> box_creator(Shape::SHAPE_BOX);

const Shape::SizeKey BOX_KEYS[] = {{"size", 3}};

} // namespace

ShapeBox::ShapeBox() : Shape(SHAPE_BOX) {
    // A virtual call in Shape's constructor would not reach this override, so the first bounds are
    // built here.
    update_transform();
}

ShapeBox::ShapeBox(const vec3 &size) : ShapeBox() {
    setSize(size);
}

ShapeBox::ShapeBox(Body *body, const vec3 &size) : ShapeBox(size) {
    // The body is attached last, when the size and bounds are already final.
    setBody(body);
}

void ShapeBox::setSize(const vec3 &value) {
    for (int i = 0; i < 3; i++)
        size[i] = clamp_size(value[i], size[i]);
    // half_size and radius feed update_bounds, so they come first. A size of (2, 4, 4) gives (1,
    // 2, 2) and radius 3.
    half_size = size * 0.5f;
    radius = length(half_size);
    update_bounds();
    notify_body();
}

/******************************************************************************\
 *
 * Placement and world data
 *
\******************************************************************************/

void ShapeBox::update_transform() {
    update_bounds();
}

void ShapeBox::update_bounds() {
    const vec3 center = getCenter();
    // Each world extent sums what the three half edges reach along it, plus a small margin that
    // also pads a flat box. With half sides 1 and 1 turned 45 degrees in their plane, the reach is
    // 0.707 + 0.707 = 1.414.
    vec3 extent(1e-6f);
    for (int k = 0; k < 3; k++) {
        const vec3 half = getAxis(k) * half_size[k];
        for (int i = 0; i < 3; i++)
            extent[i] += std::fabs(half[i]);
    }
    bound_box.set(center - extent, center + extent);
    bound_sphere.set(center, radius);
}

vec3 ShapeBox::getCorner(int num) const {
    vec3 corner = getCenter();
    // Corner 5 is binary 101, so it takes +x, -y and +z.
    for (int k = 0; k < 3; k++)
        corner += getAxis(k) * ((num >> k) & 1 ? half_size[k] : -half_size[k]);
    return corner;
}

vec4 ShapeBox::getPlane(int num) const {
    const int k = num >> 1;
    const vec3 axis = getAxis(k);
    const float offset = dot(axis, getCenter());
    // With the centre at x = 5 and a half side of 1, face 0 is (1, 0, 0, -6) and face 1 is (-1, 0,
    // 0, 4), zero at x = 6 and x = 4.
    return num & 1 ? vec4(-axis, offset - half_size[k]) : vec4(axis, -offset - half_size[k]);
}

int ShapeBox::isInside(const vec3 &point) const {
    const vec3 offset = point - getCenter();
    for (int k = 0; k < 3; k++) {
        float l = dot(offset, getAxis(k));
        // Written as a negated range test so that a NaN coordinate counts as outside.
        if (!(l >= -half_size[k] && l <= half_size[k]))
            return 0;
    }
    return 1;
}

/******************************************************************************\
 *
 * Mass properties
 *
\******************************************************************************/

vec3 ShapeBox::getArea() const {
    return vec3(size.y * size.z, size.z * size.x, size.x * size.y);
}

float ShapeBox::getVolume() const {
    return size.x * size.y * size.z;
}

mat3 ShapeBox::getInertia() const {
    vec3 s2 = size * size;
    mat3 inertia;
    // The factor is 1 / 12: mass 12 and size (1, 2, 3) give the diagonal (13, 10, 5).
    inertia.setDiagonal(vec3(s2.y + s2.z, s2.x + s2.z, s2.x + s2.y) * (getMass() * 0.083333336f));
    return inertia;
}

// Exact: each face's two triangles clipped to the positive side make tetrahedra with the
// centre's projection onto the plane. A flat box has no volume to cut.
float ShapeBox::get_volume_below(const vec4 &plane, vec3 &ret) const {
    if (!(getVolume() > 0.0f))
        return 0.0f;
    vec3 normal(plane), corners[8];
    float dist[8];
    for (int i = 0; i < 8; i++) {
        corners[i] = getCorner(i);
        dist[i] = dot(normal, corners[i]) + plane.w;
    }
    const vec3 center = getCenter();
    ClippedVolume sum;
    // The apex lies in the cutting plane, so the cut surface itself would only add flat tetrahedra
    // and needs no triangles. The projection relies on a normal of unit length.
    sum.apex = center - normal * (dot(normal, center) + plane.w);
    for (const BoxFace &box_face : BOX_FACES) {
        const int *face = box_face.corners;
        // Both triangles keep the outward winding described with BOX_FACES: the +x face (3, 1, 5,
        // 7) gives (5, 1, 3) and (3, 7, 5).
        const int triangles[2][3] = {{face[2], face[1], face[0]}, {face[0], face[3], face[2]}};
        for (const int *t : triangles) {
            const vec3 points[3] = {corners[t[0]], corners[t[1]], corners[t[2]]};
            const float d[3] = {dist[t[0]], dist[t[1]], dist[t[2]]};
            sum.clip(points, d);
        }
    }
    // The test avoids a division by zero and leaves the centroid untouched when nothing lies on
    // the positive side.
    if (sum.volume > 0.0f)
        ret = sum.moment * (1.0f / sum.volume);
    return sum.volume;
}

/******************************************************************************\
 *
 * Segments
 *
\******************************************************************************/

// The entry face is the slab whose entry time leaves the point inside the other two slabs. A
// segment that starts inside enters no slab at a time of 0 or later.
int ShapeBox::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal) const {
    vec3 direction = p1 - p0, offset = p0 - getCenter(), axes[3];
    float o[3], u[3];
    for (int k = 0; k < 3; k++) {
        axes[k] = getAxis(k);
        o[k] = dot(offset, axes[k]);
        u[k] = dot(direction, axes[k]);
        // A start outside a slab that moves further away from it can never come back, so the whole
        // box is missed.
        if (std::fabs(o[k]) > half_size[k] && o[k] * u[k] > 0.0f)
            return 0;
    }
    for (int k = 0; k < 3; k++) {
        // A segment parallel to this slab cannot enter through its faces, and the division below
        // needs a speed other than zero.
        if (u[k] == 0.0f)
            continue;
        // Distance to the near face over the speed: o = 5, half side 1 and u = -8 give t = 0.5. A
        // start within the slab gives a negative time and is skipped.
        float t = (std::fabs(o[k]) - half_size[k]) / std::fabs(u[k]);
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        // i and j are the other two axes in cyclic order: 1, 2 for k = 0, then 2, 0 and 0, 1. The
        // comparisons are strict, so a point exactly on an edge is no hit for this face.
        int i = k < 2 ? k + 1 : 0, j = i < 2 ? i + 1 : 0;
        if (std::fabs(o[i] + u[i] * t) < half_size[i] &&
            std::fabs(o[j] + u[j] * t) < half_size[j]) {
            point = p0 + direction * t;
            normal = o[k] > 0.0f ? axes[k] : -axes[k];
            return 1;
        }
    }
    return 0;
}

/******************************************************************************\
 *
 * Drawing, copies, files and states
 *
\******************************************************************************/

void ShapeBox::renderVisualizer(const vec4 &color) const {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBox(size, transform, color);
}

Shape *ShapeBox::clone() const {
    return copy(new ShapeBox(size));
}

// The size is set whether read or not: the sizes of the element's kind are always applied.
int ShapeBox::loadWorld(const Xml *xml) {
    vec3 value = size;
    if (!loadSizes(xml, BOX_KEYS, &value.x) || !Shape::loadWorld(xml))
        return 0;
    // Applied only after both reads succeed, so a refused element leaves the size as it was.
    setSize(value);
    return 1;
}

int ShapeBox::saveWorld(Xml *xml) const {
    saveSizes(xml, BOX_KEYS, &size.x);
    return Shape::saveWorld(xml);
}

int ShapeBox::saveState(Stream &stream) const {
    // The size precedes the base record, the order in which restoreState reads them.
    return saveSizes(stream, &size.x, 3) && Shape::saveState(stream);
}

int ShapeBox::restoreState(Stream &stream) {
    vec3 value;
    if (!restoreSizes(stream, &value.x, 3) || !Shape::restoreState(stream))
        return 0;
    setSize(value);
    return 1;
}
