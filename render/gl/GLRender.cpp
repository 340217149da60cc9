/*
 * Sets up the OpenGL render object from what the driver reports, then uses those findings for
 * frame upkeep, shader defines and textures. Construction fills the version, the has_ flags and
 * the limits; the use_ switches are copied from console variables and taken again by restart. A
 * feature with both a flag and a switch is on when both are set, and the shader defines and the
 * occlusion sample format ask through the same getters, so they agree. The texture makers pick
 * formats and flags and leave the creation to the render manager, which must exist by then.
 */
#include "render/gl/GLRender.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "math/Projection.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/gl/BackEndVariables.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRenderPasses.h"
#include "render/gl/GLRenderPost.h"
#include "render/gl/GLRenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int CLAMP_POINT = CLAMP | Texture::FILTER_POINT;
constexpr int CLAMP_LINEAR = CLAMP | Texture::FILTER_LINEAR;
// A lookup outside the texture reads white rather than the nearest edge texel, which the
// volumetric texture relies on.
constexpr int WHITE_BORDER_LINEAR = Texture::CLAMP_BORDER_X | Texture::CLAMP_BORDER_Y |
                                    Texture::CLAMP_BORDER_Z | Texture::BORDER_WHITE |
                                    Texture::FILTER_LINEAR;
// With DEPTH_COMPARE a lookup returns the outcome of a depth test instead of the stored depth, so
// the shaders must read these textures through shadow samplers.
constexpr int SHADOW_DEPTH = CLAMP_LINEAR | Texture::DEPTH_COMPARE;

constexpr int TARGET_D24S8 = TextureRender::DEPTH_24 | TextureRender::DEPTH_STENCIL;
constexpr int TARGET_D32FS8 = TextureRender::DEPTH_32F | TextureRender::DEPTH_STENCIL;

// An extension the engine uses and the version from which the core profile has it (v = 10 x
// major + minor; 0: only the extension list has it).
struct Extension {
    const char *name;
    int version;
};

// A core profile driver need not list an extension that its version has absorbed, hence the
// version beside each name. A missing entry stops the program in check_extensions.
const Extension REQUIRED_EXTENSIONS[] = {
    {"GL_ARB_map_buffer_range", 31},    {"GL_ARB_vertex_array_object", 30},
    {"GL_ARB_draw_instanced", 31},      {"GL_ARB_draw_elements_base_vertex", 32},
    {"GL_ARB_transform_feedback", 30},  {"GL_ARB_half_float_vertex", 30},
    {"GL_ARB_half_float_pixel", 30},    {"GL_ARB_framebuffer_object", 30},
    {"GL_ARB_texture_multisample", 32}, {"GL_ARB_uniform_buffer_object", 31},
    {"GL_ARB_geometry_shader4", 32},
};

// May be null: restart and grabScreen test for that, while the texture makers use the result
// directly.
RenderManager *manager() {
    return engine_globals.render_manager;
}

// The driver's strings may be missing on a broken context; they are logged and published as
// empty then.
const char *text(const char *value) {
    return value ? value : "";
}

// OpenGL leaves the value untouched when it refuses a name, so the initial 0 is what the caller
// gets then. An unanswered version query thus gives version 0, and the extension list alone
// decides.
int getInteger(GLenum name) {
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return value;
}

// The test for 0 matters: without it, any version would satisfy an entry such as
// GL_EXT_texture_compression_s3tc, which is marked 0 because only the list can confirm it. With
// version 43, GL_ARB_compute_shader passes without a look at the list.
int hasExtension(const Extension &extension, int version) {
    return (extension.version != 0 && version >= extension.version) ||
           GLExt::isExtension(extension.name);
}

// Texture and TextureRender have their own sample flags, so the caller passes the two-sample flag
// of the class it is about to make. Without an application the sample count is taken as 0.
int appSampleFlag(int first_flag) {
    App *app = App::get();
    return Texture::getSampleFlag(app ? app->getMultisample() : 0, first_flag);
}

