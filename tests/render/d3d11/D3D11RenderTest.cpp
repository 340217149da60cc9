// The Direct3D 11 render object on real devices of Wine's at each feature level: its log in
// order, its capabilities and shader defines, the compute probe against the device's own answer,
// the GPU from adapter identities scripted by a hook of the real adapter's method table, its
// switches, and its frame textures (made through the null factory, which keeps them).

#include "render/d3d11/D3D11Render.h"
#include "image/Image.h"
#include "math/Vec4.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11RenderManager.h"
#include "render/d3d11/D3D11RenderState.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderSharedPtr.h"
#include "render/resources/Mesh.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"
#include "tests/render/d3d11/D3D11RenderFixture.h"
#include "tests/render/d3d11/D3D11ScriptFfp.h"
#include "tests/support/MethodHook.h"
#include "tests/support/OpenGLClear.h"
#include "tests/support/OpenGLFfp.h"
#include "tests/support/RenderStateScript.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace d3d11_render_test {

// Wine's adapter is an IDXGIAdapter4.
constexpr int ADAPTER_METHODS = 19;

// The device's own answer to the compute probe of a 10.x device.
int hardwareCompute(ID3D11Device *device) {
    D3D11_FEATURE_DATA_D3D10_X_HARDWARE_OPTIONS options = {};
    // A failed query counts as no support: the && then skips the field. The result is 0 or 1, as
    // hasComputeShader10() is compared with it.
    return SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS, &options,
                                                 sizeof(options))) &&
           options.ComputeShaders_Plus_RawAndStructuredBuffers_Via_Shader_4_x;
}

class D3D11RenderDevice : public D3D11RenderFixture {
protected:
    // Cuts off what stands before this back end's own defines, so the rows need not list the rest:
    // "A,B,DIRECT3D11,C" gives ",DIRECT3D11,C". If the mark is missing, the whole text comes back
    // and the failed comparison shows it.
    std::string defines() const {
        String text;
        d3d11_render->getShaderDefines(text);
        std::string all = text.get();
        size_t at = all.find(",DIRECT3D11");
        return at == std::string::npos ? all : all.substr(at);
    }
};

// What a render on a device of one level has to log, report and define.
struct LevelRow {
    D3D_FEATURE_LEVEL level;
    const char *found;
    int level_11;
    int level_101;
    // The defines before the compute define of a 10.x device, and after it.
    const char *defines;
    // The defines are split in two because the compute define of a 10.x device stands between them
    // and depends on the device's answer, which the table cannot hold.
    const char *defines_after;
};

const LevelRow LEVEL_ROWS[] = {
    {D3D_FEATURE_LEVEL_11_0, "Found feature level 11.0\n", 1, 1,
     ",DIRECT3D11,HAS_FEATURE_LEVEL_10_0,USE_FEATURE_LEVEL_11_0,USE_FEATURE_LEVEL_10_1",
     ",USE_COMPUTE_SHADER_11_0,USE_ALPHA_TEST_LEVEL_10_1"},
    {D3D_FEATURE_LEVEL_10_1, "Found feature level 10.1\n", 0, 1,
     ",DIRECT3D11,HAS_FEATURE_LEVEL_10_0,USE_FEATURE_LEVEL_10_1", ",USE_ALPHA_TEST_LEVEL_10_1"},
    {D3D_FEATURE_LEVEL_10_0, "Found feature level 10.0\n", 0, 0, ",DIRECT3D11,HAS_FEATURE_LEVEL_10_0",
     ""},
};

// Makes the render at each level and compares its whole log, so an added, lost or moved line fails
// as well as a wrong one.
TEST_F(D3D11RenderDevice, TheFeatureLevelDecidesTheLogAndTheDefines) {
    // The adapter has to report exactly this text, and 1024 MB of memory, for the log lines below
    // to match.
    const char *description = "NVIDIA GeForce GTX 470";
    for (const LevelRow &row : LEVEL_ROWS) {
        SCOPED_TRACE(row.found);
        ASSERT_TRUE(device(row.level).isCreated());
        // Level 11.0 brings compute shaders with it. For a 10.x device the driver is asked, so the
        // test holds whichever way it answers.
        int compute = row.level_11 || hardwareCompute(device(row.level).device);
        // makeD3D11() clears the log just before it constructs the render, so the messages
        // compared below come from the constructor alone.
        D3D11Render &render = makeD3D11(row.level);
        // The first line is the render core's.
        std::vector<std::string> expected = {
            "---- Render ----\n",
            std::string("Renderer: ") + Render::getGPUFamilyName(Render::findGPU(description)) +
                " 1024MB\n",
            std::string("Direct3D11 desc: ") + description + "\n",
            row.found,
        };
        // At most one compute line is logged. A level 11.0 device reports 11.0 and leaves out
        // 10.0, although hasComputeShader10() is 1 there too.
        if (row.level_11)
            expected.push_back("Found compute shader 11.0\n");
        else if (compute)
            expected.push_back("Found compute shader 10.0\n");
        for (const char *line : {"Maximum texture size:    16384\n", "Maximum texture units:   16\n",
                                 "Maximum texture renders: 8\n", "\n"})
            expected.push_back(line);
        EXPECT_EQ(log.texts("m"), expected);
        EXPECT_TRUE(log.texts("we").empty());
        // The constructor also stores the description in a console variable, which is compared
        // with the same text.
        EXPECT_STREQ(consoleVariable<ConsoleVariableString>("d3d11_render_desc").get()->get(),
                     description);
        EXPECT_EQ(render.getGPUMemory(), 1024);
        EXPECT_EQ(render.hasFeatureLevel11(), row.level_11);
        EXPECT_EQ(render.hasFeatureLevel101(), row.level_101);
        EXPECT_EQ(render.hasComputeShader10(), compute);
        EXPECT_EQ(render.hasComputeShader11(), row.level_11);
        EXPECT_EQ(render.getTessellation(), row.level_11);
        EXPECT_EQ(render.getAPI(), int(Render::API_DIRECT3D11));
        // The flags are masked to the two format bits, since others may be set beside them; both
        // have to be there.
        EXPECT_EQ(render.getTextureFlags() & (Texture::FORMAT_DXT | Texture::FORMAT_ATI),
                  Texture::FORMAT_DXT | Texture::FORMAT_ATI);
        EXPECT_EQ(render.getTextureRenderFlags(), int(D3D11Texture::USAGE_RENDER));
        // With compute support, level 10.1 expects USE_FEATURE_LEVEL_10_1, then
        // USE_COMPUTE_SHADER_10_0, then USE_ALPHA_TEST_LEVEL_10_1; without it the middle one is
        // absent.
        std::string compute_define = compute ? ",USE_COMPUTE_SHADER_10_0" : "";
        EXPECT_EQ(defines(), std::string(row.defines) + compute_define + row.defines_after);
    }
}

