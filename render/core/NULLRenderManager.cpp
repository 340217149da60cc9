/*
 * Makes each object of the null back end with a plain new and hands it over as the engine's
 * interface type. Nothing is cached, counted or kept here, so two calls give two separate objects
 * and whoever calls takes charge of deleting them. The constructor arguments are passed on without
 * being looked at.
 */
#include "render/core/NULLRenderManager.h"

#include "render/core/NULLFlash.h"
#include "render/core/NULLAppWindow.h"
#include "render/core/NULLBillboards.h"
#include "render/core/NULLGrass.h"
#include "render/core/NULLGui.h"
#include "render/core/NULLMesh.h"
#include "render/core/NULLMeshDynamic.h"
#include "render/core/NULLMeshSkinned.h"
#include "render/core/NULLParticles.h"
#include "render/core/NULLQuery.h"
#include "render/core/NULLRender.h"
#include "render/core/NULLShader.h"
#include "render/core/NULLTerrain.h"
#include "render/core/NULLTexture.h"
#include "render/core/NULLTextureRender.h"

App *NULLRenderManager::create_app_window() {
    return new NULLAppWindow();
}

Render *NULLRenderManager::create_render() {
    return new NULLRender();
}

// A null or unreadable path is not caught here; it reaches the null GUI as it came.
Gui *NULLRenderManager::create_gui(const char *path) {
    return new NULLGui(path);
}

Flash *NULLRenderManager::create_flash(const char *name) {
    return new NULLFlash(name);
}

Shader *NULLRenderManager::create_shader() {
    return new NULLShader();
}

Query *NULLRenderManager::create_query() {
    return new NULLQuery();
}

Mesh *NULLRenderManager::create_mesh() {
    return new NULLMesh();
}

MeshSkinned *NULLRenderManager::create_mesh_skinned() {
    return new NULLMeshSkinned();
}

// The mode is not checked, so its valid values are those the mesh itself accepts.
MeshDynamic *NULLRenderManager::create_mesh_dynamic(int mode) {
    return new NULLMeshDynamic(mode);
}

Terrain *NULLRenderManager::create_terrain() {
    return new NULLTerrain();
}

Grass *NULLRenderManager::create_grass() {
    return new NULLGrass();
}

Particles *NULLRenderManager::create_particles() {
    return new NULLParticles();
}

Billboards *NULLRenderManager::create_billboards() {
    return new NULLBillboards();
}

Texture *NULLRenderManager::create_texture() {
    return new NULLTexture();
}

// This object makes its textures through its own create_texture, which gives null textures too, so
// no texture of a real device gets in by this way.
TextureImage *NULLRenderManager::create_texture_image() {
    return new NULLTextureImage();
}

TextureRender *NULLRenderManager::create_texture_render() {
    return new NULLTextureRender();
}
