/* ShapeConvex: a convex polyhedron, given by its vertices and its faces as vertex loops wound
 * counter-clockwise seen from outside.
 *
 * It is built from a point cloud through the hull builder (setVertex), from the vertices of an
 * object's mesh surfaces (setObject), from a hull already built (setConvex), or read back from a
 * file or a saved state. From the vertices and faces it derives what its colliders read: every
 * distinct edge once (lower vertex index first, the list in descending order of the pairs), per
 * face the edges that touch it (share a vertex with it, in edge order), one plane per face
 * (outward unit normal and offset, n.p + d = 0 on the face) and the mass properties, summed in
 * double precision over each face's fan of triangles. The inertia is per unit mass and taken
 * about the local origin, not the centre of mass. Placing the shape rebuilds the world vertices
 * and planes and tight bounds (1e-6 larger than the vertices' box).
 *
 * Faces keep their whole loop. A face of more than MAX_FACE_SIZE vertices cannot be saved (the
 * state counts them in one byte), so such a hull is refused like a failed one; a face touched by
 * more than MAX_FACE_SIZE edges keeps its own edges and leaves out the last of those that only
 * touch it at a vertex.
 *
 * Rules of use:
 * - Every setter replaces the whole data set; a failure leaves the shape cleared (no vertices,
 *   no faces, zero mass properties, empty bounds) and a cleared shape never collides.
 * - A hull with less than 1e-6 of six times its volume (flat, or wound the wrong way) is cleared.
 * - Files and states are checked before anything is taken: counts, finite values, 3 to
 *   MAX_FACE_SIZE vertices per face, at most MAX_VERTICES vertices, every index in range; a
 *   failure is logged and clears the shape. A state's derived arrays are taken as stored.
 * - The colliders read the world arrays; during a triangle pass the hull lies in the space it
 *   was moved into, as every shape's data does.
 */

#pragma once

#include "corelib/Vector.h"
#include "physics/collision/Shape.h"

class Convex;

class ShapeConvex : public Shape {
public:
    // 16-bit vertex indices name at most this many vertices.
    static constexpr int MAX_VERTICES = 65536;
    // The most vertices, and edges, one face keeps.
    static constexpr int MAX_FACE_SIZE = 255;

    struct Edge {
        unsigned short v0, v1;
    };

    ShapeConvex();
    ShapeConvex(Object *object, int surface);
    ShapeConvex(Body *body, Object *object, int surface);

    // The hull of the points (threshold as the hull builder takes it): 1, or 0 with the shape
    // cleared.
    int setVertex(const vec3 *points, int num, float threshold);
    // The hull of an object's vertices in its local space: one surface, or every enabled one
    // for -1 (a dynamic mesh gives all its vertices, and nothing for -1 when its first surface
    // is disabled). Other kinds of object clear the shape and give 0.
    int setObject(Object *object, int surface, float threshold);
    // The vertices and faces of a built hull.
    int setConvex(const Convex *convex);

    int getNumVertex() const { return vertices.size(); }
    const vec3 &getVertex(int num) const { return vertices[num]; }
    const vec3 *getWorldVertices() const { return world_vertices.get(); }
    int getNumEdges() const { return edges.size(); }
    const Edge &getEdge(int num) const { return edges[num]; }
    int getNumFaces() const { return faces.size(); }
    int getNumFaceVertices(int face) const { return faces[face].num_vertices; }
    const unsigned short *getFaceVertices(int face) const {
        return face_vertices.get() + faces[face].vertices;
    }
    int getNumFaceEdges(int face) const { return faces[face].num_edges; }
    const unsigned short *getFaceEdges(int face) const {
        return face_edges.get() + faces[face].edges;
    }
    const vec4 &getPlane(int face) const { return planes[face]; }
    const vec4 &getWorldPlane(int face) const { return world_planes[face]; }
    const vec4 *getWorldPlanes() const { return world_planes.get(); }

    vec3 getArea() const override { return area; }
    float getVolume() const override { return volume; }
    mat3 getInertia() const override;
    vec3 getCenterOfMass() const override { return center_of_mass; }
    float get_volume_below(const vec4 &plane, vec3 &center) const override;

    using Shape::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal) const override;

    void renderVisualizer(const vec4 &color) const override;
    Shape *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_transform() override;

private:
    // A face's loop and edge list, as ranges of face_vertices and face_edges.
    struct Face {
        int num_vertices;
        int vertices;
        int num_edges;
        int edges;
    };
    struct Data;

    void clear();
    // Takes a hull's vertices and loops, then derives the rest; caller names the setter in the
    // message of a hull too large to keep.
    int take_hull(const Convex &convex, const char *caller);
    // Edges, face edge lists, planes and mass properties from the vertices and loops; 0 (and
    // the shape cleared) for a hull without volume.
    int create_data();
    void create_edges();
    void create_face_edges();
    void create_planes();
    int create_mass();
    // The body hears of the new hull, then the world data follows the placement.
    void changed();
    void take(Data &data);
    static int read_state(Stream &stream, Data &data, int &valid);

    Vector<vec3> vertices;
    Vector<vec3> world_vertices;
    Vector<Edge> edges;
    Vector<Face> faces;
    Vector<unsigned short> face_vertices;
    Vector<unsigned short> face_edges;
    Vector<vec4> planes;
    Vector<vec4> world_planes;
    vec3 area;
    float volume = 0.0f;
    mat3 inertia;
    vec3 center_of_mass;
};
