/*
 * Holds the part of the renderer that needs no graphics API: the quality settings, the console
 * commands, the GPU's identity, and the point where cached resources are dropped. Console
 * variables hold what the user asked for, and the quality array holds what is in force. The
 * constructor copies the first into the second, restart compares them group by group and rebuilds
 * what differs, and the destructor writes the array back. The capability and limit queries answer
 * 0 or null here, as this class knows no device.
 */
#include "render/core/Render.h"

#include "corelib/Clamp.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "corelib/SystemInfo.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <algorithm>

namespace {

ConsoleVariable<int> render_shaders("render_shaders",
                                    "shaders quality\n"
                                    "0 is low shaders quality\n"
                                    "1 is medium shaders quality\n"
                                    "2 is high shaders quality\n",
                                    1, 1, 0, 2);
// A group of its own: at the next restart a change reloads the cached textures and drops the frame
// textures, but leaves the shaders alone.
ConsoleVariable<int> render_textures("render_textures",
                                     "textures quality\n"
                                     "0 is low textures quality\n"
                                     "1 is medium textures quality\n"
                                     "2 is high textures quality\n",
                                     1, 2, 0, 2);
// The filter and anisotropy variables are not in the quality cache. They are read at each query,
// so a new value shows without a restart.
ConsoleVariable<int> render_filter("render_filter",
                                   "texture filter\n"
                                   "0 is bilinear filter\n"
                                   "1 is trilinear filter",
                                   1, 1, 0, 1);
ConsoleVariable<int> render_anisotropy("render_anisotropy",
                                       "texture anisotropy level\n"
                                       "0 is anisotropy level 1\n"
                                       "1 is anisotropy level 2\n"
                                       "2 is anisotropy level 4\n"
                                       "3 is anisotropy level 8\n"
                                       "4 is anisotropy level 16",
                                       1, 2, 0, 4);
// Belongs to the pass group, so restart only copies the new value into the cache.
ConsoleVariable<int> render_stereo("render_stereo",
                                   "stereo toggle\n"
                                   "0 is not to use stereo rendering\n"
                                   "1 is to use stereo rendering\n"
                                   "2 is to use horizontal stereo rendering\n"
                                   "3 is to use vertical stereo rendering\n",
                                   1, 0, 0, 3);
ConsoleVariableBool render_alpha_fade("render_alpha_fade",
                                      "alpha fading toggle\n"
                                      "0 is not to use alpha fading\n"
                                      "1 is to use alpha fading",
                                      1, 1);
ConsoleVariableBool render_reflection("render_reflection",
                                      "reflection toggle\n"
                                      "0 is not to use reflection\n"
                                      "1 is to use reflection",
                                      1, 1);
ConsoleVariableBool render_translucent("render_translucent",
                                       "translucent shadow map toggle\n"
                                       "0 is not to use translucent shadow map\n"
                                       "1 is to use translucent shadow map\n",
                                       1, 0);
// Part of the shader group: changing it makes restart rebuild every material shader.
ConsoleVariable<int> render_deferred("render_deferred",
                                     "deferred rendering toggle\n"
                                     "0 is not to use deferred lighting\n"
                                     "1 is to use deferred lighting\n"
                                     "2 is to use deferred shading\n",
                                     1, 1, 0, 2);
ConsoleVariableBool render_parallax("render_parallax",
                                    "parallax toggle\n"
                                    "0 is not to use parallax mapping\n"
                                    "1 is to use parallax mapping\n",
                                    1, 1);
ConsoleVariableBool render_light_prob("render_light_prob",
                                      "light_prob environment toggle\n"
                                      "0 is not to use light prob environment\n"
                                      "1 is to use light prob environment",
                                      1, 0);
// The values combine: 3 is ambient (1) and light (2) occlusion together.
ConsoleVariable<int> render_occlusion("render_occlusion",
                                      "screen space occlusion toggle\n"
                                      "0 is not to use screen space occlusion\n"
                                      "1 is to use screen space ambient occlusion\n"
                                      "2 is to use screen space light occlusion\n"
                                      "3 is to use screen space ambient and light occlusion\n",
                                      1, 0, 0, 3);
ConsoleVariableBool render_auxiliary("render_auxiliary",
                                     "auxiliary toggle\n"
                                     "0 is not to use auxiliary buffer\n"
                                     "1 is to use auxiliary buffer",
                                     1, 1);
ConsoleVariableBool render_refraction("render_refraction",
                                      "refraction toggle\n"
                                      "0 is not to use refraction\n"
                                      "1 is to use refraction",
                                      1, 1);
ConsoleVariableBool render_motion_blur("render_motion_blur",
                                       "motion blur toggle\n"
                                       "0 is not to use motion blur\n"
                                       "1 is to use motion blur",
                                       1, 0);
ConsoleVariableBool render_scattering("render_scattering",
                                      "light scattering toggle\n"
                                      "0 is not to use light scattering\n"
                                      "1 is to use light scattering",
                                      1, 1);
ConsoleVariableBool render_volumetric("render_volumetric",
                                      "volumetric world light shadows toggle\n"
                                      "0 is not to use volumetric world light shadows\n"
                                      "1 is to use volumetric world light shadows",
                                      1, 1);
ConsoleVariableBool render_glow("render_glow",
                                "glow toggle\n"
                                "0 is not to use glow\n"
                                "1 is to use glow",
                                1, 1);
ConsoleVariableBool render_dof("render_dof",
                               "depth of field toggle\n"
                               "0 is not to use gaussian blur dof\n"
                               "1 is to use gaussian blur dof",
                               1, 0);
// The only quality whose change makes restart drop the frame textures and nothing else.
ConsoleVariable<int> render_hdr("render_hdr",
                                "high dynamic range toggle\n"
                                "0 is not to use hdr\n"
                                "1 is to use hdr with logarithmic luminance\n"
                                "2 is to use hdr with quadratic luminance",
                                1, 0, 0, 2);
// Not cached either: the profiler calls read it each time.
ConsoleVariableBool render_profiler("render_profiler",
                                    "render profiler\n"
                                    "0 is not to use render profiler\n"
                                    "1 is to use render profiler\n",
                                    1, 0);

// The variables behind the quality cache, in the order of its bytes.
ConsoleVariable<int> *const QUALITY_VARIABLES[Render::NUM_QUALITIES] = {
    &render_shaders,     &render_textures,    &render_stereo,     &render_alpha_fade,
    &render_reflection,  &render_translucent, &render_deferred,   &render_parallax,
    &render_light_prob,  &render_occlusion,   &render_auxiliary,  &render_refraction,
    &render_motion_blur, &render_scattering,  &render_volumetric, &render_glow,
    &render_dof,         &render_hdr,
};

// The groups "render_restart" compares, each with what it rebuilds (see restart).
const int SHADER_GROUP[] = {
    Render::QUALITY_SHADERS,  Render::QUALITY_REFLECTION, Render::QUALITY_TRANSLUCENT,
    Render::QUALITY_DEFERRED, Render::QUALITY_PARALLAX,   Render::QUALITY_OCCLUSION,
    Render::QUALITY_GLOW,
};
// Every quality must be in at least one group. One left out would never be loaded again after
// construction, and the destructor would put its old value back over the user's.
const int PASS_GROUP[] = {
    Render::QUALITY_STEREO,     Render::QUALITY_ALPHA_FADE, Render::QUALITY_LIGHT_PROB,
    Render::QUALITY_AUXILIARY,  Render::QUALITY_REFRACTION, Render::QUALITY_MOTION_BLUR,
    Render::QUALITY_SCATTERING, Render::QUALITY_VOLUMETRIC, Render::QUALITY_DOF,
};
const int TEXTURE_GROUP[] = {Render::QUALITY_TEXTURES};
// Glow is in the shader group as well, and that group is handled first.
const int TARGET_GROUP[] = {Render::QUALITY_GLOW, Render::QUALITY_HDR};

// A value the quality variables cannot hold, so that the next restart rebuilds the shaders.
constexpr signed char INVALID_QUALITY = -1;

// The texture flag of anisotropy level 1; levels 2 to 16 are Texture::ANISOTROPY_*.
constexpr int ANISOTROPY_1 = 0x8000;

// The length comes from the array's type, so a group can grow without a second number to update,
// and a plain pointer does not compile.
template <int N>
constexpr int count(const int (&)[N]) {
    return N;
}

} // namespace

