/*
 * Builds the parts of the null renderer and answers the base's requests for textures and render
 * targets. Each create method only picks a format and flags, then asks the engine's render manager
 * for the object, so the manager must be set before the first call. Formats depend on HDR, the
 * shader level or the caller, and the deferred buffers also on the window's samples; these are
 * read at creation. Every frame puts the null layer back to the window before the base frame
 * starts.
 */
#include "render/core/NULLRender.h"

#include "corelib/Log.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLLayer.h"
#include "render/core/NULLRenderPasses.h"
#include "render/core/NULLRenderState.h"
#include "render/core/RenderManager.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

namespace {

constexpr int CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int CLAMP_POINT = CLAMP | Texture::FILTER_POINT;
constexpr int CLAMP_LINEAR = CLAMP | Texture::FILTER_LINEAR;
// Lookups outside a texture with these flags read white instead of repeating its edge pixels.
constexpr int WHITE_BORDER = Texture::CLAMP_BORDER_X | Texture::CLAMP_BORDER_Y |
                             Texture::CLAMP_BORDER_Z | Texture::BORDER_WHITE;

// Depth flags for targets that need a depth buffer of their own; the second adds stencil.
constexpr int TARGET_D24 = TextureRender::DEPTH_24;
constexpr int TARGET_D24S8 = TextureRender::DEPTH_24 | TextureRender::DEPTH_STENCIL;

// The global is read on every call and not checked for null, so a manager must be in place, also
// while the constructor runs.
RenderManager *nullManager() {
    return engine_globals.render_manager;
}

// The window's samples as one of four flags meaning 2, 4, 8 and 16 samples; 0 without them.
int windowSampleFlag(int first_flag) {
    // Texture and TextureRender have their own flag sets, so the caller passes its class's
    // 2-sample flag as the start. With 4 samples the result is the second flag of that set;
    // without an App the count is 0 and no flag is set.
    App *app = App::get();
    return Texture::getSampleFlag(app ? app->getMultisample() : 0, first_flag);
}

} // namespace

// The three buffers start zeroed. All four parts exist before the first init runs, and restart
// comes last, once renderer and lights are initialised. The parts receive this object while it is
// still being constructed.
NULLRender::NULLRender()
    : instance_data(new unsigned char[INSTANCE_DATA_SIZE]()),
      instance_values(new int[MAX_INSTANCES]()), bone_data(new unsigned char[BONE_DATA_SIZE]()) {
    Log::message("NULL\n");
    state = new NULLRenderState();
    renderer = new NULLRenderRenderer(this);
    lights = new NULLRenderLights(this);
    post = new NULLRenderPost(this);
    renderer->init();
    lights->init();
    restart();
    Log::message("\n");
}

// Frees the buffers allocated by this class; the state, renderer, lights and post pointers are
// inherited members and are not touched here.
NULLRender::~NULLRender() {
    delete[] instance_data;
    delete[] instance_values;
    delete[] bone_data;
}

// The layer is set before the base frame begins, so a viewport or sample count left by the
// previous frame does not carry over. A 1280 by 720 window gives the viewport 0, 0, 1280, 720.
// Without an App the layer keeps its last values.
void NULLRender::beginFrame() {
    if (App *app = App::get()) {
        NULLLayer::setMultisample(app->getMultisample());
        NULLLayer::setViewport(0, 0, app->getWidth(), app->getHeight());
    }
    Render::beginFrame();
}

// Read when a texture is created: switching HDR later does not alter textures already made, which
// must be created again to follow it.
int NULLRender::hdr_format() const {
    return getHDR() ? Texture::FORMAT_RGBA16F : Texture::FORMAT_RGBA8;
}

/* Built-in textures.
 */

Texture *NULLRender::createOccluderTexture(const Image &image) {
    return nullManager()->createTexture(image, CLAMP_POINT);
}

Texture *NULLRender::createAlphaFadeTexture(const Image &image) {
    // Unlike the occluder texture, this one and the light noise are made without clamp flags.
    return nullManager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *NULLRender::createEnvironmentTexture(const Image &image) {
    return nullManager()->createTexture(image, CLAMP_LINEAR);
}

Texture *NULLRender::createLightNoiseTexture(const Image &image) {
    return nullManager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *NULLRender::createLightVCubeTexture(const Image &image) {
    return nullManager()->createTexture(image, CLAMP_LINEAR);
}

Texture *NULLRender::createColorTexture(const Image &image) {
    return nullManager()->createTexture(image, CLAMP_LINEAR);
}

/* Frame textures.
 */

Texture *NULLRender::createTextureDeferred(int width, int height) {
    // Uses the same window samples as createTextureRenderDeferred, so texture and target agree;
    // change both together. The ambient and light textures below have no sample flag.
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA8,
                                          CLAMP_POINT | windowSampleFlag(Texture::MULTISAMPLE_2));
}

Texture *NULLRender::createTextureDeferredAmbient(int width, int height) {
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, CLAMP_POINT);
}

Texture *NULLRender::createTextureDeferredLight(int width, int height) {
    return nullManager()->createTexture2D(width, height, hdr_format(), CLAMP_POINT);
}

