/* Velorin::Render: the renderer's switch, off-screen rendering and saved state, as the
 * application reaches them.
 *
 * The singleton from get forwards to the running engine's renderer. renderWorld draws the world
 * from a view into the current target (the stereo form takes two projections and two modelviews
 * more); its integers are the viewport, the reflection and the flags of the engine's view, the
 * last of renderWorld kept for later use. renderNode draws one node, renderImage2D and
 * renderImageCube draw the world into an image of the given size (materials s, hdr n). Each
 * answers 1, or 0 when the engine has no renderer. saveState and restoreState write and read
 * every render setting in a buffer.
 *
 * Rules of use:
 * - Valid between Velorin::Engine::init and Velorin::Engine::shutdown; the library deletes the
 *   object at shutdown. Never delete it. While the splash screen shows, rendering returns at once.
 * - Main thread only.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"

namespace Velorin {

class Buffer;
class Image;
class Node;

class VELORIN_API Render {
public:
    static Render *get();

    virtual ~Render();

    virtual void setEnabled(int enable) = 0;
    virtual int isEnabled() = 0;
    virtual int renderWorld(const mat4 &projection, const mat4 &modelview,
                            const mat4 *projections, const mat4 *modelviews, int a, int b, int c,
                            int d) = 0;
    virtual int renderWorld(const mat4 &projection, const mat4 &modelview, int a, int b, int c,
                            int d) = 0;
    virtual int renderNode(const mat4 &projection, const mat4 &modelview, Ptr<Node> node, int a,
                           int b, int c, int d) = 0;
    virtual int renderImage2D(const mat4 &projection, const mat4 &modelview, Ptr<Image> image,
                              int width, int height, const char *s, int n) = 0;
    virtual int renderImageCube(const mat4 &projection, const vec3 &position, Ptr<Image> image,
                                int size, const char *s, int n) = 0;
    virtual int saveState(Ptr<Buffer> buffer) = 0;
    virtual int restoreState(Ptr<Buffer> buffer) = 0;

protected:
    Render() = default;
};

} // namespace Velorin
