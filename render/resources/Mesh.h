/* Mesh: the engine's static triangle mesh, a list of named surfaces, each with its own vertex
 * array, 32-bit index array and bounds, plus the bounds of the whole mesh.
 *
 * The base class is complete on the CPU: physics, navigation, the editor and the exported mesh
 * interface create plain meshes, load them and read the surface records in place. Each graphics
 * back end derives its own class and fills the virtual slots (buffers, drawing); the base slots
 * do nothing and draw nothing. A back end's override of a slot calls the base first.
 *
 * The ".mesh" file (magic "mi08", little-endian) stores per surface the positions, normals
 * packed to three 16-bit values, the texture coordinate sets that are not all zero, and the
 * triangles with 16-bit indices up to 65535 vertices and 32-bit ones above. Tangents are not
 * stored: every added or loaded surface recomputes them and its bounds (add_surface).
 *
 * Rules of use:
 * - load, info and clear always start from an empty mesh; a failed load or info (logged as an
 *   error) leaves it empty. The readers check every count, length and index of the file before
 *   using it, so a damaged file is refused, never read past.
 * - info reads the surface names and stored bounds only: its surfaces have no vertices.
 * - save reports a file it could not write completely as a failure.
 * - File names select the format by their extension, exactly ".mesh" or ".MESH".
 * - Surfaces are only appended, at most 32767; records move when the list grows, the vertex
 *   and index arrays they point to stay with the surface. getSurface does not check its
 *   argument, and arrays given to addSurface are trusted (indices below num_vertex).
 * - The surface list is not locked: one thread fills a mesh before others read it. The lock
 *   guards only the lazy building of derived data (merged points, triangle records with planes
 *   and edge flags, the bound tree of each surface and the tree over the surfaces), which any
 *   number of threads may then query at once.
 * - setSurfaceTransform and addMeshSurface into an existing surface keep positions, points,
 *   planes and bounds consistent, and drop the bound trees of that surface and of the mesh;
 *   appending a surface drops the mesh tree. Later queries rebuild what was dropped.
 * - Queries clear their output first and return 1 when they found anything; an invalid box,
 *   sphere or frustum finds nothing. Tree walks use a stack of 128 entries inside the call and
 *   never recurse; the builds use a heap stack, so no surface can exhaust the call stack.
 */

#pragma once

#include "corelib/ShortVector.h"
#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class BoundFrustum;
class File;

struct MeshVertex {
    vec3 position;
    vec3 normal;
    // xyz is the unit tangent, w = +1 or -1 the handedness of the bitangent.
    vec4 tangent;
    // xy is the first texture coordinate set, zw the second.
    vec4 texcoord;
};

// A non-degenerate triangle of a surface with its plane: dot(plane.xyz, P) + plane.w = 0.
struct MeshTriangle {
    // The corners as vertex indices and as indices into the surface's merged points.
    int vertex[3];
    int point[3];
    // Flag k belongs to the edge opposite corner k (edge 0 joins points 1 and 2): 0 for an
    // edge inside a flat or concave region, 1 for a convex or open edge.
    unsigned char edge[3];
    vec4 plane;
};

// A node of a bound tree: inner nodes have two children and split at position on axis;
// leaves (left = right = -1) own the range [begin, end) of the tree's leaf list.
struct MeshBoundNode {
    BoundBox box;
    int left = -1;
    int right = -1;
    int begin = 0;
    int end = 0;
    int axis = 0;
    float position = 0.0f;
};

// A leaf entry's triangle as the segment test reads it, in one cache line: its plane and its
// three points, the first point's fourth lane carrying the triangle's number.
struct alignas(64) MeshLeafTriangle {
    vec4 plane;
    vec4 points[3];

    MeshLeafTriangle() = default;
    MeshLeafTriangle(const vec4 &plane, const vec4 &p0, const vec4 &p1, const vec4 &p2,
                     int triangle)
        : plane(plane), points{p0, p1, p2} {
        points[0].w = std::bit_cast<float>(triangle);
    }

    int triangle() const { return std::bit_cast<int>(points[0].w); }
};

// An inner node as the segment walk reads it, in one cache line: both children's boxes, so
// that a child the segment misses is never loaded, with the node's split and where each child
// is. The boxes' fourth lanes carry the rest: lo[0] the left child's reference, lo[1] the
// right one's, hi[0] the split position and hi[1] the axis and the leaf children's sizes (bits
// 2 .. 16 the left, 17 .. 31 the right). A reference of 0 or more is the child's record, a
// negative one ~begin of a leaf child's range.
struct alignas(64) MeshWalkRecord {
    float lo[2][4];
    float hi[2][4];
};

