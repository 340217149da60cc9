/*
 * Finds out what the Direct3D 9 device can do, and turns the answers into shader defines, feature
 * getters and the formats of the frame's textures. The constructor reads the caps, probes formats
 * and limits, and then builds the render passes. What a getter reports is mostly a device ability
 * combined with a console switch; the switch values in force are copies, refreshed by restart,
 * which also invalidates the shaders built with the old ones. The createTexture functions pick a
 * format and flags and leave the making to the render manager.
 */
#include "render/d3d9/D3D9Render.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "math/Projection.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "platform/Win32Bridge.h"
#include "render/core/RenderManager.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "render/d3d9/D3D9RenderPasses.h"
#include "render/d3d9/D3D9RenderState.h"
#include "render/d3d9/D3D9Texture.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cstring>

namespace {

constexpr int CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int CLAMP_POINT = CLAMP | Texture::FILTER_POINT;
constexpr int CLAMP_LINEAR = CLAMP | Texture::FILTER_LINEAR;
// Images the engine rewrites while they are drawn.
constexpr int DYNAMIC_POINT = D3D9Texture::USAGE_DYNAMIC | CLAMP_POINT;
constexpr int DYNAMIC_LINEAR = D3D9Texture::USAGE_DYNAMIC | CLAMP_LINEAR;
// The frame textures are drawn into.
constexpr int RENDER_POINT = D3D9Texture::USAGE_RENDER | CLAMP_POINT;
constexpr int RENDER_LINEAR = D3D9Texture::USAGE_RENDER | CLAMP_LINEAR;
// Reads outside the texture return white instead of repeating the edge texel.
constexpr int RENDER_WHITE_BORDER = D3D9Texture::USAGE_RENDER | Texture::CLAMP_BORDER_X |
                                    Texture::CLAMP_BORDER_Y | Texture::CLAMP_BORDER_Z |
                                    Texture::BORDER_WHITE | Texture::FILTER_LINEAR;
constexpr int TARGET_D24S8 = TextureRender::DEPTH_24 | TextureRender::DEPTH_STENCIL;

// The vendors' switches travel through render states; INST turns ATI's instancing on.
constexpr DWORD FOURCC_INST = MAKEFOURCC('I', 'N', 'S', 'T');

RenderManager *manager() {
    return engine_globals.render_manager;
}

// Without an App the frame counts as not multisampled.
int appSamples() {
    App *app = App::get();
    return app ? app->getMultisample() : 0;
}

// A console variable of another module, found by name (they exist from program start).
template <class Variable>
Variable *findVariable(const char *name) {
    // A variable of another type gives null, just like a missing one, so callers need a single
    // test.
    return dynamic_cast<Variable *>(ConsoleVariableBase::find(name));
}

// Any nonzero value reads as 1 and a missing variable as 0, so the results can be compared
// directly with the copies in force.
int readSwitch(const char *name) {
    auto *variable = findVariable<ConsoleVariable<int>>(name);
    return variable && *variable->get();
}

void writeSwitch(const char *name, int value) {
    if (auto *variable = findVariable<ConsoleVariable<int>>(name))
        variable->set(value);
}

void writeText(const char *name, const char *value) {
    if (auto *variable = findVariable<ConsoleVariableString>(name))
        variable->set(value);
}

// Holds the arguments of one CheckDeviceFormat call, together with the text logged when it
// succeeds.
struct FormatProbe {
    const char *name; // null: probed without a line of its own
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
};

// In probe order, one per D3D9Render::FORMAT_* flag.
const FormatProbe FORMAT_PROBES[D3D9Render::NUM_FORMATS] = {
    {"Vertex texture fetch", D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R32F},
    {"ATI instancing", 0, D3DRTYPE_SURFACE, D3DFORMAT(FOURCC_INST)},
    {"HDR blending", D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING | D3DUSAGE_RENDERTARGET,
     D3DRTYPE_SURFACE, D3DFMT_A16B16G16R16F},
    {"HDR filtering", D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F},
    {"NULL texture", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
     D3DFORMAT(MAKEFOURCC('N', 'U', 'L', 'L'))},
    {"RGB10A2 texture", D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING | D3DUSAGE_RENDERTARGET,
     D3DRTYPE_SURFACE, D3DFMT_A2B10G10R10},
    {"DXT texture compression", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1},
    {"ATI texture compression 1", 0, D3DRTYPE_TEXTURE, D3DFORMAT(MAKEFOURCC('A', 'T', 'I', '1'))},
    {"ATI texture compression 2", 0, D3DRTYPE_TEXTURE, D3DFORMAT(MAKEFOURCC('A', 'T', 'I', '2'))},
    {"ATI texture fetch 4", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
     D3DFORMAT(MAKEFOURCC('D', 'F', '2', '4'))},
    {"ATI hardware shadow", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
     D3DFORMAT(MAKEFOURCC('D', 'F', '1', '6'))},
    {nullptr, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFORMAT(MAKEFOURCC('D', 'F', '2', '4'))},
    {"NVIDIA hardware shadow", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8},
    {"NVIDIA alpha to coverage", 0, D3DRTYPE_SURFACE, D3DFORMAT(MAKEFOURCC('A', 'T', 'O', 'C'))},
};

// Meant for one capability bit at a time; with several bits in cap, a single one present would
// pass the test.
void requireCap(DWORD caps, DWORD cap, const char *name) {
    if ((caps & cap) == 0)
        Log::fatal("D3D9Render::require_extension(): required extension %s is not supported\n",
                   name);
    Log::message("Found required %s\n", name);
}

// The optional shader model line: 3.0 and above, or above 2.0.
int logShaderVersion(DWORD version, DWORD version_2_0, DWORD version_3_0, const char *stage) {
    // The version words carry the major number above the minor, so plain comparison orders them.
    // Vertex and pixel versions have different high words, so each stage must be compared with
    // limits from its own macro. A 3.0 device also returns 1, as it is above 2.0.
    if (version >= version_3_0)
        Log::message("Found optional %s shader 3.0\n", stage);
    else if (version > version_2_0)
        Log::message("Found optional %s shader 2.x\n", stage);
    return version > version_2_0;
}

} // namespace

