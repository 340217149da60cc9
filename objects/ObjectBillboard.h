/* ObjectBillboard: one textured quad (type 36) that its material's vertex shader turns towards
 * the camera: freely, about the object's x axis, about its z axis, or not at all, optionally in
 * screen space. The object keeps only the quad's size, offset, axis flags, screen flag and
 * texture-coordinate transform (scale in x, y, offset in z, w); its one surface is "billboard".
 *
 * Drawing writes no corner positions: every run of consecutive billboard records with the same
 * material goes into the render manager's shared dynamic mesh "object_billboard" as four
 * 64-byte vertices per quad (view-space origin, x axis and z axis with the modes, then the
 * corner's offset and texture coordinates) and is drawn with one call per 2048 quads.
 *
 * Rules of use:
 * - Width and height are held in [0, MAX_EXTENT] (NaN and infinities become 0), offset
 *   components in [-MAX_EXTENT, MAX_EXTENT] (NaN becomes 0), so the bounds stay finite; files
 *   and states with a non-finite offset are refused with an error.
 * - Main thread for edits; render only on the render side of the frame.
 */

#pragma once

#include "objects/Object.h"
#include "render/core/RenderSharedPtr.h"

class MeshDynamic;

class ObjectBillboard : public Object {
public:
    // Quads drawn per call: a run flushes once its mesh holds more than this many vertices.
    static constexpr int FLUSH_VERTICES = 8192;
    // Larger sizes and offsets would overflow the bounds' squared lengths.
    static constexpr float MAX_EXTENT = 1e18f;

    explicit ObjectBillboard(float width = 1.0f, float height = 1.0f);
    ~ObjectBillboard() override;

    Node *clone() const override;

    void setSize(float width, float height);
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    void setOffset(const vec3 &offset);
    const vec3 &getOffset() const { return offset; }
    void setAxisX(int enable);
    int getAxisX() const { return axis_x; }
    void setAxisZ(int enable);
    int getAxisZ() const { return axis_z; }
    void setScreen(int enable) { screen = enable != 0; }
    int getScreen() const { return screen; }
    void setTexCoord(const vec4 &texcoord) { this->texcoord = texcoord; }
    const vec4 &getTexCoord() const { return texcoord; }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    const char *getSurfaceName(int surface) const override;
    int getSurfaceResource(int) const override { return 0; }
    int getNumTriangles(int surface) const override { return surface == 0 ? 2 : 0; }

    void renderHandler() override;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    using Object::render;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override { return 1; }

private:
    void update_bounds();
    // The shared mesh, resolved, with the billboard vertex format.
    MeshDynamic *resolve_mesh();
    // Appends the quad of this billboard, first drawing what the mesh holds when it is full.
    void add_quad(MeshDynamic *mesh, ObjectBillboard *first);
    // The axis mode the shader reads: 3 both axes, 2 x alone, 1 z alone, 0 free.
    int get_axis_mode() const;

    float width = 1.0f;
    float height = 1.0f;
    vec3 offset = vec3(0.0f);
    unsigned char axis_x = 0;
    unsigned char axis_z = 0;
    unsigned char screen = 0;
    vec4 texcoord = vec4(1.0f, 1.0f, 0.0f, 0.0f);
    RenderSharedPtr<MeshDynamic> mesh;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
