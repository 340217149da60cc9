// The Direct3D 9 fixed-function layer on a real device of Wine's: every mode over random
// batches against the OpenGL back end's layer in the same program, the vertex colour's byte
// order, the assembly texts, the rings' growth and lock flags counted through hooks of the real
// objects' method tables, and the failure messages.

#include "render/d3d9/D3D9Ffp.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9FfpScene.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/render/d3d9/D3D9TargetTest.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLFfp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int FFP_WIDTH = 64;
constexpr int FFP_HEIGHT = 48;
constexpr int FFP_CELL = 8;
constexpr int FFP_TEXELS = 4;

// A device drawing into an RGBA8 target of the test's size, its fixed-function layer made by
// D3D9Ext::init. The suite shares the device.
class D3D9FfpDevice : public D3D9TargetTest<FFP_WIDTH, FFP_HEIGHT> {
protected:
    void SetUp() override {
        D3D9TargetTest::SetUp();
        if (HasFatalFailure())
            return;
        ffp = dynamic_cast<D3D9Ffp *>(Ffp::get());
        ASSERT_NE(ffp, nullptr);
    }
    void TearDown() override {
        if (texture)
            texture->Release();
        D3D9TargetTest::TearDown();
    }

    // Binds the scene's texture on sampler 0, point-sampled with clamped edges.
    void bindTexture(const OpenGLFfpScene &scene) {
        IDirect3DDevice9 *d = device->device;
        texture =
            D3D9Surface::createTexture(d, scene.texels, scene.texture_width, scene.texture_height);
        ASSERT_NE(texture, nullptr);
        d->SetTexture(0, texture);
        for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
            d->SetSamplerState(0, filter, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }

    // The scene drawn as OpenGLFfp draws it, read back.
    std::vector<unsigned char> draw(const OpenGLFfpScene &scene) {
        if (!scene.texels.empty())
            bindTexture(scene);
        return drawD3D9FfpScene(device->device, ffp, FFP_WIDTH, FFP_HEIGHT, scene);
    }

    D3D9Ffp *ffp = nullptr;
    IDirect3DTexture9 *texture = nullptr;
};

/* Random scenes: rectangles on pixel edges, each with its own texture coordinates (at texel
 * centres, so no filtering is in play) and colour; the mode-8 distance is kept away from texel
 * edges, where rounding could choose either neighbour.
 */

void addRectangle(OpenGLFfpBatch &batch, float x0, float y0, float x1, float y1,
                  const float texcoord[4], const unsigned char color[4]) {
    auto base = (unsigned short)batch.vertices.size();
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        Ffp::Vertex v = {{x, y, 0.0f},
                         {texcoord[0], texcoord[1], texcoord[2], texcoord[3]},
                         {color[0], color[1], color[2], color[3]}};
        batch.vertices.push_back(v);
    }
    for (int i : {0, 1, 2, 2, 3, 0})
        batch.indices.push_back((unsigned short)(base + i));
}

bool nearTexelEdge(float s, float t, float p) {
    float texels = 2.0f * std::hypot(s - p, t - 0.5f) * FFP_TEXELS;
    float fraction = texels - std::floor(texels);
    return fraction < 0.05f || fraction > 0.95f;
}

