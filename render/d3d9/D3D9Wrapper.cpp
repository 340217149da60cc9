/*
 * Loads the two libraries, fills the shared d3d9 function table from them and drops both again if
 * the D3DX version does not fit. The library handles and that table are one state, which
 * freeD3D9Libraries resets together.
 */
#include "render/d3d9/D3D9Wrapper.h"

#include "corelib/Log.h"
#include "platform/Win32Library.h"
#include "render/d3d9/D3D9Functions.h"

D3D9Functions d3d9;

namespace {

// The SDK versions that the back end was written for.
constexpr UINT D3D9_SDK_VERSION = 32;
constexpr UINT D3DX9_SDK_VERSION = 42;

// Indexed by LIBRARY_D3D9 and LIBRARY_D3DX, so the rows must keep the order of that enum.
Win32Library d3d9_libraries[D3D9Wrapper::NUM_LIBRARIES] = {
    {"D3D9Wrapper::init", "d3d9.dll"},
    {"D3D9Wrapper::init", "d3dx9_42.dll"},
};

void freeD3D9Libraries() {
    for (Win32Library &library : d3d9_libraries)
        library.free();
    // The entries point into the libraries just freed, so none of them may stay callable.
    d3d9 = D3D9Functions();
}

} // namespace

int D3D9Wrapper::init() {
    Win32Library &runtime = d3d9_libraries[LIBRARY_D3D9];
    Win32Library &d3dx = d3d9_libraries[LIBRARY_D3DX];
    Log::message("Loading \"%s\"...\n", runtime.getName());
    if (!runtime.load())
        return 0;
    // The runtime is already loaded at this point, so this failure has to free it as well.
    if (!d3dx.load()) {
        freeD3D9Libraries();
        return 0;
    }
    runtime.resolve(d3d9.Direct3DCreate9, "Direct3DCreate9");
    d3dx.resolve(d3d9.D3DXCheckVersion, "D3DXCheckVersion");
    d3dx.resolve(d3d9.D3DXAssembleShader, "D3DXAssembleShader");
    d3dx.resolve(d3d9.D3DXCompileShader, "D3DXCompileShader");
    d3dx.resolve(d3d9.D3DXGetShaderConstantTable, "D3DXGetShaderConstantTable");
    // Without D3DXCheckVersion the library's version is unknown: the warning above says why.
    if (d3d9.D3DXCheckVersion == nullptr) {
        freeD3D9Libraries();
        return 0;
    }
    if (!d3d9.D3DXCheckVersion(D3D9_SDK_VERSION, D3DX9_SDK_VERSION)) {
        Log::error("D3D9Wrapper::init(): wrong D3DX version you should be using D3DX %d",
                   int(D3DX9_SDK_VERSION));
        freeD3D9Libraries();
        return 0;
    }
    return 1;
}

// Returns 1 even when nothing was bound, so a repeated call does no harm.
int D3D9Wrapper::shutdown() {
    if (isInitialized()) {
        Log::message("Close \"%s\"\n", d3d9_libraries[LIBRARY_D3D9].getName());
        freeD3D9Libraries();
    }
    return 1;
}

int D3D9Wrapper::isInitialized() {
    // The runtime alone answers for both libraries, because init frees it whenever a later step
    // fails.
    return d3d9_libraries[LIBRARY_D3D9].getModule() != nullptr;
}

void D3D9Wrapper::setLibraryName(int library, const char *name) {
    if (library >= 0 && library < NUM_LIBRARIES)
        d3d9_libraries[library].setName(name);
}

const char *D3D9Wrapper::getLibraryName(int library) {
    if (library < 0 || library >= NUM_LIBRARIES)
        return nullptr;
    return d3d9_libraries[library].getName();
}
