/* NULLRender: the render object of the null back end.
 *
 * The whole API-independent frame runs (visibility, materials, passes, post effects) against
 * objects that draw nothing. It reports the limits of a modest device: textures up to 4096
 * pixels, 16 texture units, 4 colour targets, instancing of 32 instances (a 1536-byte instance
 * buffer and 32 instance values), 96 bones and 32 skinned instances (a 3072-byte bone buffer),
 * depth textures. Each frame starts with the null layer's viewport on the whole window and its
 * samples those of the window.
 *
 * Its frame textures and built-in textures are made through the render manager (the null
 * factory gives null textures and render targets that keep their description): the formats and
 * flags below are what the null back end chooses. HDR means the cached render_hdr is on.
 *
 * Rules of use: made by the null render manager once the manager is the engine's; main thread
 * only. Its constructor logs "NULL" and an empty line.
 */

#pragma once

#include "render/core/Render.h"

class NULLRender : public Render {
public:
    enum {
        MAX_TEXTURE_SIZE = 4096,
        MAX_TEXTURE_UNITS = 16,
        MAX_TEXTURE_RENDERS = 4,
        MAX_INSTANCES = 32,
        INSTANCE_DATA_SIZE = 1536,
        MAX_BONES = 96,
        MAX_SKINNED_INSTANCES = 32,
        BONE_DATA_SIZE = 3072,
    };

    NULLRender();
    ~NULLRender() override;

    void beginFrame() override;

    int getAPI() const override { return API_NULL; }
    int getInstancing() const override { return 1; }
    int hasDepthTextures() const override { return 1; }
    int isInstancedSingle() const override { return 1; }
    int getMaxTextureSize() const override { return MAX_TEXTURE_SIZE; }
    int getMaxTextureUnits() const override { return MAX_TEXTURE_UNITS; }
    int getMaxTextureRenders() const override { return MAX_TEXTURE_RENDERS; }
    int getMaxInstances() const override { return MAX_INSTANCES; }
    void *getInstanceData() override { return instance_data; }
    int *getInstanceValues() override { return instance_values; }
    int getMaxBones() const override { return MAX_BONES; }
    int getMaxSkinnedInstances() const override { return MAX_SKINNED_INSTANCES; }
    void *getBoneData() override { return bone_data; }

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
    // RGBA16F with HDR, else RGBA8.
    int hdr_format() const;

    unsigned char *instance_data;
    int *instance_values;
    unsigned char *bone_data;
};