TextureRender *NULLRender::createTextureRenderDeferred(int width, int height) {
    // Makes the same HDR choice as hdr_format, but in the flags of TextureRender, which has its
    // own constants.
    int color = getHDR() ? TextureRender::COLOR_RGBA16F : TextureRender::COLOR_RGBA8;
    return nullManager()->createTextureRender2D(
        width, height, color | TARGET_D24S8 | windowSampleFlag(TextureRender::MULTISAMPLE_2));
}

TextureRender *NULLRender::createTextureRenderScreen(int width, int height) {
    return createTextureRenderDeferred(width, height);
}

Texture *NULLRender::createTextureScreenLDR(int width, int height) {
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, CLAMP_LINEAR);
}

Texture *NULLRender::createTextureScreenHDR(int width, int height) {
    // Always half float, whether HDR is on or not; the same holds for the glow and HDR textures.
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

Texture *NULLRender::createTextureOcclusionSample(int width, int height) {
    int format = getShaders() == 2 ? Texture::FORMAT_RGBA32F : Texture::FORMAT_RGBA16F;
    return nullManager()->createTexture2D(width, height, format, CLAMP_POINT);
}

Texture *NULLRender::createTextureOcclusionAmbient(int width, int height) {
    // Shader level 2 gets two 32-bit channels, any other level four 16-bit ones. Both take 8 bytes
    // a pixel, but the fallback has half the bits per channel.
    int format = getShaders() == 2 ? Texture::FORMAT_RG32F : Texture::FORMAT_RGBA16F;
    return nullManager()->createTexture2D(width, height, format, CLAMP_POINT);
}

Texture *NULLRender::createTextureOcclusionLight(int width, int height) {
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_POINT);
}

Texture *NULLRender::createTextureTransparent(int width, int height) {
    return nullManager()->createTexture2D(width, height, hdr_format(), CLAMP_LINEAR);
}

Texture *NULLRender::createTextureVolumetric(int width, int height) {
    // The only frame texture here with a white border instead of clamping.
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA8,
                                          WHITE_BORDER | Texture::FILTER_LINEAR);
}

Texture *NULLRender::createTextureGlow(int width, int height) {
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

Texture *NULLRender::createTextureDOF(int width, int height) {
    return nullManager()->createTexture2D(width, height, hdr_format(), CLAMP_LINEAR);
}

Texture *NULLRender::createTextureHDR(int width, int height) {
    return nullManager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

TextureRender *NULLRender::createTextureRenderPost(int width, int height) {
    // Flags 0 ask for no colour, depth or stencil buffer and no multisampling.
    return nullManager()->createTextureRender2D(width, height, 0);
}

Texture *NULLRender::createTextureShadowDepthOmni(int size) {
    return nullManager()->createTextureCube(size, size, Texture::FORMAT_D24, CLAMP_LINEAR);
}

Texture *NULLRender::createTextureShadowDepthProj(int size) {
    return nullManager()->createTexture2D(size, size, Texture::FORMAT_D24, CLAMP_LINEAR);
}

TextureRender *NULLRender::createTextureRenderShadowDepthOmni(int size) {
    // The shadow depth texture itself is D24, so its target asks for no depth buffer; the colour
    // variant below has an RGBA16F texture and therefore asks for one.
    return nullManager()->createTextureRenderCube(size, size, 0);
}

TextureRender *NULLRender::createTextureRenderShadowDepthProj(int size) {
    return nullManager()->createTextureRender2D(size, size, 0);
}

Texture *NULLRender::createTextureShadowColorOmni(int size) {
    // One size serves for width and height, as cube faces are square.
    return nullManager()->createTextureCube(size, size, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

Texture *NULLRender::createTextureShadowColorProj(int size) {
    return nullManager()->createTexture2D(size, size, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

TextureRender *NULLRender::createTextureRenderShadowColorOmni(int size) {
    return nullManager()->createTextureRenderCube(size, size, TARGET_D24);
}

TextureRender *NULLRender::createTextureRenderShadowColorProj(int size) {
    return nullManager()->createTextureRender2D(size, size, TARGET_D24);
}

Texture *NULLRender::createTextureReflection2D(int size) {
    return nullManager()->createTexture2D(size, size, hdr_format(), CLAMP_LINEAR);
}

Texture *NULLRender::createTextureReflectionCube(int size) {
    return nullManager()->createTextureCube(size, size, hdr_format(), CLAMP_LINEAR);
}

TextureRender *NULLRender::createTextureRenderReflection2D(int size) {
    // Reflection targets ask for stencil as well as depth, unlike the shadow colour targets.
    return nullManager()->createTextureRender2D(size, size, TARGET_D24S8);
}

TextureRender *NULLRender::createTextureRenderReflectionCube(int size) {
    return nullManager()->createTextureRenderCube(size, size, TARGET_D24S8);
}

Texture *NULLRender::createTextureProcedural(int width, int height, int format) {
    // The caller picks the format, so HDR plays no part here.
    return nullManager()->createTexture2D(width, height, format, CLAMP_LINEAR);
}

TextureRender *NULLRender::createTextureRenderProcedural(int width, int height) {
    return nullManager()->createTextureRender2D(width, height, 0);
}
