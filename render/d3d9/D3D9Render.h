/* D3D9Render: the render object of the Direct3D 9 back end.
 *
 * Its constructor decides what the device that D3D9Ext holds can do: it installs Direct3D 9's
 * clip space (depth 0 to 1, the half-pixel offset), names the GPU from the adapter when the
 * system did not, logs the adapter's description and driver (and warns about the debug
 * runtime), requires cube and volume textures, wrap and clamp addressing, generated mipmaps,
 * shader model 2.0, hardware shadows and four colour targets (a missing one ends the program),
 * and probes the optional features in a fixed order: shader models above 2.0, vertex texture
 * fetch, the vendors' instancing, HDR blending and filtering, the NULL target, RGB10A2 targets,
 * DXT and the ATI compressed formats, the ATI depth formats (DF24 with fetch 4, DF16), the
 * NVIDIA depth texture (D24S8) and alpha to coverage (ATI by vendor, NVIDIA by FOURCC ATOC).
 *
 * The four d3d9_render_use_* switches choose among the probed features; a switch whose
 * feature is missing changes nothing. restart takes them again: a change rebuilds every
 * shader. The applied switches go back into their variables when the object goes.
 *
 * Each frame starts by handing D3D9Ext the window's sample count and viewport and forgetting
 * its sampler cache (anything may have drawn between frames), then BeginScene; each ends with
 * EndScene.
 *
 * Frame textures are made through the render manager as render targets (images the engine
 * rewrites as dynamic textures); the shadow depth map is NVIDIA's D24 texture, else ATI's DF24
 * (fetching four samples where the switch allows) or DF16, else none. The ATI block formats
 * stay compressed under this back end's own texture bits.
 *
 * Rules of use: made by the Direct3D 9 render manager once the window's device exists (D3D9Ext
 * initialised); main thread only. Capabilities are not probed again after a device reset.
 */

#pragma once

#include "render/core/Render.h"

class D3D9Render : public Render {
public:
    enum {
        MAX_INSTANCES = 32,
        INSTANCE_DATA_SIZE = 32 * 48, // one 3 x 4 float matrix per instance
        MAX_BONES = 96,
        MAX_SKINNED_INSTANCES = 8,
        BONE_DATA_SIZE = 3072,
        TEXTURE_UNITS = 16,
        MIN_TEXTURE_RENDERS = 4,
    };

    // The probed formats, one flag each, in probe order.
    enum {
        FORMAT_VERTEX_TEXTURE = 0,
        FORMAT_ATI_INSTANCING,
        FORMAT_HDR_BLENDING,
        FORMAT_HDR_FILTERING,
        FORMAT_NULL_TEXTURE,
        FORMAT_RGB10A2,
        FORMAT_DXT,
        FORMAT_ATI1,
        FORMAT_ATI2,
        FORMAT_ATI_FETCH4,
        FORMAT_ATI_SHADOW,
        FORMAT_DF24,
        FORMAT_NVIDIA_SHADOW,
        FORMAT_NVIDIA_ALPHA_TO_COVERAGE,
        NUM_FORMATS,
    };

    D3D9Render();
    ~D3D9Render() override;

    void beginFrame() override;
    void endFrame() override;
    void restart() override;
    // A copy of the current target, RGB8, top row first; empty when no texture can hold it.
    void grabScreen(Image &image) override;

    int getAPI() const override { return API_DIRECT3D9; }
    int hasDepthTextures() const override { return getHardwareShadow(); }
    int getInstancing() const override;
    int getTexture3D() const override { return 1; }
    int getMaxTextureSize() const override { return max_texture_size; }
    int getMaxTextureUnits() const override { return TEXTURE_UNITS; }
    int getMaxTextureRenders() const override { return max_texture_renders; }
    int getMaxInstances() const override { return MAX_INSTANCES; }
    // Instanced drawing serves batches of one as well.
    int isInstancedSingle() const override { return 1; }
    void *getInstanceData() override { return instance_data; }
    int *getInstanceValues() override { return instance_values; }
    int getMaxBones() const override { return bone_data ? MAX_BONES : 0; }
    int getMaxSkinnedInstances() const override { return bone_data ? MAX_SKINNED_INSTANCES : 0; }
    void *getBoneData() override { return bone_data; }
    int getTextureFlags() const override;
    void getShaderDefines(String &defines) const override;

    // What the render state, textures and fonts ask.
    int getHardwareShadow() const;
    int getAlphaToCoverage() const;
    int getTextureFetch4() const;
    int getNVIDIAShadow() const;
    int isATIAlphaToCoverage() const { return ati_alpha_to_coverage; }
    int isNVIDIAAlphaToCoverage() const { return formats[FORMAT_NVIDIA_ALPHA_TO_COVERAGE]; }
    int hasIndependentWriteMasks() const { return independent_write_masks; }
    int hasVertexShader2x() const { return vertex_shader_2x; }
    int hasVertexShader30() const { return vertex_shader_30; }
    int hasPixelShader2x() const { return pixel_shader_2x; }
    int hasPixelShader30() const { return pixel_shader_30; }
    int hasFormat(int format) const { return formats[format]; }
    int getVertexInstructions() const { return vertex_instructions; }
    int getPixelInstructions() const { return pixel_instructions; }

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
    void log_adapter() const;
    void check_caps();
    void probe_formats();
    void check_limits();
    // The switches as the variables hold them; 1 when one whose feature exists differs.
    int switches_changed() const;
    void load_switches();
    void save_switches() const;

    int hdr_format() const;
    int use_rgb10a2() const;
    int shadow_color_format() const;
    int reflection_format() const;

    int independent_write_masks = 0;
    int vertex_shader_2x = 0;
    int vertex_shader_30 = 0;
    int pixel_shader_2x = 0;
    int pixel_shader_30 = 0;
    int formats[NUM_FORMATS] = {};
    int ati_alpha_to_coverage = 0;

    int use_instancing = 0;
    int use_alpha_to_coverage = 0;
    int use_ati_texture_fetch_4 = 0;
    int use_nvidia_hardware_shadow = 0;

    int max_texture_size = 0;
    int max_texture_renders = 0;
    int vertex_instructions = 0;
    int pixel_instructions = 0;

    unsigned char *instance_data = nullptr;
    int *instance_values = nullptr;
    unsigned char *bone_data = nullptr;
};
