/*
 * Masks take two passes over the stencil buffer. begin_mask_write stamps the current reference
 * where the mask's shapes are drawn, with colour writes off; begin_mask_test then lets content
 * through only where the stencil holds that reference. Both read getMaskReference when called, so
 * the count must not change between a mask's shapes and its content.
 */
#include "render/d3d9/D3D9Flash.h"

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"

namespace {

void setFlashState(D3DRENDERSTATETYPE state, DWORD value) {
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->SetRenderState(state, value);
}

// The stencil of a mask's shapes (pass REPLACE, function ALWAYS, no colour) or of its content
// (KEEP, EQUAL, every colour) against the reference.
void setFlashStencil(D3DSTENCILOP pass, D3DCMPFUNC function, int reference, DWORD colors) {
    setFlashState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    setFlashState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    setFlashState(D3DRS_STENCILPASS, DWORD(pass));
    setFlashState(D3DRS_STENCILFUNC, DWORD(function));
    setFlashState(D3DRS_STENCILREF, DWORD(reference));
    setFlashState(D3DRS_STENCILMASK, 0xffffffff);
    setFlashState(D3DRS_COLORWRITEENABLE, colors);
}

} // namespace

void D3D9Flash::clear_stencil() {
    // The flag limits the clear to the stencil, which becomes 0; the depth value 1.0 is ignored.
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void D3D9Flash::enable_stencil() {
    setFlashState(D3DRS_STENCILENABLE, TRUE);
}

void D3D9Flash::end_mask() {
    // Only the test is switched off: the function, reference and colour write mask stay as the
    // last pass set them.
    setFlashState(D3DRS_STENCILENABLE, FALSE);
}

void D3D9Flash::begin_mask_write() {
    setFlashStencil(D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, getMaskReference(), 0);
}

void D3D9Flash::begin_mask_test() {
    setFlashStencil(D3DSTENCILOP_KEEP, D3DCMP_EQUAL, getMaskReference(),
                    D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                        D3DCOLORWRITEENABLE_ALPHA);
}