/* The adapter's description, scripted: the GPU is found from it, and only the low byte of each
 * UTF-16 unit is kept. */

const wchar_t *scripted_description = nullptr;
using GetDescFunc = HRESULT(WINAPI *)(IDXGIAdapter *, DXGI_ADAPTER_DESC *);
// Set once the hook is in place and before the first render is made, since scriptDesc() calls
// through it.
GetDescFunc desc_original;

// Lets the real adapter fill the structure first, so the memory sizes stay its own, and then
// overwrites the description alone.
HRESULT WINAPI scriptDesc(IDXGIAdapter *adapter, DXGI_ADAPTER_DESC *desc) {
    HRESULT result = desc_original(adapter, desc);
    // Description holds 128 units. The terminating zero is copied before the loop ends, so a
    // shorter text is closed properly and what remains of the real name behind it is not read as
    // part of the string.
    for (int i = 0; i < 128; i++) {
        desc->Description[i] = WCHAR(scripted_description[i]);
        if (scripted_description[i] == 0)
            break;
    }
    return result;
}

struct AdapterRow {
    const wchar_t *description;
    // The text after each unit is cut to its low byte, as it should appear in the log and in the
    // console variable.
    const char *kept;
    // Null for a description whose GPU family is recognised. Otherwise it is the one error line
    // expected.
    const char *error; // for the generic identifiers
};

const AdapterRow ADAPTER_ROWS[] = {
    {L"NVIDIA GeForce GTX 470", "NVIDIA GeForce GTX 470", nullptr},
    {L"AMD Radeon HD 6900 Series", "AMD Radeon HD 6900 Series", nullptr},
    {L"Intel(R) HD Graphics 4600", "Intel(R) HD Graphics 4600", nullptr},
    // U+0141 keeps its low byte, 0x41.
    {L"\u0141 NVIDIA card", "A NVIDIA card", "D3D11Render::D3D11Render(): Unknown NVidia GPU\n"},
    {L"Matrox", "Matrox", "D3D11Render::D3D11Render(): Unknown GPU\n"},
};

TEST_F(D3D11RenderDevice, TheAdapterNamesTheGPU) {
    D3D11Device &made = device();
    // One hook serves all rows, as the text it gives out is changed through scripted_description.
    // The device is made before it, because the hook needs the real adapter.
    MethodHook hook(made.adapter, &IDXGIAdapter::GetDesc,
                    reinterpret_cast<const void *>(&scriptDesc), ADAPTER_METHODS);
    desc_original = hook.original<GetDescFunc>();
    for (const AdapterRow &row : ADAPTER_ROWS) {
        SCOPED_TRACE(row.kept);
        // Set before makeD3D11(), because the description is read while the render is being made.
        scripted_description = row.description;
        D3D11Render &render = makeD3D11();
        // The expected GPU is found from the kept text and not from the scripted one, so the cut
        // to the low byte is part of what is compared.
        int gpu = Render::findGPU(row.kept);
        EXPECT_EQ(render.getGPUName(), gpu);
        std::vector<std::string> messages = log.texts("m");
        ASSERT_GE(messages.size(), 3u);
        // A generic GPU gives an error in place of the "Renderer:" message, so the description
        // moves up from the third message to the second.
        if (row.error) {
            EXPECT_EQ(log.texts("e"), std::vector<std::string>{row.error});
            EXPECT_EQ(messages[1], std::string("Direct3D11 desc: ") + row.kept + "\n");
        } else {
            EXPECT_EQ(messages[1], std::string("Renderer: ") + Render::getGPUFamilyName(gpu) +
                                       " 1024MB\n");
            EXPECT_EQ(messages[2], std::string("Direct3D11 desc: ") + row.kept + "\n");
        }
        EXPECT_STREQ(consoleVariable<ConsoleVariableString>("d3d11_render_desc").get()->get(),
                     row.kept);
    }
    // The hook is a local and goes at the end of this body, before TearDown() runs. The render and
    // D3D11Ext let go of the adapter while it is still in place.
    dropD3D11();
    D3D11Ext::shutdown();
}