// A render-core switch, found by name (it is declared with the code that owns it).
int renderSwitch(const char *name) {
    // The cast gives null for an unknown name and also for a variable of another type, so both
    // read as off. A misspelt name therefore goes unnoticed.
    auto *variable = dynamic_cast<ConsoleVariable<int> *>(ConsoleVariableBase::find(name));
    return variable && *variable->get();
}

} // namespace

// The order matters: version must be set before check_extensions compares against it, and the
// helper objects are made only after the extensions and limits have passed. load_switches comes
// before restart, so restart finds no difference and goes straight to Render::restart without
// invalidating shaders or reloading meshes.
GLRender::GLRender() {
    // A Direct3D render object made earlier in the process may have left its clip space behind.
    setGLProjection();
    identify_gpu();
    log_driver();
    version = 10 * getInteger(GL_MAJOR_VERSION) + getInteger(GL_MINOR_VERSION);
    check_extensions();
    check_limits();
    state = new GLRenderState(this);
    renderer = new GLRenderRenderer(this);
    lights = new GLRenderLights(this);
    post = new GLRenderPost(this);
    renderer->init();
    lights->init();
    // The empty parentheses zero the arrays, so a read before the first batch is filled finds
    // zeros. The sizes match what getMaxInstances reports: 32 instances of 48 bytes make 1536
    // bytes.
    instance_data = new unsigned char[INSTANCE_DATA_SIZE]();
    instance_values = new int[MAX_INSTANCES]();
    bone_data = new unsigned char[BONE_DATA_SIZE]();
    load_switches();
    restart();
    Log::message("\n");
}

GLRender::~GLRender() {
    delete[] instance_data;
    delete[] instance_values;
    delete[] bone_data;
    save_switches();
}

/* Construction.
 */

// The system's description may name only the vendor; the driver's renderer string then
// tells the family.
void GLRender::identify_gpu() {
    // A GPU that is already known is kept; the renderer string is consulted only for the unknown
    // values. The result can still be unknown, in general or for one vendor, and that is logged as
    // an error without stopping.
    if (isUnknownGPU(gpu))
        gpu = findGPU(text(GLExt::getRenderer()));
    if (gpu == GPU_UNKNOWN)
        Log::error("GLRender::GLRender(): Unknown GPU\n");
    else if (gpu == ATI_UNKNOWN)
        Log::error("GLRender::GLRender(): Unknown ATI GPU\n");
    else if (gpu == NVIDIA_UNKNOWN)
        Log::error("GLRender::GLRender(): Unknown NVidia GPU\n");
    else
        Log::message("Renderer: %s %dMB\n", getGPUFamilyName(gpu), gpu_memory);
}

void GLRender::log_driver() const {
    int flags = getInteger(GL_CONTEXT_FLAGS);
    int profile = getInteger(GL_CONTEXT_PROFILE_MASK);
    // Each name brings its own leading slash, so the parts join without a special case for the
    // first. The log call skips that first slash: "/Core Profile/Debug Context" is printed as
    // "Core Profile/Debug Context". The test for an empty string keeps the step of one character
    // inside the text.
    String names;
    if (profile & GL_CONTEXT_CORE_PROFILE_BIT)
        names += "/Core Profile";
    if (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT)
        names += "/Compatibility Profile";
    if (flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT)
        names += "/Forward Compatible";
    if (flags & GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT_ARB)
        names += "/Robust Access";
    if (flags & GL_CONTEXT_FLAG_DEBUG_BIT)
        names += "/Debug Context";
    Log::message("OpenGL vendor:   %s\n", text(GLExt::getVendor()));
    Log::message("OpenGL renderer: %s\n", text(GLExt::getRenderer()));
    Log::message("OpenGL version:  %s\n", text(GLExt::getVersion()));
    if (!names.empty())
        Log::message("OpenGL flags:    %s\n", names.get() + 1);
    gl_render_vendor.set(text(GLExt::getVendor()));
    gl_render_renderer.set(text(GLExt::getRenderer()));
    gl_render_version.set(text(GLExt::getVersion()));
    gl_render_shading_language.set(text(GLExt::getShadingLanguage()));
    gl_render_extensions.set(text(GLExt::getExtensions()));
}

