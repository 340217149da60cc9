// A transform-and-tint program drawn through D3D9Shader equals the OpenGL back end's GLShader
// twin in the same program, pixel for pixel: the transform and the tint set through the
// constant tables. The program is in the subset that Wine's D3DX compiler translates for shader
// model 3 (it drops texture samples, so the texture coordinate itself is the colour). And the
// Direct3D 9 forms of the built-in programs' twins that the same compiler takes, against their
// GLSL originals.

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Shader.h"
#include "tests/render/d3d9/D3D9CompileRecorder.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/render/d3d9/OpenGLTransformedQuad.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/OpenGLQuad.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// A target of its own and the strips' declaration: the four floats of each vertex are both its
// position and its first texture coordinates.
class D3D9ShaderPixels : public D3D9DeviceTest {
protected:
    explicit D3D9ShaderPixels(int size = SIZE) : target_size(size) {}

    void SetUp() override {
        D3D9DeviceTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        IDirect3DDevice9 *d = device->device;
        target = D3D9Surface::createTarget(d, target_size, target_size);
        ASSERT_NE(target, nullptr);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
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

    // The strip of four vertices drawn by the shader, its parameters set by setup.
    std::vector<unsigned char> drawStrip(D3D9Shader &shader, const float strip[16],
                                         const std::function<void()> &setup) {
        IDirect3DDevice9 *d = device->device;
        d->SetRenderTarget(0, target);
        d->SetDepthStencilSurface(nullptr);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3D9Ext::setViewport(0, 0, target_size, target_size);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        d->SetVertexDeclaration(declaration);
        shader.bind();
        setup();
        d->BeginScene();
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, 4 * sizeof(float));
        d->EndScene();
        shader.unbind();
        return D3D9Surface::readTarget(d);
    }

    std::vector<unsigned char> draw(D3D9Shader &shader) {
        return drawStrip(shader, QUAD, [&] {
            // Direct3D 9 samples pixels at their corners: moved by half a pixel, the program's
            // positions meet the pixels where OpenGL's do.
            float transform[16];
            std::copy(TRANSFORM, TRANSFORM + 16, transform);
            transform[12] -= 1.0f / SIZE;
            transform[13] += 1.0f / SIZE;
            shader.setParameterFloat(shader.findParameter("transform"), transform, 16);
            shader.setParameterFloat(shader.findParameter("tint"), TINT, 4);
        });
    }

    const int target_size;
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

/* The Direct3D 9 forms of the built-in programs' HLSL twins (data/core/shaders/hlsl/, DIRECT3D9
 * defined as the Direct3D 9 render defines it) that Wine's shader model 2/3 compiler takes,
 * drawn over a strip against their GLSL originals drawn by the OpenGL back end: within 2 levels
 * on 99.5 % of the pixels, the picture not empty. The other forms are checked through the cross
 * compile (tests/render/gl/GLHlslTwinsLlvmpipeTest.cpp) and the list of what Wine takes
 * (tests/render/d3d11/hlsl_twins_test.sh).
 */
constexpr int TWIN9_SIZE = 64;

// A perspective of 60 degrees, column by column, as the cross check's scene has it.
const std::vector<float> TWIN9_PERSPECTIVE = {1.732f, 0, 0, 0, 0, 1.732f, 0, 0,
                                              0, 0, -1.002f, -1, 0, 0, -0.2002f, 0};
const std::vector<float> TWIN9_IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Twin9Case {
    const char *vertex;   // the original below the data folder
    const char *fragment; // the same
    // Attribute 0 of a strip of four vertices: the screen's corners or a quad in camera space.
    std::array<float, 16> strip;
    std::vector<float> projection; // "s_projection"
};

void PrintTo(const Twin9Case &c, std::ostream *out) {
    *out << c.vertex << " + " << c.fragment;
}

const Twin9Case TWIN9_CASES[] = {
    // The fade over the screen: the screen triangle's stage takes its corners through the
    // post passes' projection, the identity where the input's rows are not mirrored.
    {"core/shaders/screen.vert", "core/shaders/post/fade.frag",
     {-1, 1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1}, TWIN9_IDENTITY},
    // An occlusion query's box shown: a quad leaning away from the camera.
    {"core/shaders/query/query.vert", "core/shaders/query/ambient.frag",
     {-0.8f, 0.9f, -2.0f, 1, 1.0f, 0.7f, -3.0f, 1, -1.0f, -0.8f, -2.5f, 1, 0.9f, -1.0f, -2.0f, 1},
     TWIN9_PERSPECTIVE},
};

const float TWIN9_FADE_COLOR[4] = {0.8f, 0.4f, 0.2f, 0.6f};

std::string twin9Name(const std::string &original) {
    const std::string root = "core/shaders/";
    return root + "hlsl/" + original.substr(root.size());
}

// The clip positions moved by half a pixel left and up, as the fixture's quad is.
std::vector<float> halfPixelMoved(std::vector<float> projection) {
    for (int column = 0; column < 4; column++) {
        float w = projection[size_t(column) * 4 + 3];
        projection[size_t(column) * 4] -= w / TWIN9_SIZE;
        projection[size_t(column) * 4 + 1] += w / TWIN9_SIZE;
    }
    return projection;
}

// The twins include their shared parts, and the originals are read, below the data folder.
class D3D9TwinForms : public D3D9ShaderPixels {
protected:
    D3D9TwinForms() : D3D9ShaderPixels(TWIN9_SIZE) {}

    void SetUp() override {
        previous_folder = std::filesystem::current_path();
        std::filesystem::current_path(std::string(VELORIN_SOURCE_DIR) + "/data");
        D3D9ShaderPixels::SetUp();
    }
    void TearDown() override {
        D3D9ShaderPixels::TearDown();
        std::filesystem::current_path(previous_folder);
    }