// The constructor ends the whole process at this level, so the case runs in a child process, and
// the parent looks at its status and output.
TEST(D3D11RenderLevels, FeatureLevel93EndsTheProgram) {
    ProcessResult child = WineProgram::runChild("WineChildD3D11Render.FeatureLevel93", "");
    EXPECT_NE(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("D3D11Render::D3D11Render(): feature level 10.0 is not supported"),
              std::string::npos)
        << child.output;
}

// The parent names this fixture in the string it passes to runChild(), so the two names have to
// stay equal.
class WineChildD3D11Render : public D3D11RenderDevice {};

TEST_F(WineChildD3D11Render, FeatureLevel93) {
    // A failure here would also give the child a non-zero status, which is why the parent looks
    // for the error text as well.
    ASSERT_TRUE(device(D3D_FEATURE_LEVEL_9_3).isCreated());
    makeD3D11(D3D_FEATURE_LEVEL_9_3);
    // Reached just when the constructor returned, which is the failure.
    ADD_FAILURE() << "the process goes on";
}

/* The switches. */

TEST_F(D3D11RenderDevice, TransformingRebuildsTheShadersOnce) {
    D3D11Render &render = makeD3D11();
    // A baseline, so that builds made along with the render are not counted.
    int builds = host.shader_builds;
    {
        // The scoped value stays until the block ends. The first restart() sees a changed switch
        // and rebuilds; the second finds the value it already holds and builds nothing.
        ScopedVariable transforming("d3d11_render_use_transforming", 1);
        render.restart();
        EXPECT_EQ(host.shader_builds, builds + 1);
        EXPECT_EQ(render.getTransforming(), 1);
        render.restart();
        EXPECT_EQ(host.shader_builds, builds + 1);
    }
    // The variable has its earlier value back, but the render takes it up at a restart.
    render.restart();
    EXPECT_EQ(render.getTransforming(), 0);
}

// The factory of the engine that counts the meshes it makes.
class MeshCountingFactory : public NULLRenderManager {
public:
    int meshes = 0;

protected:
    // Counts each mesh the factory is asked to make and leaves the making to the null factory.
    Mesh *create_mesh() override {
        meshes++;
        return NULLRenderManager::create_mesh();
    }
};

// Meshes are built for the transforming switch: a change of it makes every loaded mesh again,
// once; another switch rebuilds the shaders only.
TEST_F(D3D11RenderDevice, TransformingMakesTheLoadedMeshesAgain) {
    D3D11Render &render = makeD3D11();
    MeshCountingFactory factory;
    // The global factory is replaced after the render exists, and from here on meshes are made
    // through the counting one.
    engine_globals.render_manager = &factory;
    {
        RenderSharedPtr<Mesh> box =
            factory.loadMesh(VELORIN_SOURCE_DIR "/data/core_render/box.mesh", 0);
        ASSERT_NE(box.getForce(), nullptr);
        ASSERT_GT(box.getForce()->getNumSurfaces(), 0);
        // Taken after the load, so the counts below show the meshes made again and not the first
        // one.
        const int made = factory.meshes;
        {
            // Flips the switch from whatever it is now, so the restart sees a change whichever
            // value is the default.
            int instancing_now = *consoleVariable<ConsoleVariable<int>>("d3d11_render_use_instancing").get();
            ScopedVariable instancing("d3d11_render_use_instancing", !instancing_now);
            int builds = host.shader_builds;
            render.restart();
            EXPECT_EQ(host.shader_builds, builds + 1);
            EXPECT_EQ(factory.meshes, made);
        }
        // Takes in the return of the instancing switch by itself, so the next restart has the
        // change of transforming alone to act on.
        render.restart();
        {
            ScopedVariable transforming("d3d11_render_use_transforming", 1);
            render.restart();
            EXPECT_EQ(factory.meshes, made + 1);
            render.restart();
            EXPECT_EQ(factory.meshes, made + 1);
        }
        render.restart();
        // Going back to the earlier value is a change too: one loaded mesh is made once for 0 to 1
        // and once for 1 to 0, which gives made + 2.
        EXPECT_EQ(factory.meshes, made + 2);
        // A handle keeps what it resolved for the rest of its frame; the new mesh is the next
        // frame's.
        engine_globals.frame++;
        EXPECT_GT(box.getForce()->getNumSurfaces(), 0);
        // The frame counter is shared by the whole program, so it is set back.
        engine_globals.frame--;
    }
    // The render outlives this body and is dropped in TearDown(), when the local factory is gone;
    // the global has to name the fixture's factory again by then.
    engine_globals.render_manager = &manager;
}

