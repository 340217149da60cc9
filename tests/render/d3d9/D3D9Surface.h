/* Read-back and small resources of the Direct3D 9 tests: a render target's pixels through a
 * system-memory copy (GetRenderTargetData), a colour target of the engine's RGBA8 layout, and
 * a point-sampled texture of RGBA texels.
 *
 * Rules of use: main thread only, under Wine, with a real device; the caller releases what the
 * makers return.
 */

#pragma once

#include "render/d3d9/D3D9Functions.h"

#include <vector>

namespace D3D9Surface {

// The surface's pixels as RGBA rows, top row first; alpha 255 for formats without it. Empty on
// failure or for formats other than A8R8G8B8 and X8R8G8B8.
inline std::vector<unsigned char> read(IDirect3DDevice9 *device, IDirect3DSurface9 *surface) {
    std::vector<unsigned char> pixels;
    D3DSURFACE_DESC desc = {};
    surface->GetDesc(&desc);
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)
        return pixels;
    bool alpha = desc.Format == D3DFMT_A8R8G8B8;
    IDirect3DSurface9 *copy = nullptr;
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(surface, copy))) {
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            for (UINT y = 0; y < desc.Height; y++) {
                const unsigned char *row =
                    static_cast<const unsigned char *>(locked.pBits) + size_t(y) * locked.Pitch;
                for (UINT x = 0; x < desc.Width; x++)
                    pixels.insert(pixels.end(), {row[x * 4 + 2], row[x * 4 + 1], row[x * 4],
                                                 alpha ? row[x * 4 + 3] : (unsigned char)255});
            }
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    return pixels;
}

// The render target bound at index 0.
inline std::vector<unsigned char> readTarget(IDirect3DDevice9 *device) {
    IDirect3DSurface9 *target = nullptr;
    if (FAILED(device->GetRenderTarget(0, &target)))
        return {};
    std::vector<unsigned char> pixels = read(device, target);
    target->Release();
    return pixels;
}

// An A8R8G8B8 render target, null on failure.
inline IDirect3DSurface9 *createTarget(IDirect3DDevice9 *device, int width, int height,
                                       D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE) {
    IDirect3DSurface9 *target = nullptr;
    device->CreateRenderTarget(UINT(width), UINT(height), D3DFMT_A8R8G8B8, samples, 0, FALSE,
                               &target, nullptr);
    return target;
}

// A managed A8R8G8B8 texture of the RGBA texels, one level; null on failure.
inline IDirect3DTexture9 *createTexture(IDirect3DDevice9 *device,
                                        const std::vector<unsigned char> &texels, int width,
                                        int height) {
    IDirect3DTexture9 *texture = nullptr;
    if (FAILED(device->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < height; y++) {
            auto *row = static_cast<unsigned char *>(locked.pBits) + size_t(y) * locked.Pitch;
            for (int x = 0; x < width; x++) {
                const unsigned char *texel = &texels[(size_t(y) * width + x) * 4];
                row[x * 4] = texel[2];
                row[x * 4 + 1] = texel[1];
                row[x * 4 + 2] = texel[0];
                row[x * 4 + 3] = texel[3];
            }
        }
        texture->UnlockRect(0);
    }
    return texture;
}

// The largest difference of one channel between two images of the same size; 256 when the
// sizes differ.
inline int maxDifference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); i++) {
        int difference = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        most = difference > most ? difference : most;
    }
    return most;
}

} // namespace D3D9Surface
