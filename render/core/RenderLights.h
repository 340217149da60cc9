/* RenderLights: the light passes of a view (deferred and forward lights, shadows, probes).
 *
 * The passes are not built yet: the operations the frame driver calls are empty hooks, so a
 * frame draws no light until a back end or a test replaces them. The render object creates the
 * object, initialises it and calls its release hook when the device is lost.
 *
 * The excluded nodes are those of the scene's last intersection; the surface lists are the
 * scene's, or the batch of the transparent pass.
 *
 * Rules of use: one per render object, created by the back end's render constructor after the
 * render state and the frame driver; init runs once the post effects exist. Main thread only.
 */

#pragma once

#include "corelib/Vector.h"

class Light;
class Node;
class ObjectDecal;
class Render;
class RenderPost;
class RenderScene;
struct RenderDeferredTextures;
struct RenderSurface;

class RenderLights {
public:
    explicit RenderLights(Render *render) : render(render) {}
    virtual ~RenderLights() = default;
    RenderLights(const RenderLights &) = delete;
    RenderLights &operator=(const RenderLights &) = delete;

    // Takes the post effects from the render object.
    virtual void init();
    // Releases the back end's own GPU objects (device lost); nothing in the base.
    virtual void reset() {}

    // Shadow maps: of every light of the scene (shared by both eyes), or of the world lights.
    virtual void renderShadows(RenderScene *, const Vector<Node *> &) {}
    virtual void renderWorldShadows(RenderScene *, const Vector<Node *> &) {}
    virtual void renderLightProbs(const RenderDeferredTextures *, const Vector<Node *> &) {}
    // Makes the world light the ambient light of the next ambient pass.
    virtual void set_light_world(Light *) {}
    virtual void renderOpacity(RenderScene *, Vector<RenderSurface *> &, const Vector<Node *> &,
                               int) {}
    virtual void renderDecals(RenderScene *, Vector<ObjectDecal *> &) {}
    // The deferred lights into the light texture of the deferred buffers, which is bound.
    virtual void renderDeferred(RenderScene *, const RenderDeferredTextures *,
                                const Vector<Node *> &, int) {}
    virtual void renderTransparent(RenderScene *, Vector<RenderSurface *> &,
                                   const Vector<Node *> &) {}

protected:
    Render *render;
    RenderPost *post = nullptr;
};