void GLRender::check_extensions() {
    for (const Extension &extension : REQUIRED_EXTENSIONS) {
        if (!hasExtension(extension, version))
            Log::fatal("GLRender::require_extension(): required extension %s is not supported\n",
                       extension.name);
        Log::message("Found required %s\n", extension.name);
    }
    // Each entry points at the member it decides, so the loop can store the answer and log it in
    // one place. A new optional extension needs a line here and a has_ member; unlike the required
    // ones, its absence is not logged.
    const struct {
        Extension extension;
        int *flag;
    } optional[] = {
        {{"GL_ARB_blend_func_extended", 33}, &has_blend_func_extended},
        {{"GL_ARB_tessellation_shader", 40}, &has_tessellation_shader},
        {{"GL_ARB_shader_bit_encoding", 33}, &has_shader_bit_encoding},
        {{"GL_ARB_sample_shading", 40}, &has_sample_shading},
        {{"GL_ARB_compute_shader", 43}, &has_compute_shader},
        {{"GL_ARB_gpu_shader5", 40}, &has_gpu_shader5},
        {{"GL_EXT_texture_compression_s3tc", 0}, &has_texture_compression_s3tc},
        {{"GL_ARB_texture_compression_rgtc", 30}, &has_texture_compression_rgtc},
    };
    for (const auto &entry : optional) {
        *entry.flag = hasExtension(entry.extension, version);
        if (*entry.flag)
            Log::message("Found optional %s\n", entry.extension.name);
    }
}

void GLRender::check_limits() {
    max_texture_size = getInteger(GL_MAX_TEXTURE_SIZE);
    // This is the combined count over all shader stages, not the limit of a single stage.
    max_texture_units = getInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    if (max_texture_units < MIN_TEXTURE_UNITS)
        Log::fatal("GLRender::GLRender(): required number of textures %d is not supported\n",
                   int(MIN_TEXTURE_UNITS));
    max_texture_renders = getInteger(GL_MAX_DRAW_BUFFERS);
    if (max_texture_renders < MIN_TEXTURE_RENDERS)
        Log::fatal("GLRender::GLRender(): required number of buffers %d is not supported\n",
                   int(MIN_TEXTURE_RENDERS));
    Log::message("Shading language:        %s\n", text(GLExt::getShadingLanguage()));
    Log::message("Maximum texture size:    %d\n", max_texture_size);
    Log::message("Maximum texture units:   %d\n", max_texture_units);
    Log::message("Maximum texture renders: %d\n", max_texture_renders);
}

/* The switches.
 */

// A switch of an extension the driver lacks cannot change anything, so it is not compared.
int GLRender::switches_changed() const {
    // The first three entries are marked present because check_extensions has already insisted on
    // their extensions. The variables are held by reference, so the comparison sees their current
    // values. A new switch must be added here as well as in load_switches and save_switches, or
    // changing it alone would not trigger a rebuild.
    const struct {
        int present;
        int applied;
        const ConsoleVariableBool &variable;
    } switches[] = {
        {1, use_draw_instanced, gl_render_use_arb_draw_instanced},
        {1, use_transform_feedback, gl_render_use_arb_transform_feedback},
        {1, use_uniform_buffer_object, gl_render_use_arb_uniform_buffer_object},
        {has_tessellation_shader, use_tessellation_shader, gl_render_use_arb_tessellation_shader},
        {has_shader_bit_encoding, use_shader_bit_encoding, gl_render_use_arb_shader_bit_encoding},
        {has_blend_func_extended, use_blend_func_extended, gl_render_use_arb_blend_func_extended},
        {has_sample_shading, use_sample_shading, gl_render_use_arb_sample_shading},
        {has_compute_shader, use_compute_shader, gl_render_use_arb_compute_shader},
    };
    for (const auto &entry : switches) {
        if (entry.present && entry.applied != *entry.variable.get())
            return 1;
    }
    return 0;
}

