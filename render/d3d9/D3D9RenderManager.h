/* D3D9RenderManager: the factory of the Direct3D 9 back end. init binds the back end's
 * libraries (the engine tries the next back end when they can't be bound: always on plain
 * Linux, where nobody hands over the Win32 bridge) and names the shader cache
 * "shader_d3d9.cache" below the engine's cache path; the destructor forgets the cache's name
 * and frees the libraries, the last Direct3D 9 code of a run.
 *
 * It makes the Direct3D 9 window, render, Flash players, shaders, queries, meshes, terrain,
 * grass, particles, billboards, textures, render targets and GUI.
 *
 * Rules of use: made by the engine for video_app "direct3d9" (or its automatic choice); main
 * thread only; every Direct3D 9 object goes before it.
 */

#pragma once

#include "render/core/NULLRenderManager.h"

class D3D9RenderManager : public NULLRenderManager {
public:
    ~D3D9RenderManager() override;
    int init() override;

protected:
    App *create_app_window() override;
    Render *create_render() override;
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
    Gui *create_gui(const char *path) override;
};
