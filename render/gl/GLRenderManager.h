/* GLRenderManager: the factory of the OpenGL back end. init opens the system's OpenGL (once:
 * a wrapper that start-up already opened is kept) and fails when it cannot, so the engine
 * tries another back end; the destructor lets the wrapper go.
 *
 * It makes the window (GLAppWindow), the render object (GLRender), the Flash renderer
 * (GLFlash), the GUI root (GLGui), empty shaders (GLShader), the static and dynamic meshes
 * (GLMesh, GLMeshDynamic), textures (GLTexture) and image textures (GLTextureImage). Skinned
 * meshes follow the render object's transform-feedback switch at each creation. Queries, skinned
 * meshes, terrain, grass, particles, billboards and render targets are not built yet: their
 * creators give null, which the target creators of the base log as a failed creation.
 *
 * Rules of use: see RenderManager; main thread only.
 */

#pragma once

#include "render/core/RenderManager.h"

class GLRenderManager : public RenderManager {
public:
    ~GLRenderManager() override;

    int init() override;

protected:
    App *create_app_window() override;
    Render *create_render() override;
    Gui *create_gui(const char *path) override;
    Flash *create_flash(const char *name) override;
    Shader *create_shader() override;
    Query *create_query() override;
    Mesh *create_mesh() override;
    MeshSkinned *create_mesh_skinned() override;
    MeshDynamic *create_mesh_dynamic(int mode) override;
    Terrain *create_terrain() override;
    Grass *create_grass() override;
    Particles *create_particles() override;
    Billboards *create_billboards() override;
    Texture *create_texture() override;
    TextureImage *create_texture_image() override;
    TextureRender *create_texture_render() override;
};