Render::Render() {
    Log::message("---- Render ----\n");
    // The GPU is looked up once, and the vendor tests below work from this stored value.
    gpu = findGPU(System::getGPUInfo());
    gpu_memory = System::getGPUMemory();
    // The reset below then leaves the environment untouched and marks the colour changed.
    settings.environment_exposure = 1.0f;
    // The qualified name calls this class's version directly, with no virtual dispatch.
    Render::setDefaults();
    // All qualities are loaded, so the first restart compares against the values the renderer
    // started with. They are small, at most 3, and fit a signed char.
    for (int i = 0; i < NUM_QUALITIES; i++)
        quality[i] = static_cast<signed char>(*QUALITY_VARIABLES[i]->get());
    // The commands call back into this object through the pointer given here, so they must not
    // outlive it.
    commands.add("render_info", "print render information",
                 new ConsoleCommand_Const<Render>(this, &Render::info));
    commands.add("render_list", "print render textures",
                 new ConsoleCommand_Const<Render>(this, &Render::list));
    commands.add("render_restart", "restart render",
                 new ConsoleCommand_<Render>(this, &Render::restart));
    commands.add("render_reload", "reload render",
                 new ConsoleCommand_<Render>(this, &Render::reload));
}

// The cache goes back into the variables first, so the configuration saves what was in force.
Render::~Render() {
    // A value typed without a later restart is lost here: with render_hdr set to 2 and the cache
    // still at 0, the variable goes back to 0.
    for (int i = 0; i < NUM_QUALITIES; i++)
        QUALITY_VARIABLES[i]->set(quality[i]);
    // These four objects are owned by the renderer. Deleting a null pointer does nothing, so one
    // that was never made needs no test.
    delete state;
    delete renderer;
    delete lights;
    delete post;
    destroy_builtins(0);
    destroy_frame_textures(0);
    destroy_queries(0);
    delete_meshes();
    delete color_image;
}