// The wishes are copied as they are, even for an extension the driver lacks; the getters combine
// them with the has_ flags. That way save_switches can hand back the same setting, and a run on a
// lesser driver does not turn it off in the configuration.
void GLRender::load_switches() {
    use_draw_instanced = *gl_render_use_arb_draw_instanced.get();
    use_transform_feedback = *gl_render_use_arb_transform_feedback.get();
    use_tessellation_shader = *gl_render_use_arb_tessellation_shader.get();
    use_shader_bit_encoding = *gl_render_use_arb_shader_bit_encoding.get();
    use_blend_func_extended = *gl_render_use_arb_blend_func_extended.get();
    use_uniform_buffer_object = *gl_render_use_arb_uniform_buffer_object.get();
    use_sample_shading = *gl_render_use_arb_sample_shading.get();
    use_compute_shader = *gl_render_use_arb_compute_shader.get();
}

// Writes over the variables, so a value changed since the last restart that applied switches is
// replaced by the one in force.
void GLRender::save_switches() const {
    gl_render_use_arb_draw_instanced.set(use_draw_instanced);
    gl_render_use_arb_transform_feedback.set(use_transform_feedback);
    gl_render_use_arb_tessellation_shader.set(use_tessellation_shader);
    gl_render_use_arb_shader_bit_encoding.set(use_shader_bit_encoding);
    gl_render_use_arb_blend_func_extended.set(use_blend_func_extended);
    gl_render_use_arb_uniform_buffer_object.set(use_uniform_buffer_object);
    gl_render_use_arb_sample_shading.set(use_sample_shading);
    gl_render_use_arb_compute_shader.set(use_compute_shader);
}

// The switches decide the shader defines, so a change rebuilds every shader; skinned meshes
// are made with or without transform feedback, so its change makes them again.
void GLRender::restart() {
    if (switches_changed()) {
        // Kept before load_switches overwrites the member; afterwards there would be nothing to
        // compare with, and skinned meshes would stay as they were made.
        int transform_feedback = use_transform_feedback;
        load_switches();
        invalidate_shaders();
        if (use_transform_feedback != transform_feedback && manager())
            manager()->reloadMeshes();
    }
    // Comes last, so the base class restarts with the new switches in place and the old shaders
    // already marked invalid.
    Render::restart();
}

/* The frame.
 */

// Whatever drew between frames (the GUI, an application's own code) may have left the
// context in another state than GLExt's cache holds.
void GLRender::beginFrame() {
    // Without an application there is no window size to set, so the viewport and multisample state
    // are left alone; the program and textures are still reset.
    if (App *app = App::get()) {
        GLExt::setMultisample(app->getMultisample());
        GLExt::setViewport(0, 0, app->getWidth(), app->getHeight());
    }
    // Has to happen before Render::beginFrame, which could otherwise draw against stale cached
    // bindings.
    GLExt::setProgram(0);
    GLExt::clearTextures();
    Render::beginFrame();
}

void GLRender::endFrame() {
    // The base class finishes first, so that errors raised by its own work are caught by the same
    // check.
    Render::endFrame();
    if (!*gl_render_skip_errors.get())
        GLExt::checkErrors();
}

