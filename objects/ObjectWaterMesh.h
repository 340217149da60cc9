/* ObjectWaterMesh: water of limited extent (type 45) whose surface is a triangle mesh (a lake,
 * a river, a pool), with the waves, spacer mask, queries and material states of the water plane
 * (WaterWaves). Both surfaces, "surface" and "volume", draw the whole mesh; only their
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

#include "objects/Object.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/WaterWaves.h"
#include "render/core/RenderPtr.h"

class MeshDynamic;

class ObjectWaterMesh : public Object {
public:
    enum { SURFACE_SURFACE = 0, SURFACE_VOLUME, NUM_SURFACES };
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

    void setSpacerMask(int mask) { waves.setSpacerMask(mask); }
    int getSpacerMask() const { return waves.getSpacerMask(); }
    void setWave(int num, const vec4 &wave);
    vec4 getWave(int num) const { return waves.getWave(num); }
    void setWaveAngle(int num, float angle) { waves.setWaveAngle(num, angle); }
    float getWaveAngle(int num) const { return waves.getWaveAngle(num); }
    void setWaveSpeed(int num, float speed) { waves.setWaveSpeed(num, speed); }
    float getWaveSpeed(int num) const { return waves.getWaveSpeed(num); }
    void setWaveLength(int num, float length) { waves.setWaveLength(num, length); }
    float getWaveLength(int num) const { return waves.getWaveLength(num); }
    void setWaveHeight(int num, float height);
    float getWaveHeight(int num) const { return waves.getWaveHeight(num); }

    float getHeight(const vec3 &point) const;
    vec3 getNormal(const vec3 &point) const;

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
    void update_bounds();
    // Uploads the mesh's arrays.
    void flush_mesh();

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    const char *getSurfaceName(int surface) const override;
    int update_transparent_surface(const vec3 &camera, int surface) override;
    int getNumTriangles(int surface) const override;
    int hasQuery() const override { return 1; }

    void renderHandler() override;
    using Object::render;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    void renderBoundBox() override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override { return NUM_SURFACES; }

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

    WaterWaves waves;
    RenderSmartPtr<MeshDynamic> mesh;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
