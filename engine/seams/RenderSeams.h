/* Stand-ins of the graphics back ends that are not built yet.
 *
 * The engine creates the render manager that video_app names and falls back to another one
 * (see Engine). The Direct3D managers are not built: their init fails (the Direct3D libraries
 * are reported as unbindable as well), so the engine's fallback ends at OpenGL
 * (render/gl) or at its fatal error.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "render/core/NULLRenderManager.h"
#include "render/gl/GLRenderManager.h"

// The Direct3D back ends, which are not built: a factory whose init fails.
class D3D9RenderManager : public NULLRenderManager {
public:
    int init() override;
};

class D3D11RenderManager : public NULLRenderManager {
public:
    int init() override;
};

// Binding the system library of a back end: 1 when it is (or now becomes) bound.
struct D3D9Wrapper {
    static int init();
};

struct D3D11Wrapper {
    static int init();
};
