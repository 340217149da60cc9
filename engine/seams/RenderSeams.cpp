#include "engine/seams/RenderSeams.h"

#include "platform/AppWindow.h"
#include "engine/seams/GuiSeams.h"
#include "engine/seams/SeamCalls.h"
#include "image/Image.h"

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

int Material::addState(const char *name, int value) {
    states.append(State{name, value});
    return states.size() - 1;
}

int Material::addParameter(const char *name, const vec4 &value) {
    parameters.append(Parameter{name, value});
    return parameters.size() - 1;
}

int Material::findState(const char *name) const {
    return find(states, name);
}

int Material::findParameter(const char *name) const {
    return find(parameters, name);
}

template <class Item>
int Material::find(const Vector<Item> &items, const char *name) {
    for (int i = 0; i < items.size(); i++) {
        if (items[i].name == name)
            return i;
    }
    return -1;
}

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
    return new Render();
}

void RenderManager::update() {
    SeamCalls::record("RenderManager::update");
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

int GLWrapper::init() {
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

PropertyManager::PropertyManager() {
    SeamCalls::record("PropertyManager::PropertyManager");
}

PropertyManager::~PropertyManager() {
    SeamCalls::record("PropertyManager::~PropertyManager");
}

Render::Render() {
    SeamCalls::record("Render::Render");
}

Render::~Render() {
    SeamCalls::record("Render::~Render");
}

void Render::beginFrame() {
    SeamCalls::record("Render::beginFrame");
}

void Render::endFrame() {
    SeamCalls::record("Render::endFrame");
}

void Render::update() {
    SeamCalls::record("Render::update");
}

void Render::setViewport(int, int, int, int) {
    SeamCalls::record("Render::setViewport");
}

void Render::renderWorld() {
    SeamCalls::record("Render::renderWorld");
}

void Render::destroy() {
    SeamCalls::record("Render::destroy");
}

void Render::getScreenshot(Image &image) {
    SeamCalls::record("Render::getScreenshot");
    App *app = App::get();
    image.create2D(app->getWidth(), app->getHeight(), Image::IMAGE_FORMAT_RGB8);
}

Visualizer::Visualizer() {
    SeamCalls::record("Visualizer::Visualizer");
}

Visualizer::~Visualizer() {
    SeamCalls::record("Visualizer::~Visualizer");
}

void Visualizer::setEnabled(int value) {
    enabled = value;
}
