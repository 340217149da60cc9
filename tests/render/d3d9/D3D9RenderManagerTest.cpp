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

#include <gtest/gtest.h>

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
