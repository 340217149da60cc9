/* GLRender: the render object of the OpenGL back end.
 *
 * Its constructor checks the current context: the GPU it names, the driver's strings (logged
 * and published in the gl_render_* report variables), the version, the eleven extensions the
 * engine cannot do without (each may also come with the version; a missing one ends the
 * program), the eight optional ones it uses when present, and the limits (at least 16 texture
 * units and 4 colour targets, or the program ends). The eight gl_render_use_arb_* switches
 * choose which features are used; a switch of an extension the driver lacks changes nothing.
 * restart takes the switches again: a change rebuilds every shader, and a change of transform
 * feedback also makes the render manager reload its meshes, so that skinned meshes are made
 * again with or without it. The applied switches go back into their variables when the
 * render object goes, so the configuration saves what was in force.
 *
 * Each frame starts by resetting GLExt's context cache on the whole window; each frame ends
 * with one check of the queued OpenGL errors unless gl_render_skip_errors is set.
 *
 * Its frame textures and built-in textures are made through the render manager with the
 * formats and flags OpenGL wants; one that cannot be made is logged by the manager and left
 * for the next frame, as on every back end.
 *
 * Rules of use: made by the OpenGL render manager once the window's context is current (GLExt
 * initialised); main thread only.
 */

#pragma once

#include "render/core/Render.h"

class GLRender : public Render {
public:
    enum {
        MAX_INSTANCES = 32,
        INSTANCE_DATA_SIZE = 32 * 48, // one 3 x 4 float matrix per instance
        MAX_BONES = 96,
        MAX_SKINNED_INSTANCES = 8,
        BONE_DATA_SIZE = 3072,
        MIN_TEXTURE_UNITS = 16,
        MIN_TEXTURE_RENDERS = 4,
    };

    GLRender();
    ~GLRender() override;

    void beginFrame() override;
    void endFrame() override;
    void restart() override;
    // A copy of the back buffer, RGB8, top row first; empty when no texture can hold it.
    void grabScreen(Image &image) override;

    int getAPI() const override { return API_OPENGL; }
    int hasDepthTextures() const override { return 1; }
    int getInstancing() const override { return use_draw_instanced; }
    int getTransforming() const override { return use_transform_feedback; }
    int getTessellation() const override {
        return has_tessellation_shader && use_tessellation_shader;
    }
    int getGeometryShader() const override { return 1; }
    int getTexture3D() const override { return 1; }
    int getTextureArray() const override { return 1; }
    int getMaxTextureSize() const override { return max_texture_size; }
    int getMaxTextureUnits() const override { return max_texture_units; }
    int getMaxTextureRenders() const override { return max_texture_renders; }
    int getMaxInstances() const override { return MAX_INSTANCES; }
    // Instanced drawing serves batches of one as well.
    int isInstancedSingle() const override { return 1; }
    void *getInstanceData() override { return instance_data; }
    int *getInstanceValues() override { return instance_values; }
    int getMaxBones() const override { return MAX_BONES; }
    int getMaxSkinnedInstances() const override { return MAX_SKINNED_INSTANCES; }
    void *getBoneData() override { return bone_data; }
    int getTextureFlags() const override;
    void getShaderDefines(String &defines) const override;

    // What the shaders and the render state may use: the extension present and its switch on.
    int useShaderBitEncoding() const { return has_shader_bit_encoding && use_shader_bit_encoding; }
    int useBlendFuncExtended() const { return has_blend_func_extended && use_blend_func_extended; }
    int useUniformBufferObject() const { return use_uniform_buffer_object; }
    int useSampleShading() const { return has_sample_shading && use_sample_shading; }
    int useComputeShader() const { return has_compute_shader && use_compute_shader; }

    int hasBlendFuncExtended() const { return has_blend_func_extended; }
    int hasTessellationShader() const { return has_tessellation_shader; }
    int hasShaderBitEncoding() const { return has_shader_bit_encoding; }
    int hasSampleShading() const { return has_sample_shading; }
    int hasComputeShader() const { return has_compute_shader; }
    int hasGpuShader5() const { return has_gpu_shader5; }
    int hasTextureCompressionS3TC() const { return has_texture_compression_s3tc; }
    int hasTextureCompressionRGTC() const { return has_texture_compression_rgtc; }