// A bound tree stored in pre-order (node 0 the root, then its left subtree, then its right
// one) with the items its leaves refer to.
template <class Item>
struct MeshBoundTree {
    Vector<MeshBoundNode> nodes;
    Vector<Item> leaves;
    // A surface tree's leaf entries as segment tests read them, in leaf order: each triangle's
    // plane and its three points, one record beside the next; and the inner nodes as the
    // segment walk reads them, record 0 holding the root as its left child. Built by the first
    // segment test, under the mesh's lock, and published by geometry_built (the mesh tree has
    // neither).
    Vector<MeshLeafTriangle> geometry;
    Vector<MeshWalkRecord> records;
    int geometry_built = 0;
};

struct MeshSurface {
    char name[128] = {};
    int num_vertex = 0;
    MeshVertex *vertex = nullptr;
    int num_indices = 0;
    int *indices = nullptr;
    // Derived data, built on first use; 0 / null until then.
    int num_points = 0;
    vec4 *points = nullptr;
    int num_triangles = 0;
    MeshTriangle *triangles = nullptr;
    MeshBoundTree<const MeshTriangle *> *tree = nullptr;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};

class Mesh {
public:
    Mesh();
    explicit Mesh(const char *name);
    virtual ~Mesh();
    Mesh(const Mesh &) = delete;
    Mesh &operator=(const Mesh &) = delete;

    virtual void clear();
    virtual void destroy();
    virtual void create();

    virtual void setVertexFloat(int enable);
    virtual int isVertexFloat() const;
    virtual void setPatches(int enable);
    virtual int isPatches() const;

    virtual void bind();
    virtual void unbind();
    virtual void enable();
    virtual void disable();

    // The key names the subset of a surface's triangles that lie in the sphere, which a back
    // end builds on first use and keeps: one key must always come with the same sphere, and two
    // callers must never share a key (a light and an object pair both their node ids in it).
    virtual int renderSurface(uint64_t key, const BoundSphere &bs, int surface);
    virtual int renderSurface(int surface);
    virtual int renderInstancedSurface(int num, uint64_t key, const BoundSphere &bs,
                                       int surface);
    virtual int renderInstancedSurface(int num, int surface);
    virtual int isSurfaceEmpty(uint64_t key, const BoundSphere &bs, int surface);

    virtual size_t getMemoryUsage() const;

    int load(const char *name);
    int info(const char *name);
    int save(const char *name) const;

    int getNumSurfaces() const { return surfaces.size(); }
    // The first surface of that name (case-sensitive), -1 for none or a null name.
    int findSurface(const char *name) const;
    MeshSurface &getSurface(int surface) { return surfaces[surface]; }
    const MeshSurface &getSurface(int surface) const { return surfaces[surface]; }
    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }

    // Appends a surface with copies of the arrays; returns what add_surface returns.
    int addSurface(const char *name, const MeshVertex *vertex, int num_vertex,
                   const int *indices, int num_indices);
    int addMeshSurface(const char *name, const Mesh *mesh, int surface);
    // Appends the geometry of another mesh's surface to the surface dest; tangents are kept.
    void addMeshSurface(int dest, const Mesh *mesh, int surface);
    int setSurfaceTransform(const mat4 &m, int surface);

    // Call bind, enable, the whole-surface draw of one surface (or all for -1), disable and
    // unbind; return the number of triangles drawn.
    int render(int surface);
    int renderInstanced(int num, int surface);

    // Fill vertex and index buffers: 56-byte float vertices or 32-byte half vertices, indices
    // offset by base. Either output may be null.
    void pack_float_vertices(int surface, void *vertex_out, int *indices_out, int base) const;
    void pack_half_vertices(int surface, void *vertex_out, int *indices_out, int base) const;

    // Appends a surface from a plain triangle list (three vertices per triangle): identical
    // vertices are welded into an indexed surface, and with optimize the triangles are
    // reordered for a vertex cache of 12; returns what add_surface returns.
    int addSurface(const char *name, const MeshVertex *vertex, int num_vertex, int optimize);
    // The surfaces "box", "sphere" and "dodecahedron", centred on the origin.
    int addBoxSurface(const vec3 &size);
    int addSphereSurface(float radius, int stacks, int slices);
    int addDodecahedronSurface(float radius);

    // Derived data of a surface, built on first use.
    int getNumSurfacePoints(int surface);
    const vec4 *getSurfacePoints(int surface);
    int getNumSurfaceTriangles(int surface);
    const MeshTriangle *getSurfaceTriangles(int surface);

    // The surfaces whose boxes meet the volume or the segment p0 .. p1.
    int getSurfaces(const BoundBox &bb, Vector<int> &surfaces_out);
    int getSurfaces(const BoundSphere &bs, Vector<int> &surfaces_out);
    int getSurfaces(const BoundFrustum &bf, Vector<int> &surfaces_out);
    int getSurfaces(const vec3 &p0, const vec3 &p1, Vector<int> &surfaces_out);

    // The triangles of a surface whose tree leaves meet the volume or the segment: a superset
    // of the triangles that do.
    int getTriangles(const BoundBox &bb, Vector<const MeshTriangle *> &triangles_out,
                     int surface);
    int getTriangles(const BoundSphere &bs, Vector<const MeshTriangle *> &triangles_out,
                     int surface);
    int getTriangles(const BoundFrustum &bf, Vector<const MeshTriangle *> &triangles_out,
                     int surface);
    int getTriangles(const vec3 &p0, const vec3 &p1, Vector<const MeshTriangle *> &triangles_out,
                     int surface);

    // Whether the segment p0 .. p1 hits any triangle of the surface (either side).
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface);
    // The hit nearest to p0: point, the triangle's plane and its index in the triangle array.
    // A hit exactly at p1 writes them but returns 0.
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane, int &triangle,
                        int surface);
    // The nearest hit with the normal and both texture coordinate sets interpolated.
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                        vec4 &texcoord, int &triangle, int surface);

    // triangle_tangents, when given, holds what triangle_tangent gives for each triangle.
    static void create_tangents(MeshVertex *vertex, int num_vertex, const int *indices,
                                int num_triangles, int normalize,
                                const vec4 *triangle_tangents = nullptr);
    static vec4 triangle_tangent(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c);

    // Turns a surface holding a plain triangle list into an indexed one: the vertices are
    // sorted and merged (positions, normals and texture coordinates within 1e-6, tangents of
    // the same direction and handedness).
    static void weld_vertices(MeshSurface &s);
    // Writes vertex[indices[i]] to dst[i] for every index.
    static void unweld_vertices(MeshVertex *dst, const MeshSurface &s);
    // Reorders whole triangles into clusters that suit a vertex cache of cache_size entries,
    // then puts first the clusters that face furthest away from the mesh centre (last with
    // reverse), which lowers overdraw. progress gets the percentage done and cancels with 0,
    // leaving the indices as they were; returns 1 when the indices were rewritten.
    static int optimize_indices(const MeshVertex *vertex, int num_vertex, int *indices,
                                int num_indices, int (*progress)(int percent), int reverse,
                                int cache_size);

    static constexpr int FLOAT_VERTEX_SIZE = 56;
    static constexpr int HALF_VERTEX_SIZE = 32;

