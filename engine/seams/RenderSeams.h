/* Stand-ins of the graphics back ends that are not built yet, and the factories that are.
 *
 * The engine creates the render manager that video_app names and falls back to another one
 * (see Engine). The Direct3D 9 manager is not built: its init binds the back end's libraries
 * as the real one does (reporting them unbindable on plain Linux, where the Win32 bridge is
 * empty) and then fails, so the engine's fallback goes on to OpenGL (render/gl) or ends at its
 * fatal error. The Direct3D 11 one is render/d3d11's.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "render/core/NULLRenderManager.h"
#include "render/d3d11/D3D11RenderManager.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "render/gl/GLRenderManager.h"

// The Direct3D 9 back end, which is not built: a factory whose init fails. Like the real
// ones, it frees its back end's libraries when it goes.
class D3D9RenderManager : public NULLRenderManager {
public:
    ~D3D9RenderManager() override;
    int init() override;
};

