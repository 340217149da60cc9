/*
 * Fits the general renderer to a Direct3D 11 device. Construction identifies the adapter and its
 * feature level, makes the helper objects and the instance and bone arrays, and reads the console
 * switches. From then on the use...() methods call a feature usable only when the device has it
 * and its switch is on, and their answers become shader defines. restart() compares the switches
 * with the console and applies changes. A pipeline statistics query brackets each frame, and the
 * create...() methods choose format, filter and sample count for the frame's textures from the
 * current settings.
 */
#include "render/d3d11/D3D11Render.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "math/Projection.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Query.h"
#include "render/d3d11/D3D11RenderPasses.h"
#include "render/d3d11/D3D11RenderState.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cstring>

namespace {

constexpr int CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int RENDER = D3D11Texture::USAGE_RENDER;
constexpr int RENDER_POINT = RENDER | CLAMP | Texture::FILTER_POINT;
constexpr int RENDER_LINEAR = RENDER | CLAMP | Texture::FILTER_LINEAR;
constexpr int RENDER_COMPARE = RENDER_LINEAR | Texture::DEPTH_COMPARE;
constexpr int WHITE_BORDER_LINEAR = Texture::CLAMP_BORDER_X | Texture::CLAMP_BORDER_Y |
                                    Texture::CLAMP_BORDER_Z | Texture::BORDER_WHITE |
                                    Texture::FILTER_LINEAR;
constexpr int TARGET_D24S8 = TextureRender::DEPTH_24 | TextureRender::DEPTH_STENCIL;
constexpr int TARGET_D32FS8 = TextureRender::DEPTH_32F | TextureRender::DEPTH_STENCIL;
// The adapter's description: 128 UTF-16 units.
constexpr int DESCRIPTION_SIZE = 128;

// Indexed like switches[], so the order must stay that of the USE_ constants and of the table in
// switches_changed().
const char *const SWITCH_NAMES[D3D11Render::NUM_SWITCHES] = {
    "d3d11_render_use_instancing",         "d3d11_render_use_transforming",
    "d3d11_render_use_tessellation",       "d3d11_render_use_feature_level_11",
    "d3d11_render_use_feature_level_101",  "d3d11_render_use_compute_shader_10",
    "d3d11_render_use_compute_shader_11",  "d3d11_render_use_alpha_test_level_101",
};

// May be null; restart() and grabScreen() test for it, while the create...() methods need the
// manager to exist.
RenderManager *manager() {
    return engine_globals.render_manager;
}

int appSamples() {
    App *app = App::get();
    return app ? app->getMultisample() : 0;
}

// A console variable of another module, found by name (they exist from program start).
ConsoleVariable<int> *findSwitch(const char *name) {
    // The cast gives null for a missing variable and for one of another type. readSwitch() then
    // reads 0 and save_switches() passes over it.
    return dynamic_cast<ConsoleVariable<int> *>(ConsoleVariableBase::find(name));
}

int readSwitch(const char *name) {
    ConsoleVariable<int> *variable = findSwitch(name);
    return variable && *variable->get();
}

// A view of the view's samples resolved into a texture of one sample; null when the view has
// one sample already (or the resolved texture can't be made).
ID3D11RenderTargetView *resolveView(ID3D11RenderTargetView *view) {
    ID3D11Resource *resource = nullptr;
    // GetResource adds a reference, which the Release at the end gives back on every path.
    view->GetResource(&resource);
    auto *source = static_cast<ID3D11Texture2D *>(resource);
    D3D11_TEXTURE2D_DESC desc = {};
    source->GetDesc(&desc);
    ID3D11Texture2D *resolved = nullptr;
    ID3D11RenderTargetView *resolved_view = nullptr;
    if (desc.SampleDesc.Count > 1) {
        // The source's size and format are kept, since the resolve needs matching ones. The sample
        // count, usage and flags are replaced to give a plain render target.
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        desc.CPUAccessFlags = desc.MiscFlags = 0;
        ID3D11Device *device = D3D11Ext::getDevice();
        if (SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &resolved))) {
            D3D11Ext::getContext()->ResolveSubresource(resolved, 0, source, 0, desc.Format);
            if (FAILED(device->CreateRenderTargetView(resolved, nullptr, &resolved_view)))
                resolved_view = nullptr;
            // The new view holds its own reference to the texture, so the texture lives until the
            // caller releases the view.
            resolved->Release();
        }
    }
    resource->Release();
    return resolved_view;
}

} // namespace

