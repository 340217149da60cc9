#include "render/d3d9/D3D9Gui.h"

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9FontTTF.h"
#include "render/d3d9/D3D9FontTexture.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Texture.h"

namespace {

// Direct3D's factor for each of the GUI's blend factors 1 to 10.
const D3DBLEND GUI_BLEND_FACTORS[] = {
    D3DBLEND_ZERO,        D3DBLEND_ONE,         D3DBLEND_SRCCOLOR,  D3DBLEND_INVSRCCOLOR,
    D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA, D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR,
    D3DBLEND_DESTALPHA,   D3DBLEND_INVDESTALPHA,
};

const D3DSTENCILOP GUI_STENCIL_PASSES[] = {D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR};

} // namespace

D3D9Gui::D3D9Gui(const char *skin_path) : GuiBackEnd(D3D9Texture::USAGE_DYNAMIC) {
    if (skin_path)
        path = skin_path;
    init();
}

Font *D3D9Gui::create_font(const char *name) {
    if (isTrueType(name))
        return new D3D9FontTTF(name);
    return new D3D9FontTexture(name);
}

// Every texture of this back end is a D3D9Texture; null leaves stage 0 without one.
void D3D9Gui::bind_texture(Texture *texture) {
    if (texture)
        static_cast<D3D9Texture *>(texture)->bindFragment(0);
    else
        D3D9Texture::unbindFragment(0);
}

// The GUI's mask bits are Direct3D's colour write bits.
void D3D9Gui::apply_buffer_mask(int mask) {
    D3D9Ext::getDevice()->SetRenderState(D3DRS_COLORWRITEENABLE, DWORD(mask & 15));
}

// Alpha blends by the colour's factors, as the other back ends' GUIs blend it: the render state
// leaves separate alpha factors of its own switched on.
void D3D9Gui::apply_blend(int src, int dest) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (src && dest) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, GUI_BLEND_FACTORS[src - 1]);
        device->SetRenderState(D3DRS_DESTBLEND, GUI_BLEND_FACTORS[dest - 1]);
    } else {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

void D3D9Gui::clear_stencil() {
    D3D9Ext::getDevice()->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void D3D9Gui::switch_stencil(int on) {
    D3D9Ext::getDevice()->SetRenderState(D3DRS_STENCILENABLE, on ? TRUE : FALSE);
}

void D3D9Gui::stencil_reference(int reference) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_STENCILREF, DWORD(reference));
    device->SetRenderState(D3DRS_STENCILMASK, 0xffffffffu);
}

void D3D9Gui::stencil_operation(StencilPass pass, int reference) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILPASS, GUI_STENCIL_PASSES[pass]);
    stencil_reference(reference);
}
