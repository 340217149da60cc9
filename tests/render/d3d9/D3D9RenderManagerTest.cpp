// The Direct3D 9 factory and pipeline objects inside Wine: each creator's class and the shader
// cache's name from init to the factory's end, the light probes drawn four to a quad with
// their constants read back from the device, and the post effects' targets kept and bound
// again within the device's target count.

#include "render/d3d9/D3D9RenderManager.h"
#include "render/core/RenderState.h"
#include "render/d3d9/D3D9AppWindow.h"
#include "render/d3d9/D3D9Billboards.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9Grass.h"
#include "render/d3d9/D3D9Mesh.h"
#include "render/d3d9/D3D9MeshDynamic.h"
#include "render/d3d9/D3D9MeshSkinned.h"
#include "render/d3d9/D3D9Particles.h"
#include "render/d3d9/D3D9Query.h"
#include "render/d3d9/D3D9RenderPasses.h"
#include "render/d3d9/D3D9Shader.h"
#include "render/d3d9/D3D9Terrain.h"
#include "render/d3d9/D3D9Texture.h"
#include "render/d3d9/D3D9TextureImage.h"
#include "render/d3d9/D3D9TextureRender.h"
#include "render/resources/Shader.h"
#include "tests/render/d3d9/D3D9RenderFixture.h"
#include "tests/render/d3d9/D3D9ShaderConstants.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/render/d3d9/OpenGLLightProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class D3D9Factory : public NULLBackEndFixture {};

// The texture creators, which the engine reaches through its image and size forms.
class OpenD3D9Factory : public D3D9RenderManager {
public:
    using D3D9RenderManager::create_texture;
    using D3D9RenderManager::create_texture_image;
    using D3D9RenderManager::create_texture_render;
};

template <class Made, class Object>
bool madeAs(Object *object) {
    std::unique_ptr<Object> owned(object);
    return dynamic_cast<Made *>(owned.get()) != nullptr;
}

TEST_F(D3D9Factory, EachCreatorMakesItsDirect3D9ClassAndTheCacheIsNamedUntilTheEnd) {
    auto factory = std::make_unique<OpenD3D9Factory>();
    ASSERT_EQ(factory->init(), 1);
    EXPECT_EQ(std::string(Shader::getCacheName()),
              std::string(Shader::getCachePath()) + "shader_d3d9.cache");
    engine_globals.render_manager = factory.get();
    EXPECT_TRUE(madeAs<D3D9Shader>(factory->createShader()));
    EXPECT_TRUE(madeAs<D3D9Query>(factory->createQuery()));
    EXPECT_TRUE(madeAs<D3D9Texture>(factory->create_texture()));
    EXPECT_TRUE(madeAs<D3D9TextureImage>(factory->create_texture_image()));
    EXPECT_TRUE(madeAs<D3D9TextureRender>(factory->create_texture_render()));
    EXPECT_TRUE(madeAs<D3D9Mesh>(factory->createMesh()));
    EXPECT_TRUE(madeAs<D3D9MeshSkinned>(factory->createMeshSkinned()));
    EXPECT_TRUE(madeAs<D3D9MeshDynamic>(factory->createMeshDynamic(1)));
    EXPECT_TRUE(madeAs<D3D9Terrain>(factory->createTerrain()));
    EXPECT_TRUE(madeAs<D3D9Grass>(factory->createGrass()));
    EXPECT_TRUE(madeAs<D3D9Particles>(factory->createParticles()));
    EXPECT_TRUE(madeAs<D3D9Billboards>(factory->createBillboards()));
    {
        std::unique_ptr<App> app(factory->createAppWindow());
        ASSERT_NE(dynamic_cast<D3D9AppWindow *>(app.get()), nullptr);
        ASSERT_EQ(app->setVideoMode(64, 64, 0, 0), 1);
        std::unique_ptr<Render> render(factory->createRender());
        ASSERT_NE(dynamic_cast<D3D9Render *>(render.get()), nullptr);
        EXPECT_NE(dynamic_cast<D3D9RenderRenderer *>(render->getRenderer()), nullptr);
        EXPECT_NE(dynamic_cast<D3D9RenderLights *>(render->getLights()), nullptr);
        EXPECT_NE(dynamic_cast<D3D9RenderPost *>(render->getPost()), nullptr);
    }
    engine_globals.render_manager = &manager;
    factory.reset();
    EXPECT_STREQ(Shader::getCacheName(), "");
    EXPECT_EQ(D3D9Wrapper::isInitialized(), 0);
}

