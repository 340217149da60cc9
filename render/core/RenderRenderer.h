/* RenderRenderer: the frame driver that renders one view for the render object.
 *
 * For each view the render object begins the driver, gives it the projection and modelview and
 * calls one entry point: the world from a player (mono or a stereo pair), a view into the
 * caller's target, a single node, a material preview or the procedural textures of materials;
 * then it ends the driver. begin and end bracket the render state: they clear its deferred and
 * screen textures, restore its defaults and unbind every texture.
 *
 * The passes of a frame are not built yet: the entry points draw nothing. Every entry point is
 * virtual, so a back end's driver (or a test's) can take each one over.
 *
 * Rules of use:
 * - One per render object, created by the back end's render constructor after the render state;
 *   init runs once the light passes and the post effects exist. Main thread only.
 * - Each entry point runs between begin and end, after setProjection and setModelview.
 * - The eye arrays of the stereo entry points hold two matrices, eye 0 first.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Mat4.h"

class Material;
class Mesh;
class Node;
class Render;
class RenderLights;
class RenderPost;
class RenderState;

class RenderRenderer {
public:
    explicit RenderRenderer(Render *render);
    virtual ~RenderRenderer() = default;
    RenderRenderer(const RenderRenderer &) = delete;
    RenderRenderer &operator=(const RenderRenderer &) = delete;

    // Takes the light passes and the post effects from the render object.
    virtual void init();
    // Releases the back end's own GPU objects (device lost); nothing in the base.
    virtual void reset();
    virtual void begin();
    virtual void end();

    virtual void renderWorldStereo(const mat4 *projections, const mat4 *modelviews,
                                   const char *materials, int viewport, int reflection,
                                   int shadows);
    virtual void renderWorld(const char *materials, int viewport, int reflection, int shadows);
    virtual void renderViewStereo(const mat4 *projections, const mat4 *modelviews,
                                  const char *materials, int viewport, int reflection, int shadows);
    virtual void renderView(const char *materials, int viewport, int reflection, int shadows);
    virtual void renderNode(Node *node, const char *materials, int viewport, int reflection,
                            int shadows);
    virtual void renderMaterial(Material *material, Mesh *mesh);
    virtual void renderProcedurals(Vector<Material *> &materials);

    virtual void setProjection(const mat4 &projection);
    virtual void setModelview(const mat4 &modelview);
    const mat4 &getProjection() const { return projection; }
    const mat4 &getModelview() const { return modelview; }

protected:
    Render *render;
    RenderState *state;
    RenderLights *lights = nullptr;
    RenderPost *post = nullptr;
    mat4 projection;
    mat4 modelview;
};
