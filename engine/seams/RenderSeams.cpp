#include "engine/seams/RenderSeams.h"

#include "platform/AppWindow.h"
#include "engine/seams/GuiSeams.h"
#include "engine/seams/SeamCalls.h"
#include "image/Image.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"

#include <cmath>

namespace {

// The null back end's window: a headless window whose frame runs the engine's render and swap.
class NULLAppWindow : public AppWindow {
public:
    NULLAppWindow() : AppWindow(1) {}

protected:
    void render_window(unsigned long) override { render(); }
    void swap_window(unsigned long) override { swap(); }
};

} // namespace

RenderManager::~RenderManager() {
    SeamCalls::record("RenderManager::~RenderManager");
}

App *RenderManager::createApp() {
    SeamCalls::record("RenderManager::createApp");
    return new NULLAppWindow();
}

Gui *RenderManager::createGui(const char *path) {
    SeamCalls::record("RenderManager::createGui");
    return new Gui(path);
}

Render *RenderManager::createRender() {
    SeamCalls::record("RenderManager::createRender");
    return new NULLRender();
}

void RenderManager::update() {
    SeamCalls::record("RenderManager::update");
}

void RenderManager::reloadTextures() {
    SeamCalls::record("RenderManager::reloadTextures");
}

void RenderManager::destroy() {
    SeamCalls::record("RenderManager::destroy");
}

void RenderManager::reload() {
    SeamCalls::record("RenderManager::reload");
}

int NULLRenderManager::init() {
    SeamCalls::record("NULLRenderManager::init");
    return 1;
}

int GLRenderManager::init() {
    return 0;
}

int D3D9RenderManager::init() {
    return 0;
}

int D3D11RenderManager::init() {
    return 0;
}

int D3D9Wrapper::init() {
    return 0;
}

int D3D11Wrapper::init() {
    return 0;
}

MaterialManager::MaterialManager() {
    SeamCalls::record("MaterialManager::MaterialManager");
}

MaterialManager::~MaterialManager() {
    SeamCalls::record("MaterialManager::~MaterialManager");
}

void MaterialManager::destroy() {
    SeamCalls::record("MaterialManager::destroy");
}

void MaterialManager::checkShaders() {
    SeamCalls::record("MaterialManager::checkShaders");
}

void MaterialManager::createShaders() {
    SeamCalls::record("MaterialManager::createShaders");
}

PropertyManager::PropertyManager() {
    SeamCalls::record("PropertyManager::PropertyManager");
}

PropertyManager::~PropertyManager() {
    SeamCalls::record("PropertyManager::~PropertyManager");
}

NULLRender::NULLRender() {
    SeamCalls::record("Render::Render");
    state = new NULLRenderState();
    renderer = new RenderRenderer(this);
    lights = new RenderLights(this);
    post = new RenderPost(this);
    renderer->init();
    lights->init();
    restart();
}

NULLRender::~NULLRender() {
    SeamCalls::record("Render::~Render");
}

void NULLRender::releaseResources() {
    SeamCalls::record("Render::releaseResources");
    Render::releaseResources();
}

void NULLRender::beginFrame() {
    SeamCalls::record("Render::beginFrame");
    Render::beginFrame();
}

void NULLRender::endFrame() {
    SeamCalls::record("Render::endFrame");
    Render::endFrame();
}

void NULLRender::update() {
    SeamCalls::record("Render::update");
    Render::update();
}

void NULLRender::renderWorld() {
    SeamCalls::record("Render::renderWorld");
    Render::renderWorld();
}

void NULLRender::grabScreen(Image &image) {
    SeamCalls::record("Render::grabScreen");
    App *app = App::get();
    image.create2D(app->getWidth(), app->getHeight(), Image::IMAGE_FORMAT_RGB8);
}

void NULLRenderState::restore() {
    setScissor(0.0f, 0.0f, 1.0f, 1.0f);
    for (int target = 0; target < NUM_TARGETS; target++)
        setBufferMask(target, BUFFER_ALL);
    setDepthFunc(DEPTH_NONE);
    setBlendFunc(BLEND_NONE, BLEND_NONE);
    setAlphaToCoverage(0);
    setFrontFace(front_face);
    setCullFace(CULL_NONE);
    setPolygonMode(POLYGON_FILL);
    setPolygonOffset(0.0f, 0.0f, nullptr);
    setShader(nullptr);
    setMaterial(nullptr);
    clearTextures();
    reset();
}

void NULLRenderState::clearTextures() {
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        for (int unit = 0; unit < NUM_UNITS; unit++) {
            if (textures[stage][unit])
                setTexture(stage, unit, nullptr);
        }
    }
}

void NULLRenderState::setViewport(int x, int y, int width, int height) {
    SeamCalls::record("RenderState::setViewport");
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void NULLRenderState::setScissor(float x, float y, float width, float height) {
    scissor = !(x <= 1e-6f && y <= 1e-6f && width >= 0.999999f && height >= 0.999999f);
}

void NULLRenderState::setBlendFunc(int src, int dest) {
    int on = src != BLEND_NONE && dest != BLEND_NONE;
    blend_src = on ? src : BLEND_NONE;
    blend_dest = on ? dest : BLEND_NONE;
}

void NULLRenderState::setFrontFace(int face) {
    if (face != FRONT_INVERT)
        front_face = face;
    else if (front_face == FRONT_CCW || front_face == FRONT_CW)
        front_face = front_face == FRONT_CCW ? FRONT_CW : FRONT_CCW;
}

void NULLRenderState::setPolygonOffset(float bias, float slope, Texture *) {
    if (fabsf(bias - polygon_offset_bias) > 1e-6f || fabsf(slope - polygon_offset_slope) > 1e-6f) {
        polygon_offset_bias = bias;
        polygon_offset_slope = slope;
    }
}

void NULLRenderState::setTexture(int stage, int unit, Texture *texture) {
    textures[stage][unit] = texture;
}