// The order matters. check_caps sets vertex_shader_30, which probe_formats reads to decide whether
// to probe for instancing, and both results decide whether bone_data is needed. The passes come
// after the probes because they receive this object and may ask it about the device.
D3D9Render::D3D9Render() {
    setD3D9Projection();
    if (D3D9Ext::getDevice() == nullptr)
        Log::fatal("D3D9Render::D3D9Render(): device is NULL\n");
    identify_gpu();
    log_adapter();
    check_caps();
    probe_formats();
    check_limits();
    state = new D3D9RenderState(this);
    renderer = new D3D9RenderRenderer(this);
    lights = new D3D9RenderLights(this);
    post = new D3D9RenderPost(this);
    renderer->init();
    lights->init();
    // The empty parentheses zero the arrays, so nothing reads indeterminate bytes before the first
    // instances are written.
    instance_data = new unsigned char[INSTANCE_DATA_SIZE]();
    instance_values = new int[MAX_INSTANCES]();
    // Bone data is kept where the device can instance, by shader model 3.0 or by the probed
    // format. The switch is left out of the test, so turning instancing on later finds the memory
    // in place.
    if (vertex_shader_30 || formats[FORMAT_ATI_INSTANCING])
        bone_data = new unsigned char[BONE_DATA_SIZE]();
    // Loading first makes the copies equal to the variables, so the restart below finds no change
    // and invalidates no shaders.
    load_switches();
    restart();
    Log::message("\n");
}

D3D9Render::~D3D9Render() {
    delete[] instance_data;
    delete[] instance_values;
    delete[] bone_data;
    save_switches();
}

/* Construction.
 */

