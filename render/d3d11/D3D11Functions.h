/* D3D11Functions: the entry points of the DXGI, Direct3D 11 and shader-compiler libraries
 * through which the Direct3D 11 back end reaches them. The engine library links none of them:
 * D3D11Wrapper fills the table from the libraries it loads through the Win32 bridge.
 *
 * Each entry is named after the function it holds and has that function's type, as Wine's
 * headers declare it, so a call reads as the call it is: d3d11.D3DCompile(...).
 *
 * Rules of use:
 * - Include this header from the back end's .cpp files only (and its tests): it brings in
 *   Wine's Windows headers, which no other header of the engine may (they clash with the
 *   OpenGL headers, and no other folder has them on its include path).
 * - Main thread only. An entry is null while the libraries are unbound or when a library lacks
 *   the function: callers test the entry before the call.
 */

#pragma once

// Windows' min and max macros would break the standard library's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>

struct D3D11Functions {
    decltype(&::CreateDXGIFactory) CreateDXGIFactory;
    decltype(&::D3D11CreateDeviceAndSwapChain) D3D11CreateDeviceAndSwapChain;
    decltype(&::D3D11CreateDevice) D3D11CreateDevice;
    decltype(&::D3DCompile) D3DCompile;
};

extern D3D11Functions d3d11;
