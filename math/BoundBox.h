/*
 * BoundBox: the axis-aligned bounding box of nodes, surfaces, meshes, lights and bodies.
 *
 * Two 16-byte vec3 records, min and max. A box is valid when max.x >= min.x (only the x axis
 * decides); the cleared (empty) state is min = 1e9 and max = -1e9 on every axis, so the first
 * point, box or sphere added replaces both ends. Growing an empty box by one point gives a box
 * of 0.0002 around it; by an array of points, exactly their bounds.
 *
 * Rules of use:
 * - Every test against an empty box fails (0) and its distance is 1e9.
 * - Tests are conservative for culling: touching counts as overlapping, and a transformed box
 *   encloses the transformed corners of the original.
 * - set(min, max) stores the ends as given: an inverted x range makes the box empty.
 * - Segment tests take the segment point .. point + direction (or p0 .. p1) without its end
 *   points; the i forms take the per-axis reciprocal of the direction.
 * - Coordinates beyond +-1e9 are outside the working range: bounds of such points come out
 *   larger than the points, never smaller.
 */
#pragma once

#include "math/BoundSphere.h"

class alignas(16) BoundBox {
public:
    BoundBox() { clear(); }
    BoundBox(const vec3 &min, const vec3 &max) { set(min, max); }
    BoundBox(const BoundBox &bb) = default;
    BoundBox(const vec3 *points, int num) { set(points, num); }
    explicit BoundBox(const BoundSphere &bs) { set(bs); }
    BoundBox(const BoundBox &bb, const mat4 &transform) { set(bb, transform); }

    BoundBox &operator=(const BoundBox &bb) = default;

    void clear();
    void set(const vec3 &min, const vec3 &max);
    void set(const BoundBox &bb) { *this = bb; }
    void set(const vec3 *points, int num);
    void set(const BoundSphere &bs);
    void set(const BoundBox &bb, const mat4 &transform);

    void setTransform(const mat4 &transform);
    void setTransform(const dmat4 &transform);
    // The transformed box, narrowed to the box of the transformed sphere bs.
    void setTransform(const BoundSphere &bs, const mat4 &transform);
    void setTransform(const BoundSphere &bs, const dmat4 &transform);

    // 1 when min and max each differ by less than 1e-6 in x, y and z.
    int compare(const BoundBox &bb) const;

    void expand(const vec3 &point);
    void expand(const vec3 *points, int num);
    void expand(const BoundSphere &bs);
    void expand(const BoundBox &bb);

    int isValid() const { return max.x >= min.x; }
    const vec3 &getMin() const { return min; }
    const vec3 &getMax() const { return max; }

    int inside(const vec3 &point) const;
    int inside(const vec3 &point, float radius) const;
    int inside(const vec3 &min, const vec3 &max) const;
    int inside(const BoundSphere &bs) const;
    int inside(const BoundBox &bb) const;
    int insideAll(const BoundSphere &bs) const;
    int insideAll(const BoundBox &bb) const;
    // Whether the box may reach into the pyramid of cube-map face 0 to 5 (+X, -X, +Y, -Y, +Z,
    // -Z) around offset; 0 for any other face.
    int insideCube(int face, const vec3 &offset) const;
    int rayDirectionIntersection(const vec3 &point, const vec3 &direction) const;
    int irayDirectionIntersection(const vec3 &point, const vec3 &idirection) const;
    int rayIntersection(const vec3 &p0, const vec3 &p1) const;

    // Distance from the origin or the point to the box, 0 inside.
    float distance() const;
    float distance(const vec3 &point) const;

    // The eight corners, x varying fastest, then y, then z; only x, y, z are written.
    void getPoints(vec3 *points) const;
    // The six outward planes +X, -X, +Y, -Y, +Z, -Z as (normal, d).
    void getPlanes(vec4 *planes) const;

private:
    void merge(const vec3 &lo, const vec3 &hi);
    int overlaps(const vec3 &lo, const vec3 &hi) const;
    int contains(const vec3 &lo, const vec3 &hi) const;

    vec3 min;
    vec3 max;
};

static_assert(sizeof(BoundBox) == 32 && alignof(BoundBox) == 16);

BoundBox &mul(BoundBox &ret, const mat4 &m, const BoundBox &bb);
BoundBox &mul(BoundBox &ret, const dmat4 &m, const BoundBox &bb);
