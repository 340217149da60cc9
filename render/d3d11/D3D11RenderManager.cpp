#include "render/d3d11/D3D11RenderManager.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "render/d3d11/D3D11AppWindow.h"
#include "render/d3d11/D3D11Gui.h"
#include "render/d3d11/D3D11Query.h"
#include "render/d3d11/D3D11Render.h"
#include "render/d3d11/D3D11Shader.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/d3d11/D3D11TextureImage.h"
#include "render/d3d11/D3D11TextureRender.h"
#include "render/d3d11/D3D11Wrapper.h"

D3D11RenderManager::~D3D11RenderManager() {
    Shader::setCacheName(nullptr);
    D3D11Wrapper::shutdown();
}

int D3D11RenderManager::init() {
    if (!D3D11Wrapper::isInitialized() && !D3D11Wrapper::init()) {
        Log::error("Can't initialize Direct3D11 wrapper. Install latest DirectX.\n");
        return 0;
    }
    String name = Shader::getCachePath();
    name += "shader_d3d11.cache";
    Shader::setCacheName(name.get());
    return 1;
}

int D3D11RenderManager::getSkinnedPath(const D3D11Render *render) {
    if (render == nullptr || !render->getTransforming())
        return SKINNED_SHADER;
    return render->useComputeShader11() ? SKINNED_COMPUTE : SKINNED_STREAM;
}

App *D3D11RenderManager::create_app_window() {
    return new D3D11AppWindow();
}

Render *D3D11RenderManager::create_render() {
    render = new D3D11Render();
    return render;
}

Shader *D3D11RenderManager::create_shader() {
    return new D3D11Shader();
}

Query *D3D11RenderManager::create_query() {
    return new D3D11Query();
}

Texture *D3D11RenderManager::create_texture() {
    return new D3D11Texture();
}

TextureImage *D3D11RenderManager::create_texture_image() {
    return new D3D11TextureImage();
}

TextureRender *D3D11RenderManager::create_texture_render() {
    return new D3D11TextureRender();
}

Gui *D3D11RenderManager::create_gui(const char *path) {
    return new D3D11Gui(path);
}
