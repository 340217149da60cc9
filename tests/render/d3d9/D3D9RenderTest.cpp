// The Direct3D 9 render object on a real device of Wine's: what it requires and finds, in the
// order of its log; the GPU from three adapter identities and the vendors' formats, both
// scripted by hooks of the real IDirect3D9's method table before the device is adopted; its
// switches, shader defines and frame textures (made through the null factory, which keeps
// them).

#include "render/d3d9/D3D9Render.h"
#include "image/Image.h"
#include "platform/Ffp.h"
#include "platform/Win32Bridge.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9RenderState.h"
#include "render/d3d9/D3D9Texture.h"
#include "render/d3d9/D3D9Wrapper.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"
#include "tests/render/d3d9/D3D9RenderFixture.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/MethodHook.h"
#include "tests/support/RenderStateScript.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The length of IDirect3D9's method table: three methods of IUnknown and fourteen of its own.
// MethodHook is given it with each hook of that interface.
constexpr int D3D9_METHODS = 17;

/* Scripted answers of the IDirect3D9 object: the adapter's description, and FOURCC or other
 * formats that it refuses or accepts whatever the device says.
 */

const char *scripted_description = nullptr;
// Looked up before the accepted list, so a format in both lists is refused.
std::vector<D3DFORMAT> refused_formats;
// Reported as available without asking the device. This is enough for the tests here because the
// frame textures come from the null factory, and no such texture has to be created on the device.
std::vector<D3DFORMAT> accepted_formats;
// Gets every format asked about, whatever the answer. The tests count entries to see whether the
// render made a check at all.
std::vector<D3DFORMAT> probed_formats;

using GetAdapterIdentifierFunc = HRESULT(WINAPI *)(IDirect3D9 *, UINT, DWORD,
                                                   D3DADAPTER_IDENTIFIER9 *);
// The three originals below and here are stored by SetUp right after each hook is made; the
// replacements call them.
GetAdapterIdentifierFunc identifier_original;

// The real answer is fetched first and only the description is overwritten, so the driver name and
// the other fields stay Wine's. The scripted text is kept as a pointer and read when the render is
// made; snprintf cuts it to the field's size and ends it with a zero.
HRESULT WINAPI scriptAdapterIdentifier(IDirect3D9 *d3d, UINT adapter, DWORD flags,
                                       D3DADAPTER_IDENTIFIER9 *identifier) {
    HRESULT result = identifier_original(d3d, adapter, flags, identifier);
    if (scripted_description)
        snprintf(identifier->Description, sizeof(identifier->Description), "%s",
                 scripted_description);
    return result;
}

using CheckDeviceFormatFunc = HRESULT(WINAPI *)(IDirect3D9 *, UINT, D3DDEVTYPE, D3DFORMAT, DWORD,
                                                D3DRESOURCETYPE, D3DFORMAT);
CheckDeviceFormatFunc format_original;

// Matches by format alone and ignores usage and resource type: refusing D3DFMT_D24S8, for one,
// refuses it for every use that is asked about.
HRESULT WINAPI scriptDeviceFormat(IDirect3D9 *d3d, UINT adapter, D3DDEVTYPE type, D3DFORMAT display,
                                  DWORD usage, D3DRESOURCETYPE resource, D3DFORMAT format) {
    probed_formats.push_back(format);
    if (std::find(refused_formats.begin(), refused_formats.end(), format) != refused_formats.end())
        return D3DERR_NOTAVAILABLE;
    if (std::find(accepted_formats.begin(), accepted_formats.end(), format) !=
        accepted_formats.end())
        return D3D_OK;
    return format_original(d3d, adapter, type, display, usage, resource, format);
}

// The capabilities that D3D9Ext reads, with the vertex shader version lowered when asked.
DWORD scripted_vertex_shader = 0;
// Bits to take out of PrimitiveMiscCaps; 0 leaves the real capabilities as they are.
DWORD scripted_missing_misc_caps = 0;
using GetDeviceCapsFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, D3DCAPS9 *);
GetDeviceCapsFunc caps_original;

// Edits the structure after the device has filled it. A scripted version of 0 keeps the real one.
HRESULT WINAPI scriptDeviceCaps(IDirect3DDevice9 *device, D3DCAPS9 *caps) {
    HRESULT result = caps_original(device, caps);
    if (scripted_vertex_shader)
        caps->VertexShaderVersion = scripted_vertex_shader;
    caps->PrimitiveMiscCaps &= ~scripted_missing_misc_caps;
    return result;
}

// Packs the first four characters with the first in the lowest byte, the form in which vendors'
// formats are passed as a D3DFORMAT. The code must have at least four characters.
D3DFORMAT fourcc(const char *code) {
    return D3DFORMAT(MAKEFOURCC(code[0], code[1], code[2], code[3]));
}