void GLRender::grabScreen(Image &image) {
    App *app = App::get();
    Texture *texture = app && manager()
                           ? manager()->createTexture2D(app->getWidth(), app->getHeight(),
                                                        Texture::FORMAT_RGBA8, CLAMP_POINT)
                           : nullptr;
    // Cleared before the null test, so a failed creation leaves the caller an empty image and not
    // an earlier picture.
    image.clear();
    if (texture == nullptr)
        return;
    // The copy reads from the framebuffer at its full window size into a texture of the same size,
    // starting at the corner of both. The texture is only a stopover and is deleted below whether
    // or not the image could be read.
    texture->copy2D(0, 0, 0, 0, app->getWidth(), app->getHeight());
    if (texture->getImage(image)) {
        image.convertToFormat(Image::IMAGE_FORMAT_RGB8);
        image.flipY(); // OpenGL's rows start at the bottom
    }
    delete texture;
}

int GLRender::getTextureFlags() const {
    int flags = Render::getTextureFlags();
    // These bits tell callers which compressed formats can be used: DXT needs the S3TC extension,
    // ATI the RGTC one.
    if (has_texture_compression_s3tc)
        flags |= Texture::FORMAT_DXT;
    if (has_texture_compression_rgtc || version >= 30)
        flags |= Texture::FORMAT_ATI;
    return flags;
}

// The defines form one comma-separated string, so each addition starts with a comma. The feature
// defines follow the switches, which is why restart invalidates the shaders when a switch changes.
void GLRender::getShaderDefines(String &defines) const {
    Render::getShaderDefines(defines);
    defines += ",OPENGL,HAS_ARB_DRAW_INSTANCED,HAS_ARB_TEXTURE_SNORM";
    int major = 0;
    int minor = 0;
    // The scan stops after the two numbers, so vendor text behind them is ignored: "4.30 build"
    // gives 4 and 30, and the define becomes SHADING_LANGUAGE=430. If either number is missing
    // both are set to 0, so that half a version is not published.
    if (sscanf(text(GLExt::getShadingLanguage()), "%d.%d", &major, &minor) != 2)
        major = minor = 0;
    char language[64];
    snprintf(language, sizeof(language), ",SHADING_LANGUAGE=%d", 100 * major + minor);
    defines += language;
    const struct {
        int on;
        const char *define;
    } features[] = {
        {useBlendFuncExtended(), ",USE_ARB_BLEND_FUNC_EXTENDED"},
        {useShaderBitEncoding(), ",USE_ARB_SHADER_BIT_ENCODING"},
        {useUniformBufferObject(), ",USE_ARB_UNIFORM_BUFFER_OBJECT"},
        {useSampleShading(), ",USE_ARB_SAMPLE_SHADING"},
        {useComputeShader(), ",USE_ARB_COMPUTE_SHADER"},
        {has_gpu_shader5, ",HAS_ARB_GPU_SHADER5"},
    };
    for (const auto &feature : features) {
        if (feature.on)
            defines += feature.define;
    }
}

/* Built-in textures.
 */

Texture *GLRender::createOccluderTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP_POINT);
}

Texture *GLRender::createAlphaFadeTexture(const Image &image) {
    // No clamp flags here, nor for the light noise texture, unlike the other built-in textures, so
    // lookups may run past the edges and tile.
    return manager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *GLRender::createEnvironmentTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP_LINEAR);
}

Texture *GLRender::createLightNoiseTexture(const Image &image) {
    return manager()->createTexture(image, Texture::FILTER_POINT);
}

Texture *GLRender::createLightVCubeTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP_LINEAR);
}

Texture *GLRender::createColorTexture(const Image &image) {
    return manager()->createTexture(image, CLAMP_LINEAR);
}

/* Frame textures.
 */

int GLRender::hdr_format() const {
    return getHDR() ? Texture::FORMAT_RGBA16F : Texture::FORMAT_RGBA8;
}

// The RGB10A2 choice applies only without HDR; it takes the same four bytes per texel as RGBA8 but
// gives colour 10 bits per channel and leaves alpha 2.
int GLRender::hdr_format_10() const {
    if (getHDR())
        return Texture::FORMAT_RGBA16F;
    return renderSwitch("render_use_rgb10a2") ? Texture::FORMAT_RGB10A2 : Texture::FORMAT_RGBA8;
}

