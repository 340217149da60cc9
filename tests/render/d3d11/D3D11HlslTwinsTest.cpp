/* The HLSL twins of the built-in programs that Wine's compiler takes, drawn by the Direct3D 11
 * back end in the twins' scene (HlslTwinScene.h): each pair's picture equals the OpenGL back
 * end's with the GLSL originals, in the same test program, within 2 levels on 99.5 % of the
 * pixels, and is not empty. The twins load as the engine loads them: by the originals' names,
 * whose guard includes the twin under DIRECT3D11, with the pair's defines, compiled by Wine's
 * compiler with nothing logged.
 */

#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"
#include "tests/render/d3d11/HlslTwinScene.h"
#include "tests/render/d3d11/OpenGLHlslTwinScene.h"
#include "tests/render/gl/GLCoreLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

using namespace d3d11_shader_test;

// What one draw of the scene needs besides the shader, released with it.
class HlslTwinTarget {
public:
    explicit HlslTwinTarget(ID3D11Device *device) : device(device) {
        createDrawTarget(device, HLSL_TWIN_SIZE, &colour, &view);
        for (int unit = 0; unit < HLSL_TWIN_UNITS; unit++)
            makeTexture(unit);
        D3D11_SAMPLER_DESC sampler_desc = {};
        sampler_desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        sampler_desc.AddressU = sampler_desc.AddressV = sampler_desc.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        sampler_desc.MaxLOD = D3D11_FLOAT32_MAX;
        device->CreateSamplerState(&sampler_desc, &sampler);
        // OpenGL's side draws both windings.
        const D3D11_RASTERIZER_DESC rasterizer_desc = {D3D11_FILL_SOLID, D3D11_CULL_NONE, FALSE, 0, 0.0f,
                                                       0.0f, TRUE, FALSE, FALSE, FALSE};
        device->CreateRasterizerState(&rasterizer_desc, &rasterizer);
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        layout = D3D11Ext::createInputLayout(elements, 2);
    }
    ~HlslTwinTarget() {
        for (IUnknown *object : std::initializer_list<IUnknown *>{layout, rasterizer, sampler, view, colour}) {
            if (object)
                object->Release();
        }
        for (int unit = 0; unit < HLSL_TWIN_UNITS; unit++) {
            if (resources[size_t(unit)])
                resources[size_t(unit)]->Release();
            if (textures[size_t(unit)])
                textures[size_t(unit)]->Release();
        }
    }
    HlslTwinTarget(const HlslTwinTarget &) = delete;
    HlslTwinTarget &operator=(const HlslTwinTarget &) = delete;

    bool isCreated() const {
        return view && sampler && rasterizer && layout &&
               std::ranges::all_of(resources, [](auto *resource) { return resource != nullptr; });
    }

    // The pair's vertices drawn with the shaders the context holds; the target's pixels, top
    // row first.
    std::vector<unsigned char> draw(ID3D11DeviceContext *context, const HlslTwinPair &pair) {
        const std::vector<float> vertices = hlslTwinVertices(pair);
        ID3D11Buffer *buffer = nullptr;
        const D3D11_BUFFER_DESC buffer_desc = {UINT(vertices.size() * sizeof(float)), D3D11_USAGE_DEFAULT,
                                               D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA data = {vertices.data(), 0, 0};
        if (FAILED(device->CreateBuffer(&buffer_desc, &data, &buffer)))
            return {};
        const float clear[4] = {0, 0, 0, 0};
        context->ClearRenderTargetView(view, clear);
        context->OMSetRenderTargets(1, &view, nullptr);
        D3D11Ext::setViewport(0, 0, HLSL_TWIN_SIZE, HLSL_TWIN_SIZE);
        context->RSSetState(rasterizer);
        context->PSSetShaderResources(0, HLSL_TWIN_UNITS, resources.data());
        for (int unit = 0; unit < HLSL_TWIN_UNITS; unit++)
            D3D11Ext::setFragmentSampler(unit, sampler);
        const UINT stride = HLSL_TWIN_FLOATS * sizeof(float), offset = 0;
        context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->Draw(UINT(vertices.size() / HLSL_TWIN_FLOATS), 0);
        buffer->Release();
        return readTexture(device, context, colour);
    }

private:
    void makeTexture(int unit) {
        createSampledTexture(device, HLSL_TWIN_TEXTURE_SIZE, hlslTwinTexels(unit).data(),
                             &textures[size_t(unit)], &resources[size_t(unit)]);
    }

    ID3D11Device *device;
    ID3D11Texture2D *colour = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    std::array<ID3D11Texture2D *, HLSL_TWIN_UNITS> textures = {};
    std::array<ID3D11ShaderResourceView *, HLSL_TWIN_UNITS> resources = {};
    ID3D11SamplerState *sampler = nullptr;
    ID3D11RasterizerState *rasterizer = nullptr;
    ID3D11InputLayout *layout = nullptr;
};

class D3D11HlslTwins : public D3D11ShaderFixture, public testing::WithParamInterface<HlslTwinPair> {
protected:
    CoreDataFolder data_folder;
};

TEST_P(D3D11HlslTwins, TheTwinsDrawTheOriginalsPicture) {
    const HlslTwinPair &pair = GetParam();
    std::vector<unsigned char> ours;
    {
        HlslTwinTarget target(device->device);
        ASSERT_TRUE(target.isCreated());
        LogRecorder log;
        // By the original's name, as a material names it: the file's guard gives the twin to
        // the Direct3D back ends, which add their own word to every material's defines.
        const std::string defines = std::string(pair.defines) + (*pair.defines ? "," : "") + "DIRECT3D11";
        D3D11Shader shader(pair.vertex, pair.fragment, defines.c_str());
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
        ASSERT_NE(shader.getVertexShader(), nullptr);
        ASSERT_NE(shader.getFragmentShader(), nullptr);
        shader.bind();
        setHlslTwinParameters(shader, pair);
        ours = target.draw(device->context, pair);
        shader.unbind();
    }
    const std::vector<unsigned char> theirs = drawOpenGLHlslTwinScene(pair);
    ASSERT_EQ(theirs.size(), size_t(HLSL_TWIN_SIZE * HLSL_TWIN_SIZE * 4));
    ASSERT_EQ(ours.size(), theirs.size());
    int close = 0, covered = 0;
    for (size_t pixel = 0; pixel < ours.size(); pixel += 4) {
        int difference = 0, value = 0;
        for (size_t channel = pixel; channel < pixel + 4; channel++) {
            difference = std::max(difference, std::abs(int(ours[channel]) - int(theirs[channel])));
            value = std::max(value, int(theirs[channel]));
        }
        close += difference <= 2;
        covered += value != 0;
    }
    EXPECT_GE(close, int(std::ceil(0.995 * HLSL_TWIN_SIZE * HLSL_TWIN_SIZE)));
    EXPECT_GE(covered, HLSL_TWIN_SIZE * HLSL_TWIN_SIZE / 16);
}

INSTANTIATE_TEST_SUITE_P(Pairs, D3D11HlslTwins, testing::ValuesIn(HLSL_TWIN_PAIRS));

} // namespace