OpenGLFfpScene randomScene(int mode, unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> texel(0, FFP_TEXELS - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    OpenGLFfpScene scene;
    scene.mode = mode;
    scene.texture_width = scene.texture_height = FFP_TEXELS;
    for (int i = 0; i < FFP_TEXELS * FFP_TEXELS * 4; i++)
        scene.texels.push_back((unsigned char)byte(random));
    auto centre = [&] { return (float(texel(random)) + 0.5f) / FFP_TEXELS; };
    // Two batches: the second is written behind the first in the rings.
    scene.batches.resize(2);
    for (int y = 0; y < FFP_HEIGHT; y += FFP_CELL) {
        for (int x = 0; x < FFP_WIDTH; x += FFP_CELL) {
            float texcoord[4] = {centre(), centre(), centre(), unit(random)};
            if (mode == 6)
                texcoord[2] = 4.0f * unit(random) - 2.0f;
            while (mode == 8 && nearTexelEdge(texcoord[0], texcoord[1], texcoord[2])) {
                texcoord[0] = centre();
                texcoord[2] = centre();
            }
            unsigned char color[4];
            for (unsigned char &c : color)
                c = (unsigned char)byte(random);
            addRectangle(scene.batches[size_t(y / FFP_CELL) % 2], float(x), float(y),
                         float(x + FFP_CELL), float(y + FFP_CELL), texcoord, color);
        }
    }
    return scene;
}

struct ModeRow {
    int mode;
    int tolerance;
};

// Modes 1 to 5 are mode 0's program here (OpenGL's read multisampled and depth textures).
const ModeRow MODE_ROWS[] = {{0, 0}, {6, 1}, {7, 0}, {8, 1}, {9, 1}, {10, 1}};

TEST_F(D3D9FfpDevice, EveryModeEqualsOpenGLsOverRandomBatches) {
    for (const ModeRow &row : MODE_ROWS) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        OpenGLFfpScene scene = randomScene(row.mode, 240u + unsigned(row.mode));
        std::vector<unsigned char> drawn = draw(scene);
        if (texture)
            texture->Release();
        texture = nullptr;
        std::vector<unsigned char> reference = drawOpenGLFfp(FFP_WIDTH, FFP_HEIGHT, scene);
        ASSERT_EQ(reference.size(), size_t(FFP_WIDTH) * FFP_HEIGHT * 4);
        EXPECT_LE(D3D9Surface::maxDifference(drawn, reference), row.tolerance);
        device->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
}

TEST_F(D3D9FfpDevice, TheScreenTriangleEqualsOpenGLs) {
    OpenGLFfpScene scene = randomScene(0, 7);
    scene.batches.clear();
    scene.screen = true;
    std::vector<unsigned char> drawn = draw(scene);
    std::vector<unsigned char> reference = drawOpenGLFfp(FFP_WIDTH, FFP_HEIGHT, scene);
    EXPECT_EQ(D3D9Surface::maxDifference(drawn, reference), 0);
    // Texel (0, 0) is at the bottom left of the screen, as in OpenGL.
    size_t bottom_left = size_t(FFP_HEIGHT - 1) * FFP_WIDTH * 4;
    EXPECT_EQ(std::vector<unsigned char>(drawn.begin() + long(bottom_left),
                                         drawn.begin() + long(bottom_left) + 4),
              std::vector<unsigned char>(scene.texels.begin(), scene.texels.begin() + 4));
}

// The engine's vertex holds red, green, blue, alpha: red must not come out blue.
TEST_F(D3D9FfpDevice, ARedVertexDrawsRed) {
    OpenGLFfpScene scene;
    scene.mode = 7;
    scene.batches.resize(1);
    const float texcoord[4] = {};
    const unsigned char orange[4] = {255, 153, 0, 255};
    addRectangle(scene.batches[0], 0.0f, 0.0f, float(FFP_WIDTH), float(FFP_HEIGHT), texcoord,
                 orange);
    std::vector<unsigned char> drawn = draw(scene);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(std::vector<unsigned char>(drawn.begin(), drawn.begin() + 4),
              std::vector<unsigned char>(orange, orange + 4));
}

TEST_F(D3D9FfpDevice, EveryTextAssemblesAndModesChooseTheirPrograms) {
    for (int i = 0; i <= D3D9Ffp::NUM_PIXEL_SHADERS; i++) {
        ID3DXBuffer *code = nullptr;
        ID3DXBuffer *errors = nullptr;
        const char *text = D3D9Ffp::getShaderText(i);
        EXPECT_EQ(
            d3d9.D3DXAssembleShader(text, UINT(strlen(text)), nullptr, nullptr, 0, &code, &errors),
            D3D_OK)
            << text;
        for (ID3DXBuffer *buffer : {code, errors}) {
            if (buffer)
                buffer->Release();
        }
    }
    EXPECT_EQ(D3D9Ffp::getShaderText(D3D9Ffp::NUM_PIXEL_SHADERS + 1), nullptr);

    LogRecorder log;
    auto bound = [&](int mode) {
        ffp->enable(mode);
        IDirect3DPixelShader9 *shader = nullptr;
        device->device->GetPixelShader(&shader);
        if (shader)
            shader->Release();
        return shader;
    };
    IDirect3DPixelShader9 *texture_times_colour = bound(0);
    EXPECT_NE(texture_times_colour, nullptr);
    for (int mode = 1; mode <= 5; mode++)
        EXPECT_EQ(bound(mode), texture_times_colour) << mode;
    IDirect3DPixelShader9 *colour_only = bound(7);
    EXPECT_NE(colour_only, texture_times_colour);
    // A mode outside 0 to 10 keeps the program that was bound.
    for (int mode : {-1, 11, 1000})
        EXPECT_EQ(bound(mode), colour_only) << mode;
    EXPECT_TRUE(log.reports.empty());
}

/* The rings, counted at the real objects.
 */

std::vector<UINT> created_vertex_buffers;
using CreateVertexBufferFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, DWORD, DWORD, D3DPOOL,
                                                 IDirect3DVertexBuffer9 **, HANDLE *);
CreateVertexBufferFunc create_vertex_buffer_original;

HRESULT WINAPI recordCreateVertexBuffer(IDirect3DDevice9 *device, UINT length, DWORD usage,
                                        DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9 **buffer,
                                        HANDLE *shared) {
    created_vertex_buffers.push_back(length);
    return create_vertex_buffer_original(device, length, usage, fvf, pool, buffer, shared);
}