void Render::update() {
    RenderHost *host = RenderHost::get();
    // Time stands still while the game is disabled. With a frame time of 0.02 and a scale of 0.5
    // the step is 0.01; a new scale affects later steps only, as the sum is kept.
    if (host->isGameEnabled())
        animation_time += host->getGameIFps() * settings.animation_scale;
}

// Each index selects both the cache byte and its variable, so the order of QUALITY_VARIABLES must
// match the QUALITY_ numbers exactly.
void Render::load_qualities(const int *indices, int num) {
    for (int i = 0; i < num; i++)
        quality[indices[i]] = static_cast<signed char>(*QUALITY_VARIABLES[indices[i]]->get());
}

// Tells whether a restart has work to do for the group; the first difference settles it. Nothing
// is stored, so the caller must load the group afterwards or the same difference is found again
// next time.
int Render::qualities_changed(const int *indices, int num) const {
    for (int i = 0; i < num; i++) {
        if (quality[indices[i]] != *QUALITY_VARIABLES[indices[i]]->get())
            return 1;
    }
    return 0;
}

// Rebuilds nothing by itself. The shader variable ranges from 0 to 2 and so never equals the -1
// stored here, which makes the next restart take its shader branch even if no setting changed.
void Render::invalidate_shaders() {
    quality[QUALITY_SHADERS] = INVALID_QUALITY;
    shader_defines_built = -1;
}

/* Each group rebuilds what its settings change: the shader settings every material shader and
 * with them the built-in and frame textures, the texture quality the cached textures, glow and
 * HDR the frame textures. The pass switches only take effect. The GPU finishes its work before
 * anything it may still use goes.
 */
