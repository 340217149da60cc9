/* What the Direct3D 11 drawing tests share: a square RGBA8 render target with its view, the
 * input layout of one float4 POSITION per vertex, a sampled RGBA8 texture, and a program that
 * draws its positions white.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device; the caller releases what
 * it was given.
 */

#pragma once

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"

// A square RGBA8 texture of one level and one sample.
inline D3D11_TEXTURE2D_DESC squareTextureDesc(int size, UINT bind) {
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = UINT(size);
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = bind;
    return desc;
}

// The view stays null when the texture is refused.
inline void createDrawTarget(ID3D11Device *device, int size, ID3D11Texture2D **texture,
                             ID3D11RenderTargetView **view) {
    const D3D11_TEXTURE2D_DESC desc = squareTextureDesc(size, D3D11_BIND_RENDER_TARGET);
    device->CreateTexture2D(&desc, nullptr, texture);
    if (*texture)
        device->CreateRenderTargetView(*texture, nullptr, view);
}

// An RGBA8 texture of size x size texels, first row first, and its view for sampling; the view
// stays null when the texture is refused.
inline void createSampledTexture(ID3D11Device *device, int size, const unsigned char *texels,
                                 ID3D11Texture2D **texture, ID3D11ShaderResourceView **view) {
    const D3D11_TEXTURE2D_DESC desc = squareTextureDesc(size, D3D11_BIND_SHADER_RESOURCE);
    const D3D11_SUBRESOURCE_DATA initial = {texels, UINT(size) * 4, 0};
    device->CreateTexture2D(&desc, &initial, texture);
    if (*texture)
        device->CreateShaderResourceView(*texture, nullptr, view);
}

inline ID3D11InputLayout *createPositionLayout() {
    const D3D11_INPUT_ELEMENT_DESC element = {
        "POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    return D3D11Ext::createInputLayout(&element, 1);
}

// Positions in clip space (x and y of the attribute), drawn white.
inline const char WHITE_PROGRAM[] = R"(
#ifdef VERTEX
float4 main(float4 attribute : POSITION) : SV_POSITION { return float4(attribute.xy, 0, 1); }
#endif
#ifdef FRAGMENT
float4 main() : SV_TARGET { return 1; }
#endif
)";
