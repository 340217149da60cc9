/* What the Direct3D 11 texture tests share: the test images of every image format, a square
 * RGBA8 render target (a D3D11Texture) that a subset program draws a texture's samples over
 * (the quad of SAMPLED_QUAD, as the OpenGL reference draws it), and level read-backs through a
 * staging texture of the test's own.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device; a Sampler lives inside one
 * test.
 */

#pragma once

#include "image/Image.h"
#include "render/d3d11/D3D11Texture.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"
#include "tests/render/d3d11/OpenGLTextures.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace d3d11_texture_test {

using namespace d3d11_shader_test;

constexpr int SIZE = 256;
constexpr int IMAGE_SIZE = 8;

// An 8x8 picture whose texels all differ, in any format of the table or ETC1: integer formats
// converted from RGBA8, floating-point ones from RGBA32F of the same values, compressed ones
// compressed from RGBA8, RGB8, RG8 or R8. Unloaded when the image library refuses.
inline Image makeImage(int format, int size = IMAGE_SIZE) {
    Image rgba, floats;
    rgba.create2D(size, size, Image::IMAGE_FORMAT_RGBA8);
    floats.create2D(size, size, Image::IMAGE_FORMAT_RGBA32F);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const int texel[4] = {(x * 37 + y * 5) & 255, (255 - y * 29 + x * 3) & 255,
                                  (x * y * 7 + 40) & 255, (128 + x * 16 - y * 9) & 255};
            rgba.set2D(x, y, texel[0], texel[1], texel[2], texel[3]);
            floats.set2D(x, y,
                         Image::Pixel(texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f,
                                      texel[3] / 255.0f));
        }
    }
    Image image =
        format >= Image::IMAGE_FORMAT_R16F && format <= Image::IMAGE_FORMAT_RGBA32F ? floats : rgba;
    bool compressed = format >= Image::IMAGE_FORMAT_DXT1;
    int base = format;
    if (format == Image::IMAGE_FORMAT_ATI1)
        base = Image::IMAGE_FORMAT_R8;
    else if (format == Image::IMAGE_FORMAT_ATI2)
        base = Image::IMAGE_FORMAT_RG8;
    else if (format == Image::IMAGE_FORMAT_ETC1 || format == Image::IMAGE_FORMAT_DXT1)
        base = Image::IMAGE_FORMAT_RGB8;
    else if (compressed)
        base = Image::IMAGE_FORMAT_RGBA8;
    if (!image.convertToFormat(base) || (compressed && !image.compress(format)) ||
        image.getFormat() != format)
        return Image();
    return image;
}

inline bool samePixels(const Image &a, const Image &b, int level = 0) {
    return a.isLoaded() && b.isLoaded() && a.getFormat() == b.getFormat() &&
           a.getWidth(level) == b.getWidth(level) && a.getHeight(level) == b.getHeight(level) &&
           memcmp(a.getPixels(level), b.getPixels(level), a.getMipmapSize(level)) == 0;
}

// Bytes of RGBA pixels that differ by more than the tolerance, among the first channels of
// each pixel; a difference in length counts whole.
inline size_t differing(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
                        int tolerance = 0, size_t channels = 4) {
    size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        count += i % 4 < channels && std::abs(a[i] - b[i]) > tolerance;
    return count;
}

// Bytes of one subresource of a 2D texture (a level, or a layer's level), packed rows of
// row_size bytes; empty when the staging copy is refused.
inline std::vector<unsigned char> readSubresource(ID3D11Resource *resource, int subresource,
                                                  int width, int height, size_t row_size) {
    ID3D11Texture2D *texture = static_cast<ID3D11Texture2D *>(resource);
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = desc.ArraySize = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = desc.MiscFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D *staging = nullptr;
    if (FAILED(D3D11Ext::getDevice()->CreateTexture2D(&desc, nullptr, &staging)))
        return {};
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, UINT(subresource), nullptr);
    std::vector<unsigned char> bytes;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        for (int y = 0; y < height; y++) {
            const auto *row =
                static_cast<const unsigned char *>(mapped.pData) + y * mapped.RowPitch;
            bytes.insert(bytes.end(), row, row + row_size);
        }
        context->Unmap(staging, 0);
    }
    staging->Release();
    return bytes;
}

const char SAMPLING_PROGRAM[] = R"(
#ifdef VERTEX
struct Varyings { float4 position : SV_POSITION; float2 uv : TEXCOORD0; };
Varyings main(float4 attribute : POSITION) {
    Varyings result;
    result.position = float4(attribute.xy, 0, 1);
    result.uv = attribute.zw;
    return result;
}
#endif
#ifdef FRAGMENT
Texture2D s_texture_0;
SamplerState s_sampler_0;
float4 main(float4 position : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
    return s_texture_0.Sample(s_sampler_0, uv);
}
#endif
)";

// The target, the quad and the program of one test.
class Sampler {
public:
    Sampler()
        : target(SIZE, SIZE, Texture::FORMAT_RGBA8, D3D11Texture::USAGE_RENDER),
          shader(SAMPLING_PROGRAM, nullptr) {
        D3D11_BUFFER_DESC desc = {
            sizeof(SAMPLED_QUAD), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        D3D11_SUBRESOURCE_DATA vertices = {SAMPLED_QUAD, 0, 0};
        D3D11Ext::getDevice()->CreateBuffer(&desc, &vertices, &buffer);
        layout = createPositionLayout();
    }
    ~Sampler() {
        if (layout)
            layout->Release();
        if (buffer)
            buffer->Release();
    }
    Sampler(const Sampler &) = delete;
    Sampler &operator=(const Sampler &) = delete;

    bool isCreated() const {
        return target.getRenderTargetView() && shader.getFragmentShader() && buffer && layout;
    }

    // Leaves the target bound; the scene's pixels, top row first.
    std::vector<unsigned char> draw(const D3D11Texture &texture) {
        ID3D11DeviceContext *context = D3D11Ext::getContext();
        ID3D11RenderTargetView *view = target.getRenderTargetView();
        const float clear[4] = {0, 0, 0, 0};
        context->ClearRenderTargetView(view, clear);
        context->OMSetRenderTargets(1, &view, nullptr);
        D3D11Ext::setViewport(0, 0, SIZE, SIZE);
        shader.bind();
        shader.flush();
        texture.bindFragment(0);
        UINT stride = 16, offset = 0;
        context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        context->Draw(4, 0);
        texture.unbindFragment(0);
        Image pixels;
        if (!target.getImage(pixels))
            return {};
        return std::vector<unsigned char>(pixels.getPixels(),
                                          pixels.getPixels() + pixels.getSize());
    }

private:
    D3D11Texture target;
    D3D11Shader shader;
    ID3D11Buffer *buffer = nullptr;
    ID3D11InputLayout *layout = nullptr;
};

// Every test ends with no texture left and the shared samplers released.
class D3D11TextureFixture : public D3D11ShaderFixture {
protected:
    void TearDown() override {
        EXPECT_EQ(D3D11Texture::getNumTextures(), 0);
        D3D11ShaderFixture::TearDown();
    }
};

} // namespace d3d11_texture_test
