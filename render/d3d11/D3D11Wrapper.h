/* D3D11Wrapper: binds the DXGI library ("dxgi.dll"), the Direct3D 11 library ("d3d11.dll") and
 * the shader compiler ("d3dcompiler_42.dll") at run time, so that the engine starts where they
 * are missing and chooses another back end.
 *
 * init loads the three through the Win32 bridge (on plain Linux nothing is bound, so the first
 * load fails; a later failure frees what was loaded) and fills the four entries of
 * D3D11Functions; a missing function is a warning and stays null, and its first caller fails.
 * shutdown frees the compiler, Direct3D 11 and DXGI, in that order.
 *
 * Rules of use:
 * - Main thread only. Ask isInitialized before init: init does not, and a second init would
 *   load the libraries again.
 * - The three file names are writable (setLibraryName); set them while unbound.
 */

#pragma once

class D3D11Wrapper {
public:
    enum {
        LIBRARY_DXGI = 0,
        LIBRARY_D3D11,
        LIBRARY_COMPILER,
        NUM_LIBRARIES,
    };

    D3D11Wrapper() = delete;

    static int init();
    static int shutdown();
    // 1 while the DXGI library is bound.
    static int isInitialized();

    // Null puts back the default name.
    static void setLibraryName(int library, const char *name);
    static const char *getLibraryName(int library);
};