D3D11Render::D3D11Render() {
    setD3D11Projection();
    if (D3D11Ext::getDevice() == nullptr)
        Log::fatal("D3D11Render::D3D11Render(): device is NULL\n");
    // The order matters from here: probe_compute_shader() reads the flag that
    // check_feature_level() sets.
    identify_gpu();
    check_feature_level();
    probe_compute_shader();
    Log::message("Maximum texture size:    %d\n", int(MAX_TEXTURE_SIZE));
    Log::message("Maximum texture units:   %d\n", int(TEXTURE_UNITS));
    Log::message("Maximum texture renders: %d\n", int(TEXTURE_RENDERS));
    state = new D3D11RenderState(this);
    renderer = new D3D11RenderRenderer(this);
    lights = new D3D11RenderLights(this);
    post = new D3D11RenderPost(this);
    // The init calls wait until all four helpers exist.
    renderer->init();
    lights->init();
    instance_data = new unsigned char[INSTANCE_DATA_SIZE]();
    instance_values = new int[MAX_INSTANCES]();
    bone_data = new unsigned char[BONE_DATA_SIZE]();
    statistics = new D3D11QueryAsync(D3D11_QUERY_PIPELINE_STATISTICS);
    // Loaded just before restart(), so that restart() finds no difference and goes straight to the
    // base class without invalidating any shader.
    load_switches();
    restart();
    Log::message("\n");
}

D3D11Render::~D3D11Render() {
    delete[] instance_data;
    delete[] instance_values;
    delete[] bone_data;
    delete statistics;
    // Writes back the values in force, so a console change that no restart() picked up is undone.
    save_switches();
}

/* Construction.
 */

// The system's description may name only the vendor; the adapter's then tells the family.
void D3D11Render::identify_gpu() {
    const DXGI_ADAPTER_DESC *adapter = D3D11Ext::getAdapterDesc();
    // One more than the description's length and zeroed, so the text is terminated even when all
    // 128 units are used. Each unit keeps only its low byte.
    char description[DESCRIPTION_SIZE + 1] = {};
    for (int i = 0; i < DESCRIPTION_SIZE; i++)
        description[i] = char(adapter->Description[i] & 0xff);
    // The adapter is asked only when the family is still unknown; otherwise both the family and
    // the memory size found earlier stand. The shift turns bytes into megabytes: 1073741824
    // becomes 1024.
    if (isUnknownGPU(gpu)) {
        gpu = findGPU(description);
        gpu_memory = int(adapter->DedicatedVideoMemory >> 20);
    }
    if (gpu == GPU_UNKNOWN)
        Log::error("D3D11Render::D3D11Render(): Unknown GPU\n");
    else if (gpu == ATI_UNKNOWN)
        Log::error("D3D11Render::D3D11Render(): Unknown ATI GPU\n");
    else if (gpu == NVIDIA_UNKNOWN)
        Log::error("D3D11Render::D3D11Render(): Unknown NVidia GPU\n");
    else
        Log::message("Renderer: %s %dMB\n", getGPUFamilyName(gpu), gpu_memory);
    Log::message("Direct3D11 desc: %s\n", description);
    // Publishes the description in the console variable, if there is a string variable of that
    // name.
    if (auto *variable = dynamic_cast<ConsoleVariableString *>(
            ConsoleVariableBase::find("d3d11_render_desc")))
        variable->set(description);
}

void D3D11Render::check_feature_level() {
    switch (D3D11Ext::getFeatureLevel()) {
    case D3D_FEATURE_LEVEL_11_0:
        Log::message("Found feature level 11.0\n");
        // Level 11.0 brings the 10.1 feature and both compute models with it. Level 10.1 sets its
        // own flag only and 10.0 sets none, which leaves the older compute model to
        // probe_compute_shader().
        feature_level_11 = feature_level_101 = compute_shader_10 = compute_shader_11 = 1;
        break;
    case D3D_FEATURE_LEVEL_10_1:
        Log::message("Found feature level 10.1\n");
        feature_level_101 = 1;
        break;
    case D3D_FEATURE_LEVEL_10_0:
        Log::message("Found feature level 10.0\n");
        break;
    default:
        Log::fatal("D3D11Render::D3D11Render(): feature level 10.0 is not supported\n");
    }
}

