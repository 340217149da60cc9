/*
 * Turns each creation request of the base manager into a plain new of the matching OpenGL class,
 * handed back through its API-independent base pointer. Nothing made here is recorded, so whoever
 * receives an object owns it. Only init and the destructor touch the OpenGL wrapper; the creators
 * neither check nor open it, so init has to succeed before their objects are used.
 */
#include "render/gl/GLRenderManager.h"

#include "corelib/Log.h"
#include "render/gl/GLFlash.h"
#include "platform/EngineGlobals.h"
#include "render/gl/GLAppWindow.h"
#include "render/gl/GLBillboards.h"
#include "render/gl/GLGrass.h"
#include "render/gl/GLGui.h"
#include "render/gl/GLMesh.h"
#include "render/gl/GLMeshDynamic.h"
#include "render/gl/GLMeshSkinned.h"
#include "render/gl/GLMeshSkinnedFeedback.h"
#include "render/gl/GLParticles.h"
#include "render/gl/GLQuery.h"
#include "render/gl/GLRender.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLTerrain.h"
#include "render/gl/GLTexture.h"
#include "render/gl/GLTextureImage.h"
#include "render/gl/GLTextureRender.h"
#include "render/gl/GLWrapper.h"

GLRenderManager::~GLRenderManager() {
    GLWrapper::shutdown();
}

int GLRenderManager::init() {
    // The order of the test matters: a wrapper already open skips its own init and counts as
    // success, so calling this again does no harm.
    if (!GLWrapper::isInitialized() && !GLWrapper::init()) {
        Log::error("Can't initialize OpenGL wrapper. Install latest OpenGL.\n");
        return 0;
    }
    return 1;
}

App *GLRenderManager::create_app_window() {
    return new GLAppWindow();
}

Render *GLRenderManager::create_render() {
    return new GLRender();
}

Gui *GLRenderManager::create_gui(const char *path) {
    return new GLGui(path);
}

Flash *GLRenderManager::create_flash(const char *name) {
    return new GLFlash(name);
}

Shader *GLRenderManager::create_shader() {
    return new GLShader();
}

Query *GLRenderManager::create_query() {
    return new GLQuery();
}

Mesh *GLRenderManager::create_mesh() {
    return new GLMesh();
}

// Skinning by transform feedback follows the render object's switch.
MeshSkinned *GLRenderManager::create_mesh_skinned() {
    // The global render object is read at every call, so flipping its switch later changes only
    // meshes made afterwards.
    Render *render = engine_globals.render;
    // Without a render object yet, the choice falls to GLMeshSkinned.
    if (render && render->getTransforming())
        return new GLMeshSkinnedFeedback();
    return new GLMeshSkinned();
}

MeshDynamic *GLRenderManager::create_mesh_dynamic(int mode) {
    return new GLMeshDynamic(mode);
}

Terrain *GLRenderManager::create_terrain() {
    return new GLTerrain();
}

Grass *GLRenderManager::create_grass() {
    return new GLGrass();
}

Particles *GLRenderManager::create_particles() {
    return new GLParticles();
}

Billboards *GLRenderManager::create_billboards() {
    return new GLBillboards();
}

Texture *GLRenderManager::create_texture() {
    return new GLTexture();
}

TextureImage *GLRenderManager::create_texture_image() {
    return new GLTextureImage();
}

TextureRender *GLRenderManager::create_texture_render() {
    return new GLTextureRender();
}
