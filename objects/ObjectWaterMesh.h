/* ObjectWaterMesh: water of limited extent (type 45) whose surface is a triangle mesh (a lake,
 * a river, a pool), with the waves, spacer mask, queries and material states of the water plane
 * (ObjectWaterBase). Both surfaces, "surface" and "volume", draw the whole mesh; only their
 * materials and the colour mask differ.
 *
 * The mesh is a MeshDynamic in the dynamic mesh object's vertex format (ObjectMeshDynamic::Vertex:
 * the normal's fourth float holds the vertex's rest height, its position's z). Clones and
 * "reference" elements share it; a shared mesh is written once per world file or saved state
 * (ObjectSharedData). A water body takes a private copy before it rewrites the heights.
 *
 * Rules of use:
 * - A mesh holds at most MAX_VERTEX vertices (16-bit indices). Mesh files are written with
 *   three vertices per triangle, so save refuses a mesh of more than MAX_VERTEX / 3 triangles,
 *   whose file could never be loaded again.
 * - Files, elements and states are checked whole (counts, indices, finite values) before the
 *   object takes them; a refused one is logged and leaves the mesh as it was.
 * - Main thread only, except the draws and the water body's steps.
 */

#pragma once

#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectWaterBase.h"
#include "render/core/RenderPtr.h"

class MeshDynamic;

class ObjectWaterMesh : public ObjectWaterBase {
public:
    static constexpr int MAX_VERTEX = 65535;

    using Vertex = ObjectMeshDynamic::Vertex;

    ObjectWaterMesh();
    explicit ObjectWaterMesh(const char *name);
    ~ObjectWaterMesh() override;

    Node *clone() const override;
    void update(float ifps) override;
    void flush(float ifps) override;

    // 1 on success; 0 after a logged failure, which keeps the mesh.
    int load(const char *name);
    int save(const char *name) const;

    // The mesh made this object's own with the creation mode (a copy when it is shared or of
    // another mode), for a water body that rewrites it.
    MeshDynamic *getMeshDynamic(int mode);
    const MeshDynamic *getMesh() const { return mesh.get(); }
    int getNumVertex() const { return mesh->getNumVertex(); }
    const Vertex &getVertex(int num) const {
        return reinterpret_cast<const Vertex *>(mesh->getVertex())[num];
    }
    int getNumIndices() const { return mesh->getNumIndices(); }
    // The vertex box widened by the summed amplitudes.
    void update_bounds() override;
    // Uploads the mesh's arrays.
    void flush_mesh();

    int update_transparent_surface(const vec3 &camera, int surface) override;
    int getNumTriangles(int surface) const override;

    using Object::render;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    void renderBoundBox() override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    struct Geometry {
        Vector<Vertex> vertices;
        Vector<unsigned short> indices;
    };

    // Shares the mesh and bounds of the node of the id when it is a water mesh; 0 otherwise.
    int share(int id);
    // Indices naming vertices, counts in range, finite values; logs for the function.
    static int check(const char *function, const Geometry &geometry);
    void take(const Geometry &geometry);
    int restore_geometry(Stream &stream, Geometry &geometry) const;
    void save_geometry(StateWriter &out) const;

    RenderSmartPtr<MeshDynamic> mesh;
};
