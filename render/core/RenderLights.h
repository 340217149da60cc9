/* RenderLights: the light passes of a view (deferred and forward lights, shadows, probes).
 *
 * The passes are not built yet; the render object only creates the object, initialises it and
 * calls its release hook when the device is lost.
 *
 * Rules of use: one per render object, created by the back end's render constructor after the
 * render state and the frame driver; init runs once the post effects exist. Main thread only.
 */

#pragma once

class Render;
class RenderPost;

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

protected:
    Render *render;
    RenderPost *post = nullptr;
};