// The hooks of the real objects are set before the device is adopted.
class D3D9RenderDevice : public D3D9RenderFixture {
protected:
    // Sets the hooks but makes no render: a test first fills in its scripted answers and then
    // calls makeD3D9, which is when they are read.
    void SetUp() override {
        D3D9RenderFixture::SetUp();
        identifier_hook = std::make_unique<MethodHook>(
            device->d3d, &IDirect3D9::GetAdapterIdentifier,
            reinterpret_cast<const void *>(&scriptAdapterIdentifier), D3D9_METHODS);
        identifier_original = identifier_hook->original<GetAdapterIdentifierFunc>();
        format_hook = std::make_unique<MethodHook>(
            device->d3d, &IDirect3D9::CheckDeviceFormat,
            reinterpret_cast<const void *>(&scriptDeviceFormat), D3D9_METHODS);
        format_original = format_hook->original<CheckDeviceFormatFunc>();
        // The capabilities are hooked on the device and not on IDirect3D9, so the other table
        // length applies.
        caps_hook = std::make_unique<MethodHook>(device->device, &IDirect3DDevice9::GetDeviceCaps,
                                                 reinterpret_cast<const void *>(&scriptDeviceCaps),
                                                 DEVICE9_METHODS);
        caps_original = caps_hook->original<GetDeviceCapsFunc>();
        // The scripts are globals and would otherwise carry over from the test before.
        scripted_description = nullptr;
        scripted_vertex_shader = 0;
        scripted_missing_misc_caps = 0;
        refused_formats.clear();
        accepted_formats.clear();
        probed_formats.clear();
    }
    // The render and D3D9Ext go while the hooks are still in place. The hooks are then taken out
    // in the reverse of the order they were set, as two of them sit on the same IDirect3D9, and
    // the base restores a device with its own methods.
    void TearDown() override {
        dropD3D9();
        D3D9Ext::shutdown();
        caps_hook.reset();
        format_hook.reset();
        identifier_hook.reset();
        D3D9RenderFixture::TearDown();
    }

