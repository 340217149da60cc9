/* ObjectMeshDynamic: an object whose geometry is built and changed at run time (type 32), by
 * scripts, by the application or by deformable bodies. The geometry is one MeshDynamic: a
 * single array of 64-byte vertices and a single list of 16-bit indices, drawn as points, lines
 * or triangles. The object divides the index list into named surfaces; with none it has one
 * implicit surface, "dynamic", over the whole list in the object's mode.
 *
 * A vertex holds the position (the fourth float unused), four texture coordinates, the normal
 * and the tangent (w the handedness). The normal's fourth float always carries a copy of the
 * position's z: every writer of a position or of whole vertices sets it, the normal writers
 * leave it.
 *
 * Clones and "reference" elements share one MeshDynamic. A shared mesh is written once per
 * world file or saved state: the first holder enters it in the editor's save buffers with its
 * node id and writes it; later holders write only that id, which must name a node read
 * earlier.
 *
 * Rules of use:
 * - Index patterns number the vertices that are appended next: call them first.
 * - A mesh holds at most MAX_VERTEX vertices: vertices, indices and patterns that would pass
 *   it are refused with an error (16-bit indices would wrap). Vertex, index and surface numbers
 *   are checked; a bad one is logged, setters change nothing and getters answer zero.
 * - Edits stay on the CPU until flush(); bounds follow only updateBounds and setBounds. Every
 *   change of a surface box (those two, files, states, shares and surface lists) refreshes
 *   the copy of the boxes that the segment scan reads.
 * - Indices may name vertices not yet added and surfaces may outlast their indices while the
 *   geometry is being built: the readers (bounds, normals, tangents, merging, queries, save)
 *   then do nothing after an error, and queries answer 0.
 * - Files and states are checked whole (counts, ranges, indices, finite values) before the
 *   object takes them; a refused one is logged and leaves the object unchanged.
 * - The object is edited on one thread; nothing is locked.
 */

#pragma once

#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "objects/Object.h"
#include "render/core/RenderPtr.h"
#include "render/resources/MeshDynamic.h"

class Mesh;
struct MeshVertex;

class ObjectMeshDynamic : public Object {
public:
    enum {
        MODE_POINTS = 0,
        MODE_LINES,
        MODE_TRIANGLES,
    };

    static constexpr int MAX_VERTEX = 65535;

    struct Vertex {
        vec3 xyz;
        vec4 texcoord;
        vec4 normal; // w: the position's z
        vec4 tangent;
    };
    static_assert(sizeof(Vertex) == 64);

    // Files and states hold a vertex as 14 floats: position (3), texture coordinates (4),
    // normal (3), tangent (4); unpacking sets the normal's fourth float from the position.
    static constexpr int VERTEX_FLOATS = 14;
    static void packVertex(const Vertex &v, float *out);
    static Vertex unpackVertex(const float *in);
    static MeshVertex toMeshVertex(const Vertex &v);
    static Vertex fromMeshVertex(const MeshVertex &m);
    static int isFiniteVertex(const Vertex &v);
    // The "vertex" and "indices" children of a world-file element, each read only when present
    // and then replacing its list; 0 after an error logged for the owner's class (counts, more
    // than max_vertex vertices, indices outside 16 bits). Writing leaves out empty lists.
    static int loadVertexElements(const char *owner, const Xml *xml, int max_vertex,
                                  Vector<Vertex> &vertices, Vector<unsigned short> &indices);
    static void saveVertexElements(Xml *xml, const Vertex *vertices, int num_vertex,
                                   const unsigned short *indices, int num_indices);
    // The mesh file of the name when it loads and its surfaces hold at most MAX_VERTEX
    // vertices together; 0 after an error logged for the owner's class.
    static int loadMeshFile(const char *owner, const char *name, Mesh &file);
    // A new mesh of the render manager with the usage, in the vertex format above.
    static MeshDynamic *createMesh(int usage);

    struct Surface {
        String name;
        int begin;
        int end;
        int mode;
        BoundBox bound_box;
        BoundSphere bound_sphere;
    };

    explicit ObjectMeshDynamic(int usage = 0);
    ~ObjectMeshDynamic() override;

    Node *clone() const override;

    // A rope, cloth or water body redraws the mesh in the object's update and finishes it (bounds
    // and upload) in its flush.
    void update(float ifps) override;
    void flush(float ifps) override;

    // A mesh file replaces the geometry, one surface per file surface; 0 after a logged failure,
    // which changes nothing.
    int load(const char *name);
    int save(const char *name) const;

    void clearSurfaces();
    void addSurface(const char *name);
    void updateSurfaces();
    int getSurfaceBegin(int surface) const;
    int getSurfaceEnd(int surface) const;
    void setSurfaceMode(int mode, int surface);
    int getSurfaceMode(int surface) const;