// The system's description may name only the vendor; the adapter's then tells the family.
void D3D9Render::identify_gpu() {
    // A family already recognised is kept; the adapter's description is consulted just for the
    // unknown values.
    if (isUnknownGPU(gpu))
        gpu = findGPU(D3D9Ext::getAdapterIdentifier()->Description);
    if (gpu == GPU_UNKNOWN)
        Log::error("D3D9Render::D3D9Render(): Unknown GPU\n");
    else if (gpu == ATI_UNKNOWN)
        Log::error("D3D9Render::D3D9Render(): Unknown ATI GPU\n");
    else if (gpu == NVIDIA_UNKNOWN)
        Log::error("D3D9Render::D3D9Render(): Unknown NVidia GPU\n");
    else
        Log::message("Renderer: %s %dMB\n", getGPUFamilyName(gpu), gpu_memory);
}

void D3D9Render::log_adapter() const {
    const D3DADAPTER_IDENTIFIER9 *identifier = D3D9Ext::getAdapterIdentifier();
    Log::message("Direct3D9 desc:   %s\n", identifier->Description);
    Log::message("Direct3D9 driver: %s\n", identifier->Driver);
    if (Win32Bridge::getModule("d3d9d.dll"))
        Log::warning("Direct3D9 debug runtime detected\n");
    // Publishes the adapter's strings as console variables; a variable that doesn't exist is
    // passed over.
    writeText("d3d9_render_desc", identifier->Description);
    writeText("d3d9_render_driver", identifier->Driver);
}

// The first part covers what the renderer can't do without and ends in a fatal error if it is
// missing. The rest records optional abilities as flags, which the getters and getShaderDefines
// consult later.
void D3D9Render::check_caps() {
    const D3DCAPS9 &caps = *D3D9Ext::getCaps();
    requireCap(caps.TextureCaps, D3DPTEXTURECAPS_CUBEMAP, "D3DPTEXTURECAPS_CUBEMAP");
    requireCap(caps.TextureCaps, D3DPTEXTURECAPS_VOLUMEMAP, "D3DPTEXTURECAPS_VOLUMEMAP");
    requireCap(caps.TextureAddressCaps, D3DPTADDRESSCAPS_WRAP, "D3DPTADDRESSCAPS_WRAP");
    requireCap(caps.TextureAddressCaps, D3DPTADDRESSCAPS_CLAMP, "D3DPTADDRESSCAPS_CLAMP");
    requireCap(caps.Caps2, D3DCAPS2_CANAUTOGENMIPMAP, "D3DCAPS2_CANAUTOGENMIPMAP");
    if (caps.VertexShaderVersion < D3DVS_VERSION(2, 0))
        Log::fatal("Vertex shader 2.0 is not supported\n");
    if (caps.PixelShaderVersion < D3DPS_VERSION(2, 0))
        Log::fatal("Pixel shader 2.0 is not supported\n");
    // The comparison turns the masked bit into 0 or 1.
    independent_write_masks = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_INDEPENDENTWRITEMASKS) != 0;
    if (independent_write_masks)
        Log::message("Found optional D3DPMISCCAPS_INDEPENDENTWRITEMASKS\n");
    vertex_shader_2x = logShaderVersion(caps.VertexShaderVersion, D3DVS_VERSION(2, 0),
                                        D3DVS_VERSION(3, 0), "Vertex");
    // Kept apart from vertex_shader_2x, which is set for a 3.0 device as well.
    vertex_shader_30 = caps.VertexShaderVersion >= D3DVS_VERSION(3, 0);
    pixel_shader_2x = logShaderVersion(caps.PixelShaderVersion, D3DPS_VERSION(2, 0),
                                       D3DPS_VERSION(3, 0), "Pixel");
    pixel_shader_30 = caps.PixelShaderVersion >= D3DPS_VERSION(3, 0);
}

