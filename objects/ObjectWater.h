/* ObjectWater: an unbounded water plane (type 44), the object's local x-y plane with local +z
 * up, animated by four sine waves (ObjectWaterBase). It draws two surfaces: "surface", a
 * screen-space grid that a projector matrix lays over the part of the plane the camera sees
 * (the shader displaces it by the waves), and "volume", the convex polygons bounding the part of
 * the view frustum under the water, which the underwater shader fogs and the occlusion query
 * draws.
 *
 * Every water plane of the process shares the two grids ("object_water_surface_low", 32 cells a
 * side, used for flat water and refraction, and "object_water_surface_high", 128) and the volume
 * mesh ("object_water_volume") through the render manager's cache; the first draw that finds a
 * grid empty builds it.
 *
 * Rules of use:
 * - The bounds are flat in x and y (+-1e9) and as thick as the summed amplitudes.
 * - An edge lying in the water plane has no single crossing point and counts as not crossing.
 * - Main thread only, except the draws (render thread of the frame).
 */

#pragma once

#include "objects/ObjectWaterBase.h"
#include "render/core/RenderSharedPtr.h"

class MeshDynamic;

class ObjectWater : public ObjectWaterBase {
public:
    enum { GRID_LOW = 32, GRID_HIGH = 128 };
    static constexpr int NUM_EDGES = 12;

    ObjectWater();
    ~ObjectWater() override;

    Node *clone() const override;
    void flush(float ifps) override;

    // Seen from below both surfaces sort last (126, 127) and the view is scattered; from above
    // the volume sorts one step ahead and the near plane decides the scattering.
    int update_transparent_surface(const vec3 &camera, int surface) override;
    int hasSurfaceDistances() const override { return 0; }
    int getNumTriangles(int surface) const override;

    using Object::render;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    void renderBoundBox() override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // The view-space corners of the frustum of the inverse projection (bit 0 x, bit 1 y, bit 2
    // far) and the mask of the twelve edges crossing the view-space plane, with the crossing
    // points when points is not null.
    static int get_frustum_crossings(const mat4 &iprojection, const vec4 &plane,
                                     vec3 (&corners)[8], vec3 *points);
    // Appends the view-space polygons bounding the frustum's part under the plane.
    static void create_volume(MeshDynamic *mesh, const mat4 &iprojection, const vec4 &plane);
    // The matrix taking a grid point (u, v, depth) of the unit square into view space over the
    // visible water of the view-space plane; 0 when the camera sees none of it.
    static int get_grid_projection(const mat4 &projection, const vec4 &plane, float znear,
                                   float amplitude, mat4 &ret);
    // Fills an empty mesh of two floats a vertex with the grid of that many cells a side.
    static void create_grid(MeshDynamic *mesh, int size);

    void update_bounds() override;

private:
    static mat4 inverse_projection(const mat4 &projection);
    // The water plane in the renderer's current view.
    vec4 get_view_plane() const;
    MeshDynamic *grid_mesh(int pass);
    MeshDynamic *volume_mesh();
    void render_surface(int pass);
    void render_volume();

    RenderSharedPtr<MeshDynamic> grid_low;
    RenderSharedPtr<MeshDynamic> grid_high;
    RenderSharedPtr<MeshDynamic> volume;
    int num_triangles[NUM_SURFACES] = {};
};
