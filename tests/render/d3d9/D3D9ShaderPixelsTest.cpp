// A transform-and-tint program drawn through D3D9Shader equals the OpenGL back end's GLShader
// twin in the same program, pixel for pixel: the transform and the tint set through the
// constant tables. The program is in the subset that Wine's D3DX compiler translates for shader
// model 3 (it drops texture samples, so the texture coordinate itself is the colour).

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Shader.h"
#include "tests/render/d3d9/D3D9CompileRecorder.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/render/d3d9/OpenGLTransformedQuad.h"
#include "tests/support/LogRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 256;

const char PROGRAM[] = R"(
#ifdef VERTEX
float4x4 transform;
struct Output {
    float4 position : POSITION;
    float4 texcoord : TEXCOORD0;
};
Output main(float4 attribute : POSITION) {
    Output output;
    output.position = mul(transform, float4(attribute.x, attribute.y, 0, 1));
    output.texcoord = float4(attribute.z, attribute.w, 0, 1);
    return output;
}
#endif
#ifdef FRAGMENT
float4 tint;
float4 main(float4 texcoord : TEXCOORD0) : COLOR {
    return tint * texcoord;
}
#endif
)";

// x, y, u, v of a strip, (0, 0) at the top left.
const float QUAD[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

// Column-major: x scaled by 0.5 and moved by 0.25, y by 0.75 and -0.125, so that the quad's
// edges fall on pixel edges.
const float TRANSFORM[16] = {0.5f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1, 0, 0.25f, -0.125f, 0, 1};
const float TINT[4] = {1.0f, 0.5f, 0.25f, 0.75f};

class D3D9ShaderPixels : public D3D9DeviceTest {
protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        IDirect3DDevice9 *d = device->device;
        target = D3D9Surface::createTarget(d, SIZE, SIZE);
        ASSERT_NE(target, nullptr);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            D3DDECL_END()};
        ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    }
    void TearDown() override {
        if (declaration)
            declaration->Release();
        if (target)
            target->Release();
        D3D9DeviceTest::TearDown();
    }

    std::vector<unsigned char> draw(D3D9Shader &shader) {
        IDirect3DDevice9 *d = device->device;
        d->SetRenderTarget(0, target);
        d->SetDepthStencilSurface(nullptr);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3D9Ext::setViewport(0, 0, SIZE, SIZE);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        d->SetVertexDeclaration(declaration);
        shader.bind();
        // Direct3D 9 samples pixels at their corners: moved by half a pixel, the program's
        // positions meet the pixels where OpenGL's do.
        float transform[16];
        std::copy(TRANSFORM, TRANSFORM + 16, transform);
        transform[12] -= 1.0f / SIZE;
        transform[13] += 1.0f / SIZE;
        shader.setParameterFloat(shader.findParameter("transform"), transform, 16);
        shader.setParameterFloat(shader.findParameter("tint"), TINT, 4);
        d->BeginScene();
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, QUAD, 4 * sizeof(float));
        d->EndScene();
        shader.unbind();
        return D3D9Surface::readTarget(d);
    }

    IDirect3DSurface9 *target = nullptr;
    IDirect3DVertexDeclaration9 *declaration = nullptr;
};

TEST_F(D3D9ShaderPixels, ATransformedTintedQuadEqualsOpenGLs) {
    LogRecorder log;
    D3D9Shader shader(PROGRAM, nullptr);
    ASSERT_NE(shader.getVertexShader(), nullptr) << log.texts("e")[0];
    ASSERT_NE(shader.getFragmentShader(), nullptr) << log.texts("e")[0];
    std::vector<unsigned char> pixels = draw(shader);
    std::vector<unsigned char> reference = drawOpenGLTransformedQuad(SIZE, SIZE, TRANSFORM, TINT);
    ASSERT_EQ(reference.size(), size_t(SIZE) * SIZE * 4);
    ASSERT_EQ(pixels.size(), reference.size());
    int differing = 0;
    for (size_t i = 0; i < pixels.size(); i++)
        differing += pixels[i] != reference[i];
    EXPECT_EQ(differing, 0);
    // Inside the quad the colour is the tint times (u, v, 0, 1); outside it nothing was drawn.
    const size_t inside = (size_t(144) * SIZE + 160) * 4;
    EXPECT_NE(reference[inside], 0);
    EXPECT_EQ(reference[inside + 2], 0);
    EXPECT_EQ(reference[0], 0);
}

// What a lost device's owner does: destroy the stages, load them again from the cache.
TEST_F(D3D9ShaderPixels, AShaderLoadedAgainFromTheCacheDrawsTheSame) {
    const char *temporary = getenv("TEST_TMPDIR");
    const std::string cache =
        std::string(temporary ? temporary : ".") + "/shader_d3d9_pixels.cache";
    remove(cache.c_str());
    Shader::setCacheName(cache.c_str());
    D3D9CompileRecorder compiles;
    D3D9Shader shader(PROGRAM, nullptr);
    std::vector<unsigned char> first = draw(shader);
    shader.destroy();
    EXPECT_EQ(shader.getVertexShader(), nullptr);
    EXPECT_EQ(shader.loadVertex(PROGRAM, "VERTEX"), 1);
    EXPECT_EQ(shader.loadFragment(PROGRAM, "FRAGMENT"), 1);
    std::vector<unsigned char> second = draw(shader);
    Shader::setCacheName(nullptr);
    remove(cache.c_str());
    EXPECT_EQ(compiles.calls().size(), 2u) << "the second load compiles nothing";
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

} // namespace
