/*
 * Convex: the three-dimensional convex hull of a point cloud, in double precision, with the mass
 * properties of the solid it bounds.
 *
 * create builds the hull incrementally: each step takes the point farthest outside, removes the
 * triangles it sees and closes the hole with a fan to it. Afterwards coplanar triangles are
 * merged into convex polygons (faces), wound counter-clockwise seen from outside, and the volume
 * is computed. Only the vertices that the faces use are kept.
 *
 * Rules of use:
 * - threshold is relative to the cloud: a point outside the hull of the others by less than
 *   clamp(threshold, 0, 1) (a NaN as 0) times half the cloud's diagonal (plus 1e-6) does not
 *   become a vertex.
 *   Points equal within 1e-6 per coordinate count once.
 * - create returns 0 and leaves the hull empty for fewer than 4 points, for a cloud without
 *   volume (all points on one plane) and when the hull needs more than 1000 steps (logged).
 * - getInertia is about the origin, for a total mass of 1.
 * - Edges and triangles are working state of create; a copy carries only vertices and faces.
 */
#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "math/Mat3.h"
#include "math/Vec4.h"

class Convex {
public:
    Convex();
    Convex(const Convex &other);
    ~Convex();

    Convex &operator=(const Convex &other);

    void clear();

    int create(const vec3 *points, int num, float threshold);
    int create(const dvec3 *points, int num, float threshold);

    double getVolume() const { return volume; }
    double getThreshold() const { return threshold; }
    int getNumVertices() const { return vertices.size(); }
    const dvec3 &getVertex(int num) const { return vertices[num]; }
    int getNumTriangles() const { return triangles.size(); }
    int getNumFaces() const { return faces.size(); }
    int getNumFaceVertices(int num) const { return faces[num].size(); }
    int getFaceVertex(int num, int vertex) const { return faces[num][vertex]; }

    dvec3 getCenter() const;
    mat3 getInertia() const;
    dvec3 getClosestPoint(const dvec3 &point) const;
    void getBoundBox(dvec3 &min, dvec3 &max) const;

private:
    struct Edge {
        int a, b;
        int count;
    };
    struct Conflict {
        double distance;
        int vertex;
    };
    struct Triangle {
        int v[3];
        int e[3];
        dvec4 plane;
        VectorStack<Conflict, 16> points;
    };
    using Face = VectorStack<int, 16>;

    // The volume integrals of the solid: 1, x, y, z, x^2, y^2, z^2, xy, yz, zx.
    void getIntegrals(double ret[10]) const;

    int create_convex();
    int find_eye(Triangle *&eye_triangle, int &eye) const;
    void collect_conflicts(Vector<int> &collected, Vector<int> &marks, int stamp) const;
    void add_point(Triangle *triangle, int vertex);
    void create_edges(Triangle *const *list, int num);
    Triangle *create_face(int i0, int i1, int i2);
    void optimize_vertices();
    void create_polygons();
    void add_polygon(Triangle *const *group, int num);
    bool chain_boundary(const Vector<int> &boundary, const dvec3 &normal, Face &loop) const;

    double volume;
    double threshold;
    Vector<dvec3> vertices;
    Vector<Edge> edges;
    Vector<Triangle *> triangles;
    Vector<Face> faces;
};