Texture *GLRender::createTextureDeferred(int width, int height) {
    // Takes its sample count from the same place as create_screen_target, since attachments of one
    // framebuffer must have equal sample counts. The ambient and light textures below are
    // single-sampled.
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8,
                                      CLAMP_POINT | appSampleFlag(Texture::MULTISAMPLE_2));
}

Texture *GLRender::createTextureDeferredAmbient(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, CLAMP_POINT);
}

// The lights add half their diffuse light and a quarter of their specular light, which the
// surfaces scale back by their materials: half floats keep that as exact as the screen needs and
// leave it room above 1.
Texture *GLRender::createTextureDeferredLight(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_POINT);
}

// The depth is a texture of its own, read by the deferred passes; a multisampled frame also
// needs a colour buffer of as many samples.
TextureRender *GLRender::create_screen_target(int width, int height) {
    int flags =
        TextureRender::OWN_DEPTH | (renderSwitch("render_use_d32f") ? TARGET_D32FS8 : TARGET_D24S8);
    int samples = appSampleFlag(TextureRender::MULTISAMPLE_2);
    if (samples) {
        int format = hdr_format_10();
        // Translates the texture format into the matching flag of TextureRender. hdr_format_10
        // returns one of three formats, so the last branch stands for RGBA8; a new format there
        // needs a branch here, or it would silently become RGBA8.
        flags |= samples | (format == Texture::FORMAT_RGBA16F   ? TextureRender::COLOR_RGBA16F
                            : format == Texture::FORMAT_RGB10A2 ? TextureRender::COLOR_RGB10A2
                                                                : TextureRender::COLOR_RGBA8);
    }
    return manager()->createTextureRender2D(width, height, flags);
}

TextureRender *GLRender::createTextureRenderDeferred(int width, int height) {
    return create_screen_target(width, height);
}

TextureRender *GLRender::createTextureRenderScreen(int width, int height) {
    return create_screen_target(width, height);
}

Texture *GLRender::createTextureScreenLDR(int width, int height) {
    // Follows the same switch as hdr_format_10, so without HDR this texture and the multisampled
    // colour buffer have the same format.
    int format =
        renderSwitch("render_use_rgb10a2") ? Texture::FORMAT_RGB10A2 : Texture::FORMAT_RGBA8;
    return manager()->createTexture2D(width, height, format, CLAMP_LINEAR);
}

Texture *GLRender::createTextureScreenHDR(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

Texture *GLRender::createTextureOcclusionSample(int width, int height) {
    int format = Texture::FORMAT_RGBA16F;
    // At quality 2 the format depends on the getter that also adds USE_ARB_SHADER_BIT_ENCODING, so
    // texture and shader change together. Two 32-bit channels take 8 bytes per texel, as RGBA16F
    // does; the fallback with four takes 16.
    if (getShaders() == 2)
        format = useShaderBitEncoding() ? Texture::FORMAT_RG32F : Texture::FORMAT_RGBA32F;
    return manager()->createTexture2D(width, height, format, CLAMP_POINT);
}

Texture *GLRender::createTextureOcclusionAmbient(int width, int height) {
    int format = getShaders() == 2 ? Texture::FORMAT_RG32F : Texture::FORMAT_RGBA16F;
    return manager()->createTexture2D(width, height, format, CLAMP_POINT);
}

Texture *GLRender::createTextureOcclusionLight(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_POINT);
}

Texture *GLRender::createTextureTransparent(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), CLAMP_LINEAR);
}

Texture *GLRender::createTextureVolumetric(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA8, WHITE_BORDER_LINEAR);
}