// A 10.x device has no tessellation: the switch is never compared, and the object puts the
// value it holds back when it goes.
TEST_F(D3D11RenderDevice, TessellationOnATen1DeviceChangesNothing) {
    D3D11Render &render = makeD3D11(D3D_FEATURE_LEVEL_10_1);
    auto &tessellation = consoleVariable<ConsoleVariable<int>>("d3d11_render_use_tessellation");
    std::string before = defines();
    int builds = host.shader_builds;
    // Set directly and not through a ScopedVariable, because the check at the end is that the
    // render itself writes the 1 back.
    tessellation.set(0);
    render.restart();
    EXPECT_EQ(host.shader_builds, builds);
    EXPECT_EQ(defines(), before);
    dropD3D11();
    EXPECT_EQ(*tessellation.get(), 1);
}

/* The skinned meshes' path. */

struct SkinnedRow {
    D3D_FEATURE_LEVEL level;
    int transforming;
    // The value of the console switch, not what the device can do: at 10.1 it is 1 and the path is
    // still the stream one.
    int compute_11;
    int path;
};

// Without transforming the path is the shader, whatever else is set. With it, compute is taken at
// level 11.0 with its switch on, and the other rows fall to the stream.
const SkinnedRow SKINNED_ROWS[] = {
    {D3D_FEATURE_LEVEL_11_0, 0, 1, D3D11RenderManager::SKINNED_SHADER},
    {D3D_FEATURE_LEVEL_11_0, 1, 1, D3D11RenderManager::SKINNED_COMPUTE},
    {D3D_FEATURE_LEVEL_11_0, 1, 0, D3D11RenderManager::SKINNED_STREAM},
    {D3D_FEATURE_LEVEL_10_1, 0, 1, D3D11RenderManager::SKINNED_SHADER},
    {D3D_FEATURE_LEVEL_10_1, 1, 1, D3D11RenderManager::SKINNED_STREAM},
    {D3D_FEATURE_LEVEL_10_0, 1, 1, D3D11RenderManager::SKINNED_STREAM},
};

// A factory of the test's own would free the libraries when it goes: the path is asked for the
// render directly.
TEST_F(D3D11RenderDevice, TheSkinnedPathFollowsTheRender) {
    // A null render is allowed and gives the plain shader path.
    EXPECT_EQ(D3D11RenderManager::getSkinnedPath(nullptr),
              int(D3D11RenderManager::SKINNED_SHADER));
    for (const SkinnedRow &row : SKINNED_ROWS) {
        SCOPED_TRACE(std::to_string(row.level) + " " + std::to_string(row.transforming) +
                     std::to_string(row.compute_11));
        // The render writes its switches back when it goes: it goes while the row's are set.
        dropD3D11();
        // Both switches are set before the render is made, so that it starts with the row's values
        // and needs no restart.
        ScopedVariable transforming("d3d11_render_use_transforming", row.transforming);
        ScopedVariable compute("d3d11_render_use_compute_shader_11", row.compute_11);
        D3D11Render &render = makeD3D11(row.level);
        EXPECT_EQ(D3D11RenderManager::getSkinnedPath(&render), row.path);
        // The render writes the row's values back while the scoped variables still exist, and
        // these then restore the earlier ones. In the other order the row's values would stay for
        // the next test.
        dropD3D11();
    }
}

/* The frame textures at the default qualities (HDR off), on a window without samples. */

struct FrameTextureRow {
    const char *name;
    // A plain function pointer, which the lambdas of the tables convert to because they capture
    // nothing.
    Texture *(*make)(D3D11Render &render);
    // The expected format in FRAME_TEXTURE_ROWS. In IMAGE_TEXTURE_ROWS, which have no creator, it
    // is the kind that makeImageTexture() switches on.
    int format;
    int flags;
};

