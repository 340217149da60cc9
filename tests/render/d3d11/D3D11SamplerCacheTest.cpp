// The shared sampler states of texture flags on a real device of Wine's: the index of each row's
// flags and the state's description as the device gives it back; one state per index, made once
// (creations counted at the device's method table) and made anew after the cache is cleared.

#include "render/d3d11/D3D11SamplerCache.h"
#include "render/resources/Texture.h"
#include "tests/render/d3d11/D3D11SamplerCreations.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"

namespace d3d11_sampler_test {

using namespace d3d11_shader_test;

class SamplerCache : public D3D11ShaderFixture {
protected:
    void SetUp() override {
        D3D11ShaderFixture::SetUp();
        D3D11SamplerCache::clear();
        hook = std::make_unique<SamplerCreations>(device->device);
    }
    void TearDown() override {
        D3D11SamplerCache::clear();
        hook.reset();
        D3D11ShaderFixture::TearDown();
    }

    std::unique_ptr<SamplerCreations> hook;
};

constexpr auto WRAP = D3D11_TEXTURE_ADDRESS_WRAP;
constexpr auto CLAMP = D3D11_TEXTURE_ADDRESS_CLAMP;
constexpr auto BORDER = D3D11_TEXTURE_ADDRESS_BORDER;

struct SamplerRow {
    int flags;
    int index;
    D3D11_FILTER filter;
    D3D11_TEXTURE_ADDRESS_MODE u, v, w;
    UINT anisotropy; // the device keeps it for anisotropic filters only, else 0

    D3D11_COMPARISON_FUNC comparison;
    float border;
};

TEST_F(SamplerCache, FlagsGiveTheIndexAndTheStateOfTheRow) {
    using T = Texture;
    const SamplerRow rows[] = {
        {0, 0, D3D11_FILTER_MIN_MAG_MIP_POINT, WRAP, WRAP, WRAP, 0, D3D11_COMPARISON_NEVER, 0},
        {T::CLAMP_X | T::CLAMP_BORDER_Y | T::FILTER_LINEAR, 84,
         D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, CLAMP, BORDER, WRAP, 0, D3D11_COMPARISON_NEVER, 0},
        {T::CLAMP_BORDER_X | T::CLAMP_BORDER_Y | T::CLAMP_BORDER_Z | T::BORDER_WHITE |
             T::FILTER_POINT,
         53, D3D11_FILTER_MIN_MAG_MIP_POINT, BORDER, BORDER, BORDER, 0, D3D11_COMPARISON_NEVER, 1},
        {T::CLAMP_Z | T::FILTER_BILINEAR, 2 * 54 + 2, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, WRAP,
         WRAP, CLAMP, 0, D3D11_COMPARISON_NEVER, 0},
        {T::FILTER_TRILINEAR, 3 * 54, D3D11_FILTER_MIN_MAG_MIP_LINEAR, WRAP, WRAP, WRAP, 0,
         D3D11_COMPARISON_NEVER, 0},
        {T::FILTER_TRILINEAR | T::ANISOTROPY_8, (3 + 3 * 4) * 54, D3D11_FILTER_ANISOTROPIC, WRAP,
         WRAP, WRAP, 8, D3D11_COMPARISON_NEVER, 0},
        // Anisotropy leaves a filter without mipmaps as it is.
        {T::FILTER_LINEAR | T::ANISOTROPY_16, (1 + 4 * 4) * 54,
         D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, WRAP, WRAP, WRAP, 0, D3D11_COMPARISON_NEVER, 0},
        {T::DEPTH_COMPARE | T::CLAMP_X | T::CLAMP_Y | T::FILTER_LINEAR, (1 + 20) * 54 + 24,
         D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT, CLAMP, CLAMP, WRAP, 0,
         D3D11_COMPARISON_LESS_EQUAL, 0},
        {T::DEPTH_COMPARE | T::FILTER_BILINEAR | T::ANISOTROPY_2, (2 + 4 + 20) * 54,
         D3D11_FILTER_COMPARISON_ANISOTROPIC, WRAP, WRAP, WRAP, 2, D3D11_COMPARISON_LESS_EQUAL, 0},
        // The first filter bit of the index decides: linear, not trilinear.
        {T::FILTER_LINEAR | T::FILTER_TRILINEAR, 54, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, WRAP,
         WRAP, WRAP, 0, D3D11_COMPARISON_NEVER, 0},
        // The last state of the cache.
        {T::DEPTH_COMPARE | T::FILTER_TRILINEAR | T::ANISOTROPY_16 | T::CLAMP_BORDER_X |
             T::CLAMP_BORDER_Y | T::CLAMP_BORDER_Z | T::BORDER_WHITE,
         D3D11SamplerCache::NUM_SAMPLERS - 1, D3D11_FILTER_COMPARISON_ANISOTROPIC, BORDER, BORDER,
         BORDER, 16, D3D11_COMPARISON_LESS_EQUAL, 1},
    };
    for (const SamplerRow &row : rows) {
        SCOPED_TRACE(row.flags);
        int index = D3D11SamplerCache::getIndex(row.flags);
        EXPECT_EQ(index, row.index);
        ID3D11SamplerState *state = D3D11SamplerCache::get(index);
        ASSERT_NE(state, nullptr);
        D3D11_SAMPLER_DESC desc = {};
        state->GetDesc(&desc);
        EXPECT_EQ(desc.Filter, row.filter);
        EXPECT_EQ(desc.AddressU, row.u);
        EXPECT_EQ(desc.AddressV, row.v);
        EXPECT_EQ(desc.AddressW, row.w);
        EXPECT_EQ(desc.MaxAnisotropy, row.anisotropy);
        EXPECT_EQ(desc.ComparisonFunc, row.comparison);
        for (float channel : desc.BorderColor)
            EXPECT_EQ(channel, row.border);
        EXPECT_EQ(desc.MipLODBias, 0.0f);
        EXPECT_EQ(desc.MinLOD, 0.0f);
        EXPECT_EQ(desc.MaxLOD, FLT_MAX);
    }
    EXPECT_EQ(D3D11SamplerCache::get(-1), nullptr);
    EXPECT_EQ(D3D11SamplerCache::get(D3D11SamplerCache::NUM_SAMPLERS), nullptr);
}

TEST_F(SamplerCache, OneStatePerIndexIsMadeOnceAndAnewAfterClear) {
    const int flags = Texture::CLAMP_X | Texture::FILTER_TRILINEAR;
    int index = D3D11SamplerCache::getIndex(flags);
    ID3D11SamplerState *first = D3D11SamplerCache::get(index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(D3D11SamplerCache::get(index), first);
    // Bits outside the sampler's part of the flags select the same state.
    EXPECT_EQ(D3D11SamplerCache::getIndex(flags | Texture::FORMAT_SRGB | Texture::MULTISAMPLE_4),
              index);
    EXPECT_EQ(creations(), 1);
    EXPECT_EQ(D3D11SamplerCache::getCount(), 1);

    D3D11SamplerCache::clear();
    EXPECT_EQ(D3D11SamplerCache::getCount(), 0);
    EXPECT_NE(D3D11SamplerCache::get(index), nullptr);
    EXPECT_EQ(creations(), 2);
}

} // namespace d3d11_sampler_test