Texture *GLRender::createTextureGlow(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

Texture *GLRender::createTextureDOF(int width, int height) {
    return manager()->createTexture2D(width, height, hdr_format(), CLAMP_LINEAR);
}

Texture *GLRender::createTextureHDR(int width, int height) {
    return manager()->createTexture2D(width, height, Texture::FORMAT_RGBA16F, CLAMP_LINEAR);
}

TextureRender *GLRender::createTextureRenderPost(int width, int height) {
    // No flags: the target brings no depth or colour buffer of its own and serves only to attach
    // textures.
    return manager()->createTextureRender2D(width, height, 0);
}

// With shader quality high the omni shadow is a six-layer array, which one pass renders.
Texture *GLRender::createTextureShadowDepthOmni(int size) {
    // The layout must match what the shaders sample, an array or a cube, so it hangs on the shader
    // quality. Both forms hold six square faces of 24-bit depth.
    if (getShaders() == 2)
        return manager()->createTexture2DArray(size, size, 6, Texture::FORMAT_D24, SHADOW_DEPTH);
    return manager()->createTextureCube(size, size, Texture::FORMAT_D24, SHADOW_DEPTH);
}

Texture *GLRender::createTextureShadowDepthProj(int size) {
    return manager()->createTexture2D(size, size, Texture::FORMAT_D24, SHADOW_DEPTH);
}

TextureRender *GLRender::createTextureRenderShadowDepthOmni(int size) {
    // The shadow texture is itself the depth attachment, so the target asks for no depth buffer.
    // The colour shadows below differ: their texture holds colour, and DEPTH_24 supplies the depth
    // test.
    return manager()->createTextureRender2D(size, size, 0);
}

TextureRender *GLRender::createTextureRenderShadowDepthProj(int size) {
    return manager()->createTextureRender2D(size, size, 0);
}

Texture *GLRender::createTextureShadowColorOmni(int size) {
    // Translucent shadows get half floats, at twice the memory of RGBA8. The projected variant
    // makes the same choice, so change the two together.
    int format = getTranslucent() ? Texture::FORMAT_RGBA16F : Texture::FORMAT_RGBA8;
    return manager()->createTextureCube(size, size, format, CLAMP_LINEAR);
}

Texture *GLRender::createTextureShadowColorProj(int size) {
    int format = getTranslucent() ? Texture::FORMAT_RGBA16F : Texture::FORMAT_RGBA8;
    return manager()->createTexture2D(size, size, format, CLAMP_LINEAR);
}

TextureRender *GLRender::create_square_depth_target(int size, int flags) {
    return manager()->createTextureRender2D(size, size, flags);
}

TextureRender *GLRender::createTextureRenderShadowColorOmni(int size) {
    return create_square_depth_target(size, TextureRender::DEPTH_24);
}

TextureRender *GLRender::createTextureRenderShadowColorProj(int size) {
    return create_square_depth_target(size, TextureRender::DEPTH_24);
}

Texture *GLRender::createTextureReflection2D(int size) {
    // Shares hdr_format_10 with the cube version and the multisampled screen, so reflections keep
    // the range and precision of the frame they appear in.
    return manager()->createTexture2D(size, size, hdr_format_10(), CLAMP_LINEAR);
}

Texture *GLRender::createTextureReflectionCube(int size) {
    return manager()->createTextureCube(size, size, hdr_format_10(), CLAMP_LINEAR);
}

TextureRender *GLRender::createTextureRenderReflection2D(int size) {
    return create_square_depth_target(size, renderSwitch("render_use_d32f") ? TARGET_D32FS8
                                                                            : TARGET_D24S8);
}

TextureRender *GLRender::createTextureRenderReflectionCube(int size) {
    // A cube is rendered through a square target of the same kind, so one set of depth and stencil
    // flags serves both.
    return createTextureRenderReflection2D(size);
}

Texture *GLRender::createTextureProcedural(int width, int height, int format) {
    // The caller picks the format; only clamping and linear filtering are fixed here.
    return manager()->createTexture2D(width, height, format, CLAMP_LINEAR);
}

TextureRender *GLRender::createTextureRenderProcedural(int width, int height) {
    return manager()->createTextureRender2D(width, height, 0);
}