const FrameTextureRow FRAME_TEXTURE_ROWS[] = {
    {"deferred", [](D3D11Render &r) { return r.createTextureDeferred(8, 8); },
     Texture::FORMAT_RGBA8, 0x20000870},
    {"deferred light", [](D3D11Render &r) { return r.createTextureDeferredLight(8, 8); },
     Texture::FORMAT_RGBA8, 0x20000870},
    // render_use_rgb10a2 is on by default.
    {"screen LDR", [](D3D11Render &r) { return r.createTextureScreenLDR(8, 8); },
     Texture::FORMAT_RGB10A2, 0x20001070},
    {"screen HDR", [](D3D11Render &r) { return r.createTextureScreenHDR(8, 8); },
     Texture::FORMAT_RGBA16F, 0x20001070},
    {"occlusion light", [](D3D11Render &r) { return r.createTextureOcclusionLight(8, 8); },
     Texture::FORMAT_RGBA16F, 0x20000870},
    {"volumetric", [](D3D11Render &r) { return r.createTextureVolumetric(8, 8); },
     Texture::FORMAT_RGBA8, 0x20001780},
    {"glow", [](D3D11Render &r) { return r.createTextureGlow(8, 8); }, Texture::FORMAT_RGBA16F,
     0x20001070},
    {"shadow depth proj", [](D3D11Render &r) { return r.createTextureShadowDepthProj(8); },
     Texture::FORMAT_D24, 0x21001070},
    {"shadow colour", [](D3D11Render &r) { return r.createTextureShadowColorProj(8); },
     Texture::FORMAT_RGBA8, 0x20001070},
    {"reflection cube", [](D3D11Render &r) { return r.createTextureReflectionCube(8); },
     Texture::FORMAT_RGB10A2, 0x20001070},
    {"procedural",
     [](D3D11Render &r) { return r.createTextureProcedural(8, 8, Texture::FORMAT_RG16F); },
     Texture::FORMAT_RG16F, 0x20001070},
    {"deferred ambient", [](D3D11Render &r) { return r.createTextureDeferredAmbient(8, 8); },
     Texture::FORMAT_RGBA8, 0x20000870},
    {"occlusion sample", [](D3D11Render &r) { return r.createTextureOcclusionSample(8, 8); },
     Texture::FORMAT_RGBA16F, 0x20000870},
    {"occlusion ambient", [](D3D11Render &r) { return r.createTextureOcclusionAmbient(8, 8); },
     Texture::FORMAT_RGBA16F, 0x20000870},
    {"transparent", [](D3D11Render &r) { return r.createTextureTransparent(8, 8); },
     Texture::FORMAT_RGBA8, 0x20001070},
    {"DOF", [](D3D11Render &r) { return r.createTextureDOF(8, 8); }, Texture::FORMAT_RGBA8,
     0x20001070},
    {"HDR", [](D3D11Render &r) { return r.createTextureHDR(8, 8); }, Texture::FORMAT_RGBA16F,
     0x20001070},
    {"shadow depth omni", [](D3D11Render &r) { return r.createTextureShadowDepthOmni(8); },
     Texture::FORMAT_D24, 0x21001070},
    {"shadow colour omni", [](D3D11Render &r) { return r.createTextureShadowColorOmni(8); },
     Texture::FORMAT_RGBA8, 0x20001070},
    {"reflection 2D", [](D3D11Render &r) { return r.createTextureReflection2D(8); },
     Texture::FORMAT_RGB10A2, 0x20001070},
};

// The textures made from images, by their flags.
const FrameTextureRow IMAGE_TEXTURE_ROWS[] = {
    {"occluder", nullptr, 0, 0x8000870}, {"alpha fade", nullptr, 1, 0x800},
    {"environment", nullptr, 2, 0x1070}, {"light noise", nullptr, 3, 0x800},
    {"light vcube", nullptr, 4, 0x1070}, {"color", nullptr, 5, 0x1070},
};

// Picks the creator for a row of IMAGE_TEXTURE_ROWS. Kinds 0 to 4 have a case of their own; 5, the
// colour texture, comes through the default.
Texture *makeImageTexture(D3D11Render &render, int kind, const Image &image) {
    switch (kind) {
    case 0:
        return render.createOccluderTexture(image);
    case 1:
        return render.createAlphaFadeTexture(image);
    case 2:
        return render.createEnvironmentTexture(image);
    case 3:
        return render.createLightNoiseTexture(image);
    case 4:
        return render.createLightVCubeTexture(image);
    default:
        return render.createColorTexture(image);
    }
}

struct FrameTargetRow {
    const char *name;
    TextureRender *(*make)(D3D11Render &render);
    int flags;
};

const FrameTargetRow FRAME_TARGET_ROWS[] = {
    {"deferred", [](D3D11Render &r) { return r.createTextureRenderDeferred(8, 8); }, 0x500},
    {"screen", [](D3D11Render &r) { return r.createTextureRenderScreen(8, 8); }, 0x500},
    {"post", [](D3D11Render &r) { return r.createTextureRenderPost(8, 8); }, 0},
    {"shadow depth", [](D3D11Render &r) { return r.createTextureRenderShadowDepthProj(8); }, 0},
    {"shadow colour omni",
     [](D3D11Render &r) { return r.createTextureRenderShadowColorOmni(8); }, 0x10100},
    {"shadow colour proj",
     [](D3D11Render &r) { return r.createTextureRenderShadowColorProj(8); }, 0x100},
    {"reflection 2D", [](D3D11Render &r) { return r.createTextureRenderReflection2D(8); }, 0x500},
    {"reflection cube", [](D3D11Render &r) { return r.createTextureRenderReflectionCube(8); },
     0x10500},
    {"shadow depth omni",
     [](D3D11Render &r) { return r.createTextureRenderShadowDepthOmni(8); }, 0},
    {"procedural", [](D3D11Render &r) { return r.createTextureRenderProcedural(8, 8); }, 0},
};

