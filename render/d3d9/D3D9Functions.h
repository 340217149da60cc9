/* D3D9Functions: the entry points of the Direct3D 9 and D3DX 9 libraries through which the
 * Direct3D 9 back end reaches them. The engine library links neither: D3D9Wrapper fills the
 * table from the libraries it loads through the Win32 bridge.
 *
 * Each entry is named after the function it holds and has that function's type, as Wine's
 * headers declare it, so a call reads as the call it is: d3d9.Direct3DCreate9(D3D_SDK_VERSION).
 *
 * Rules of use:
 * - Include this header from the back end's .cpp files only (and its tests): it brings in
 *   Wine's Windows headers, which no other header of the engine may (they clash with the
 *   OpenGL headers, and no other folder has them on its include path).
 * - Main thread only. An entry is null while the library is unbound or when the library lacks
 *   the function: callers other than D3D9Wrapper::init test the entry before the call.
 */

#pragma once

// Windows' min and max macros would break the standard library's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

struct D3D9Functions {
    decltype(&::Direct3DCreate9) Direct3DCreate9;
    decltype(&::D3DXCheckVersion) D3DXCheckVersion;
    decltype(&::D3DXAssembleShader) D3DXAssembleShader;
    decltype(&::D3DXCompileShader) D3DXCompileShader;
    decltype(&::D3DXGetShaderConstantTable) D3DXGetShaderConstantTable;
};

extern D3D9Functions d3d9;
