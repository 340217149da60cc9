/* RenderPost: the screen-space effects of a frame (composition, occlusion, glow, depth of
 * field, high dynamic range, the final composite and the fade).
 *
 * The effects are not built yet; the render object only creates the object and calls its
 * release hook when the device is lost.
 *
 * Rules of use: one per render object, created by the back end's render constructor last of the
 * four companions. Main thread only.
 */

#pragma once

class Render;

class RenderPost {
public:
    explicit RenderPost(Render *render) : render(render) {}
    virtual ~RenderPost() = default;
    RenderPost(const RenderPost &) = delete;
    RenderPost &operator=(const RenderPost &) = delete;

    // Releases the back end's own GPU objects (device lost); nothing in the base.
    virtual void destroyResources() {}

protected:
    Render *render;
};