std::vector<DWORD> lock_flags;
HRESULT lock_result = D3D_OK;
using LockFunc = HRESULT(WINAPI *)(IDirect3DVertexBuffer9 *, UINT, UINT, void **, DWORD);
LockFunc lock_original;

HRESULT WINAPI recordLock(IDirect3DVertexBuffer9 *buffer, UINT offset, UINT size, void **data,
                          DWORD flags) {
    lock_flags.push_back(flags);
    if (lock_result != D3D_OK)
        return lock_result;
    return lock_original(buffer, offset, size, data, flags);
}

// n vertices and the indices of n / 4 quads over them.
OpenGLFfpBatch quadBatch(int n) {
    OpenGLFfpBatch batch;
    const float texcoord[4] = {};
    const unsigned char white[4] = {255, 255, 255, 255};
    for (int i = 0; i < n / 4; i++)
        addRectangle(batch, 0.0f, 0.0f, 1.0f, 1.0f, texcoord, white);
    return batch;
}

IDirect3DVertexBuffer9 *boundVertexBuffer(IDirect3DDevice9 *device) {
    IDirect3DVertexBuffer9 *buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    device->GetStreamSource(0, &buffer, &offset, &stride);
    if (buffer)
        buffer->Release();
    return buffer;
}

TEST_F(D3D9FfpDevice, TheVertexRingGrowsToFourTimesABatchAboveHalfOfIt) {
    MethodHook hook(device->device, &IDirect3DDevice9::CreateVertexBuffer,
                    reinterpret_cast<const void *>(&recordCreateVertexBuffer), DEVICE9_METHODS);
    create_vertex_buffer_original = hook.original<CreateVertexBufferFunc>();
    created_vertex_buffers.clear();
    ffp->enable(7);
    // The first rings hold 4096 vertices; the screen triangle is made with them.
    EXPECT_EQ(created_vertex_buffers, (std::vector<UINT>{4096 * 32, 96}));
    OpenGLFfpBatch fits = quadBatch(600);
    ffp->renderTriangles(fits.vertices.data(), 600, fits.indices.data(), int(fits.indices.size()));
    EXPECT_EQ(created_vertex_buffers.size(), 2u);
    OpenGLFfpBatch large = quadBatch(3000);
    ffp->renderTriangles(large.vertices.data(), 3000, large.indices.data(),
                         int(large.indices.size()));
    EXPECT_EQ(created_vertex_buffers, (std::vector<UINT>{4096 * 32, 96, 12000 * 32}));
    ffp->disable();
}

TEST_F(D3D9FfpDevice, BatchesAreWrittenBehindEachOtherUntilTheRingWraps) {
    ffp->enable(7);
    MethodHook hook(boundVertexBuffer(device->device), &IDirect3DVertexBuffer9::Lock,
                    reinterpret_cast<const void *>(&recordLock), BUFFER9_METHODS);
    lock_original = hook.original<LockFunc>();
    lock_flags.clear();
    lock_result = D3D_OK;
    OpenGLFfpBatch batch = quadBatch(1000);
    for (int i = 0; i < 5; i++)
        ffp->renderTriangles(batch.vertices.data(), 1000, batch.indices.data(),
                             int(batch.indices.size()));
    // Four batches fit in 4096 vertices; the fifth starts the ring again.
    EXPECT_EQ(lock_flags, (std::vector<DWORD>{0x3800, 0x3800, 0x3800, 0x3800, 0x2800}));

    lock_flags.clear();
    ffp->renderLines(batch.vertices.data(), 1000, batch.indices.data(), 0);
    ffp->renderTriangles(batch.vertices.data(), 0, batch.indices.data(), 6);
    EXPECT_TRUE(lock_flags.empty());

    LogRecorder log;
    lock_result = D3DERR_INVALIDCALL;
    ffp->renderTriangles(batch.vertices.data(), 4, batch.indices.data(), 6);
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{"D3D9Ffp::render(): can't lock vertices buffer\n"});
    lock_result = D3D_OK;
    ffp->disable();
}

// Without a device the layer draws nothing and does not fail.
TEST(D3D9Ffp, WithoutADeviceNothingHappens) {
    LogRecorder log;
    D3D9Ffp ffp;
    Ffp::Vertex vertex = {};
    const unsigned short indices[3] = {0, 0, 0};
    ffp.enable(0);
    ffp.setOrtho(16, 16);
    ffp.renderTriangles(&vertex, 1, indices, 3);
    ffp.renderScreen();
    ffp.disable();
    mat4 transform;
    ffp.getTransform(transform);
    EXPECT_FLOAT_EQ(transform.mat[0], 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(transform.mat[12], -1.0f - 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(transform.mat[13], 1.0f + 1.0f / 16.0f);
    EXPECT_TRUE(log.reports.empty());
}

} // namespace