void Render::restart() {
    RenderHost *host = RenderHost::get();
    // The qualities and a back end's own switches feed the defines.
    shader_defines_built = -1;
    if (qualities_changed(SHADER_GROUP, count(SHADER_GROUP))) {
        // The new values must be in the cache before createShaders, since the shader defines are
        // made from it. Loading them afterwards would build the shaders for the old settings.
        load_qualities(SHADER_GROUP, count(SHADER_GROUP));
        state->finish();
        host->createShaders();
        // Built-in and frame textures are dropped after the shaders are made, and only once the
        // GPU has finished with them.
        destroy_builtins(0);
        destroy_frame_textures(0);
    }
    // No finish and no rebuild: the get functions simply return the new values from now on.
    if (qualities_changed(PASS_GROUP, count(PASS_GROUP)))
        load_qualities(PASS_GROUP, count(PASS_GROUP));
    // If only render_textures goes from 2 to 1, this is the one branch that runs: the textures are
    // reloaded and the frame textures dropped, while shaders and built-ins stay.
    if (qualities_changed(TEXTURE_GROUP, count(TEXTURE_GROUP))) {
        load_qualities(TEXTURE_GROUP, count(TEXTURE_GROUP));
        state->finish();
        host->reloadTextures();
        destroy_frame_textures(0);
    }
    // After a change of glow the shader branch has already loaded it and dropped the frame
    // textures, so the difference found here is one of HDR.
    if (qualities_changed(TARGET_GROUP, count(TARGET_GROUP))) {
        load_qualities(TARGET_GROUP, count(TARGET_GROUP));
        state->finish();
        destroy_frame_textures(0);
    }
}

// Rebuilds without comparing anything. The quality cache is not refreshed, so variables changed
// since the last restart still wait for the next one. Unlike restart it also drops the queries,
// and it does not reload the cached textures.
void Render::reload() {
    state->finish();
    RenderHost::get()->createShaders();
    destroy_builtins(0);
    destroy_frame_textures(0);
    destroy_queries(0);
}

// Lets go of the graphics resources while the renderer itself lives on: state, renderer, lights
// and passes are reset, not deleted. The destroy calls get 1 here and 0 everywhere else in this
// file, and the meshes are released where the destructor deletes them.
void Render::releaseResources() {
    state->reset();
    renderer->reset();
    lights->reset();
    post->destroyResources();
    destroy_builtins(1);
    destroy_frame_textures(1);
    destroy_queries(1);
    release_meshes();
}

// Opens a named block only when both the console variable and the host's profiler are on.
void Render::beginProfiler(const char *name) {
    RenderHost *host = RenderHost::get();
    if (*render_profiler.get() && host->isProfilerEnabled()) {
        // Waiting for the GPU keeps work issued earlier out of the new block's time. The wait
        // itself slows the frame, so it happens only while profiling.
        state->finish();
        host->beginProfiler(name);
    }
}

// Must test the same two conditions as beginProfiler, so that each opened block is closed.
void Render::endProfiler() {
    RenderHost *host = RenderHost::get();
    if (*render_profiler.get() && host->isProfilerEnabled()) {
        // Work issued inside the block has to finish before the block closes, or its cost would
        // fall into the next one.
        state->finish();
        host->endProfiler();
    }
}

void Render::grabScreen(Image &image) {
    // No frame is read; the caller still gets an image with a size and a format.
    image.create2D(4, 4, Image::IMAGE_FORMAT_RGB8);
}

int Render::getAPI() const {
    return API_UNKNOWN;
}

int Render::getGPUName() const {
    return gpu;
}

int Render::getGPUMemory() const {
    return gpu_memory;
}

// Like the vendor tests after it, a range check on the GPU numbers. It holds only while one
// vendor's values stand together in the enumeration, starting with its UNKNOWN entry.
int Render::isATI() const {
    return gpu >= ATI_UNKNOWN && gpu <= ATI_R900;
}

// A chip added after the last name used in such a test is not recognised until the upper bound
// moves with it.
int Render::isNVIDIA() const {
    return gpu >= NVIDIA_UNKNOWN && gpu <= NVIDIA_TEGRA4;
}

int Render::isINTEL() const {
    return gpu >= INTEL_UNKNOWN && gpu <= INTEL_HD;
}

int Render::isARM() const {
    return gpu >= ARM_UNKNOWN && gpu <= ARM_MALI400;
}

int Render::isIMGTEC() const {
    return gpu >= IMGTEC_UNKNOWN && gpu <= IMGTEC_SGX540;
}

