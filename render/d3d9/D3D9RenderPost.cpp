/*
 * Sets aside the device's extra colour targets and depth surface while the post effects are drawn.
 * begin stores each surface with the reference that the Get call adds and binds null in its place;
 * end lets the base finish first, then binds the surfaces again and drops those references.
 */
#include "render/d3d9/D3D9RenderPost.h"

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Release.h"
#include "render/d3d9/D3D9RenderTarget.h"

D3D9RenderPost::~D3D9RenderPost() {
    release_saved();
}

int D3D9RenderPost::saved_count() {
    return D3D9RenderTarget::getTargetCount() - 1;
}

void D3D9RenderPost::release_saved() {
    for (IDirect3DSurface9 *&surface : saved_targets)
        releaseObject(surface);
    releaseObject(saved_depth);
}

void D3D9RenderPost::begin() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    release_saved();
    // With four device targets saved_count is 3; with one it is 0 and just the depth surface is
    // handled.
    for (int i = 0; i < saved_count(); i++) {
        if (FAILED(device->GetRenderTarget(DWORD(i + 1), &saved_targets[i])))
            saved_targets[i] = nullptr;
        device->SetRenderTarget(DWORD(i + 1), nullptr);
    }
    if (FAILED(device->GetDepthStencilSurface(&saved_depth)))
        saved_depth = nullptr;
    device->SetDepthStencilSurface(nullptr);
}

void D3D9RenderPost::end() {
    RenderPost::end();
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice()) {
        for (int i = 0; i < saved_count(); i++)
            device->SetRenderTarget(DWORD(i + 1), saved_targets[i]);
        device->SetDepthStencilSurface(saved_depth);
    }
    release_saved();
}
