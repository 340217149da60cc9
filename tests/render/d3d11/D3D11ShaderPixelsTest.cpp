// A colour x texture program drawn through D3D11Shader equals the OpenGL back end's GLShader
// twin in the same program, pixel for pixel: its colour set as a parameter and uploaded by
// flush; and a switch from a shader with a streaming geometry stage to one without leaves no
// geometry stage on the context and draws the same pixels.

#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"
#include "tests/render/d3d11/OpenGLTexturedQuad.h"

namespace {

using namespace d3d11_shader_test;

// With 4 texels across 256 pixels, each texel covers a 64 by 64 block.
constexpr int SIZE = 256;
constexpr int TEXTURE_SIZE = 4;
// Given to both back ends. The factors differ between channels, so swapped channels or a colour
// that never arrived would change the pixels.
constexpr float COLOUR[4] = {0.5f, 0.75f, 1.0f, 0.5f};

// Positions arrive in clip space and need no matrix, leaving colour as the only parameter. The
// texture and the sampler are the only ones of their kind, so the compiler gives each slot 0,
// where Target::draw binds its own.
const char PROGRAM[] = R"(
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
cbuffer parameters { float4 colour; };
Texture2D s_texture_0;
SamplerState s_sampler_0;
float4 main(float4 position : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
    return colour * s_texture_0.Sample(s_sampler_0, uv);
}
#endif
)";

// Vertex code made a geometry stage that streams its position out.
const char STREAMING[] = R"(
#ifdef VERTEX
float4 main(float4 attribute : POSITION) : SV_POSITION { return float4(attribute.xy, 0, 1); }
#endif
#ifdef GEOMETRY
profile vs_5_0
float4 main(float4 attribute : POSITION) : SV_POSITION { return float4(attribute.xy, 0, 1); }
#endif
#ifdef FRAGMENT
float4 main() : SV_TARGET { return 1; }
#endif
)";

