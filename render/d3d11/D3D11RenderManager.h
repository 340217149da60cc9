/* D3D11RenderManager: the factory of the Direct3D 11 back end. init binds the back end's
 * libraries (the engine tries the next back end when they can't be bound: always on plain
 * Linux, where nobody hands over the Win32 bridge) and names the shader cache
 * "shader_d3d11.cache" below the engine's cache path; the destructor forgets the cache's name
 * and frees the libraries, the last Direct3D 11 code of a run.
 *
 * It makes the Direct3D 11 window, render, shaders, queries, static and dynamic meshes, textures,
 * render targets, GUI, Flash movies, terrain, grass, particles and billboards. Skinned meshes
 * take one of three paths (getSkinnedPath) chosen from the render it made, when each is made:
 * skinned by the material's vertex program at every draw while transforming is off, else by a
 * compute program where compute shaders of 11.0 are used, else by a vertex program whose output
 * is streamed out: D3D11MeshSkinned, D3D11MeshSkinnedCompute and D3D11MeshSkinnedStream.
 *
 * Rules of use: made by the engine for video_app "direct3d11" (or its automatic choice); main
 * thread only; create_render before any skinned mesh.
 */

#pragma once

#include "render/core/NULLRenderManager.h"

class D3D11Render;

class D3D11RenderManager : public NULLRenderManager {
public:
    enum {
        SKINNED_SHADER = 0,
        SKINNED_COMPUTE,
        SKINNED_STREAM,
    };

    ~D3D11RenderManager() override;
    int init() override;

    // The path of the skinned meshes made now; SKINNED_SHADER before the render exists.
    int getSkinnedPath() const { return getSkinnedPath(render); }
    // The path for a render (null: none yet).
    static int getSkinnedPath(const D3D11Render *render);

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

private:
    D3D11Render *render = nullptr;
};