// A 10.x device may run compute shaders of its own model, with raw and structured buffers.
void D3D11Render::probe_compute_shader() {
    // Level 11.0 has already set both compute flags, so there is nothing to probe.
    if (compute_shader_11) {
        Log::message("Found compute shader 11.0\n");
        return;
    }
    D3D11_FEATURE_DATA_D3D10_X_HARDWARE_OPTIONS options = {};
    // Both parts must hold: the device answers the question, and the answer is yes.
    if (SUCCEEDED(D3D11Ext::getDevice()->CheckFeatureSupport(
            D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS, &options, sizeof(options))) &&
        options.ComputeShaders_Plus_RawAndStructuredBuffers_Via_Shader_4_x) {
        Log::message("Found compute shader 10.0\n");
        compute_shader_10 = 1;
    }
}

/* The switches.
 */

int D3D11Render::switches_changed() const {
    // In the order of SWITCH_NAMES, whether the device can honour each switch. The first two
    // always count. Flipping the tessellation switch on a 10.0 device is ignored here, so it
    // causes no pointless rebuild.
    const int present[NUM_SWITCHES] = {
        1, 1, feature_level_11, feature_level_11, feature_level_101, compute_shader_10,
        compute_shader_11, feature_level_101,
    };
    for (int i = 0; i < NUM_SWITCHES; i++) {
        if (present[i] && switches[i] != readSwitch(SWITCH_NAMES[i]))
            return 1;
    }
    return 0;
}

void D3D11Render::load_switches() {
    for (int i = 0; i < NUM_SWITCHES; i++)
        switches[i] = readSwitch(SWITCH_NAMES[i]);
}

void D3D11Render::save_switches() const {
    for (int i = 0; i < NUM_SWITCHES; i++) {
        // A variable that is missing or of another type is skipped.
        if (ConsoleVariable<int> *variable = findSwitch(SWITCH_NAMES[i]))
            variable->set(switches[i]);
    }
}

// The switches decide the shader defines, so a change rebuilds every shader; transforming
// decides how meshes are built as well.
void D3D11Render::restart() {
    if (switches_changed()) {
        // Kept before load_switches() overwrites it, to tell below whether this one switch
        // changed.
        int transforming = switches[USE_TRANSFORMING];
        load_switches();
        invalidate_shaders();
        if (transforming != switches[USE_TRANSFORMING] && manager())
            manager()->reloadMeshes();
    }
    // Runs whether or not a switch changed, and after the shaders are invalidated.
    Render::restart();
}

/* What the device can do.
 */

int D3D11Render::getTessellation() const {
    // Depends on the device and its own switch, not on useFeatureLevel11(): tessellation can stay
    // on while the feature level 11 switch is off.
    return feature_level_11 && switches[USE_TESSELLATION];
}

int D3D11Render::useFeatureLevel11() const {
    return feature_level_11 && switches[USE_FEATURE_LEVEL_11];
}

int D3D11Render::useFeatureLevel101() const {
    return feature_level_101 && switches[USE_FEATURE_LEVEL_101];
}

int D3D11Render::useComputeShader10() const {
    return compute_shader_10 && switches[USE_COMPUTE_SHADER_10];
}

int D3D11Render::useComputeShader11() const {
    return compute_shader_11 && switches[USE_COMPUTE_SHADER_11];
}

int D3D11Render::useAlphaTestLevel101() const {
    return feature_level_101 && switches[USE_ALPHA_TEST_LEVEL_101];
}

// Images in the DXT and ATI block formats stay compressed.
int D3D11Render::getTextureFlags() const {
    return Render::getTextureFlags() | Texture::FORMAT_DXT | Texture::FORMAT_ATI;
}

int D3D11Render::getTextureRenderFlags() const {
    return Render::getTextureRenderFlags() | D3D11Texture::USAGE_RENDER;
}

