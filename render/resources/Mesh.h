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
 *   guards only the lazy building of derived data (merged points, triangle records).
 * - setSurfaceTransform and addMeshSurface into an existing surface keep positions, points,
 *   planes and bounds consistent.
 */

#pragma once

#include "corelib/ShortVector.h"
#include "corelib/SpinLock.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"

#include <cstddef>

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
    int vertex[3];
    int point[3];
    // Flag k belongs to the edge opposite corner k.
    unsigned char edge[3];
    vec4 plane;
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

    // The key names the caller whose sphere-limited triangle subset a back end caches.
    virtual int renderSurface(const void *key, const BoundSphere &bs, int surface);
    virtual int renderSurface(int surface);
    virtual int renderInstancedSurface(int num, const void *key, const BoundSphere &bs,
                                       int surface);
    virtual int renderInstancedSurface(int num, int surface);
    virtual int isSurfaceEmpty(const void *key, const BoundSphere &bs, int surface);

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

    static void create_tangents(MeshVertex *vertex, int num_vertex, const int *indices,
                                int num_triangles, int normalize);
    static vec4 triangle_tangent(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c);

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

private:
    MeshSurface &append_surface(const char *name);
    static void free_derived(MeshSurface &s);
    int load_mesh(const char *name);
    int info_mesh(const char *name);
    int save_mesh(const char *name) const;
    // Reads a ".mesh" file: the headers, and the surface bodies when bodies is set. Errors are
    // reported under Mesh::function.
    int read_mesh(const char *name, const char *function, int bodies);
    int write_mesh(File &file) const;
};