    std::filesystem::path previous_folder;
};

// The twins' shared header under DIRECT3D9: the pixel's centre from the window position that
// Direct3D 9 gives at its corner, as OpenGL's gl_FragCoord is. Scaled so that half a pixel is
// 8 levels: the first 16 columns tell.
const char PIXEL_CENTER_FORM[] = R"(
#include <core/shaders/hlsl/common/textures.hlsl>
#ifdef VERTEX
float4 main(float4 attribute : POSITION) : SV_POSITION {
    return float4(attribute.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
float4 main(float4 position : SV_POSITION) : SV_TARGET {
    return float4(PIXEL_CENTER(position) * 0.0625, 0.0, 1.0);
}
#endif
)";

const char PIXEL_CENTER_ORIGINAL[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_color;
void main() { s_frag_color = vec4(gl_FragCoord.xy * 0.0625, 0.0, 1.0); }
#endif
)";

TEST_F(D3D9TwinForms, ThePixelCentreIsOpenGLsFragmentPosition) {
    LogRecorder log;
    D3D9Shader shader(PIXEL_CENTER_FORM, "DIRECT3D9");
    ASSERT_NE(shader.getFragmentShader(), nullptr) << log.texts("e")[0];
    // The corners moved by half a pixel left and up, as the fixture's quad is.
    float strip[16];
    std::copy(QUAD, QUAD + 16, strip);
    for (int corner = 0; corner < 4; corner++) {
        strip[corner * 4] -= 1.0f / TWIN9_SIZE;
        strip[corner * 4 + 1] += 1.0f / TWIN9_SIZE;
    }
    std::vector<unsigned char> ours = drawStrip(shader, strip, [] {});
    std::vector<unsigned char> theirs = drawOpenGLQuad(TWIN9_SIZE, TWIN9_SIZE, PIXEL_CENTER_ORIGINAL, [](Shader &) {});
    ASSERT_EQ(theirs.size(), size_t(TWIN9_SIZE) * TWIN9_SIZE * 4);
    ASSERT_EQ(ours.size(), theirs.size());
    // Red: x, alike in both. Green: y, which Direct3D counts from the top and OpenGL from the
    // bottom, so against OpenGL's row from the other end.
    int differing = 0;
    for (int y = 0; y < TWIN9_SIZE; y++) {
        for (int x = 0; x < TWIN9_SIZE; x++) {
            const size_t at = (size_t(y) * TWIN9_SIZE + x) * 4;
            const size_t mirrored = (size_t(TWIN9_SIZE - 1 - y) * TWIN9_SIZE + x) * 4;
            differing += std::abs(ours[at] - theirs[at]) > 1;
            differing += std::abs(ours[at + 1] - theirs[mirrored + 1]) > 1;
        }
    }
    EXPECT_EQ(differing, 0);
    // The second column's centre is 1.5.
    EXPECT_EQ(ours[4], 24);
}

class D3D9HlslTwins : public D3D9TwinForms, public testing::WithParamInterface<Twin9Case> {
protected:
    static void setParameters(Shader &shader, const std::vector<float> &projection) {
        const int transform = shader.findParameter("s_projection");
        if (transform >= 0)
            shader.setParameterFloat(transform, projection.data(), 16);
        const int color = shader.findParameter("color");
        if (color >= 0)
            shader.setParameterFloat(color, TWIN9_FADE_COLOR, 4);
    }

    static std::vector<unsigned char> drawOpenGL() {
        const Twin9Case &c = GetParam();
        const std::string program = std::string("#ifdef VERTEX\n#include <") + c.vertex +
                                    ">\n#endif\n#ifdef FRAGMENT\n#include <" + c.fragment +
                                    ">\n#endif\n";
        return drawOpenGLProgram(
            TWIN9_SIZE, TWIN9_SIZE, program.c_str(),
            [&](Shader &shader) { setParameters(shader, c.projection); },
            [&](Shader &) { drawOpenGLStrip(c.strip.data()); });
    }
};

TEST_P(D3D9HlslTwins, TheDirect3D9FormDrawsTheOriginalsPicture) {
    const Twin9Case &c = GetParam();
    LogRecorder log;
    D3D9Shader shader(twin9Name(c.vertex).c_str(), twin9Name(c.fragment).c_str(), "DIRECT3D9");
    ASSERT_NE(shader.getVertexShader(), nullptr) << log.texts("e")[0];
    ASSERT_NE(shader.getFragmentShader(), nullptr) << log.texts("e")[0];
    std::vector<unsigned char> ours = drawStrip(
        shader, c.strip.data(), [&] { setParameters(shader, halfPixelMoved(c.projection)); });
    std::vector<unsigned char> theirs = drawOpenGL();
    ASSERT_EQ(theirs.size(), size_t(TWIN9_SIZE) * TWIN9_SIZE * 4);
    ASSERT_EQ(ours.size(), theirs.size());
    int close = 0, covered = 0;
    for (size_t pixel = 0; pixel < ours.size(); pixel += 4) {
        int difference = 0, value = 0;
        for (size_t channel = 0; channel < 4; channel++) {
            difference = std::max(difference, std::abs(ours[pixel + channel] - theirs[pixel + channel]));
            value = std::max(value, int(theirs[pixel + channel]));
        }
        close += difference <= 2;
        covered += value != 0;
    }
    EXPECT_GE(close, TWIN9_SIZE * TWIN9_SIZE * 995 / 1000);
    EXPECT_GE(covered, TWIN9_SIZE * TWIN9_SIZE / 4);
}

INSTANTIATE_TEST_SUITE_P(Twins, D3D9HlslTwins, testing::ValuesIn(TWIN9_CASES));

} // namespace