// The flags are compared as whole words, so a single bit gained or lost fails the row. The name in
// the message tells which row it was.
TEST_F(D3D11RenderDevice, FrameTexturesHaveTheBackEndsFormatsAndFlags) {
    D3D11Render &render = makeD3D11();
    for (const FrameTextureRow &row : FRAME_TEXTURE_ROWS) {
        std::unique_ptr<Texture> texture(row.make(render));
        ASSERT_NE(texture, nullptr) << row.name;
        EXPECT_EQ(texture->getFormat(), row.format) << row.name;
        EXPECT_EQ(texture->getFlags(), row.flags) << row.name;
    }
    for (const FrameTargetRow &row : FRAME_TARGET_ROWS) {
        std::unique_ptr<TextureRender> target(row.make(render));
        ASSERT_NE(target, nullptr) << row.name;
        EXPECT_EQ(target->getFlags(), row.flags) << row.name;
    }
    Image image;
    // The picture's content does not matter here, as just the flags of the textures made from it
    // are checked.
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    for (const FrameTextureRow &row : IMAGE_TEXTURE_ROWS) {
        std::unique_ptr<Texture> texture(makeImageTexture(render, row.format, image));
        ASSERT_NE(texture, nullptr) << row.name;
        EXPECT_EQ(texture->getFlags(), row.flags) << row.name;
    }
    // The high shader quality: the omni shadow's faces as a 2D array, compared at 10.1 on.
    {
        ScopedVariable high("render_shaders", 2);
        // The render holds the shader quality it last read, so the new value needs a restart
        // before the textures are made.
        render.restart();
        std::unique_ptr<Texture> omni(render.createTextureShadowDepthOmni(8));
        EXPECT_EQ(omni->getType(), int(Texture::TEXTURE_2D_ARRAY));
        EXPECT_EQ(omni->getFlags(), 0x21001070);
        std::unique_ptr<Texture> sample(render.createTextureOcclusionSample(8, 8));
        EXPECT_EQ(sample->getFormat(), int(Texture::FORMAT_RG32F));
    }
    // The quality has gone back with the block; this restart makes the render follow, so the
    // checks below run at the default again.
    render.restart();
    EXPECT_EQ(render.isDeferredUnsupported(), 0);
    // A depth target of 32-bit floats when asked.
    ScopedVariable d32f("render_use_d32f", 1);
    // No restart lies between the switch and this call, so it is read when the target is made. The
    // same call gives 0x10500 in the table above.
    std::unique_ptr<TextureRender> target(render.createTextureRenderReflectionCube(8));
    EXPECT_EQ(target->getFlags(), 0x10600);
}

// A multisampled window: the deferred texture and the screen target take its samples.
TEST_F(D3D11RenderDevice, FrameTexturesTakeTheWindowsSamples) {
    // The window with its samples is there before the render is made, so the render meets it from
    // the start.
    makeWindow(64, 64, App::VIDEO_MULTISAMPLE_4);
    D3D11Render &render = makeD3D11();
    std::unique_ptr<Texture> texture(render.createTextureDeferred(8, 8));
    EXPECT_EQ(texture->getFlags(), 0x20000870 | Texture::MULTISAMPLE_4);
    std::unique_ptr<TextureRender> target(render.createTextureRenderScreen(8, 8));
    // The table expects plain 0x500 for this target on a window without samples; with samples the
    // flags also name a colour format and the sample count.
    EXPECT_EQ(target->getFlags(),
              0x500 | TextureRender::COLOR_RGB10A2 | TextureRender::MULTISAMPLE_4);
    ScopedVariable rgb10a2("render_use_rgb10a2", 0);
    // The colour format follows the switch at once, without a restart, while the sample count
    // stays.
    target.reset(render.createTextureRenderScreen(8, 8));
    EXPECT_EQ(target->getFlags(), 0x500 | TextureRender::COLOR_RGBA8 | TextureRender::MULTISAMPLE_4);
}

} // namespace d3d11_render_test

/* The screen grab on windows of their own, with the factory's textures: a multisampled back
 * buffer is resolved before the copy (Direct3D refuses a region copy from it; Wine's runtime
 * resolves such a copy itself, so the resolves are counted at the context).
 */

constexpr int GRAB_CONTEXT_METHODS = 115;
using ResolveFunc = void(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT, ID3D11Resource *,
                                   UINT, DXGI_FORMAT);
// Set after the hook is made and before the render exists, because countResolve() calls through
// it.
ResolveFunc resolve_original;
int resolves;

// Counts the resolve and still carries it out, so the grabbed pixels are the real ones.
void WINAPI countResolve(ID3D11DeviceContext *context, ID3D11Resource *destination,
                         UINT destination_index, ID3D11Resource *source, UINT source_index,
                         DXGI_FORMAT format) {
    resolves++;
    resolve_original(context, destination, destination_index, source, source_index, format);
}

// Built on the null back end's fixture and not on D3D11RenderFixture: the windows of
// D3D11RenderManager bring the device and context used here.
class D3D11ScreenGrab : public NULLBackEndFixture {};

