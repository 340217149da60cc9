/*
 * Binds the Direct3D 9 wrapper, points the shader cache at this back end's own file, and then
 * makes one new object for each factory call. The manager has no fields of its own: the wrapper's
 * bindings and the cache name are static state, set in init and undone in the destructor. The
 * factory methods keep no pointer to what they return, so nothing here deletes those objects.
 */
#include "render/d3d9/D3D9RenderManager.h"

#include "corelib/Log.h"
#include "corelib/String.h"
#include "render/d3d9/D3D9AppWindow.h"
#include "render/d3d9/D3D9Billboards.h"
#include "render/d3d9/D3D9Flash.h"
#include "render/d3d9/D3D9Grass.h"
#include "render/d3d9/D3D9Gui.h"
#include "render/d3d9/D3D9Mesh.h"
#include "render/d3d9/D3D9MeshDynamic.h"
#include "render/d3d9/D3D9MeshSkinned.h"
#include "render/d3d9/D3D9Particles.h"
#include "render/d3d9/D3D9Query.h"
#include "render/d3d9/D3D9Render.h"
#include "render/d3d9/D3D9Shader.h"
#include "render/d3d9/D3D9Terrain.h"
#include "render/d3d9/D3D9Texture.h"
#include "render/d3d9/D3D9TextureImage.h"
#include "render/d3d9/D3D9TextureRender.h"
#include "render/d3d9/D3D9Wrapper.h"

D3D9RenderManager::~D3D9RenderManager() {
    Shader::setCacheName(nullptr);
    D3D9Wrapper::shutdown();
}

int D3D9RenderManager::init() {
    // An already bound wrapper is kept, so calling init again only sets the cache name anew.
    if (!D3D9Wrapper::isInitialized() && !D3D9Wrapper::init()) {
        Log::error("Can't initialize Direct3D9 wrapper. Install latest DirectX.\n");
        // Leaves before the cache name is touched, so a failed init does not change it.
        return 0;
    }
    String name = Shader::getCachePath();
    // No separator is inserted, so the path must end with one: "cache/" gives
    // "cache/shader_d3d9.cache", while "cache" would give "cacheshader_d3d9.cache".
    name += "shader_d3d9.cache";
    Shader::setCacheName(name.get());
    return 1;
}

App *D3D9RenderManager::create_app_window() {
    return new D3D9AppWindow();
}

// Needs the window's device to exist, because the constructor probes its capabilities.
Render *D3D9RenderManager::create_render() {
    return new D3D9Render();
}

Flash *D3D9RenderManager::create_flash(const char *name) {
    return new D3D9Flash(name);
}

Shader *D3D9RenderManager::create_shader() {
    return new D3D9Shader();
}

Query *D3D9RenderManager::create_query() {
    return new D3D9Query();
}

Mesh *D3D9RenderManager::create_mesh() {
    return new D3D9Mesh();
}

MeshSkinned *D3D9RenderManager::create_mesh_skinned() {
    return new D3D9MeshSkinned();
}

MeshDynamic *D3D9RenderManager::create_mesh_dynamic(int mode) {
    return new D3D9MeshDynamic(mode);
}

Terrain *D3D9RenderManager::create_terrain() {
    return new D3D9Terrain();
}

Grass *D3D9RenderManager::create_grass() {
    return new D3D9Grass();
}

Particles *D3D9RenderManager::create_particles() {
    return new D3D9Particles();
}

Billboards *D3D9RenderManager::create_billboards() {
    return new D3D9Billboards();
}

Texture *D3D9RenderManager::create_texture() {
    return new D3D9Texture();
}

TextureImage *D3D9RenderManager::create_texture_image() {
    return new D3D9TextureImage();
}

TextureRender *D3D9RenderManager::create_texture_render() {
    return new D3D9TextureRender();
}

Gui *D3D9RenderManager::create_gui(const char *path) {
    return new D3D9Gui(path);
}