    // The messages that begin with "Found", in log order. rfind with position 0 can match only at
    // the start of the line, so it is a prefix test.
    std::vector<std::string> found() const {
        std::vector<std::string> lines;
        for (const std::string &line : log.texts("m")) {
            if (line.rfind("Found", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    // Cuts off whatever precedes ",DIRECT3D9", so that tests compare only the part from the back
    // end's own define on. If that define is missing the whole text is returned, and a comparison
    // then shows it.
    std::string defines() const {
        String text;
        d3d9_render->getShaderDefines(text);
        std::string all = text.get();
        size_t at = all.find(",DIRECT3D9");
        return at == std::string::npos ? all : all.substr(at);
    }

    std::unique_ptr<MethodHook> identifier_hook;
    std::unique_ptr<MethodHook> format_hook;
    std::unique_ptr<MethodHook> caps_hook;
};

TEST_F(D3D9RenderDevice, WinesDeviceIsLoggedInTheOrderOfTheChecks) {
    D3D9Render &render = makeD3D9();
    std::vector<std::string> messages = log.texts("m");
    // The index of a line in the log. A line that is not there counts as one past the end, so a
    // missing first line of a pair fails the comparison.
    auto position = [&](const std::string &line) {
        return std::find(messages.begin(), messages.end(), line) - messages.begin();
    };
    EXPECT_LT(position("Direct3D9 desc:   NVIDIA GeForce GTX 470\n"),
              position("Direct3D9 driver: nvd3dum.dll\n"));
    EXPECT_LT(position("Direct3D9 driver: nvd3dum.dll\n"), position(found()[0]));
    EXPECT_LT(position("Maximum texture units:   16\n"), position("Maximum texture renders: 4\n"));
    // Compared as a whole list, so an extra line, such as one for an ATI feature, fails just as a
    // missing or misplaced one does.
    EXPECT_EQ(found(), (std::vector<std::string>{
                           "Found required D3DPTEXTURECAPS_CUBEMAP\n",
                           "Found required D3DPTEXTURECAPS_VOLUMEMAP\n",
                           "Found required D3DPTADDRESSCAPS_WRAP\n",
                           "Found required D3DPTADDRESSCAPS_CLAMP\n",
                           "Found required D3DCAPS2_CANAUTOGENMIPMAP\n",
                           "Found optional D3DPMISCCAPS_INDEPENDENTWRITEMASKS\n",
                           "Found optional Vertex shader 3.0\n",
                           "Found optional Pixel shader 3.0\n",
                           "Found optional Vertex texture fetch\n",
                           "Found optional HDR blending\n",
                           "Found optional HDR filtering\n",
                           "Found optional NULL texture\n",
                           "Found optional RGB10A2 texture\n",
                           "Found optional DXT texture compression\n",
                           "Found optional ATI texture compression 1\n",
                           "Found optional ATI texture compression 2\n",
                           "Found optional NVIDIA hardware shadow\n",
                           "Found optional NVIDIA alpha to coverage\n",
                       }));
    // Shader model 3.0 instances by itself: ATI's switch is not even asked about.
    EXPECT_EQ(std::count(probed_formats.begin(), probed_formats.end(), fourcc("INST")), 0);
    // Shows that the hook does record vendor formats, so the count of 0 above really means that
    // the question was not asked.
    EXPECT_NE(std::count(probed_formats.begin(), probed_formats.end(), fourcc("ATOC")), 0);
    EXPECT_EQ(render.getAPI(), Render::API_DIRECT3D9);
    EXPECT_EQ(render.getMaxTextureRenders(), 4);
    EXPECT_EQ(render.getMaxTextureUnits(), 16);
    EXPECT_EQ(render.getHardwareShadow(), 1);
    EXPECT_EQ(render.getNVIDIAShadow(), 1);
    // Instancing is on although the INST format was never asked about.
    EXPECT_EQ(render.getInstancing(), 1);
    // Every define brings its own leading comma, and their order is part of the comparison.
    EXPECT_EQ(defines(), ",DIRECT3D9,USE_ALPHA_TO_COVERAGE,HAS_VERTEX_SHADER_2X,"
                         "HAS_PIXEL_SHADER_2X,HAS_VERTEX_SHADER_30,HAS_PIXEL_SHADER_30,"
                         "HAS_VERTEX_TEXTURE_FETCH,HAS_NVIDIA_HARDWARE_SHADOW");
    EXPECT_STREQ(consoleVariable<ConsoleVariableString>("d3d9_render_desc").get()->get(),
                 "NVIDIA GeForce GTX 470");
    EXPECT_STREQ(consoleVariable<ConsoleVariableString>("d3d9_render_driver").get()->get(),
                 "nvd3dum.dll");
    // The message after << is evaluated only when the check fails, so reading element 0 of the
    // list is no problem when the list is empty.
    EXPECT_TRUE(log.texts("we").empty()) << log.texts("we")[0];
}

// A module of the debug runtime's name in the process draws a warning: a copy of one of
// Wine's libraries stands for it.
TEST_F(D3D9RenderDevice, TheDebugRuntimeIsWarnedAbout) {
    const char *dir = getenv("TEST_TMPDIR");
    // Must stop the test here: a std::string cannot be built from a null pointer.
    ASSERT_NE(dir, nullptr);
    std::string copy = std::string(dir) + "/d3d9d.dll";
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/version.dll", copy,
                               std::filesystem::copy_options::overwrite_existing);
    // Wine shows the root of the Unix file system as drive Z, so /tmp/d3d9d.dll becomes
    // Z:\tmp\d3d9d.dll.
    std::string windows_path = "Z:" + copy;
    std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
    // Loaded before the render is made, because the render looks for the module while it is
    // constructed.
    Win32Bridge::Module module = Win32Bridge::load(windows_path.c_str());
    ASSERT_NE(module, nullptr);
    makeD3D9();
    dropD3D9();
    Win32Bridge::free(module);
    // The file is removed only after the module is freed, as it is mapped into the process until
    // then.
    std::filesystem::remove(copy);
    EXPECT_EQ(log.texts("w"), std::vector<std::string>{"Direct3D9 debug runtime detected\n"});
}

// An adapter description and whether it should count as ATI. The flag is 0 or 1 because it also
// serves as the expected number of log lines.
struct AdapterRow {
    const char *description;
    int ati;
};

const AdapterRow ADAPTER_ROWS[] = {
    {"NVIDIA GeForce GTX 470", 0},
    {"AMD Radeon HD 6900 Series", 1},
    {"Intel(R) HD Graphics 4600", 0},
};

// An ATI adapter has alpha to coverage by vendor, said in a line of its own.
TEST_F(D3D9RenderDevice, TheAdapterNamesTheGPU) {
    for (const AdapterRow &row : ADAPTER_ROWS) {
        SCOPED_TRACE(row.description);
        // Has to be set before makeD3D9, which reads the adapter's description.
        scripted_description = row.description;
        D3D9Render &render = makeD3D9();
        // The expected GPU comes from the same lookup that the render class offers. The check for
        // an unknown GPU keeps the comparison from passing merely because neither side recognised
        // the name.
        int gpu = Render::findGPU(row.description);
        EXPECT_FALSE(Render::isUnknownGPU(gpu));
        EXPECT_EQ(render.getGPUName(), gpu);
        std::vector<std::string> messages = log.texts("m");
        std::string renderer = std::string("Renderer: ") + Render::getGPUFamilyName(gpu);
        // Only the beginning of the line is compared; whatever follows the family name is left
        // open.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string &line) {
            return line.rfind(renderer, 0) == 0;
        }));
        EXPECT_EQ(render.isATIAlphaToCoverage(), row.ati);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "Found ATI alpha to coverage\n"),
                  row.ati);
    }
}

