/* D3D11Readback: the texels of a single-sampled 2D texture of 4-byte texels (RGBA8, D24S8)
 * through a staging copy of the test's own, as rows of width x 4 bytes, top row first; empty
 * when the copy cannot be made.
 *
 * Rules of use: main thread only, with the texture's device and immediate context.
 */

#pragma once

#include "render/d3d11/D3D11Functions.h"

#include <vector>

inline std::vector<unsigned char> readTexture(ID3D11Device *device, ID3D11DeviceContext *context,
                                              ID3D11Texture2D *texture) {
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D *staging = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging)))
        return {};
    context->CopyResource(staging, texture);
    std::vector<unsigned char> pixels;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        for (UINT y = 0; y < desc.Height; y++) {
            const unsigned char *row = static_cast<const unsigned char *>(mapped.pData) +
                                       size_t(y) * mapped.RowPitch;
            pixels.insert(pixels.end(), row, row + desc.Width * 4);
        }
        context->Unmap(staging, 0);
    }
    staging->Release();
    return pixels;
}