TEST_F(D3D11ScreenGrab, TheGrabOfEveryBackBufferEqualsOpenGLsClear) {
    constexpr int GRAB_SIZE = 64;
    // The components fall on whole bytes (0.2 * 255 = 51, then 102 and 153), so the pixels can be
    // compared exactly, without a tolerance.
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    std::vector<unsigned char> rgba = readOpenGLClear(GRAB_SIZE, GRAB_SIZE, color);
    ASSERT_EQ(rgba.size(), size_t(GRAB_SIZE) * GRAB_SIZE * 4);
    std::vector<unsigned char> reference;
    // Copies three bytes of every four, because the grab is RGB while the OpenGL clear is read
    // with alpha.
    for (size_t i = 0; i < rgba.size(); i += 4)
        reference.insert(reference.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    auto factory = std::make_unique<D3D11RenderManager>();
    ASSERT_EQ(factory->init(), 1);
    engine_globals.render_manager = factory.get();
    for (int flags : {0, App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4}) {
        SCOPED_TRACE(flags);
        std::unique_ptr<App> app(factory->createAppWindow());
        ASSERT_EQ(app->setVideoMode(GRAB_SIZE, GRAB_SIZE, flags, 0), 1);
        Image image;
        resolves = 0;
        {
            // The hook comes after setVideoMode(), which gives the window its context. The render
            // is declared after the hook, so it is destroyed first.
            MethodHook hook(D3D11Ext::getContext(), &ID3D11DeviceContext::ResolveSubresource,
                            reinterpret_cast<const void *>(&countResolve), GRAB_CONTEXT_METHODS);
            resolve_original = hook.original<ResolveFunc>();
            D3D11Render render;
            engine_globals.render = &render;
            const vec4 clear(color[0], color[1], color[2], color[3]);
            render.getState()->clear(RenderState::BUFFER_COLOR, &clear, 1.0f, 0);
            render.grabScreen(image);
            // The render is a local of this block, so the global is cleared before it goes.
            engine_globals.render = nullptr;
        }
        // The plain back buffer is copied without a resolve; the multisampled one takes exactly
        // one.
        EXPECT_EQ(resolves, flags ? 1 : 0);
        EXPECT_EQ(image.getFormat(), int(Image::IMAGE_FORMAT_RGB8));
        ASSERT_EQ(image.getWidth(), GRAB_SIZE);
        const unsigned char *pixels = image.getPixels();
        // A clear gives every pixel the same colour, so this compares colours and byte order but
        // says nothing of the order of the rows; the drawn scene below does that.
        EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + reference.size()), reference);
    }
    // Each window went at the end of its turn of the loop. The global is pointed back at the
    // fixture's factory before this one is freed.
    engine_globals.render_manager = &manager;
    factory.reset();
}

// Turns RGBA into RGB, so 8 bytes become 6. An incomplete pixel at the end is left out.
std::vector<unsigned char> withoutAlpha(const std::vector<unsigned char> &rgba) {
    std::vector<unsigned char> rgb;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    return rgb;
}

// The scene drawn through the window's fixed-function layer and grabbed; RGB rows.
std::vector<unsigned char> grabD3D11Scene(int size, const OpenGLFfpScene &scene) {
    // Needs a window whose video mode is set, as the render is made on that window's device.
    D3D11Render render;
    engine_globals.render = &render;
    RenderState *state = render.getState();
    const vec4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    state->clear(RenderState::BUFFER_COLOR, &zero, 1.0f, 0);
    state->setViewport(0, 0, size, size);
    // Without culling and depth test, the triangle is drawn whatever its winding and depth.
    state->setCullFace(RenderState::CULL_NONE);
    state->setDepthFunc(RenderState::DEPTH_NONE);
    // Puts the states set above in force before the fixed-function layer draws.
    static_cast<D3D11RenderState *>(state)->flushStates();
    mat4 identity;
    identity.setIdentity();
    renderFfpScene(Ffp::get(), size, size, scene, identity);
    Image image;
    render.grabScreen(image);
    engine_globals.render = nullptr;
    // An empty result makes the caller's comparison fail, where bytes of another format could be
    // misread as RGB.
    if (image.getFormat() != int(Image::IMAGE_FORMAT_RGB8))
        return {};
    return std::vector<unsigned char>(image.getPixels(0), image.getPixels(0) + image.getSize());
}

/* The plain window's grab equals the OpenGL back end's grab of the same scene. The 4-sample
 * window's equals OpenGL's resolved 4-sample target within 1 inside. Wine's device places the
 * samples otherwise than OpenGL's target (measured: edge pixels one sample apart), so an edge
 * pixel may differ by the share of one sample of four; a grab of a single sample instead of
 * the mean of four would differ by more.
 */
