/* CutFace: the cap that closes a mesh where a fracture plane cut it.
 *
 * The cut leaves an outline of segments, one per triangle the plane crossed, given as pairs of
 * mesh vertices (the ends of segment k are elements 2k and 2k + 1). create merges the outline's
 * points in place (positions equal within 1e-6 per component count once), so that the first
 * getNumPoints() vertices of the array are the cap's, and triangulates them greedily: from the
 * longest segment, each step takes the free point that sees the current edge under the largest
 * angle, inside the half-space the edges before it leave open, and grows outwards from the two
 * new edges. Every triangle is wound against the given normal: its face normal points away from
 * it (or is perpendicular to it), so the cap faces the piece's outside when the normal is the
 * plane's side that the piece lies on.
 *
 * Rules of use:
 * - Fewer than 3 merged points, or an outline whose segments all have zero length, give no
 *   triangles; nearly collinear points (the cosine of their angle beyond 0.999999) are skipped.
 * - The triangulation runs on an explicit stack, so no outline can run it out of depth.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "objects/ObjectMeshDynamic.h"

class CutFace {
public:
    using Vertex = ObjectMeshDynamic::Vertex;

    void create(Vertex *points, int count, const vec3 &normal);

    int getNumPoints() const { return num_points; }
    int getNumTriangles() const { return triangles.size(); }
    // The three indices of a triangle into the merged points.
    const int *getTriangle(int num) const { return triangles[num].v; }

private:
    struct Triangle {
        int v[3];
    };
    // An edge still to grow from, and the half-space its new point must lie in.
    struct Edge {
        int a, b;
        vec4 half;
    };

    // One growth step from the edge: the triangle it makes and the two edges it leaves.
    void triangulate(const Edge &edge, const vec3 &normal, Vector<Edge> &pending);
    // The free point of the half-space that sees a .. b under the largest angle, or -1.
    int find_point(int a, int b, const vec4 &half) const;

    int num_points = 0;
    Vector<Triangle> triangles;
    Vector<vec3> positions;
    Vector<unsigned char> used;
};
