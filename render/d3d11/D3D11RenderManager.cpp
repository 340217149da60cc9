/*
 * Binds the Direct3D 11 libraries, then answers the base manager's creation hooks with this back
 * end's classes, each handed back as a base-class pointer. Most hooks only allocate. The exception
 * is the pair tied by the render pointer: create_render stores it, and create_mesh_skinned reads
 * it through getSkinnedPath to pick a class.
 */
#include "render/d3d11/D3D11RenderManager.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "render/d3d11/D3D11AppWindow.h"
#include "render/d3d11/D3D11Billboards.h"
#include "render/d3d11/D3D11Flash.h"
#include "render/d3d11/D3D11Grass.h"
#include "render/d3d11/D3D11Gui.h"
#include "render/d3d11/D3D11Mesh.h"
#include "render/d3d11/D3D11MeshDynamic.h"
#include "render/d3d11/D3D11MeshSkinned.h"
#include "render/d3d11/D3D11MeshSkinnedCompute.h"
#include "render/d3d11/D3D11MeshSkinnedStream.h"
#include "render/d3d11/D3D11Particles.h"
#include "render/d3d11/D3D11Query.h"
#include "render/d3d11/D3D11Render.h"
#include "render/d3d11/D3D11Shader.h"
#include "render/d3d11/D3D11Terrain.h"
#include "render/d3d11/D3D11Texture.h"
#include "render/d3d11/D3D11TextureImage.h"
#include "render/d3d11/D3D11TextureRender.h"
#include "render/d3d11/D3D11Wrapper.h"

D3D11RenderManager::~D3D11RenderManager() {
    Shader::setCacheName(nullptr);
    D3D11Wrapper::shutdown();
}

int D3D11RenderManager::init() {
    // Libraries that are already bound are not bound again. On failure the return comes before the
    // shader cache is named, so that setting stays as it was.
    if (!D3D11Wrapper::isInitialized() && !D3D11Wrapper::init()) {
        Log::error("Can't initialize Direct3D11 wrapper. Install latest DirectX.\n");
        return 0;
    }
    String name = Shader::getCachePath();
    // Nothing is put between path and file name, so the cache path must bring its own trailing
    // separator.
    name += "shader_d3d11.cache";
    Shader::setCacheName(name.get());
    return 1;
}

int D3D11RenderManager::getSkinnedPath(const D3D11Render *render) {
    // Transforming is tested first, so compute support alone changes nothing: transforming 0 with
    // compute 1 gives SKINNED_SHADER, while transforming 1 with compute 0 gives SKINNED_STREAM.
    if (render == nullptr || !render->getTransforming())
        return SKINNED_SHADER;
    return render->useComputeShader11() ? SKINNED_COMPUTE : SKINNED_STREAM;
}

App *D3D11RenderManager::create_app_window() {
    return new D3D11AppWindow();
}

Render *D3D11RenderManager::create_render() {
    // Kept only to be queried later; this class never deletes it.
    render = new D3D11Render();
    return render;
}

Flash *D3D11RenderManager::create_flash(const char *name) {
    return new D3D11Flash(name);
}

Shader *D3D11RenderManager::create_shader() {
    return new D3D11Shader();
}

Query *D3D11RenderManager::create_query() {
    return new D3D11Query();
}

Terrain *D3D11RenderManager::create_terrain() {
    return new D3D11Terrain();
}

Grass *D3D11RenderManager::create_grass() {
    return new D3D11Grass();
}

Particles *D3D11RenderManager::create_particles() {
    return new D3D11Particles();
}

Billboards *D3D11RenderManager::create_billboards() {
    return new D3D11Billboards();
}

Mesh *D3D11RenderManager::create_mesh() {
    return new D3D11Mesh();
}

MeshSkinned *D3D11RenderManager::create_mesh_skinned() {
    switch (getSkinnedPath()) {
    case SKINNED_SHADER:
        return new D3D11MeshSkinned();
    case SKINNED_STREAM:
        return new D3D11MeshSkinnedStream();
    // Stands for SKINNED_COMPUTE; a path value added to the enum without its own case would also
    // end up here.
    default:
        return new D3D11MeshSkinnedCompute();
    }
}

MeshDynamic *D3D11RenderManager::create_mesh_dynamic(int mode) {
    // The mode is passed on unchecked.
    return new D3D11MeshDynamic(mode);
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