TEST_F(D3D11ScreenGrab, TheGrabOfADrawnSceneEqualsOpenGLs) {
    constexpr int GRAB_SIZE = 64;
    const OpenGLFfpScene scene = slantedTriangle();
    const std::vector<unsigned char> plain = grabOpenGLFfp(GRAB_SIZE, GRAB_SIZE, scene);
    // This target is read with alpha, unlike the plain OpenGL grab, so the alpha is dropped to
    // compare both with the Direct3D grab.
    const std::vector<unsigned char> resolved = withoutAlpha(drawOpenGLTarget(
        GRAB_SIZE, GRAB_SIZE,
        TextureRender::OWN_COLOR | TextureRender::COLOR_RGBA8 | TextureRender::MULTISAMPLE_4,
        scene));
    ASSERT_EQ(plain.size(), size_t(GRAB_SIZE) * GRAB_SIZE * 3);
    ASSERT_EQ(resolved.size(), plain.size());
    auto factory = std::make_unique<D3D11RenderManager>();
    ASSERT_EQ(factory->init(), 1);
    engine_globals.render_manager = factory.get();
    {
        // Each window has a block of its own, so the plain one is gone before the multisampled one
        // is made.
        std::unique_ptr<App> app(factory->createAppWindow());
        ASSERT_EQ(app->setVideoMode(GRAB_SIZE, GRAB_SIZE, 0, 0), 1);
        EXPECT_EQ(grabD3D11Scene(GRAB_SIZE, scene), plain);
    }
    {
        std::unique_ptr<App> app(factory->createAppWindow());
        ASSERT_EQ(app->setVideoMode(GRAB_SIZE, GRAB_SIZE,
                                    App::VIDEO_RENDERABLE | App::VIDEO_MULTISAMPLE_4, 0),
                  1);
        const std::vector<unsigned char> grab = grabD3D11Scene(GRAB_SIZE, scene);
        ASSERT_EQ(grab.size(), resolved.size());
        // The colour that an edge pixel's allowance is taken from: 255 / 4 + 1 = 64 for red, 64 /
        // 4 + 1 = 17 for green and 0 / 4 + 1 = 1 for blue.
        const int colour[3] = {255, 64, 0};
        int edges = 0, differing_edges = 0;
        for (size_t pixel = 0; pixel < grab.size() / 3; pixel++) {
            // Red is 255 inside the triangle and 0 outside, so a value between them marks a pixel
            // that is partly covered.
            auto partial = [](unsigned char red) { return red != 0 && red != 255; };
            // Either picture can make it an edge: with the samples placed differently, a pixel may
            // be partly covered in one and full or empty in the other.
            bool edge = partial(grab[pixel * 3]) || partial(resolved[pixel * 3]);
            edges += edge;
            for (int channel = 0; channel < 3; channel++) {
                int difference =
                    std::abs(grab[pixel * 3 + channel] - resolved[pixel * 3 + channel]);
                EXPECT_LE(difference, edge ? colour[channel] / 4 + 1 : 1) << pixel;
                // Counted for the report alone; the limit has been checked above.
                differing_edges += edge && difference > 1;
            }
        }
        RecordProperty("differing edge channels", differing_edges);
        // Without a partly covered pixel the wider limit would not have been used at all, and the
        // comparison would show nothing about the samples.
        EXPECT_GT(edges, 0);
    }
    engine_globals.render_manager = &manager;
    factory.reset();
}

namespace d3d11_render_test {

/* The frame's pipeline statistics: the oldest pending query's primitives sent to the
 * rasterizer, taken at the end of a later frame once the device has them. */

HRESULT WINAPI answerNotYet(ID3D11DeviceContext *, ID3D11Asynchronous *, void *, UINT, UINT) {
    // S_FALSE is how GetData() says that the result is not ready yet. The call is not passed on,
    // so the query stays pending.
    return S_FALSE;
}

// One frame draws three triangles and its query is held back; empty frames then follow. The count
// has to become 3 first and 0 after it, which shows that the queries are read in the order they
// were made.
TEST_F(D3D11RenderDevice, TheTriangleCountComesFromTheOldestFrameWithData) {
    D3D11Render &render = makeD3D11();
    D3D11ScriptFfp ffp(render.getState(), 16);
    ASSERT_TRUE(ffp.isReady());
    // Draws the given number of triangles between beginFrame() and endFrame(), so that they fall
    // into one frame's statistics; with 0 the frame is empty.
    auto frame = [&](int triangles) {
        render.beginFrame();
        ffp.bindTarget();
        render.getState()->setViewport(0, 0, 16, 16);
        ffp.setTransform(scriptTransform(16, 16));
        // Half of the 16 by 16 target. Each draw below sends this one triangle again, so three
        // draws count as three primitives.
        const Ffp::Vertex vertices[3] = {{{0, 0, 0.5f}, {}, {255, 255, 255, 255}},
                                         {{16, 0, 0.5f}, {}, {255, 255, 255, 255}},
                                         {{0, 16, 0.5f}, {}, {255, 255, 255, 255}}};
        const unsigned short indices[3] = {0, 1, 2};
        for (int i = 0; i < triangles; i++)
            ffp.renderTriangles(vertices, 3, indices, 3);
        render.endFrame();
    };
    {
        // While the device has no data, nothing is stored.
        MethodHook hook(D3D11Ext::getContext(), &ID3D11DeviceContext::GetData,
                        reinterpret_cast<const void *>(&answerNotYet), GRAB_CONTEXT_METHODS);
        // The hook covers just this frame. When the block ends, its three triangles are still
        // waiting as the oldest query.
        frame(3);
        EXPECT_EQ(render.getPipelineTriangles(), 0);
    }
    // Wine may answer a frame's statistics some frames after the event that finish() waits for;
    // until the oldest query answers, the count stays the last one read.
    auto countOnceAnswered = [&](int expected) {
        // At most eight tries, so a device that gives no answer fails the test and does not hang
        // it. Each empty frame gives the render another chance to read the oldest query.
        for (int i = 0; i < 8; i++) {
            render.getState()->finish();
            frame(0);
            if (render.getPipelineTriangles() == expected)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(countOnceAnswered(3)) << "the frame of three triangles";
    EXPECT_TRUE(countOnceAnswered(0)) << "the empty frames after it";
    // The frames leave the script's target bound, and the context has to be left with nothing
    // bound.
    D3D11Ext::getContext()->OMSetRenderTargets(0, nullptr, nullptr);
}

} // namespace d3d11_render_test
