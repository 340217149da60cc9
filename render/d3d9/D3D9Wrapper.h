/* D3D9Wrapper: binds the Direct3D 9 library ("d3d9.dll") and the D3DX 9 library
 * ("d3dx9_42.dll") at run time, so that the engine starts where they are missing and chooses
 * another back end.
 *
 * init loads both through the Win32 bridge (on plain Linux nothing is bound, so the first load
 * fails), fills the five entries of D3D9Functions (a missing one is a warning and stays null)
 * and asks D3DXCheckVersion for SDK 32 and D3DX 42: a D3DX library of another version, or one
 * without D3DXCheckVersion, fails init with both libraries freed. shutdown frees them.
 *
 * Rules of use:
 * - Main thread only. Ask isInitialized before init: init does not, and a second init would
 *   load the libraries again.
 * - The file names are writable (setLibraryName) so that tests can meet missing libraries and
 *   functions; set them while unbound.
 */

#pragma once

class D3D9Wrapper {
public:
    enum {
        LIBRARY_D3D9 = 0,
        LIBRARY_D3DX,
        NUM_LIBRARIES,
    };

    D3D9Wrapper() = delete;

    static int init();
    static int shutdown();
    // 1 while the Direct3D 9 library is bound.
    static int isInitialized();

    // Null puts back the default name.
    static void setLibraryName(int library, const char *name);
    static const char *getLibraryName(int library);
};
