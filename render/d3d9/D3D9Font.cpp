/*
 * The state and texture helpers here serve both kinds of font. A caller brackets its drawing with
 * begin_text and end_text, and calls bind_sampler before drawing from a texture made by
 * create_texture. The device is used without a null check, so it must exist throughout.
 */
#include "render/d3d9/D3D9Font.h"

#include "corelib/Log.h"
#include "platform/Ffp.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Release.h"

void D3D9Font::begin_text(int width, int height) {
    if (Ffp *ffp = Ffp::get()) {
        ffp->enable(0);
        // The order matters: a transform is uploaded when it is set while the program is enabled.
        ffp->setOrtho(width, height);
    }
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void D3D9Font::end_text() {
    if (Ffp *ffp = Ffp::get())
        ffp->disable();
    // Depth test, depth writes and culling stay off after the text.
    D3D9Ext::getDevice()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void D3D9Font::bind_sampler() {
    D3D9Ext::setSamplerAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, 0);
    D3D9Ext::setSamplerFilter(0, D3DTEXF_NONE, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 16);
    D3D9Ext::setSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
    D3D9Ext::setSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    D3D9Ext::setSamplerState(0, D3DSAMP_SRGBTEXTURE, 0);
}

IDirect3DTexture9 *D3D9Font::create_texture(int width, int height, const char *message) {
    IDirect3DTexture9 *texture = nullptr;
    // The managed pool lets the texture survive a device reset without being refilled. Its texels
    // take two bytes, luminance first, then alpha.
    if (D3D9Ext::error(D3D9Ext::getDevice()->CreateTexture(UINT(width), UINT(height), 1, 0,
                                                           D3DFMT_A8L8, D3DPOOL_MANAGED,
                                                           &texture, nullptr))) {
        Log::error(message, width, height);
        releaseObject(texture);
    }
    return texture;
}
