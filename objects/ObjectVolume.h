/* ObjectVolume: the base of the volume objects (box, sphere, omni, projected), which draw one
 * surface, "volume", through a mesh of the render manager's cache that every volume of the type
 * shares by name ("object_volume_box", "_sphere", "_omni", "_proj"; ObjectSharedMesh) in the
 * type's own vertex format. The sphere's mesh is built once; the others are written again at
 * every draw.
 *
 * A volume has object-space bounds that its type sets, one surface that takes part in occlusion
 * queries, the triangle count of its last draw and the editor's box handle. Types whose objects
 * are cheap and many (omni, projected) merge the consecutive records of one material into one
 * draw: render_merged writes every such object through write_merged, drawing early past 8192
 * vertices so that the 16-bit indices stay valid.
 *
 * Rules of use:
 * - The draw helpers run on the main thread, between the renderer's begin and end, with
 *   engine_globals.render set.
 */

#pragma once

#include "objects/Object.h"
#include "render/core/RenderSharedPtr.h"
#include "render/resources/MeshDynamic.h"

class RenderState;

class ObjectVolume : public Object {
public:
    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }

    const char *getSurfaceName(int surface) const override;
    int getSurfaceResource(int) const override { return 0; }
    int getNumTriangles(int surface) const override;
    int hasQuery() const override { return 1; }

    void renderHandler() override;

protected:
    // Makes the one surface.
    explicit ObjectVolume(int type);

    int get_num_surfaces() const override { return 1; }

    // From the camera to the world bound sphere, scaled by the render's inverse distance scale,
    // through the fade bands of surface 0.
    float get_fade() const;
    static void set_parameter(RenderState *state, const char *name, const float *value, int count);
    // Draws the mesh's triangles, counts the draw in the render's statistics and keeps the
    // triangle count.
    void draw(MeshDynamic *mesh);

    // The type's shared mesh of that name in the format, bound at the first draw; mode 0 for
    // a mesh built once, 1 for one written at every draw. Null without a render manager.
    MeshDynamic *shared_mesh(const char *name, int mode, const MeshDynamicAttribute *format,
                             int num);
    // Draws this record and the next ones of the same type and material in one call, through
    // the type's mesh of that name (written at every draw) in the format; returns the first
    // record not drawn.
    RenderSurface *render_merged(int pass, RenderSurface *surface, const char *name,
                                 const MeshDynamicAttribute *format, int num);
    // Appends this object's primitives for the current view of the engine's render.
    virtual void write_merged(MeshDynamic *) {}

    BoundBox bound_box;
    BoundSphere bound_sphere;
    int num_triangles = 0;
    RenderSharedPtr<MeshDynamic> mesh;
};