void D3D11Render::getShaderDefines(String &defines) const {
    // The base class's defines come first; each text added here starts with a comma so that it
    // continues that list.
    Render::getShaderDefines(defines);
    defines += ",DIRECT3D11,HAS_FEATURE_LEVEL_10_0";
    const struct {
        int on;
        const char *define;
    } features[] = {
        {useFeatureLevel11(), ",USE_FEATURE_LEVEL_11_0"},
        {useFeatureLevel101(), ",USE_FEATURE_LEVEL_10_1"},
        {useComputeShader10(), ",USE_COMPUTE_SHADER_10_0"},
        {useComputeShader11(), ",USE_COMPUTE_SHADER_11_0"},
        {useAlphaTestLevel101(), ",USE_ALPHA_TEST_LEVEL_10_1"},
    };
    for (const auto &feature : features) {
        if (feature.on)
            defines += feature.define;
    }
}

/* The frame.
 */

void D3D11Render::releaseResources() {
    Render::releaseResources();
    // The statistics queries are made by this class, so it releases them itself.
    statistics->destroy();
}

// Whatever drew between frames may have changed the context's bindings behind D3D11Ext's cache.
void D3D11Render::beginFrame() {
    // Sample count and viewport are set from the window each frame, so a resize or a new
    // multisample setting is picked up here. Without an App the sample count is 0 and the viewport
    // is left alone.
    D3D11Ext::setMultisample(appSamples());
    if (App *app = App::get())
        D3D11Ext::setViewport(0, 0, app->getWidth(), app->getHeight());
    D3D11Ext::clearSamplers();
    // Begun before the base class's beginFrame() and ended after its endFrame(), so that the work
    // done in both is counted.
    statistics->begin();
    Render::beginFrame();
}

void D3D11Render::endFrame() {
    Render::endFrame();
    statistics->end();
    read_statistics();
}

// The pool answers for its oldest pending query only; the sixth counter is the primitives sent
// to the rasterizer.
void D3D11Render::read_statistics() {
    D3D11_QUERY_DATA_PIPELINE_STATISTICS data = {};
    static_assert(sizeof(data) == 88);
    // When no record is ready the previous triangle count stands. Only the low 32 bits of the
    // counter are kept.
    if (statistics->isAvailable() && statistics->getData(&data, sizeof(data)))
        pipeline_triangles = int(uint32_t(data.CInvocations));
}

/* The grab copies the current target through a plain texture of the window's size. A
 * multisampled back buffer can't be copied into it region by region (Direct3D refuses the copy
 * and the image comes back black): its samples are resolved into a target of one sample, which
 * stands in for the back buffer during the copy.
 */
void D3D11Render::grabScreen(Image &image) {
    // Cleared first, so every early return below leaves an empty image.
    image.clear();
    App *app = App::get();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (app == nullptr || manager() == nullptr || context == nullptr)
        return;
    int width = app->getWidth();
    int height = app->getHeight();
    Texture *texture =
        manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, RENDER_POINT);
    if (texture == nullptr)
        return;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11DepthStencilView *depth = nullptr;
    // Adds a reference to each view it returns; both are released once the copy is done. Either
    // may be null.
    context->OMGetRenderTargets(1, &view, &depth);
    ID3D11RenderTargetView *resolved = view ? resolveView(view) : nullptr;
    // Bound only when a resolve took place; a target of one sample is copied directly.
    if (resolved)
        context->OMSetRenderTargets(1, &resolved, depth);
    texture->copy2D(0, 0, 0, 0, width, height);
    if (resolved) {
        context->OMSetRenderTargets(1, &view, depth);
        resolved->Release();
    }
    if (view)
        view->Release();
    if (depth)
        depth->Release();
    // The texture has four channels; the conversion drops alpha.
    if (texture->getImage(image))
        image.convertToFormat(Image::IMAGE_FORMAT_RGB8);
    delete texture;
}

/* Built-in textures.
 */

Texture *D3D11Render::createOccluderTexture(const Image &image) {
    // The only built-in texture asked for as dynamic, the usage that lets the CPU rewrite it.
    return manager()->createTexture(image, D3D11Texture::USAGE_DYNAMIC | CLAMP | Texture::FILTER_POINT);
}

Texture *D3D11Render::createAlphaFadeTexture(const Image &image) {
    // No clamp flags here or for the light noise; the other four built-in textures clamp.
    return manager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *D3D11Render::createEnvironmentTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP | Texture::FILTER_LINEAR);
}