void D3D9Render::probe_formats() {
    const D3DCAPS9 &caps = *D3D9Ext::getCaps();
    IDirect3D9 *d3d = D3D9Ext::getD3D();
    D3DFORMAT display = D3D9Ext::getDisplayMode()->Format;
    for (int i = 0; i < NUM_FORMATS; i++) {
        // Shader model 3.0 instances by itself; alpha to coverage is probed after ATI's.
        if ((i == FORMAT_ATI_INSTANCING && vertex_shader_30) ||
            i == FORMAT_NVIDIA_ALPHA_TO_COVERAGE)
            continue;
        const FormatProbe &probe = FORMAT_PROBES[i];
        // Vendor features are asked for as if they were surface or texture formats: the driver
        // accepts the four-character code when it supports the feature. The display format is part
        // of the question, so the answers hold for the current display mode.
        formats[i] = SUCCEEDED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, display,
                                                      probe.usage, probe.type, probe.format));
        if (formats[i] && probe.name)
            Log::message("Found optional %s\n", probe.name);
    }
    // The probe only tells that instancing exists; this render state turns it on. beginFrame sets
    // it again, since other code may have changed the state by then.
    if (formats[FORMAT_ATI_INSTANCING])
        D3D9Ext::getDevice()->SetRenderState(D3DRS_POINTSIZE, FOURCC_INST);
    // One of the two depth texture kinds is enough. createTextureShadowDepthProj relies on this to
    // have a format to choose.
    if (!formats[FORMAT_ATI_SHADOW] && !formats[FORMAT_NVIDIA_SHADOW])
        Log::fatal("Hardware shadows are not supported\n");
    // Taken from the GPU's vendor, as no probe is made for it.
    ati_alpha_to_coverage = isATI();
    if (ati_alpha_to_coverage)
        Log::message("Found ATI alpha to coverage\n");
    const FormatProbe &atoc = FORMAT_PROBES[FORMAT_NVIDIA_ALPHA_TO_COVERAGE];
    // A reference, so the assignment below stores straight into the formats array.
    int &nvidia = formats[FORMAT_NVIDIA_ALPHA_TO_COVERAGE];
    nvidia = SUCCEEDED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, display,
                                              atoc.usage, atoc.type, atoc.format));
    if (nvidia)
        Log::message("Found optional %s\n", atoc.name);
}

void D3D9Render::check_limits() {
    const D3DCAPS9 &caps = *D3D9Ext::getCaps();
    // The smaller side is taken so that a square texture of this size fits: 8192 by 4096 gives
    // 4096.
    max_texture_size = int(caps.MaxTextureWidth < caps.MaxTextureHeight ? caps.MaxTextureWidth
                                                                        : caps.MaxTextureHeight);
    max_texture_renders = int(caps.NumSimultaneousRTs);
    if (max_texture_renders < MIN_TEXTURE_RENDERS)
        Log::fatal("D3D9Render::D3D9Render(): required number of buffers %d is not supported\n",
                   int(MIN_TEXTURE_RENDERS));
    // The 3.0 slot counts are zero on devices without that shader model. Vertex programs then fall
    // back to 256 instructions and pixel programs to the count in the 2.0 caps.
    vertex_instructions =
        caps.MaxVertexShader30InstructionSlots ? int(caps.MaxVertexShader30InstructionSlots) : 256;
    pixel_instructions = caps.MaxPixelShader30InstructionSlots
                             ? int(caps.MaxPixelShader30InstructionSlots)
                             : int(caps.PS20Caps.NumInstructionSlots);
    Log::message("Vertex instructions:     %d\n", vertex_instructions);
    Log::message("Pixel instructions:      %d\n", pixel_instructions);
    Log::message("Maximum texture size:    %d\n", max_texture_size);
    Log::message("Maximum texture units:   %d\n", int(TEXTURE_UNITS));
    Log::message("Maximum texture renders: %d\n", max_texture_renders);
}

/* The switches.
 */