    Texture *createOccluderTexture(const Image &image) override;
    Texture *createAlphaFadeTexture(const Image &image) override;
    Texture *createEnvironmentTexture(const Image &image) override;
    Texture *createLightNoiseTexture(const Image &image) override;
    Texture *createLightVCubeTexture(const Image &image) override;
    Texture *createColorTexture(const Image &image) override;

    Texture *createTextureDeferred(int width, int height) override;
    Texture *createTextureDeferredAmbient(int width, int height) override;
    Texture *createTextureDeferredLight(int width, int height) override;
    TextureRender *createTextureRenderDeferred(int width, int height) override;
    TextureRender *createTextureRenderScreen(int width, int height) override;
    int isDeferredUnsupported() const override { return 0; }
    Texture *createTextureScreenLDR(int width, int height) override;
    Texture *createTextureScreenHDR(int width, int height) override;
    Texture *createTextureOcclusionSample(int width, int height) override;
    Texture *createTextureOcclusionAmbient(int width, int height) override;
    Texture *createTextureOcclusionLight(int width, int height) override;
    Texture *createTextureTransparent(int width, int height) override;
    Texture *createTextureVolumetric(int width, int height) override;
    Texture *createTextureGlow(int width, int height) override;
    Texture *createTextureDOF(int width, int height) override;
    Texture *createTextureHDR(int width, int height) override;
    TextureRender *createTextureRenderPost(int width, int height) override;
    Texture *createTextureShadowDepthOmni(int size) override;
    Texture *createTextureShadowDepthProj(int size) override;
    TextureRender *createTextureRenderShadowDepthOmni(int size) override;
    TextureRender *createTextureRenderShadowDepthProj(int size) override;
    Texture *createTextureShadowColorOmni(int size) override;
    Texture *createTextureShadowColorProj(int size) override;
    TextureRender *createTextureRenderShadowColorOmni(int size) override;
    TextureRender *createTextureRenderShadowColorProj(int size) override;
    Texture *createTextureReflection2D(int size) override;
    Texture *createTextureReflectionCube(int size) override;
    TextureRender *createTextureRenderReflection2D(int size) override;
    TextureRender *createTextureRenderReflectionCube(int size) override;
    Texture *createTextureProcedural(int width, int height, int format) override;
    TextureRender *createTextureRenderProcedural(int width, int height) override;

private:
    // The construction steps.
    void identify_gpu();
    void log_driver() const;
    void check_extensions();
    void check_limits();
    // The switches as the variables hold them; 1 when one that matters differs.
    int switches_changed() const;
    void load_switches();
    void save_switches() const;

    // RGBA16F with HDR, else RGBA8; hdr_format_10 puts RGB10A2 (when asked for) in RGBA8's place.
    int hdr_format() const;
    int hdr_format_10() const;
    // The render target of the screen: depth with stencil, and a colour buffer when multisampled.
    TextureRender *create_screen_target(int width, int height);
    TextureRender *create_square_depth_target(int size, int flags);

    int version = 0; // 10 x major + minor

    int use_draw_instanced = 0;
    int use_transform_feedback = 0;
    int use_tessellation_shader = 0;
    int use_shader_bit_encoding = 0;
    int use_blend_func_extended = 0;
    int use_uniform_buffer_object = 0;
    int use_sample_shading = 0;
    int use_compute_shader = 0;

    int has_blend_func_extended = 0;
    int has_tessellation_shader = 0;
    int has_shader_bit_encoding = 0;
    int has_sample_shading = 0;
    int has_compute_shader = 0;
    int has_gpu_shader5 = 0;
    int has_texture_compression_s3tc = 0;
    int has_texture_compression_rgtc = 0;

    int max_texture_size = 0;
    int max_texture_units = 0;
    int max_texture_renders = 0;

    unsigned char *instance_data = nullptr;
    int *instance_values = nullptr;
    unsigned char *bone_data = nullptr;
};