protected:
    // Computes the tangents and bounds of a surface just appended; returns the number of
    // surfaces, or 0 for a surface without vertices.
    virtual int add_surface(MeshSurface &s);
    int update_bounds(MeshSurface &s);

    SpinLock lock;
    ShortVector<MeshSurface> surfaces;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    // The tree over the surfaces, built by the first query on two or more surfaces.
    std::atomic<MeshBoundTree<int> *> tree{nullptr};
    // While addSurface adds a welded surface in its list's triangle order: the tangents of its
    // triangles, which add_surface then need not compute again.
    const std::vector<vec4> *adding_tangents = nullptr;

private:
    using SurfaceTree = MeshBoundTree<const MeshTriangle *>;
    using Tree = MeshBoundTree<int>;

    MeshSurface &append_surface(const char *name);
    static void free_derived(MeshSurface &s);
    void free_trees(MeshSurface &s);
    static vec4 triangle_plane(const vec4 *points, const MeshTriangle &t);
    // weld_vertices of a plain triangle list that stays the caller's. When the welded corners
    // of every triangle carry the list's own positions and texture coordinates, tangents[t]
    // is the tangent of triangle t; else tangents is emptied.
    static void weld_list(MeshSurface &s, const MeshVertex *list, int num_list,
                          std::vector<vec4> &tangents);

    // Lazy builders: each looks without the lock, then again under it, and publishes what it
    // built last, so readers that see it see it whole.
    void create_triangles(MeshSurface &s);
    const SurfaceTree *create_surface_tree(MeshSurface &s);
    // The tree of a surface with its leaf geometry; null for a surface without vertices.
    const SurfaceTree *create_surface_geometry(MeshSurface &s);
    const Tree *create_tree();
    static void build_surface_tree(const MeshSurface &s, SurfaceTree &tree);
    void build_tree(Tree &tree) const;

    // Walk the mesh tree or a surface tree with a box test; near_left(node) tells a segment
    // walk which child to visit first.
    template <class Test, class NearLeft>
    int find_surfaces(Vector<int> &surfaces_out, Test test, NearLeft near_left);
    template <class Test, class NearLeft>
    int find_triangles(Vector<const MeshTriangle *> &triangles_out, int surface, Test test,
                       NearLeft near_left);
    // The nearest hit of the segment: t along it, or the first hit at all with any; plane,
    // when given, receives the hit triangle's plane.
    int intersect(const vec3 &p0, const vec3 &p1, int surface, int any, float &t,
                  const MeshTriangle *&hit, vec4 *plane = nullptr);
    int load_mesh(const char *name);
    int info_mesh(const char *name);
    int save_mesh(const char *name) const;
    // Reads a ".mesh" file: the headers, and the surface bodies when bodies is set. Errors are
    // reported under Mesh::function.
    int read_mesh(const char *name, const char *function, int bodies);
    int write_mesh(File &file) const;
};