int D3D9Render::switches_changed() const {
    // Each row pairs a device ability with the value in force and the variable that may differ
    // from it.
    const struct {
        int present;
        int applied;
        const char *name;
    } switches[] = {
        {vertex_shader_30 || formats[FORMAT_ATI_INSTANCING], use_instancing,
         "d3d9_render_use_instancing"},
        {ati_alpha_to_coverage || isNVIDIAAlphaToCoverage(), use_alpha_to_coverage,
         "d3d9_render_use_alpha_to_coverage"},
        {formats[FORMAT_ATI_FETCH4], use_ati_texture_fetch_4,
         "d3d9_render_use_ati_texture_fetch_4"},
        {formats[FORMAT_NVIDIA_SHADOW], use_nvidia_hardware_shadow,
         "d3d9_render_use_nvidia_hardware_shadow"},
    };
    for (const auto &entry : switches) {
        // A switch for something the device lacks is ignored; otherwise flipping it would rebuild
        // every shader for no effect.
        if (entry.present && entry.applied != readSwitch(entry.name))
            return 1;
    }
    return 0;
}

// Values are read even for missing features. The getters combine them with the device's abilities,
// so a switch left on does no more than permit.
void D3D9Render::load_switches() {
    use_instancing = readSwitch("d3d9_render_use_instancing");
    use_alpha_to_coverage = readSwitch("d3d9_render_use_alpha_to_coverage");
    use_ati_texture_fetch_4 = readSwitch("d3d9_render_use_ati_texture_fetch_4");
    use_nvidia_hardware_shadow = readSwitch("d3d9_render_use_nvidia_hardware_shadow");
}

// Writes the values in force, so a change that no restart has picked up is replaced by the old
// value.
void D3D9Render::save_switches() const {
    writeSwitch("d3d9_render_use_instancing", use_instancing);
    writeSwitch("d3d9_render_use_alpha_to_coverage", use_alpha_to_coverage);
    writeSwitch("d3d9_render_use_ati_texture_fetch_4", use_ati_texture_fetch_4);
    writeSwitch("d3d9_render_use_nvidia_hardware_shadow", use_nvidia_hardware_shadow);
}

// The switches decide the shader defines, so a change rebuilds every shader.
void D3D9Render::restart() {
    // The new values must be loaded before the shaders are invalidated, because getShaderDefines
    // reads the copies. The base restart runs in either case, and last, so it already sees the new
    // settings.
    if (switches_changed()) {
        load_switches();
        invalidate_shaders();
    }
    Render::restart();
}

/* What the device can do.
 */

int D3D9Render::getInstancing() const {
    return (vertex_shader_30 || formats[FORMAT_ATI_INSTANCING]) && use_instancing;
}

// No switch is involved: shadows are required, and a switch merely chooses between the two kinds
// of depth texture.
int D3D9Render::getHardwareShadow() const {
    return formats[FORMAT_ATI_SHADOW] || formats[FORMAT_NVIDIA_SHADOW];
}

int D3D9Render::getAlphaToCoverage() const {
    return (ati_alpha_to_coverage || isNVIDIAAlphaToCoverage()) && use_alpha_to_coverage;
}

int D3D9Render::getTextureFetch4() const {
    return formats[FORMAT_ATI_FETCH4] && use_ati_texture_fetch_4;
}

// Where both vendors' depth textures exist, the switch chooses NVIDIA's.
int D3D9Render::getNVIDIAShadow() const {
    // With the NVIDIA format alone the answer is 1 whatever the switch says; with both formats the
    // switch decides; without it the answer is 0.
    if (!formats[FORMAT_NVIDIA_SHADOW])
        return 0;
    return !formats[FORMAT_ATI_SHADOW] || use_nvidia_hardware_shadow;
}

// Adds the compressed formats the device reads to the base flags.
int D3D9Render::getTextureFlags() const {
    int flags = Render::getTextureFlags();
    if (formats[FORMAT_DXT])
        flags |= Texture::FORMAT_DXT;
    if (formats[FORMAT_ATI1])
        flags |= D3D9Texture::ATI1_COMPRESSED;
    if (formats[FORMAT_ATI2])
        flags |= D3D9Texture::ATI2_COMPRESSED;
    return flags;
}