Texture *D3D11Render::createLightNoiseTexture(const Image &image) {
    return manager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *D3D11Render::createLightVCubeTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP | Texture::FILTER_LINEAR);
}

Texture *D3D11Render::createColorTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP | Texture::FILTER_LINEAR);
}

/* Frame textures.
 */

int D3D11Render::hdr_format() const {
    // Half floats hold values above 1, which RGBA8 would cut off.
    return getHDR() ? Texture::FORMAT_RGBA16F : Texture::FORMAT_RGBA8;
}

int D3D11Render::reflection_format() const {
    // HDR wins over the 10-bit switch, which matters only without it. RGB10A2 takes the same 32
    // bits as RGBA8, with finer colour and just two bits of alpha.
    if (getHDR())
        return Texture::FORMAT_RGBA16F;
    return readSwitch("render_use_rgb10a2") ? Texture::FORMAT_RGB10A2 : Texture::FORMAT_RGBA8;
}

int D3D11Render::translucent_format() const {
    return getTranslucent() ? Texture::FORMAT_RGBA16F : Texture::FORMAT_RGBA8;
}

int D3D11Render::depth_format() const {
    // Used for the shadow depth textures only; the render targets' own depth comes from
    // depth_target_flags().
    return isATI() ? Texture::FORMAT_D32F : Texture::FORMAT_D24;
}

int D3D11Render::depth_target_flags() const {
    // Read from the console at each call and not kept in switches[], so a change shows in the next
    // target made. Both choices include stencil.
    return readSwitch("render_use_d32f") ? TARGET_D32FS8 : TARGET_D24S8;
}

Texture *D3D11Render::createTextureDeferred(int width, int height) {
    // Takes its samples from appSamples(), as createTextureRenderDeferred() does. Direct3D needs
    // colour and depth bound together to have equal sample counts, so the two must stay in step.
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8,
                                      RENDER_POINT |
                                          Texture::getSampleFlag(appSamples(),
                                                                 Texture::MULTISAMPLE_2));
}

Texture *D3D11Render::createTextureDeferredAmbient(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, RENDER_POINT);
}

Texture *D3D11Render::createTextureDeferredLight(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), RENDER_POINT);
}

// A multisampled frame draws into a colour buffer of as many samples.
TextureRender *D3D11Render::createTextureRenderDeferred(int width, int height) {
    int flags = depth_target_flags();
    // A flag of 0 means no multisampling, and the target then gets depth and stencil but no colour
    // buffer. With samples, the colour format follows the same preference as reflection_format():
    // HDR first, then the 10-bit switch, then RGBA8.
    if (int samples = Texture::getSampleFlag(appSamples(), TextureRender::MULTISAMPLE_2)) {
        int color = getHDR() ? TextureRender::COLOR_RGBA16F
                    : readSwitch("render_use_rgb10a2") ? TextureRender::COLOR_RGB10A2
                                                       : TextureRender::COLOR_RGBA8;
        flags |= color | samples;
    }
    return manager()->createTextureRender2D(width, height, flags);
}

TextureRender *D3D11Render::createTextureRenderScreen(int width, int height) {
    // Shares the deferred target's rules, so it has the same depth, colour and sample count.
    return createTextureRenderDeferred(width, height);
}

Texture *D3D11Render::createTextureScreenLDR(int width, int height) {
    int format =
        readSwitch("render_use_rgb10a2") ? Texture::FORMAT_RGB10A2 : Texture::FORMAT_RGBA8;
    return manager()->createTexture2D(width, height, format, RENDER_LINEAR);
}

Texture *D3D11Render::createTextureScreenHDR(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_LINEAR);
}

Texture *D3D11Render::createTextureOcclusionSample(int width, int height) {
    // Both formats take 64 bits a texel: shader quality 2 gets two channels at full float
    // precision, the others four at half.
    int format = getShaders() == 2 ? Texture::FORMAT_RG32F : Texture::FORMAT_RGBA16F;
    return manager()->createTexture2D(width, height, format, RENDER_POINT);
}

Texture *D3D11Render::createTextureOcclusionAmbient(int width, int height) {
    return createTextureOcclusionSample(width, height);
}

Texture *D3D11Render::createTextureOcclusionLight(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_POINT);
}