TEST_F(D3D9RenderDevice, ShaderModel2ProbesATIInstancingAndSwitchesItOn) {
    // Version 2.0 takes away the vertex shader model that brings instancing with it, which sends
    // the render to the vendor's format instead.
    scripted_vertex_shader = D3DVS_VERSION(2, 0);
    D3D9Render &render = makeD3D9();
    EXPECT_EQ(std::count(probed_formats.begin(), probed_formats.end(), fourcc("INST")), 1);
    std::vector<std::string> lines = found();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Found optional Vertex shader 3.0\n"), 0);
    // Whether the format exists is left to the device. The log line and the switch are expected
    // only when it does.
    if (render.hasFormat(D3D9Render::FORMAT_ATI_INSTANCING)) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Found optional ATI instancing\n"), 1);
        DWORD point_size = 0;
        // ATI's instancing is switched on by writing the FOURCC into the point size state, so the
        // device itself shows whether that was done.
        device->device->GetRenderState(D3DRS_POINTSIZE, &point_size);
        EXPECT_EQ(point_size, DWORD(fourcc("INST")));
    }
    // The prefix covers both the 2X and the 30 define: neither may appear with version 2.0.
    EXPECT_EQ(defines().find("HAS_VERTEX_SHADER"), std::string::npos);
}

// Without FOURCC ATOC an NVIDIA adapter has no alpha to coverage, whatever the switch says;
// without DF24 the fetch-4 switch changes nothing and goes back when the render goes.
TEST_F(D3D9RenderDevice, SwitchesOfMissingFeaturesChangeNothing) {
    refused_formats = {fourcc("ATOC"), fourcc("DF24")};
    // Console variables outlive the render and the test, so both values are saved first and
    // checked or put back at the end.
    auto &alpha_to_coverage =
        consoleVariable<ConsoleVariableBool>("d3d9_render_use_alpha_to_coverage");
    auto &fetch4 = consoleVariable<ConsoleVariableBool>("d3d9_render_use_ati_texture_fetch_4");
    int saved_alpha = *alpha_to_coverage.get();
    int saved_fetch4 = *fetch4.get();
    // Turned on by hand, so that the 0 below can come only from the refused format.
    alpha_to_coverage.set(1);
    D3D9Render &render = makeD3D9();
    EXPECT_EQ(render.getAlphaToCoverage(), 0);
    EXPECT_EQ(defines().find("USE_ALPHA_TO_COVERAGE"), std::string::npos);
    std::string before = defines();
    // Flipped from whatever it was: the result has to be 0 and the defines unchanged in either
    // direction.
    fetch4.set(!saved_fetch4);
    render.restart();
    EXPECT_EQ(render.getTextureFetch4(), 0);
    EXPECT_EQ(defines(), before);
    dropD3D9();
    EXPECT_EQ(*fetch4.get(), saved_fetch4);
    alpha_to_coverage.set(saved_alpha);
}

// A switch of a feature that exists is taken by restart and rebuilds the shaders.
TEST_F(D3D9RenderDevice, ASwitchOfAFoundFeatureChangesTheDefines) {
    auto &alpha_to_coverage =
        consoleVariable<ConsoleVariableBool>("d3d9_render_use_alpha_to_coverage");
    int saved = *alpha_to_coverage.get();
    // Set before the render is made, so the test starts with the feature on whatever an earlier
    // setting was.
    alpha_to_coverage.set(1);
    D3D9Render &render = makeD3D9();
    EXPECT_EQ(render.getAlphaToCoverage(), 1);
    // Changing the variable is only half of it; the render takes the new value over in restart.
    alpha_to_coverage.set(0);
    render.restart();
    EXPECT_EQ(render.getAlphaToCoverage(), 0);
    EXPECT_EQ(defines().find("USE_ALPHA_TO_COVERAGE"), std::string::npos);
    // The render writes its switches back when it goes.
    dropD3D9();
    // Must come after dropD3D9: the render writes its own values back when it goes and would
    // overwrite this one.
    alpha_to_coverage.set(saved);
}

TEST_F(D3D9RenderDevice, AFrameHandsD3D9ExtTheWindowAndBracketsTheScene) {
    makeWindow(32, 16, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_4);
    D3D9Render &render = makeD3D9();
    // Gives D3D9Ext a known sampler value to hold, so that it can be seen to be forgotten below.
    D3D9Ext::setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    render.beginFrame();
    EXPECT_EQ(std::vector<int>(D3D9Ext::getViewport(), D3D9Ext::getViewport() + 4),
              (std::vector<int>{0, 0, 32, 16}));
    EXPECT_EQ(D3D9Ext::getMultisample(), 4);
    // beginFrame drops the held sampler values: the point filter set above is gone and the entry
    // reads as all ones.
    EXPECT_EQ(D3D9Ext::getSamplerState(0, D3DSAMP_MAGFILTER), 0xffffffffu);
    // Inside the scene a second BeginScene is refused.
    EXPECT_EQ(device->device->BeginScene(), D3DERR_INVALIDCALL);
    render.endFrame();
    // Succeeds only if endFrame really closed the scene. The EndScene after it leaves the shared
    // device outside a scene for the next test.
    EXPECT_EQ(device->device->BeginScene(), D3D_OK);
    device->device->EndScene();
}

