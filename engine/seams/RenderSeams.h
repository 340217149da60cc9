/* Stand-ins of the render core and its graphics back ends, until they are built.
 *
 * RenderManager chooses nothing itself: the engine creates the manager that video_app names
 * and falls back to another one (see Engine). The null manager starts and gives a headless
 * window, a GUI, and the null render object, which runs the render core's frame without
 * drawing and grabs screenshots of a black screen. The OpenGL and Direct3D managers are not
 * built yet, and their libraries are reported as unbindable, so the engine's fallback ends at
 * the null manager or at its fatal error.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "render/core/Render.h"
#include "render/core/RenderState.h"

#include <cstddef>

class App;
class Gui;
class Image;

class RenderManager {
public:
    virtual ~RenderManager();
    virtual int init() = 0;
    virtual App *createApp();
    virtual Gui *createGui(const char *path);
    virtual Render *createRender();
    // Evicts cached resources over budget; releases and reloads graphics objects.
    virtual void update();
    virtual void reloadTextures();
    virtual void destroy();
    virtual void reload();
    size_t getMeshMemory() const { return 0; }
    size_t getTextureMemory() const { return 0; }
};

class NULLRenderManager : public RenderManager {
public:
    int init() override;
};

// The back ends that are not built: their init fails.
class GLRenderManager : public RenderManager {
public:
    int init() override;
};

class D3D9RenderManager : public RenderManager {
public:
    int init() override;
};

class D3D11RenderManager : public RenderManager {
public:
    int init() override;
};

// Binding the system library of a back end: 1 when it is (or now becomes) bound.
struct D3D9Wrapper {
    static int init();
};

struct D3D11Wrapper {
    static int init();
};

class MaterialManager {
public:
    MaterialManager();
    ~MaterialManager();
    void destroy();
    void checkShaders();
    void createShaders();
};

class PropertyManager {
public:
    PropertyManager();
    ~PropertyManager();
};

// The null back end's render object and render state: nothing is drawn; the state keeps the
// viewport, the values it is given and the textures bound.
class NULLRender : public Render {
public:
    NULLRender();
    ~NULLRender() override;

    void releaseResources() override;
    void beginFrame() override;
    void endFrame() override;
    void update() override;
    void renderWorld() override;
    // The back buffer: black pixels of the window's size.
    void grabScreen(Image &image) override;
    int getAPI() const override { return API_NULL; }

    Texture *createOccluderTexture(const Image &) override { return nullptr; }
    Texture *createAlphaFadeTexture(const Image &) override { return nullptr; }
    Texture *createEnvironmentTexture(const Image &) override { return nullptr; }
    Texture *createLightNoiseTexture(const Image &) override { return nullptr; }
    Texture *createLightVCubeTexture(const Image &) override { return nullptr; }
    Texture *createColorTexture(const Image &) override { return nullptr; }
    Texture *createTextureDeferred(int, int) override { return nullptr; }
    Texture *createTextureDeferredAmbient(int, int) override { return nullptr; }
    Texture *createTextureDeferredLight(int, int) override { return nullptr; }
    TextureRender *createTextureRenderDeferred(int, int) override { return nullptr; }
    TextureRender *createTextureRenderScreen(int, int) override { return nullptr; }
    int isDeferredUnsupported() const override { return 0; }
    Texture *createTextureScreenLDR(int, int) override { return nullptr; }
    Texture *createTextureScreenHDR(int, int) override { return nullptr; }
    Texture *createTextureOcclusionSample(int, int) override { return nullptr; }
    Texture *createTextureOcclusionAmbient(int, int) override { return nullptr; }
    Texture *createTextureOcclusionLight(int, int) override { return nullptr; }
    Texture *createTextureTransparent(int, int) override { return nullptr; }
    Texture *createTextureVolumetric(int, int) override { return nullptr; }
    Texture *createTextureGlow(int, int) override { return nullptr; }
    Texture *createTextureDOF(int, int) override { return nullptr; }
    Texture *createTextureHDR(int, int) override { return nullptr; }
    TextureRender *createTextureRenderPost(int, int) override { return nullptr; }
    Texture *createTextureShadowDepthOmni(int) override { return nullptr; }
    Texture *createTextureShadowDepthProj(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowDepthOmni(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowDepthProj(int) override { return nullptr; }
    Texture *createTextureShadowColorOmni(int) override { return nullptr; }
    Texture *createTextureShadowColorProj(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowColorOmni(int) override { return nullptr; }
    TextureRender *createTextureRenderShadowColorProj(int) override { return nullptr; }
    Texture *createTextureReflection2D(int) override { return nullptr; }
    Texture *createTextureReflectionCube(int) override { return nullptr; }
    TextureRender *createTextureRenderReflection2D(int) override { return nullptr; }
    TextureRender *createTextureRenderReflectionCube(int) override { return nullptr; }
    Texture *createTextureProcedural(int, int, int) override { return nullptr; }
    TextureRender *createTextureRenderProcedural(int, int) override { return nullptr; }
};

class NULLRenderState : public RenderState {
public:
    void restore() override;
    void clearTextures() override;
    void clear(int, const vec4 *, float, int) override {}
    void flushShader() override {}
    void finish() override {}
    void setViewport(int x, int y, int width, int height) override;
    void setScissor(float x, float y, float width, float height) override;
    void setBufferMask(int target, int mask) override { buffer_masks[target] = mask; }
    void setDepthFunc(int func) override { depth_func = func; }
    void setBlendFunc(int src, int dest) override;
    void setAlphaToCoverage(int enable) override { alpha_to_coverage = enable; }
    void setFrontFace(int face) override;
    void setCullFace(int face) override { cull_face = face; }
    void setPolygonMode(int mode) override { polygon_mode = mode; }
    void setPolygonOffset(float bias, float slope, Texture *depth) override;
    void setShader(Shader *value) override { shader = value; }
    void setTexture(int stage, int unit, Texture *texture) override;
    int getWidth() const override { return viewport[2]; }
    int getHeight() const override { return viewport[3]; }

private:
    int viewport[4] = {};
};
