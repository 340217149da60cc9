/* NULLRenderManager: the factory of the null back end, which draws nothing and needs no
 * graphics library, so init always succeeds. The engine uses it only when video_app is "null":
 * the automatic choice never falls back to it.
 */

#pragma once

#include "render/core/RenderManager.h"

class NULLRenderManager : public RenderManager {
public:
    int init() override { return 1; }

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
