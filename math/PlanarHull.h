/*
 * PlanarHull: an outline with a triangle list for points lying in one plane, either their
 * convex hull or the triangulation of a simple polygon given in order.
 *
 * Callers read the two lists directly: vertices, and indices with three per triangle. The
 * first 64 vertices and 128 indices live inside the object, so the usual outlines allocate
 * nothing.
 *
 * Rules of use:
 * - The normal orders the result: outlines and triangles run clockwise seen from its tip. It
 *   must not lie in the points' plane (the points would project onto a line).
 * - create keeps only the hull's corners, each once: points inside the hull, on the middle of
 *   one of its edges or repeating a corner (within 1e-6) are dropped. The outline starts at the
 *   corner with the smallest x (then y, then z) and is covered by a triangle fan from it.
 *   Collinear points give their two end points and no triangle; coincident points one vertex.
 * - triangulate keeps the points as the vertices in input order and clips ears; it fails (0)
 *   on a polygon that is not simple, possibly after emitting part of the triangles. Straight
 *   corners become zero-area triangles, so a polygon of n points yields n - 2 triangles.
 * - Both return 0 with empty lists for fewer than 3 points or more points than 16-bit indices
 *   address. Work is quadratic: meant for small point sets.
 */
#pragma once

#include "corelib/VectorStack.h"
#include "math/Vec3.h"

class PlanarHull {
public:
    PlanarHull() = default;
    ~PlanarHull() = default;

    void clear();

    int create(const vec3 *points, int num, const vec3 &normal);
    int triangulate(const vec3 *points, int num, const vec3 &normal);

    VectorStack<vec3, 64> vertices;
    VectorStack<unsigned short, 128> indices;

private:
    void addTriangle(int i0, int i1, int i2);
};