/* The light probes: a pixel program that reads every entry of the batch and the bounds, so
 * that the compiler keeps them all. */
const char PROBE_PROGRAM[] = R"(
#ifdef FRAGMENT
float4 s_light_prob_parameters[44];
float2 s_light_prob_bounds;
float4 main(float4 texcoord : TEXCOORD0) : COLOR {
    float4 sum = float4(s_light_prob_bounds, 0.0, 0.0);
    for (int i = 0; i < 44; i++)
        sum += s_light_prob_parameters[i];
    return sum * texcoord;
}
#endif
)";

class D3D9Probes : public D3D9RenderFixture {};

// Five probes: two quads, the second with the fifth probe and three zero probes, whose depth
// range at 0 widens the bounds; no probes: no quad.
TEST_F(D3D9Probes, FiveProbesDrawTwoQuadsTheSecondFilledWithZeroProbes) {
    D3D9Render &render = makeD3D9();
    D3D9Shader shader(PROBE_PROGRAM, nullptr);
    ASSERT_NE(shader.getFragmentShader(), nullptr);
    RenderState *state = render.getState();
    state->setShader(&shader);
    Vector<vec4> entries;
    for (int i = 0; i < 5 * 11; i++)
        entries.append(vec4(float(i), 1.0f, -10.0f - float(i), 4.0f));
    auto *lights = dynamic_cast<D3D9RenderLights *>(render.getLights());
    ASSERT_NE(lights, nullptr);
    int dips = render.getNumDips();
    lights->render_light_prob_rect(-1.0f, -1.0f, 1.0f, 1.0f, entries);
    EXPECT_EQ(render.getNumDips() - dips, 2);
    std::vector<float> batch = readShaderConstants(device->device, shader, D3D9Shader::FRAGMENT,
                                                   "s_light_prob_parameters", 44);
    ASSERT_EQ(batch.size(), 44u * 4);
    std::vector<float> expected(44 * 4, 0.0f);
    for (int i = 0; i < 11; i++) {
        const vec4 &entry = entries[44 + i];
        for (int k = 0; k < 4; k++)
            expected[size_t(i) * 4 + size_t(k)] = entry[k];
    }
    EXPECT_EQ(batch, expected);
    // The fifth probe's centre is at z = -54 and reaches 2.
    std::vector<float> bounds =
        readShaderConstants(device->device, shader, D3D9Shader::FRAGMENT, "s_light_prob_bounds", 1);
    ASSERT_EQ(bounds.size(), 4u);
    EXPECT_EQ(std::vector<float>(bounds.begin(), bounds.begin() + 2),
              (std::vector<float>{-56.0f, 0.0f}));
    dips = render.getNumDips();
    lights->render_light_prob_rect(-1.0f, -1.0f, 1.0f, 1.0f, Vector<vec4>());
    EXPECT_EQ(render.getNumDips(), dips);
    state->setShader(nullptr);
}

/* The tiles' coverage: the quads of a tile's batches cover the pixels the OpenGL back end's pass
 * covers with the same probes, for the tiles of the pass's grid (8 x 6 over the screen), whose
 * rows do not fall on pixel edges. The program passes the corners on and writes white. */