Texture *D3D11Render::createTextureTransparent(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), RENDER_LINEAR);
}

Texture *D3D11Render::createTextureVolumetric(int width, int height) {
    // Uses a white border in place of clamping, so a lookup outside the texture reads white
    // instead of repeating the edge.
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8,
                                      RENDER | WHITE_BORDER_LINEAR);
}

Texture *D3D11Render::createTextureGlow(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_LINEAR);
}

Texture *D3D11Render::createTextureDOF(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), RENDER_LINEAR);
}

Texture *D3D11Render::createTextureHDR(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, RENDER_LINEAR);
}

TextureRender *D3D11Render::createTextureRenderPost(int width, int height) {
    // Flags of 0 ask for no depth, colour or multisample buffer.
    return manager()->createTextureRender2D(width, height, 0);
}

// The high shader quality reads the six faces as a 2D array, compared by the sampler only from
// feature level 10.1 on.
Texture *D3D11Render::createTextureShadowDepthOmni(int size) {
    if (getShaders() == 2) {
        // Six layers, one per cube face. Without a comparison sampler the shader receives plain
        // depths, so these are point filtered: averaging depths before the comparison would give
        // false shadow edges.
        int flags = useFeatureLevel101() ? RENDER_COMPARE : RENDER_POINT;
        return manager()->createTexture2DArray(size, size, 6, depth_format(), flags);
    }
    // Lower shader qualities use a real cube map, which always gets the comparison sampler.
    return manager()->createTextureCube(size, size, depth_format(), RENDER_COMPARE);
}

Texture *D3D11Render::createTextureShadowDepthProj(int size) {
    return manager()->createTexture2D(size, size, depth_format(), RENDER_COMPARE);
}

TextureRender *D3D11Render::createTextureRenderShadowDepthOmni(int size) {
    // Asks for no depth buffer, unlike the shadow colour targets below.
    return manager()->createTextureRender2D(size, size, 0);
}

TextureRender *D3D11Render::createTextureRenderShadowDepthProj(int size) {
    return createTextureRenderShadowDepthOmni(size);
}

Texture *D3D11Render::createTextureShadowColorOmni(int size) {
    // The format follows the translucency setting, not HDR: half floats with it, RGBA8 without.
    return manager()->createTextureCube(size, size, translucent_format(), RENDER_LINEAR);
}

Texture *D3D11Render::createTextureShadowColorProj(int size) {
    return manager()->createTexture2D(size, size, translucent_format(), RENDER_LINEAR);
}

TextureRender *D3D11Render::createTextureRenderShadowColorOmni(int size) {
    // Both cube targets, this one and the reflection cube, add OWN_DEPTH to their depth flags; the
    // 2D ones don't.
    return manager()->createTextureRenderCube(size, size,
                                              TextureRender::OWN_DEPTH | TextureRender::DEPTH_24);
}

TextureRender *D3D11Render::createTextureRenderShadowColorProj(int size) {
    return manager()->createTextureRender2D(size, size, TextureRender::DEPTH_24);
}

Texture *D3D11Render::createTextureReflection2D(int size) {
    return manager()->createTexture2D(size, size, reflection_format(), RENDER_LINEAR);
}

Texture *D3D11Render::createTextureReflectionCube(int size) {
    return manager()->createTextureCube(size, size, reflection_format(), RENDER_LINEAR);
}

TextureRender *D3D11Render::createTextureRenderReflection2D(int size) {
    // Has depth and stencil like the main target, but never multisample flags, so it fits the
    // single-sample reflection textures whatever the window uses.
    return manager()->createTextureRender2D(size, size, depth_target_flags());
}

TextureRender *D3D11Render::createTextureRenderReflectionCube(int size) {
    return manager()->createTextureRenderCube(size, size,
                                              TextureRender::OWN_DEPTH | depth_target_flags());
}

Texture *D3D11Render::createTextureProcedural(int width, int height, int format) {
    // The caller chooses the format; only clamping, linear filtering and render usage are fixed
    // here.
    return manager()->createTexture2D(width, height, format, RENDER_LINEAR);
}

TextureRender *D3D11Render::createTextureRenderProcedural(int width, int height) {
    return manager()->createTextureRender2D(width, height, 0);
}
