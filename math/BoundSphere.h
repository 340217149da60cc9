/*
 * BoundSphere: the bounding sphere of nodes, surfaces, lights and bodies.
 *
 * A 16-byte record, the centre in x, y, z and the radius in the fourth lane, so one SIMD load
 * reads both. A sphere is valid when its radius is strictly positive; the cleared (empty)
 * state is centre 0 and radius -1. Growing an empty sphere by a point, a sphere or a box makes
 * it valid.
 *
 * Rules of use:
 * - Every test against an empty sphere fails (0) and its distance is 1e9.
 * - Tests are conservative for culling: the tests against boxes compare the sphere's own box,
 *   so a sphere beside a box corner may pass; a transformed sphere always encloses what the
 *   original enclosed.
 * - expand moves the centre to keep the sphere small; expandRadius keeps the centre and grows
 *   the radius only.
 * - Segment tests take the segment point .. point + direction (or p0 .. p1) with its end points.
 */
#pragma once

#include "math/DMat4.h"

class BoundBox;

class alignas(16) BoundSphere {
public:
    BoundSphere() { clear(); }
    BoundSphere(const vec3 &center, float radius) { set(center, radius); }
    BoundSphere(const BoundSphere &bs) = default;
    BoundSphere(const vec3 *points, int num, int optimal) { set(points, num, optimal); }
    BoundSphere(const BoundSphere &bs, const mat4 &transform) { set(bs, transform); }
    explicit BoundSphere(const BoundBox &bb) { set(bb); }

    BoundSphere &operator=(const BoundSphere &bs) = default;

    void clear() { data = vec4(0.0f, 0.0f, 0.0f, -1.0f); }
    void set(const vec3 &center, float radius) { data = vec4(center, radius); }
    void set(const BoundSphere &bs) { data = bs.data; }
    // The smallest sphere centred on the midpoint of a pair of the points when optimal is set
    // (work grows with the cube of num); otherwise the sphere around their box's centre.
    void set(const vec3 *points, int num, int optimal);
    void set(const BoundSphere &bs, const mat4 &transform);
    void set(const BoundBox &bb);

    void setTransform(const mat4 &transform);
    void setTransform(const dmat4 &transform);

    // 1 when the four floats each differ by less than 1e-6.
    int compare(const BoundSphere &bs) const;

    void expand(const vec3 &point);
    void expand(const vec3 *points, int num);
    void expand(const BoundSphere &bs);
    void expand(const BoundBox &bb);

    void expandRadius(const vec3 &point);
    void expandRadius(const vec3 *points, int num);
    void expandRadius(const BoundSphere &bs);
    void expandRadius(const BoundBox &bb);

    int isValid() const { return data.w > 0.0f; }
    vec3 getCenter() const { return vec3(data.x, data.y, data.z); }
    float getRadius() const { return data.w; }

    int inside(const vec3 &point) const;
    int inside(const vec3 &point, float radius) const;
    int inside(const vec3 &min, const vec3 &max) const;
    int inside(const BoundSphere &bs) const;
    int inside(const BoundBox &bb) const;
    int insideAll(const BoundSphere &bs) const;
    int insideAll(const BoundBox &bb) const;
    int rayDirectionIntersection(const vec3 &point, const vec3 &direction) const;
    int rayIntersection(const vec3 &p0, const vec3 &p1) const;

    // Signed distance from the origin or the point to the surface, negative inside.
    float distance() const;
    float distance(const vec3 &point) const;

private:
    void enclose(const vec3 *points, int num);
    void setHalfDiagonal(const BoundBox &bb);
    void setRadius(float radius) { data.w = radius; }

    vec4 data;
};

static_assert(sizeof(BoundSphere) == 16 && alignof(BoundSphere) == 16);

BoundSphere &mul(BoundSphere &ret, const mat4 &m, const BoundSphere &bs);
BoundSphere &mul(BoundSphere &ret, const dmat4 &m, const BoundSphere &bs);
