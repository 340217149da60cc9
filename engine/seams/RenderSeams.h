/* The factories of the graphics back ends, for the engine's choice of one.
 *
 * The engine creates the render manager that video_app names and falls back to another one
 * (see Engine): Direct3D 11 (render/d3d11), Direct3D 9 (render/d3d9), OpenGL (render/gl).
 *
 * Rules of use: see SeamCalls.
 */

#pragma once

#include "render/core/NULLRenderManager.h"
#include "render/d3d11/D3D11RenderManager.h"
#include "render/d3d11/D3D11Wrapper.h"
#include "render/d3d9/D3D9RenderManager.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "render/gl/GLRenderManager.h"