int Render::isQUALCOMM() const {
    return gpu >= QUALCOMM_UNKNOWN && gpu <= QUALCOMM_ADRENO330;
}

// From here to getTextureArray each optional feature is reported as absent.
int Render::hasDepthTextures() const {
    return 0;
}

int Render::getInstancing() const {
    return 0;
}

int Render::getTransforming() const {
    return 0;
}

int Render::getTessellation() const {
    return 0;
}

int Render::getGeometryShader() const {
    return 0;
}

int Render::getTexture3D() const {
    return 0;
}

int Render::getTextureArray() const {
    return 0;
}

// This and the getters down to getHDR read the cache, not the console variable. After
// render_shaders is changed from 1 to 2, the answer stays 1 until render_restart, so settings and
// built resources agree during a frame.
int Render::getShaders() const {
    return get_quality(QUALITY_SHADERS);
}

int Render::getTextures() const {
    return get_quality(QUALITY_TEXTURES);
}

int Render::getStereo() const {
    return get_quality(QUALITY_STEREO);
}

int Render::getAlphaFade() const {
    return get_quality(QUALITY_ALPHA_FADE);
}

int Render::getReflection() const {
    return get_quality(QUALITY_REFLECTION);
}

int Render::getTranslucent() const {
    return get_quality(QUALITY_TRANSLUCENT);
}

int Render::getDeferred() const {
    return get_quality(QUALITY_DEFERRED);
}

int Render::getParallax() const {
    return get_quality(QUALITY_PARALLAX);
}

int Render::getLightProb() const {
    return get_quality(QUALITY_LIGHT_PROB);
}

int Render::getOcclusion() const {
    return get_quality(QUALITY_OCCLUSION);
}

int Render::getAuxiliary() const {
    return get_quality(QUALITY_AUXILIARY);
}

int Render::getRefraction() const {
    return get_quality(QUALITY_REFRACTION);
}

int Render::getMotionBlur() const {
    return get_quality(QUALITY_MOTION_BLUR);
}

int Render::getScattering() const {
    return get_quality(QUALITY_SCATTERING);
}

int Render::getVolumetric() const {
    return get_quality(QUALITY_VOLUMETRIC);
}

int Render::getGlow() const {
    return get_quality(QUALITY_GLOW);
}

int Render::getDOF() const {
    return get_quality(QUALITY_DOF);
}

int Render::getHDR() const {
    return get_quality(QUALITY_HDR);
}

// A limit of 0 means nothing can be used, so code that divides by or loops up to such a limit has
// to allow for it.
int Render::getMaxTextureSize() const {
    return 0;
}

int Render::getMaxTextureUnits() const {
    return 0;
}

int Render::getMaxTextureRenders() const {
    return 0;
}

int Render::getMaxInstances() const {
    return 0;
}

int Render::isInstancedSingle() const {
    return 0;
}

// Null goes with the 0 of getMaxInstances: there is no instance storage, and the pointer must not
// be written through.
void *Render::getInstanceData() {
    return nullptr;
}

int *Render::getInstanceValues() {
    return nullptr;
}

int Render::getMaxBones() const {
    return 0;
}

int Render::getMaxSkinnedInstances() const {
    return 0;
}

// The same pairing holds for bones: getMaxBones gives 0 and there is no memory behind it.
void *Render::getBoneData() {
    return nullptr;
}

int Render::getTextureFlags() const {
    return 0;
}

int Render::getTextureRenderFlags() const {
    return 0;
}

int Render::getTextureFilter() const {
    // Only the value 1 selects trilinear filtering; any other gives bilinear.
    return *render_filter.get() == 1 ? Texture::FILTER_TRILINEAR : Texture::FILTER_BILINEAR;
}

int Render::getTextureAnisotropy() const {
    // The variable holds a power of two: 3 means level 8, as 2 to the power 3 is 8.
    switch (*render_anisotropy.get()) {
    case 1:
        return Texture::ANISOTROPY_2;
    case 2:
        return Texture::ANISOTROPY_4;
    case 3:
        return Texture::ANISOTROPY_8;
    case 4:
        return Texture::ANISOTROPY_16;
    }
    // Reached with 0, which is level 1.
    return ANISOTROPY_1;
}