// Every define begins with a comma because it is appended to the list the base class started. A
// 3.0 device gets the 2X define as well as the 30 one, so shaders should test for the higher model
// first. Both shadow defines can appear together when the device has both formats and the switch
// favours the NVIDIA one.
void D3D9Render::getShaderDefines(String &defines) const {
    Render::getShaderDefines(defines);
    defines += ",DIRECT3D9";
    const struct {
        int on;
        const char *define;
    } features[] = {
        {getAlphaToCoverage(), ",USE_ALPHA_TO_COVERAGE"},
        {getTextureFetch4(), ",USE_ATI_TEXTURE_FETCH4"},
        {vertex_shader_2x, ",HAS_VERTEX_SHADER_2X"},
        {pixel_shader_2x, ",HAS_PIXEL_SHADER_2X"},
        {vertex_shader_30, ",HAS_VERTEX_SHADER_30"},
        {pixel_shader_30, ",HAS_PIXEL_SHADER_30"},
        {formats[FORMAT_VERTEX_TEXTURE], ",HAS_VERTEX_TEXTURE_FETCH"},
        {formats[FORMAT_ATI_SHADOW], ",HAS_ATI_HARDWARE_SHADOW"},
        {getNVIDIAShadow(), ",HAS_NVIDIA_HARDWARE_SHADOW"},
    };
    for (const auto &feature : features) {
        if (feature.on)
            defines += feature.define;
    }
}

/* The frame.
 */

// Whatever drew between frames may have changed the device's states behind D3D9Ext's cache.
void D3D9Render::beginFrame() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (App *app = App::get()) {
        D3D9Ext::setMultisample(app->getMultisample());
        D3D9Ext::setViewport(0, 0, app->getWidth(), app->getHeight());
    }
    // Forgetting the cached sampler states makes later requests reach the device again instead of
    // being skipped as unchanged.
    D3D9Ext::clearSamplerStates();
    if (device && formats[FORMAT_ATI_INSTANCING])
        device->SetRenderState(D3DRS_POINTSIZE, FOURCC_INST);
    // The scene opens before the base class begins its frame and, in endFrame, closes after the
    // base has finished, so whatever the base draws falls inside it.
    if (device)
        device->BeginScene();
    Render::beginFrame();
}

void D3D9Render::endFrame() {
    Render::endFrame();
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->EndScene();
}

// The frame travels through a temporary RGBA8 texture of the window's size, which is deleted at
// the end. The image is cleared before anything can fail, so a missing App or texture leaves it
// empty. Alpha is dropped by the conversion to RGB8, which is done when the read succeeds.
void D3D9Render::grabScreen(Image &image) {
    App *app = App::get();
    Texture *texture = app && manager()
                           ? manager()->createTexture2D(app->getWidth(), app->getHeight(),
                                                        Texture::FORMAT_RGBA8, RENDER_POINT)
                           : nullptr;
    image.clear();
    if (texture == nullptr)
        return;
    texture->copy2D(0, 0, 0, 0, app->getWidth(), app->getHeight());
    if (texture->getImage(image))
        image.convertToFormat(Image::IMAGE_FORMAT_RGB8);
    delete texture;
}

/* Built-in textures.
 */

Texture *D3D9Render::createOccluderTexture(const Image &image) {
    return manager()->createTexture(image, DYNAMIC_POINT);
}

// Like the light noise texture, this one has no clamp flags and no dynamic usage.
Texture *D3D9Render::createAlphaFadeTexture(const Image &image) {
    return manager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *D3D9Render::createEnvironmentTexture(const Image &image) {
    return manager()->createTexture(image, DYNAMIC_LINEAR);
}

Texture *D3D9Render::createLightNoiseTexture(const Image &image) {
    return manager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *D3D9Render::createLightVCubeTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP_LINEAR);
}

Texture *D3D9Render::createColorTexture(const Image &image) {
    return manager()->createTexture(image, DYNAMIC_LINEAR);
}

/* Frame textures.
 */

int D3D9Render::use_rgb10a2() const {
    // The variable is read at each call and is not among the tracked switches, so a change affects
    // the textures created after it.
    return formats[FORMAT_RGB10A2] && readSwitch("render_use_rgb10a2");
}

