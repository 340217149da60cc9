/*
 * Loads three libraries in order, fills the global d3d11 table with their entry points, and
 * empties it again when they are freed. The state of the DXGI library stands for the whole set.
 */
#include "render/d3d11/D3D11Wrapper.h"

#include "corelib/Log.h"
#include "platform/Win32Library.h"
#include "render/d3d11/D3D11Functions.h"

D3D11Functions d3d11;

namespace {

// Indexed by the LIBRARY_ constants, so the rows must keep the order of that enum.
Win32Library d3d11_libraries[D3D11Wrapper::NUM_LIBRARIES] = {
    {"D3D11Wrapper::init", "dxgi.dll"},
    {"D3D11Wrapper::init", "d3d11.dll"},
    {"D3D11Wrapper::init", "d3dcompiler_42.dll"},
};

// The compiler first and DXGI last, the reverse of their loading.
void freeD3D11Libraries() {
    for (int i = D3D11Wrapper::NUM_LIBRARIES - 1; i >= 0; i--)
        d3d11_libraries[i].free();
    // Clears the entry points, which would otherwise point into unloaded libraries.
    d3d11 = D3D11Functions();
}

} // namespace

int D3D11Wrapper::init() {
    Log::message("Loading \"%s\"...\n", d3d11_libraries[LIBRARY_DXGI].getName());
    for (Win32Library &library : d3d11_libraries) {
        if (!library.load()) {
            freeD3D11Libraries();
            return 0;
        }
    }
    const Win32Library &dxgi = d3d11_libraries[LIBRARY_DXGI];
    const Win32Library &runtime = d3d11_libraries[LIBRARY_D3D11];
    // The results of resolve are not checked here, so init returns 1 once all three libraries are
    // loaded.
    dxgi.resolve(d3d11.CreateDXGIFactory, "CreateDXGIFactory");
    runtime.resolve(d3d11.D3D11CreateDeviceAndSwapChain, "D3D11CreateDeviceAndSwapChain");
    runtime.resolve(d3d11.D3D11CreateDevice, "D3D11CreateDevice");
    d3d11_libraries[LIBRARY_COMPILER].resolve(d3d11.D3DCompile, "D3DCompile");
    return 1;
}

int D3D11Wrapper::shutdown() {
    if (isInitialized()) {
        Log::message("Close \"%s\"\n", d3d11_libraries[LIBRARY_DXGI].getName());
        freeD3D11Libraries();
    }
    return 1;
}

int D3D11Wrapper::isInitialized() {
    // DXGI is loaded first, and a later failure frees it too, so after init its module means that
    // all three loaded.
    return d3d11_libraries[LIBRARY_DXGI].getModule() != nullptr;
}

void D3D11Wrapper::setLibraryName(int library, const char *name) {
    if (library >= 0 && library < NUM_LIBRARIES)
        d3d11_libraries[library].setName(name);
}

const char *D3D11Wrapper::getLibraryName(int library) {
    if (library < 0 || library >= NUM_LIBRARIES)
        return nullptr;
    return d3d11_libraries[library].getName();
}
