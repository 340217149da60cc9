/*
 * Packs texture flags into a sampler index and builds the Direct3D 11 state that an index stands
 * for. getIndex and describe are the two halves of one code, so a factor or an order changed in
 * one must change in the other. create fills a slot of states when get finds it empty, and clear
 * empties them all.
 */
#include "render/d3d11/D3D11SamplerCache.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/resources/Texture.h"

#include <cfloat>

namespace {

// Raised by create and zeroed by clear, so it follows the number of filled slots in states.
int d3d11_sampler_count = 0;

enum {
    FILTER_POINT = 0,
    FILTER_LINEAR,
    FILTER_BILINEAR,
    FILTER_TRILINEAR,
};

// Clamp is tested first and wins on an axis that has both bits. The result is an index into
// ADDRESS_MODES.
int addressOf(int flags, int clamp, int border) {
    if (flags & clamp)
        return 1;
    if (flags & border)
        return 2;
    return 0;
}

int filterOf(int flags) {
    if (flags & Texture::FILTER_LINEAR)
        return FILTER_LINEAR;
    if (flags & Texture::FILTER_BILINEAR)
        return FILTER_BILINEAR;
    if (flags & Texture::FILTER_TRILINEAR)
        return FILTER_TRILINEAR;
    return FILTER_POINT;
}

int anisotropyOf(int flags) {
    const int bits[] = {Texture::ANISOTROPY_2, Texture::ANISOTROPY_4, Texture::ANISOTROPY_8,
                        Texture::ANISOTROPY_16};
    // The lowest level wins: ANISOTROPY_2 and ANISOTROPY_16 together give 1.
    for (int i = 0; i < 4; i++) {
        if (flags & bits[i])
            return i + 1;
    }
    return 0;
}

const D3D11_TEXTURE_ADDRESS_MODE ADDRESS_MODES[] = {
    D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_BORDER};

D3D11_FILTER filterMode(int filter, bool anisotropic, bool comparison) {
    // Relies on the enum's order: point and linear stand before FILTER_BILINEAR and so ignore
    // anisotropy.
    if (anisotropic && filter >= FILTER_BILINEAR)
        return comparison ? D3D11_FILTER_COMPARISON_ANISOTROPIC : D3D11_FILTER_ANISOTROPIC;
    switch (filter) {
    case FILTER_LINEAR:
    case FILTER_BILINEAR:
        return comparison ? D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT
                          : D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT;
    case FILTER_TRILINEAR:
        return comparison ? D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR
                          : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    default:
        return comparison ? D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT
                          : D3D11_FILTER_MIN_MAG_MIP_POINT;
    }
}

// The description an index stands for.
D3D11_SAMPLER_DESC describe(int index) {
    // Undoes getIndex. Clamp on x, trilinear and ANISOTROPY_4 pack to (3 + 2 * 4) * 54 + 18 = 612;
    // here 612 gives address 18 and mode 11, hence filter 3, anisotropy 2 (a maximum of 1 << 2 =
    // 4), no comparison, and axes 9, which is clamp on x and wrap on y and z.
    int address = index % D3D11SamplerCache::NUM_ADDRESSES;
    int mode = index / D3D11SamplerCache::NUM_ADDRESSES;
    int filter = mode % 4, anisotropy = (mode / 4) % 5;
    bool comparison = mode >= 20;
    int axes = address / 2;
    bool white = (address & 1) != 0;
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = filterMode(filter, anisotropy > 0, comparison);
    desc.AddressU = ADDRESS_MODES[axes / 9];
    desc.AddressV = ADDRESS_MODES[(axes / 3) % 3];
    desc.AddressW = ADDRESS_MODES[axes % 3];
    desc.MipLODBias = 0.0f;
    desc.MaxAnisotropy = anisotropy ? 1u << anisotropy : 1u;
    desc.ComparisonFunc = comparison ? D3D11_COMPARISON_LESS_EQUAL : D3D11_COMPARISON_NEVER;
    for (float &channel : desc.BorderColor)
        channel = white ? 1.0f : 0.0f;
    desc.MinLOD = 0.0f;
    desc.MaxLOD = FLT_MAX;
    return desc;
}

} // namespace

int D3D11SamplerCache::getIndex(int flags) {
    int address = addressOf(flags, Texture::CLAMP_X, Texture::CLAMP_BORDER_X) * 9 +
                  addressOf(flags, Texture::CLAMP_Y, Texture::CLAMP_BORDER_Y) * 3 +
                  addressOf(flags, Texture::CLAMP_Z, Texture::CLAMP_BORDER_Z);
    address = address * 2 + ((flags & Texture::BORDER_WHITE) ? 1 : 0);
    int comparison = (flags & Texture::DEPTH_COMPARE) ? 1 : 0;
    return (filterOf(flags) + anisotropyOf(flags) * 4 + comparison * 20) * NUM_ADDRESSES + address;
}

ID3D11SamplerState *D3D11SamplerCache::states[NUM_SAMPLERS] = {};

ID3D11SamplerState *D3D11SamplerCache::create(int index) {
    ID3D11Device *device = D3D11Ext::getDevice();
    // get comes here for an index out of range as well as for an empty slot, so the range is
    // tested before states is touched.
    if (index < 0 || index >= NUM_SAMPLERS || device == nullptr)
        return nullptr;
    D3D11_SAMPLER_DESC desc = describe(index);
    if (FAILED(device->CreateSamplerState(&desc, &states[index]))) {
        // The slot stays null, so the next get of this index asks the device again.
        states[index] = nullptr;
        return nullptr;
    }
    d3d11_sampler_count++;
    return states[index];
}

void D3D11SamplerCache::clear() {
    for (ID3D11SamplerState *&state : states) {
        if (state)
            state->Release();
        state = nullptr;
    }
    d3d11_sampler_count = 0;
}

int D3D11SamplerCache::getCount() {
    return d3d11_sampler_count;
}