constexpr int CLAMP9 = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int POINT9 = CLAMP9 | Texture::FILTER_POINT;
constexpr int LINEAR9 = CLAMP9 | Texture::FILTER_LINEAR;
constexpr int DYNAMIC9 = D3D9Texture::USAGE_DYNAMIC;
constexpr int RENDER9 = D3D9Texture::USAGE_RENDER;

// Built once, on the first call, and shared by all the creators that take an image. Its size and
// format are what matter to the tests; nothing here sets its pixels.
const Image &frameImage() {
    static const Image image = [] {
        Image made;
        made.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
        return made;
    }();
    return image;
}

// Wine's device at the default qualities (HDR off, shader quality medium, 10-bit targets on),
// no samples: the creators in the order of their slots, 68 to 104.
struct FrameTextureRow {
    const char *name;
    // A plain function pointer: the lambdas in the table capture nothing and so convert to it. The
    // caller owns the texture that is returned.
    Texture *(*make)(D3D9Render &render);
    int type;
    int format;
    int flags;
};

// Flags are compared whole, so one flag too many fails as well. The alpha fade and light noise
// textures have a filter and no clamp, and only the occluder, environment and colour textures are
// dynamic. RGB10A2 appears where 10-bit targets apply; the screen HDR, occlusion, glow and HDR
// targets are RGBA16F even with HDR off.
const FrameTextureRow FRAME_TEXTURE_ROWS[] = {
    {"occluder", [](D3D9Render &r) { return r.createOccluderTexture(frameImage()); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, DYNAMIC9 | POINT9},
    {"alpha fade", [](D3D9Render &r) { return r.createAlphaFadeTexture(frameImage()); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, Texture::FILTER_POINT},
    {"environment", [](D3D9Render &r) { return r.createEnvironmentTexture(frameImage()); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, DYNAMIC9 | LINEAR9},
    {"light noise", [](D3D9Render &r) { return r.createLightNoiseTexture(frameImage()); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, Texture::FILTER_POINT},
    {"light cube", [](D3D9Render &r) { return r.createLightVCubeTexture(frameImage()); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, LINEAR9},
    {"colour", [](D3D9Render &r) { return r.createColorTexture(frameImage()); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, DYNAMIC9 | LINEAR9},
    {"deferred", [](D3D9Render &r) { return r.createTextureDeferred(8, 8); }, Texture::TEXTURE_2D,
     Texture::FORMAT_RGBA8, RENDER9 | POINT9},
    {"deferred ambient", [](D3D9Render &r) { return r.createTextureDeferredAmbient(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, RENDER9 | POINT9},
    {"deferred light", [](D3D9Render &r) { return r.createTextureDeferredLight(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, RENDER9 | POINT9},
    {"screen LDR", [](D3D9Render &r) { return r.createTextureScreenLDR(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGB10A2, RENDER9 | LINEAR9},
    {"screen HDR", [](D3D9Render &r) { return r.createTextureScreenHDR(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA16F, RENDER9 | LINEAR9},
    {"occlusion sample", [](D3D9Render &r) { return r.createTextureOcclusionSample(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA16F, RENDER9 | POINT9},
    {"occlusion ambient", [](D3D9Render &r) { return r.createTextureOcclusionAmbient(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA16F, RENDER9 | POINT9},
    {"occlusion light", [](D3D9Render &r) { return r.createTextureOcclusionLight(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA16F, RENDER9 | POINT9},
    {"transparent", [](D3D9Render &r) { return r.createTextureTransparent(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, RENDER9 | LINEAR9},
    {"volumetric", [](D3D9Render &r) { return r.createTextureVolumetric(8, 8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8,
     RENDER9 | Texture::CLAMP_BORDER_X | Texture::CLAMP_BORDER_Y | Texture::CLAMP_BORDER_Z |
         Texture::BORDER_WHITE | Texture::FILTER_LINEAR},
    {"glow", [](D3D9Render &r) { return r.createTextureGlow(8, 8); }, Texture::TEXTURE_2D,
     Texture::FORMAT_RGBA16F, RENDER9 | LINEAR9},
    {"DOF", [](D3D9Render &r) { return r.createTextureDOF(8, 8); }, Texture::TEXTURE_2D,
     Texture::FORMAT_RGBA8, RENDER9 | LINEAR9},
    {"HDR", [](D3D9Render &r) { return r.createTextureHDR(8, 8); }, Texture::TEXTURE_2D,
     Texture::FORMAT_RGBA16F, RENDER9 | LINEAR9},
    // The NVIDIA depth texture (DF24 and DF16 are absent): D24, filtered linearly.
    {"shadow depth", [](D3D9Render &r) { return r.createTextureShadowDepthProj(8); },
     Texture::TEXTURE_2D, Texture::FORMAT_D24, RENDER9 | LINEAR9},
    {"shadow colour omni", [](D3D9Render &r) { return r.createTextureShadowColorOmni(8); },
     Texture::TEXTURE_CUBE, Texture::FORMAT_RGBA8, RENDER9 | LINEAR9},
    {"shadow colour", [](D3D9Render &r) { return r.createTextureShadowColorProj(8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, RENDER9 | LINEAR9},
    {"reflection", [](D3D9Render &r) { return r.createTextureReflection2D(8); },
     Texture::TEXTURE_2D, Texture::FORMAT_RGB10A2, RENDER9 | LINEAR9},
    {"reflection cube", [](D3D9Render &r) { return r.createTextureReflectionCube(8); },
     Texture::TEXTURE_CUBE, Texture::FORMAT_RGB10A2, RENDER9 | LINEAR9},
    {"procedural",
     [](D3D9Render &r) { return r.createTextureProcedural(8, 8, Texture::FORMAT_RG16F); },
     Texture::TEXTURE_2D, Texture::FORMAT_RG16F, RENDER9 | LINEAR9},
};

// The same scheme as for the textures, with only the flags to compare. The caller owns the target
// that is returned.
struct FrameTargetRow {
    const char *name;
    TextureRender *(*make)(D3D9Render &render);
    int flags;
};

// The NULL format lets depth-only targets go without a colour buffer.
const FrameTargetRow FRAME_TARGET_ROWS[] = {
    {"deferred", [](D3D9Render &r) { return r.createTextureRenderDeferred(8, 8); }, 0x500},
    {"screen", [](D3D9Render &r) { return r.createTextureRenderScreen(8, 8); }, 0x500},
    {"post", [](D3D9Render &r) { return r.createTextureRenderPost(8, 8); }, 0},
    {"shadow depth", [](D3D9Render &r) { return r.createTextureRenderShadowDepthProj(8); },
     0x80000},
    {"shadow colour omni", [](D3D9Render &r) { return r.createTextureRenderShadowColorOmni(8); },
     0x100},
    {"shadow colour", [](D3D9Render &r) { return r.createTextureRenderShadowColorProj(8); }, 0x100},
    {"reflection", [](D3D9Render &r) { return r.createTextureRenderReflection2D(8); }, 0x500},
    {"reflection cube", [](D3D9Render &r) { return r.createTextureRenderReflectionCube(8); },
     0x500},
    {"procedural", [](D3D9Render &r) { return r.createTextureRenderProcedural(8, 8); }, 0},
};

TEST_F(D3D9RenderDevice, FrameTexturesHaveTheDevicesFormats) {
    D3D9Render &render = makeD3D9();
    for (const FrameTextureRow &row : FRAME_TEXTURE_ROWS) {
        std::unique_ptr<Texture> texture(row.make(render));
        ASSERT_NE(texture, nullptr) << row.name;
        EXPECT_EQ(texture->getType(), row.type) << row.name;
        EXPECT_EQ(texture->getFormat(), row.format) << row.name;
        EXPECT_EQ(texture->getFlags(), row.flags) << row.name;
    }
    for (const FrameTargetRow &row : FRAME_TARGET_ROWS) {
        std::unique_ptr<TextureRender> target(row.make(render));
        ASSERT_NE(target, nullptr) << row.name;
        EXPECT_EQ(target->getFlags(), row.flags) << row.name;
    }
    // Omni lights cast their shadows through colour cubes here.
    EXPECT_EQ(render.createTextureShadowDepthOmni(8), nullptr);
    // Null is the regular answer here, for the depth cube and for its target alike, so code that
    // asks for them has to expect it.
    EXPECT_EQ(render.createTextureRenderShadowDepthOmni(8), nullptr);
    // Masked to the four compression bits: the first three have to be set and FORMAT_ATI has to be
    // clear, while the other flags are not looked at.
    EXPECT_EQ(render.getTextureFlags() & (Texture::FORMAT_DXT | D3D9Texture::ATI1_COMPRESSED |
                                          D3D9Texture::ATI2_COMPRESSED | Texture::FORMAT_ATI),
              Texture::FORMAT_DXT | D3D9Texture::ATI1_COMPRESSED | D3D9Texture::ATI2_COMPRESSED);
}

// The shadow depth map by the depth textures found: ATI's DF24 fetches four samples while the
// switch is on (its default), DF16 alone fetches one.
TEST_F(D3D9RenderDevice, TheShadowDepthMapFollowsTheDepthTexturesFound) {
    // The first row leaves every answer to the device. The other two refuse D24S8 to shut out the
    // NVIDIA depth texture and then offer ATI's formats; in the last row DF24 is left to the
    // device, which does not have it.
    const struct {
        const char *name;
        std::vector<D3DFORMAT> refused;
        std::vector<D3DFORMAT> accepted;
        int format;
        int flags;
    } rows[] = {
        {"NVIDIA", {}, {}, Texture::FORMAT_D24, RENDER9 | LINEAR9},
        {"DF24",
         {D3DFMT_D24S8},
         {fourcc("DF24"), fourcc("DF16")},
         D3D9Texture::FORMAT_D24_ATI,
         RENDER9 | POINT9 | D3D9Texture::USAGE_FETCH4},
        {"DF16", {D3DFMT_D24S8}, {fourcc("DF16")}, D3D9Texture::FORMAT_D16_ATI, RENDER9 | POINT9},
    };
    for (const auto &row : rows) {
        // Assigning replaces both lists, so nothing scripted for one row reaches the next.
        refused_formats = row.refused;
        accepted_formats = row.accepted;
        // A new render for each row, because the formats are probed while it is made. The texture
        // of the previous row is already freed by then, at the end of its pass through the loop.
        D3D9Render &render = makeD3D9();
        std::unique_ptr<Texture> texture(render.createTextureShadowDepthProj(8));
        ASSERT_NE(texture, nullptr) << row.name;
        EXPECT_EQ(texture->getFormat(), row.format) << row.name;
        EXPECT_EQ(texture->getFlags(), row.flags) << row.name;
    }
}

// Without the NULL format a depth-only target carries a small colour buffer.
TEST_F(D3D9RenderDevice, WithoutTheNullFormatDepthTargetsCarryAColourBuffer) {
    refused_formats = {fourcc("NULL")};
    D3D9Render &render = makeD3D9();
    std::unique_ptr<TextureRender> target(render.createTextureRenderShadowDepthProj(8));
    ASSERT_NE(target, nullptr);
    // The same creator gives 0x80000 when the NULL format exists, as the table of targets shows.
    EXPECT_EQ(target->getFlags(), int(TextureRender::COLOR_R5G6B5));
}

/* A missing requirement ends the program, in a child of its own (one such child: the
 * requirements share their path to the fatal log).
 */

TEST(D3D9RenderRequirements, NoDepthTextureEndsTheProgram) {
    // Runs the one test named here in a process of its own, since the fatal log ends the process
    // it happens in.
    ProcessResult child = WineProgram::runChild("WineChildD3D9Render.NoDepthTextures", "");
    EXPECT_NE(child.status, 0) << child.output;
    // The text is what proves the reason: a crash would also give a status other than 0.
    EXPECT_NE(child.output.find("Hardware shadows are not supported"), std::string::npos)
        << child.output;
}

// Has the hooks of its base under another suite name, so that the child can be asked for exactly
// this test.
class WineChildD3D9Render : public D3D9RenderDevice {};

TEST_F(WineChildD3D9Render, NoDepthTextures) {
    // With DF24 absent from Wine's device, these two refusals leave no depth texture to choose.
    refused_formats = {D3DFMT_D24S8, fourcc("DF16")};
    makeD3D9();
    // Reached only if the render accepts the device. The child then ends with a failure status as
    // well, so it is the parent's search for the message that tells the two cases apart.
    ADD_FAILURE() << "the program goes on";
}

// Without independent write masks only the first target's mask reaches the device; the others
// are kept.
TEST_F(D3D9RenderDevice, WithoutIndependentWriteMasksOnlyTheFirstTargetsMaskIsSent) {
    scripted_missing_misc_caps = D3DPMISCCAPS_INDEPENDENTWRITEMASKS;
    D3D9Render &render = makeD3D9();
    EXPECT_EQ(render.hasIndependentWriteMasks(), 0);
    RenderState *state = render.getState();
    // Starts from the default masks, with all channels written, on which the last expectation
    // relies.
    state->restore();
    state->setBufferMask(1, RenderState::BUFFER_RED);
    EXPECT_EQ(state->getBufferMask(1), RenderState::BUFFER_RED);
    // Carries the depth bit along with the colour: only green may show up in the device's colour
    // mask.
    state->setBufferMask(0, RenderState::BUFFER_GREEN | RenderState::BUFFER_DEPTH);
    DWORD first = 0;
    DWORD second = 0;
    device->device->GetRenderState(D3DRS_COLORWRITEENABLE, &first);
    device->device->GetRenderState(D3DRS_COLORWRITEENABLE1, &second);
    EXPECT_EQ(first, DWORD(D3DCOLORWRITEENABLE_GREEN));
    // All four channels: the red-only mask stored for target 1 was not sent.
    EXPECT_EQ(second, DWORD(0xf));
}

/* Alpha to coverage as the render state makes it, an alpha test above 127 with the vendor's
 * switch, on a 4-sample target resolved: 16 bands of alpha 8 to 248. Wine honours both vendors'
 * switches alike; without the switch (a target that D3D9Ext does not take as multisampled) only
 * the alpha test acts. (The OpenGL back end is no reference here: on its surfaceless pixel
 * buffer the same bands come out without any coverage.)
 */
std::vector<unsigned char> drawCoverageBands(IDirect3DDevice9 *d, Render &render, int samples) {
    // Three surfaces: a 4-sample target, a depth surface with the same sample count, which
    // Direct3D 9 demands of a pair used together, and a plain target to resolve into, from which
    // the pixels are read.
    IDirect3DSurface9 *target = D3D9Surface::createTarget(d, 64, 64, D3DMULTISAMPLE_4_SAMPLES);
    IDirect3DSurface9 *depth = nullptr;
    d->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &depth,
                                 nullptr);
    IDirect3DSurface9 *plain = D3D9Surface::createTarget(d, 64, 64);
    std::vector<unsigned char> pixels;
    // If any surface could not be made, nothing is drawn and the result stays empty; the surfaces
    // that do exist are still released below.
    if (target && depth && plain) {
        d->SetRenderTarget(0, target);
        d->SetDepthStencilSurface(depth);
        // This is what D3D9Ext is told, not what the target has, which is 4 samples in either
        // case. 4 lets the render state use the vendor's switch; 0 leaves the alpha test alone on
        // the same target.
        D3D9Ext::setMultisample(samples);
        RenderStateScript script;
        RenderStateStep coverage{RenderStateStep::ALPHA_TO_COVERAGE};
        coverage.a = 1;
        script.push_back(coverage);
        // Each band is 4 pixels wide and as high as the target, so 16 of them fill the 64 columns.
        // Band 7 covers x 28 to 32 with alpha 7 * 16 + 8 = 120 and band 8 covers 32 to 36 with
        // 136, one on each side of 127.
        for (int band = 0; band < 16; band++) {
            RenderStateStep quad{RenderStateStep::QUAD};
            float rect[4] = {float(band * 4), 0.0f, float(band * 4 + 4), 64.0f};
            memcpy(quad.rect, rect, sizeof(rect));
            quad.color[3] = (unsigned char)(band * 16 + 8);
            script.push_back(quad);
        }
        d->BeginScene();
        runRenderStateScript(render.getState(), Ffp::get(), 64, 64,
                             scriptTransform(64, 64, -1.0f / 64, 1.0f / 64), script);
        d->EndScene();
        // Copying from the multisampled to the plain surface resolves the samples into one value
        // per pixel, which is how partial coverage becomes a value between 0 and 255. Both are the
        // same size, so no filter is needed.
        d->StretchRect(target, nullptr, plain, nullptr, D3DTEXF_NONE);
        pixels = D3D9Surface::read(d, plain);
    }
    for (IDirect3DSurface9 *surface : {target, depth, plain}) {
        if (surface)
            surface->Release();
    }
    return pixels;
}

// The green channel of each band's first pixel.
std::vector<int> bandGreens(const std::vector<unsigned char> &pixels) {
    // Four bytes to a pixel with green second: band 8 starts at pixel 32, so its green is byte 32
    // * 4 + 1 = 129. The bands run the full height, so the first row is enough. An empty picture
    // gives an empty list.
    std::vector<int> greens;
    for (int band = 0; band < 16 && !pixels.empty(); band++)
        greens.push_back(pixels[size_t(band * 4) * 4 + 1]);
    return greens;
}

TEST_F(D3D9RenderDevice, AlphaToCoverageHonoursBothVendorsSwitchesOnWine) {
    makeWindow(64, 64, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_4);
    std::vector<std::vector<int>> switched;
    for (const char *description : {"NVIDIA GeForce GTX 470", "AMD Radeon HD 6900 Series"}) {
        // Both descriptions run on the same device; only the render's idea of the vendor changes,
        // and with it the switch it uses.
        scripted_description = description;
        D3D9Render &render = makeD3D9();
        ASSERT_EQ(render.getAlphaToCoverage(), 1) << description;
        switched.push_back(bandGreens(drawCoverageBands(device->device, render, 4)));
        // The draw leaves its own surfaces bound and the coverage states set. Restoring the
        // defaults lets the next render start as the first one did.
        device->restoreDefaults();
    }
    EXPECT_EQ(switched[0], switched[1]);
    // Uses the render left from the last pass of the loop, with no samples reported, so that only
    // the alpha test acts.
    std::vector<int> tested = bandGreens(drawCoverageBands(device->device, *d3d9_render, 0));
    // Has to stop the test, as the loop below reads 16 entries.
    ASSERT_EQ(tested.size(), 16u);
    for (int band = 0; band < 16; band++) {
        int alpha = band * 16 + 8;
        // The step lies between bands 7 and 8: alpha 120 is discarded and 136 is drawn in full.
        EXPECT_EQ(tested[size_t(band)], alpha > 127 ? 255 : 0) << alpha;
        // The switch covers part of a pixel where the alpha test alone covers all of it.
        if (alpha <= 127)
            EXPECT_EQ(switched[0][size_t(band)], 0) << alpha;
    }
    // Band 8 passes the alpha test at 136 but must not cover all the samples, or the switch has
    // had no effect. Band 15, with alpha 248, covers them all.
    EXPECT_LT(switched[0][8], 255) << "the vendor's switch made no coverage";
    EXPECT_EQ(switched[0][15], 255);
}

} // namespace