// Half floats keep values above 1, which 8-bit channels would cut off.
int D3D9Render::hdr_format() const {
    return getHDR() ? Texture::FORMAT_RGBA16F : Texture::FORMAT_RGBA8;
}

// Translucent shadows need more than 8 bits; ATI's cards before the R600 filter no half floats.
int D3D9Render::shadow_color_format() const {
    if (!getTranslucent())
        return Texture::FORMAT_RGBA8;
    // The comparison relies on the GPU values being ordered by age within the vendor; the isATI
    // test keeps other vendors' values out of it.
    return isATI() && getGPUName() < ATI_R600 ? Texture::FORMAT_RGBA16 : Texture::FORMAT_RGBA16F;
}

// HDR takes precedence. Otherwise RGB10A2 gives colour two more bits per channel in the same 32
// bits as RGBA8, at the cost of alpha, which keeps 2 bits.
int D3D9Render::reflection_format() const {
    if (getHDR())
        return Texture::FORMAT_RGBA16F;
    return use_rgb10a2() ? Texture::FORMAT_RGB10A2 : Texture::FORMAT_RGBA8;
}

Texture *D3D9Render::createTextureDeferred(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, RENDER_POINT);
}

Texture *D3D9Render::createTextureDeferredAmbient(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, RENDER_POINT);
}

// Unlike the other deferred textures, this one follows the HDR setting.
Texture *D3D9Render::createTextureDeferredLight(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), RENDER_POINT);
}

TextureRender *D3D9Render::createTextureRenderDeferred(int width, int height) {
    return manager()->createTextureRender2D(width, height, TARGET_D24S8);
}

// A multisampled frame draws into a colour buffer of as many samples.
TextureRender *D3D9Render::createTextureRenderScreen(int width, int height) {
    // Zero samples leave the flags at depth and stencil alone, with no colour buffer of its own.
    int samples = Texture::getSampleFlag(appSamples(), TextureRender::MULTISAMPLE_2);
    int flags = TARGET_D24S8;
    if (samples) {
        // The tests run in the same order as in reflection_format: HDR, then 10 bits, then 8.
        int color = getHDR()        ? TextureRender::COLOR_RGBA16F
                    : use_rgb10a2() ? TextureRender::COLOR_RGB10A2
                                    : TextureRender::COLOR_RGBA8;
        flags |= color | samples;
    }
    return manager()->createTextureRender2D(width, height, flags);
}

Texture *D3D9Render::createTextureScreenLDR(int width, int height) {
    int format = use_rgb10a2() ? Texture::FORMAT_RGB10A2 : Texture::FORMAT_RGBA8;
    return manager()->createTexture2D(width, height, format, RENDER_LINEAR);
}

Texture *D3D9Render::createTextureScreenHDR(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_LINEAR);
}

Texture *D3D9Render::createTextureOcclusionSample(int width, int height) {
    // Shader level 2 gets full floats, 128 bits a texel instead of 64.
    int format = getShaders() == 2 ? Texture::FORMAT_RGBA32F : Texture::FORMAT_RGBA16F;
    return manager()->createTexture2D(width, height, format, RENDER_POINT);
}

Texture *D3D9Render::createTextureOcclusionAmbient(int width, int height) {
    // The two formats are both 64 bits a texel, so level 2 trades two channels for precision
    // without using more memory.
    int format = getShaders() == 2 ? Texture::FORMAT_RG32F : Texture::FORMAT_RGBA16F;
    return manager()->createTexture2D(width, height, format, RENDER_POINT);
}

Texture *D3D9Render::createTextureOcclusionLight(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_POINT);
}

Texture *D3D9Render::createTextureTransparent(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), RENDER_LINEAR);
}

// The white border makes samples beyond the edge read as 1 rather than smear the last texel
// outwards.
Texture *D3D9Render::createTextureVolumetric(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, RENDER_WHITE_BORDER);
}

Texture *D3D9Render::createTextureGlow(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_LINEAR);
}

Texture *D3D9Render::createTextureDOF(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), RENDER_LINEAR);
}

Texture *D3D9Render::createTextureHDR(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_LINEAR);
}

