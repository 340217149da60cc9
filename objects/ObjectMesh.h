/* ObjectMesh: the static mesh object (type 28), a node that draws a ".mesh" file shared through
 * the render manager's cache. Its surfaces are the mesh's surfaces.
 *
 * Every query reaches the mesh through one cache handle, resolved at most once per engine frame
 * and level: geometry (the whole file, loaded at once) for triangle counts, hits, random points,
 * vertex edits and getMesh; info (at least the header) for surface names and bounds; render (what
 * the renderer draws, which may stream in) for drawing. A pointer taken at the geometry level
 * serves every level in its frame.
 *
 * Drawing (ObjectMeshRender.cpp) joins consecutive records of the same mesh surface and material
 * into one instanced draw of up to the render's instance limit (one draw each without
 * instancing) and does not bind the vertex data again between records of the same mesh. For a
 * light and an object that are both immovable, the lit passes draw only the surface's triangles
 * inside the light's sphere, a subset the mesh keeps under a key made of both node ids.
 *
 * Rules of use:
 * - Objects of one mesh name share the mesh: the vertex and index setters write it in place,
 *   every such object sees the change, and nothing recomputes bounds, triangle data or GPU
 *   buffers. addMeshSurface changes the shared mesh too.
 * - Without a name (made by the node factory before loadWorld) the object has no surfaces.
 * - Loading, restoring or setting a name rebuilds the surfaces, so per-surface settings come
 *   from what is read afterwards.
 * - The vertex and index accessors check their numbers and log a bad one (setters then change
 *   nothing, getters answer zero); the other per-surface operations take 0 to
 *   getNumSurfaces() - 1 unchecked, like every object's.
 */

#pragma once

#include "corelib/String.h"
#include "objects/Object.h"
#include "render/core/RenderSharedPtr.h"
#include "world/NodeSectorSource.h"

class Mesh;
struct MeshSurface;
struct MeshVertex;

class ObjectMesh : public Object, public NodeSectorSource {
public:
    ObjectMesh();
    // A given mesh is handed to the render manager's cache under the name, which then owns it.
    explicit ObjectMesh(const char *name, Mesh *mesh = nullptr);
    // The file through the cache; unique nonzero gives the object an entry of its own, which no
    // other user of the name shares.
    ObjectMesh(const char *name, int unique);
    ~ObjectMesh() override;

    Node *clone() const override;

    // Takes the mesh file of that name and rebuilds the surfaces.
    void setMesh(const char *name);
    const char *getMeshName() const override { return name.get(); }
    // The mesh with its geometry loaded, for physics shapes, decals and editor tools.
    Mesh *getMesh();
    // The mesh's ".mesh" file; 0 after a logged failure.
    int save(const char *name);
    // Appends a copy of the source's surface to the mesh under the name and rebuilds the
    // surfaces; 0 for a surface the source does not have (logged).
    int addMeshSurface(const char *name, ObjectMesh *source, int surface);
    // Appends the source surface's geometry to the surface dest; the surfaces stay.
    int addMeshSurface(int dest, ObjectMesh *source, int surface);

    int getNumVertex(int surface) const;
    void setVertex(int num, const vec3 &position, int surface);
    vec3 getVertex(int num, int surface);
    void setNormal(int num, const vec3 &normal, int surface);
    vec3 getNormal(int num, int surface);
    void setTangent(int num, const vec4 &tangent, int surface);
    vec4 getTangent(int num, int surface);
    void setTexCoord(int num, const vec4 &texcoord, int surface);
    vec4 getTexCoord(int num, int surface);
    int getNumIndices(int surface) const;
    // An index must name a vertex of the surface.
    void setIndex(int num, int index, int surface);
    int getIndex(int num, int surface);

    const BoundBox &getBoundBox() const override;
    const BoundSphere &getBoundSphere() const override;
    const BoundBox &getBoundBox(int surface) const override;
    const BoundSphere &getBoundSphere(int surface) const override;
    int findSurface(const char *name) const override;
    const char *getSurfaceName(int surface) const override;
    // The cache entry of the mesh, which the renderer compares to join records into one draw.
    int getSurfaceResource(int surface) const override;
    int getNumTriangles(int surface) const override;
    int isLoaded() const override;
    int hasShadows() const override { return 1; }
    int hasQuery() const override { return 1; }
    // 1 when the node or an ancestor carries a rigid body.
    int hasVelocity() const override;

    // The mesh's own queries, regardless of the surfaces' enabled bytes.
    int getIntersectionSurfaces(const vec3 &p0, const vec3 &p1,
                                Vector<int> &surfaces) const override;
    int getIntersectionSurfaces(const BoundFrustum &bf, Vector<int> &surfaces) const override;
    int getIntersectionSurfaces(const BoundSphere &bs, Vector<int> &surfaces) const override;
    int getIntersectionSurfaces(const BoundBox &bb, Vector<int> &surfaces) const override;
    using Object::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                        vec4 &texcoord, int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                        int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;
    // A point spread evenly over a random triangle of the surface with its interpolated unit
    // normal, from the game's random draws; 0 for a surface without triangles.
    int getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) override;

    // 1 when the light and the object are both immovable and no triangle of the surface lies
    // in the light's sphere.
    int isOutsideLight(Light *light, int surface) const override;
    // The run of records that begins at surface; the light forms draw only the record given
    // with its triangle subset when the light and the object are immovable.
    RenderSurface *render(int pass, RenderSurface *surface) override;
    RenderSurface *render(int pass, Light *light, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, Light *light, RenderSurface *surface) override;
    // Only the records whose object (or an ancestor) carries a rigid body draw.
    RenderSurface *renderVelocity(int pass, RenderSurface *surface) override;
    using Object::render;
    using Object::renderShadow;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // The key of a light's triangle subset of an object: both node ids.
    static uint64_t getLightKey(const Node *light, const Node *object);

protected:
    int get_num_surfaces() const override;

private:
    Mesh *mesh_geometry() const;
    Mesh *mesh_info() const;
    Mesh *mesh_render() const;
    // The surface of the geometry-level mesh when num is below count (the surface's vertex or
    // index count); null after logging for function otherwise.
    MeshSurface *checked_surface(const char *function, int num, int MeshSurface::*count,
                                 int surface);
    template <class Value>
    void set_vertex(const char *function, Value MeshVertex::*field, int num, const Value &value,
                    int surface);
    template <class Value>
    Value get_vertex(const char *function, Value MeshVertex::*field, int num, int surface);
    void bind_handle(RenderSharedPtr<Mesh> handle);
    void bind_mesh(const char *mesh_name, Mesh *mesh);
    // The drawing steps: resolve, shader and material, binding and patches; the run itself;
    // the counters, patches off and unbinding before another node type. Each object of a run
    // keeps the mesh it drew.
    Mesh *begin_run(int pass, RenderSurface *surface);
    RenderSurface *draw_run(Mesh *m, RenderSurface *surface);
    RenderSurface *end_run(Mesh *m, RenderSurface *next, int triangles, int surfaces, int dips);
    // The light's local bound sphere in this object's space.
    BoundSphere light_sphere(const Light *light) const;
    int uses_light_subset(const Light *light) const;

    String name;
    // The mesh this object drew last: a following record of another object of the same mesh
    // draws without binding the vertex data again.
    Mesh *last_mesh = nullptr;
    mutable RenderSharedPtr<Mesh> mesh;
};