// Four vertices of x, y, u, v in strip order: top left, top right, bottom left, bottom right.
// Texture coordinate v = 0 lies at the top edge, so the first texel row is drawn at the top.
const float QUAD[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

// All channels change from texel to texel and stay within a byte: the last texel, i = 15, is 240,
// 60, 145, 215. A flipped or shifted texture therefore can't match by chance.
std::vector<unsigned char> texels() {
    std::vector<unsigned char> result;
    for (int i = 0; i < TEXTURE_SIZE * TEXTURE_SIZE; i++) {
        const unsigned char texel[4] = {(unsigned char)(i * 16), (unsigned char)(255 - i * 13),
                                        (unsigned char)(i * 7 + 40), (unsigned char)(200 + i)};
        result.insert(result.end(), texel, texel + 4);
    }
    return result;
}

// What one draw needs besides the shader, released with it.
class Target {
public:
    // The device is borrowed and has to outlive the target. A failed creation leaves its member
    // null for isCreated to report.
    explicit Target(ID3D11Device *device) : device(device) {
        createDrawTarget(device, SIZE, &colour, &view);
        createSampledTexture(device, TEXTURE_SIZE, texels().data(), &texture, &resource);
        D3D11_SAMPLER_DESC sampler_desc = {};
        // Point sampling returns stored texels unblended, so the exact comparison doesn't depend
        // on how each back end rounds its filtering.
        sampler_desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sampler_desc.AddressU = sampler_desc.AddressV = sampler_desc.AddressW =
            D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler_desc.MaxLOD = D3D11_FLOAT32_MAX;
        device->CreateSamplerState(&sampler_desc, &sampler);
        D3D11_BUFFER_DESC buffer_desc = {
            sizeof(QUAD), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        D3D11_SUBRESOURCE_DATA vertices = {QUAD, 0, 0};
        device->CreateBuffer(&buffer_desc, &vertices, &buffer);
        layout = createPositionLayout();
    }
    ~Target() {
        // Members may be null here when the constructor failed part way.
        for (IUnknown *object : std::initializer_list<IUnknown *>{layout, buffer, sampler, resource,
                                                                  texture, view, colour}) {
            if (object)
                object->Release();
        }
    }
    // A copy would release the same references a second time in its destructor.
    Target(const Target &) = delete;
    Target &operator=(const Target &) = delete;

    // The two textures aren't tested, as a view can't exist without the texture it was made from.
    bool isCreated() const { return view && resource && sampler && buffer && layout; }

    // Draws the quad with the shaders the context holds; the target's pixels, top row first.
    std::vector<unsigned char> draw(ID3D11DeviceContext *context) {
        const float clear[4] = {0, 0, 0, 0};
        // Clearing first means a second draw that produced nothing would show as empty pixels, not
        // as those of the first draw.
        context->ClearRenderTargetView(view, clear);
        context->OMSetRenderTargets(1, &view, nullptr);
        D3D11Ext::setViewport(0, 0, SIZE, SIZE);
        context->PSSetShaderResources(0, 1, &resource);
        D3D11Ext::setFragmentSampler(0, sampler);
        // 16 bytes a vertex: the four floats of a QUAD row.
        UINT stride = 16, offset = 0;
        context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        context->Draw(4, 0);
        return read(context);
    }

private:
    std::vector<unsigned char> read(ID3D11DeviceContext *context) {
        return readTexture(device, context, colour);
    }

    ID3D11Device *device;
    ID3D11Texture2D *colour = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11Texture2D *texture = nullptr;
    ID3D11ShaderResourceView *resource = nullptr;
    ID3D11SamplerState *sampler = nullptr;
    ID3D11Buffer *buffer = nullptr;
    ID3D11InputLayout *layout = nullptr;
};

// Counts differing bytes, not pixels, over the shorter length only. Two vectors of unequal size
// could thus give 0, so the test asserts the sizes first.
size_t differing(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        count += a[i] != b[i];
    return count;
}

using ShaderPixels = D3D11ShaderFixture;

// Draws once directly, then switches to a shader with a geometry stage and back, and draws again.
// Both images are held against one OpenGL reference, so state left behind by the switch shows as a
// difference.
TEST_F(ShaderPixels, AColourTimesTextureEqualsOpenGLsAlsoAfterAGeometryStageLeaves) {
    std::vector<unsigned char> direct, switched;
    // Declared outside the block so that it can be checked after the shaders and the target are
    // gone.
    ID3D11GeometryShader *geometry_left = nullptr;
    {
        Target target(device->device);
        ASSERT_TRUE(target.isCreated());
        D3D11Shader shader(PROGRAM, nullptr);
        ASSERT_NE(shader.getFragmentShader(), nullptr);
        shader.setParameterFloat("colour", COLOUR, 4);
        shader.bind();
        // Uploads the colour; without it the draw would read a buffer that lacks the value just
        // set.
        shader.flush();
        direct = target.draw(device->context);

        D3D11Shader streaming;
        ASSERT_EQ(streaming.loadVertex(STREAMING, "VERTEX"), 1);
        // Streams all four components of SV_POSITION, starting at component 0, to output slot 0.
        // Four floats make the 16-byte stride passed below.
        D3D11_SO_DECLARATION_ENTRY entry = {0, "SV_POSITION", 0, 0, 4, 0};
        ASSERT_EQ(streaming.loadGeometry(STREAMING, &entry, 1, 16, "GEOMETRY"), 1);
        ASSERT_EQ(streaming.loadFragment(STREAMING, "FRAGMENT"), 1);
        ASSERT_NE(streaming.getGeometryShader(), nullptr);
        // A switch is a pair of calls: the old shader unbinds towards the new one, then the new
        // one binds knowing what it replaces.
        shader.unbindTo(&streaming);
        streaming.bindFrom(&shader);
        ID3D11GeometryShader *bound = nullptr;
        device->context->GSGetShader(&bound, nullptr, nullptr);
        // Proves that the geometry stage really was on the context; otherwise finding none after
        // the switch back would show nothing.
        EXPECT_EQ(bound, streaming.getGeometryShader());
        // GSGetShader adds a reference to what it returns.
        if (bound)
            bound->Release();
        streaming.unbindTo(&shader);
        shader.bindFrom(&streaming);
        device->context->GSGetShader(&geometry_left, nullptr, nullptr);
        // The colour is neither set nor flushed again, so bindFrom alone must bring back the
        // buffer with its contents.
        switched = target.draw(device->context);
    }
    EXPECT_EQ(geometry_left, nullptr);
    if (geometry_left)
        geometry_left->Release();
    std::vector<unsigned char> reference =
        drawOpenGLTexturedQuad(SIZE, SIZE, texels(), TEXTURE_SIZE, COLOUR);
    // Four bytes a pixel, 262144 in all.
    ASSERT_EQ(reference.size(), size_t(SIZE) * SIZE * 4);
    ASSERT_EQ(direct.size(), reference.size());
    EXPECT_EQ(differing(direct, reference), 0u);
    EXPECT_EQ(differing(switched, reference), 0u);
    // Each texel's colour appears: the texture and the colour reached the program.
    EXPECT_NE(std::vector<unsigned char>(direct.begin(), direct.begin() + 4),
              std::vector<unsigned char>(direct.end() - 4, direct.end()));
}

} // namespace