// No flags, so neither a depth buffer nor a colour buffer is requested.
TextureRender *D3D9Render::createTextureRenderPost(int width, int height) {
    return manager()->createTextureRender2D(width, height, 0);
}

// Omni lights cast their shadows through colour cubes here.
Texture *D3D9Render::createTextureShadowDepthOmni(int) {
    return nullptr;
}

// NVIDIA's depth texture filters linearly; the ATI formats are fetched point by point, DF24 four
// samples at once where the switch allows.
Texture *D3D9Render::createTextureShadowDepthProj(int size) {
    // The formats are tried in order of preference. If the switch turned the NVIDIA one down,
    // FORMAT_ATI_SHADOW is set, so a later branch still returns a texture.
    if (getNVIDIAShadow())
        return manager()->createTexture2D(size, size, Texture::FORMAT_D24, RENDER_LINEAR);
    if (formats[FORMAT_DF24]) {
        int fetch4 = getTextureFetch4() ? D3D9Texture::USAGE_FETCH4 : 0;
        return manager()->createTexture2D(size, size, D3D9Texture::FORMAT_D24_ATI,
                                          RENDER_POINT | fetch4);
    }
    if (formats[FORMAT_ATI_SHADOW])
        return manager()->createTexture2D(size, size, D3D9Texture::FORMAT_D16_ATI, RENDER_POINT);
    return nullptr;
}

// Null to match createTextureShadowDepthOmni, which makes no depth texture to draw into.
TextureRender *D3D9Render::createTextureRenderShadowDepthOmni(int) {
    return nullptr;
}

// Depth alone: without the NULL format a small colour buffer must be bound beside it.
TextureRender *D3D9Render::createTextureRenderShadowDepthProj(int size) {
    int flags =
        formats[FORMAT_NULL_TEXTURE] ? TextureRender::COLOR_NULL : TextureRender::COLOR_R5G6B5;
    return manager()->createTextureRender2D(size, size, flags);
}

// The cube's faces are square, so the one size also fits the flat depth buffer of
// createTextureRenderShadowColorOmni.
Texture *D3D9Render::createTextureShadowColorOmni(int size) {
    return manager()->createTextureCube(size, size, shadow_color_format(), RENDER_LINEAR);
}

Texture *D3D9Render::createTextureShadowColorProj(int size) {
    return manager()->createTexture2D(size, size, shadow_color_format(), RENDER_LINEAR);
}

// Depth without stencil. A cube face is bound as an ordinary 2D surface in Direct3D 9, so a 2D
// depth buffer of the same size serves for it.
TextureRender *D3D9Render::createTextureRenderShadowColorOmni(int size) {
    return manager()->createTextureRender2D(size, size, TextureRender::DEPTH_24);
}

TextureRender *D3D9Render::createTextureRenderShadowColorProj(int size) {
    return createTextureRenderShadowColorOmni(size);
}

Texture *D3D9Render::createTextureReflection2D(int size) {
    return manager()->createTexture2D(size, size, reflection_format(), RENDER_LINEAR);
}

Texture *D3D9Render::createTextureReflectionCube(int size) {
    return manager()->createTextureCube(size, size, reflection_format(), RENDER_LINEAR);
}

TextureRender *D3D9Render::createTextureRenderReflection2D(int size) {
    return manager()->createTextureRender2D(size, size, TARGET_D24S8);
}

// A face of the reflection cube has the same needs as a flat reflection of that size, so the 2D
// version is reused, stencil included.
TextureRender *D3D9Render::createTextureRenderReflectionCube(int size) {
    return createTextureRenderReflection2D(size);
}

// The caller picks the format; the flags make the texture a clamped, linearly filtered render
// target.
Texture *D3D9Render::createTextureProcedural(int width, int height, int format) {
    return manager()->createTexture2D(width, height, format, RENDER_LINEAR);
}

// Drawn without depth, as the post-processing targets are.
TextureRender *D3D9Render::createTextureRenderProcedural(int width, int height) {
    return manager()->createTextureRender2D(width, height, 0);
}