    void clearVertex() { mesh->clearVertex(); }
    void allocateVertex(int num);
    int getNumVertex() const { return mesh->getNumVertex(); }
    void addVertex(const vec3 &position);
    void setVertex(int num, const vec3 &position);
    vec3 getVertex(int num) const;
    void addTexCoord(const vec4 &texcoord);
    void addNormal(const vec3 &normal);
    void addTangent(const vec4 &tangent);
    void setTexCoord(int num, const vec4 &texcoord);
    vec4 getTexCoord(int num) const;
    void setNormal(int num, const vec3 &normal);
    vec3 getNormal(int num) const;
    void setTangent(int num, const vec4 &tangent);
    vec4 getTangent(int num) const;
    // The whole vertex, normal's fourth float included.
    const Vertex &getVertexData(int num) const { return vertices()[num]; }

    void clearIndices() { mesh->clearIndices(); }
    void allocateIndices(int num);
    int getNumIndices() const { return mesh->getNumIndices(); }
    void addIndex(int index);
    void setIndex(int num, int index);
    int getIndex(int num) const;

    void addQuads(int num);
    void addTriangles(int num);
    void addTriangleFan(int num);
    void addTriangleStrip(int num);
    void addLineStrip(int num);
    void addPoints(int num);

    void setBounds(const vec3 &min, const vec3 &max);
    void updateBounds();
    void updateNormals();
    void updateTangents();
    void updateIndices();
    // Uploads the arrays to the GPU.
    void flush();

    MeshDynamic *getMeshDynamic() const { return mesh.get(); }
    // The mesh this object alone holds with the usage, made from a copy when it is shared or
    // of another usage; for bodies that rewrite the geometry every frame.
    MeshDynamic *getUniqueMeshDynamic(int usage);

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int surface) const override;
    const BoundSphere &getBoundSphere(int surface) const override;
    const char *getSurfaceName(int surface) const override;
    int getSurfaceResource(int surface) const override;
    int getNumTriangles(int surface) const override;
    int hasShadows() const override { return 1; }
    int hasQuery() const override { return 1; }
    int hasVelocity() const override;

    using Object::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                        vec4 &texcoord, int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                        int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;
    int getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) override;

    RenderSurface *render(int pass, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override;
    // Only the records whose object (or an ancestor) carries a rigid body draw.
    RenderSurface *renderVelocity(int pass, RenderSurface *surface) override;
    using Object::render;
    using Object::renderShadow;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override;

private:
    // The geometry a file or state brings, checked whole before the object takes it.
    struct Geometry {
        int usage = 0;
        int mode = MODE_TRIANGLES;
        Vector<Surface> surfaces;
        Vector<Vertex> vertices;
        Vector<unsigned short> indices;
    };

    Vertex *vertices() { return reinterpret_cast<Vertex *>(mesh->getVertex()); }
    const Vertex *vertices() const { return reinterpret_cast<const Vertex *>(mesh->getVertex()); }
    // The vertex when num names one, else null after logging for the function.
    Vertex *checked_vertex(const char *function, int num) const;
    Vertex *last_vertex(const char *function);
    // Whether count more vertices fit; logs for the function when not. The count is wide enough
    // for any primitive count times its corners.
    int has_room(const char *function, long long count) const;
    // The surface's range and mode, the implicit surface's for an empty list; 0 for a bad index.
    int get_range(int surface, int &begin, int &end, int &mode) const;
    // Shares the mesh and copies the surfaces, mode and bounds of the node with the id when it
    // is a dynamic mesh object; 0 otherwise.
    int share(int id);
    void share(const ObjectMeshDynamic *source);
    // The hit nearest to p0 over the surface's triangles: its parameter and index position.
    int nearest_hit(const vec3 &p0, const vec3 &p1, float &t, int &index, int surface) const;
    void take(Geometry &geometry);
    static int check(const char *function, const Geometry &geometry);
    // Surfaces inside the index list and indices naming vertices; logs for the function when
    // not. Scripts may leave indices without their vertices: every reader checks first.
    static int check_ranges(const char *function, const Surface *surfaces, int num_surfaces,
                            const unsigned short *indices, int num_indices, int num_vertex);
    int check_geometry(const char *function) const;
    int load_geometry(const Xml *xml, Geometry &geometry) const;
    void save_geometry(Xml *xml) const;
    int restore_geometry(Stream &stream, Geometry &geometry);
    int save_geometry(Stream &stream) const;

    ShortVector<Surface> surfaces;
    RenderSmartPtr<MeshDynamic> mesh;
    int mode = MODE_TRIANGLES;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
