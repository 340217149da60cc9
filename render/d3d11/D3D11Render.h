/* D3D11Render: the render object of the Direct3D 11 back end.
 *
 * Its constructor decides what the device that D3D11Ext holds can do: it installs the clip space
 * of Direct3D 10 and 11 (depth 0 to 1, no half-pixel offset), names the GPU from the adapter
 * when the system did not (the adapter's UTF-16 description keeps the low byte of each unit),
 * logs the adapter, takes the feature level (11.0: every capability; 10.1: its own; 10.0: none;
 * anything lower ends the program), probes compute shaders on a 10.x device through the
 * hardware options and logs the fixed limits (16384 texels, 16 units, 8 targets).
 *
 * Eight d3d11_render_use_* switches choose among the capabilities; a switch whose capability is
 * missing is never compared, so changing it alone does nothing. A change of one that is compared
 * takes all eight and rebuilds every shader; a change of transforming also has the render
 * manager make its meshes again, as it changes how skinned meshes are built. The applied
 * switches go back into their variables when the object goes.
 *
 * Each frame hands D3D11Ext the window's sample count and viewport, forgets its sampler cache
 * and begins a pipeline-statistics query; the end of the frame ends it and, once the oldest
 * pending query has its data (a frame or more later), takes its primitives sent to the
 * rasterizer as the frame's triangle count.
 *
 * Frame textures are made through the render manager with this back end's render-target bit;
 * the screen grab copies (or, from a multisampled back buffer, resolves) the back buffer into a
 * texture of the window's size.
 *
 * Rules of use: made by the Direct3D 11 render manager once the window's device exists
 * (D3D11Ext initialised); main thread only.
 */

#pragma once

#include "render/core/Render.h"

class D3D11QueryAsync;

class D3D11Render : public Render {
public:
    enum {
        MAX_INSTANCES = 32,
        INSTANCE_DATA_SIZE = 32 * 48, // one 3 x 4 float matrix per instance
        MAX_BONES = 96,
        MAX_SKINNED_INSTANCES = 32,
        BONE_DATA_SIZE = 3072,
        MAX_TEXTURE_SIZE = 16384,
        TEXTURE_UNITS = 16,
        TEXTURE_RENDERS = 8,
    };

    // The switches, in the order of their snapshot.
    enum {
        USE_INSTANCING = 0,
        USE_TRANSFORMING,
        USE_TESSELLATION,
        USE_FEATURE_LEVEL_11,
        USE_FEATURE_LEVEL_101,
        USE_COMPUTE_SHADER_10,
        USE_COMPUTE_SHADER_11,
        USE_ALPHA_TEST_LEVEL_101,
        NUM_SWITCHES,
    };

    D3D11Render();
    ~D3D11Render() override;

    void releaseResources() override;
    void beginFrame() override;
    void endFrame() override;
    void restart() override;
    // A copy of the back buffer, RGB8, top row first; empty when no texture can hold it.
    void grabScreen(Image &image) override;

    int getAPI() const override { return API_DIRECT3D11; }
    int hasDepthTextures() const override { return 1; }
    int getInstancing() const override { return switches[USE_INSTANCING]; }
    int getTransforming() const override { return switches[USE_TRANSFORMING]; }
    int getTessellation() const override;
    int getGeometryShader() const override { return 1; }
    int getTexture3D() const override { return 1; }
    int getTextureArray() const override { return 1; }
    int getMaxTextureSize() const override { return MAX_TEXTURE_SIZE; }
    int getMaxTextureUnits() const override { return TEXTURE_UNITS; }
    int getMaxTextureRenders() const override { return TEXTURE_RENDERS; }
    int getMaxInstances() const override { return MAX_INSTANCES; }
    void *getInstanceData() override { return instance_data; }
    int *getInstanceValues() override { return instance_values; }
    int getMaxBones() const override { return MAX_BONES; }
    int getMaxSkinnedInstances() const override { return MAX_SKINNED_INSTANCES; }
    void *getBoneData() override { return bone_data; }
    int getTextureFlags() const override;
    int getTextureRenderFlags() const override;
    void getShaderDefines(String &defines) const override;

    int useFeatureLevel11() const;
    int useFeatureLevel101() const;
    int useComputeShader10() const;
    int useComputeShader11() const;
    int useAlphaTestLevel101() const;
    int hasFeatureLevel11() const { return feature_level_11; }
    int hasFeatureLevel101() const { return feature_level_101; }
    int hasComputeShader10() const { return compute_shader_10; }
    int hasComputeShader11() const { return compute_shader_11; }
    // The primitives the rasterizer got in the last frame whose statistics came back.
    int getPipelineTriangles() const { return pipeline_triangles; }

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
    void check_feature_level();
    void probe_compute_shader();
    // The switches whose capability exists: 1 when one of them differs from its variable.
    int switches_changed() const;
    void load_switches();
    void save_switches() const;
    void read_statistics();

    int hdr_format() const;
    int reflection_format() const;
    int translucent_format() const;
    int depth_format() const;
    int depth_target_flags() const;

    int feature_level_11 = 0;
    int feature_level_101 = 0;
    int compute_shader_10 = 0;
    int compute_shader_11 = 0;
    int switches[NUM_SWITCHES] = {};
    int pipeline_triangles = 0;

    unsigned char *instance_data = nullptr;
    int *instance_values = nullptr;
    unsigned char *bone_data = nullptr;
    D3D11QueryAsync *statistics = nullptr;
};