const char TILE_PROGRAM[] = R"(
#ifdef VERTEX
float4 main(float4 position : POSITION) : POSITION {
    return float4(position.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
float4 main() : COLOR {
    return float4(1.0, 1.0, 1.0, 1.0);
}
#endif
)";

// The covered pixels' bounding rectangle, "x0 y0 x1 y1" (exclusive ends), for the messages.
std::string coveredRect(const std::vector<int> &mask, int width) {
    int x0 = width, y0 = int(mask.size()) / width, x1 = 0, y1 = 0;
    for (size_t i = 0; i < mask.size(); i++) {
        if (!mask[i])
            continue;
        int x = int(i) % width, y = int(i) / width;
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
    }
    return std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
           std::to_string(y1);
}

TEST_F(D3D9Probes, TheQuadsCoverOpenGLsTile) {
    constexpr int SIZE = DEVICE_SIZE;
    D3D9Render &render = makeD3D9();
    D3D9Shader shader(TILE_PROGRAM, nullptr);
    ASSERT_NE(shader.getVertexShader(), nullptr);
    ASSERT_NE(shader.getFragmentShader(), nullptr);
    auto *lights = dynamic_cast<D3D9RenderLights *>(render.getLights());
    ASSERT_NE(lights, nullptr);
    // Five probes: two batches over the same tile.
    Vector<vec4> entries;
    for (int i = 0; i < 5 * 11; i++)
        entries.append(vec4(0.0f, 0.0f, -10.0f, 4.0f));
    const float tiles[][4] = {{-1.0f, -1.0f, -0.75f, -2.0f / 3.0f},
                              {-0.25f, -1.0f / 3.0f, 0.0f, 0.0f},
                              {0.75f, 2.0f / 3.0f, 1.0f, 1.0f}};
    for (const float *tile : tiles) {
        SCOPED_TRACE(std::to_string(tile[0]) + " " + std::to_string(tile[1]));
        std::vector<unsigned char> gl = drawOpenGLLightProbRect(SIZE, SIZE, tile, entries);
        ASSERT_EQ(gl.size(), size_t(SIZE) * SIZE * 4);
        D3D9Ext::setViewport(0, 0, SIZE, SIZE);
        device->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        RenderState *state = render.getState();
        state->setDepthFunc(RenderState::DEPTH_NONE);
        state->setCullFace(RenderState::CULL_NONE);
        state->setShader(&shader);
        lights->render_light_prob_rect(tile[0], tile[1], tile[2], tile[3], entries);
        state->setShader(nullptr);
        std::vector<unsigned char> d3d9 = D3D9Surface::readTarget(device->device);
        ASSERT_EQ(d3d9.size(), gl.size());
        std::vector<int> d3d9_mask, gl_mask;
        for (size_t pixel = 0; pixel < gl.size() / 4; pixel++) {
            d3d9_mask.push_back(d3d9[pixel * 4] != 0);
            gl_mask.push_back(gl[pixel * 4] != 0);
        }
        EXPECT_EQ(d3d9_mask, gl_mask) << coveredRect(d3d9_mask, SIZE) << " against "
                                      << coveredRect(gl_mask, SIZE);
        EXPECT_GT(std::count(gl_mask.begin(), gl_mask.end(), 1), 0);
    }
}

/* The post effects' targets. */
class D3D9PostTargets : public D3D9RenderFixture {
protected:
    IDirect3DSurface9 *bound(DWORD index) {
        IDirect3DSurface9 *surface = nullptr;
        if (SUCCEEDED(device->device->GetRenderTarget(index, &surface)) && surface)
            surface->Release();
        return surface;
    }
    IDirect3DSurface9 *boundDepth() {
        IDirect3DSurface9 *surface = nullptr;
        if (SUCCEEDED(device->device->GetDepthStencilSurface(&surface)) && surface)
            surface->Release();
        return surface;
    }
};

// With the held capabilities at two targets, begin unbinds target 1 and the depth surface and
// leaves targets 2 and 3; end binds them back.
TEST_F(D3D9PostTargets, BeginAndEndKeepTheDevicesTargetsFromOne) {
    D3D9Render &render = makeD3D9();
    auto *caps = const_cast<D3DCAPS9 *>(D3D9Ext::getCaps());
    DWORD targets = caps->NumSimultaneousRTs;
    for (DWORD count : {DWORD(2), targets}) {
        SCOPED_TRACE(count);
        caps->NumSimultaneousRTs = count;
        std::vector<IDirect3DSurface9 *> others;
        for (DWORD index = 1; index < 4; index++) {
            others.push_back(D3D9Surface::createTarget(device->device, 64, 64));
            device->device->SetRenderTarget(index, others.back());
        }
        IDirect3DSurface9 *depth = boundDepth();
        ASSERT_NE(depth, nullptr);
        render.getPost()->begin();
        for (DWORD index = 1; index < 4; index++)
            EXPECT_EQ(bound(index), index < count ? nullptr : others[index - 1]) << index;
        EXPECT_EQ(boundDepth(), nullptr);
        render.getPost()->end();
        for (DWORD index = 1; index < 4; index++)
            EXPECT_EQ(bound(index), others[index - 1]) << index;
        EXPECT_EQ(boundDepth(), depth);
        for (DWORD index = 1; index < 4; index++)
            device->device->SetRenderTarget(index, nullptr);
        for (IDirect3DSurface9 *surface : others)
            surface->Release();
    }
    caps->NumSimultaneousRTs = targets;
}

} // namespace
