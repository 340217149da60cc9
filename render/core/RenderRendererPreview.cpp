// The material preview: one mesh drawn with a material under a white point light at the camera.

#include "render/core/RenderRenderer.h"

#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderState.h"
#include "render/resources/Mesh.h"
#include "world/Node.h"

namespace {

constexpr float PREVIEW_LIGHT_RADIUS = 100.0f;

Shader *preview_shader(Material *material, int pass) {
    return material->getShader(pass, Node::OBJECT_MESH);
}

void set_light_textures(Material *material, Texture *image, Texture *color, Texture *depth) {
    material->setLightImage(image);
    material->setLightColor(color);
    material->setLightDepth(depth);
}

} // namespace

void RenderRenderer::renderMaterial(Material *material, Mesh *mesh) {
    render_material(material, mesh);
}

/* The preview lays down the material's deferred buffers first, so that its ambient and light
 * passes read them as they would in a frame; a material that neither the ambient pass nor the
 * omni light pass draws on a mesh shows the grey background alone.
 */
void RenderRenderer::render_material(Material *material, Mesh *mesh) {
    vec4 background(0.5f, 0.5f, 0.5f, 1.0f);
    state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, &background, 1.0f, 0);
    if (material == nullptr)
        return;
    lights->setPreviewLight(vec4(1.0f, 1.0f, 1.0f, 1.0f), vec3(camera_position),
                            PREVIEW_LIGHT_RADIUS);
    Shader *ambient = preview_shader(material, Material::PASS_AMBIENT);
    Shader *omni = preview_shader(material, Material::PASS_LIGHT_OMNI);
    if (ambient == nullptr && omni == nullptr)
        return;
    RenderDeferredTextures deferred;
    createDeferredTextures(deferred);
    if (!*render_skip_deferred.get())
        render_preview_deferred(material, mesh, deferred);
    releaseDeferredTarget(deferred);
    state->setDeferredTextures(&deferred);
    if (ambient != nullptr)
        render_preview_ambient(material, mesh, ambient);
    if (omni != nullptr)
        render_preview_omni(material, mesh, omni);
    release_frame(deferred, nullptr);
    state->setDeferredTextures(nullptr);
    state->restore();
}

void RenderRenderer::render_preview_deferred(Material *material, Mesh *mesh,
                                             RenderDeferredTextures &deferred) {
    pushView();
    enable_target(deferred.target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH);
    state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, nullptr, 1.0f, 0);
    Shader *shader = preview_shader(material, Material::PASS_DEFERRED);
    if (shader != nullptr) {
        state->setDepthFunc(RenderState::DEPTH_LEQUAL);
        setMaterialMasks(Material::PASS_DEFERRED, material);
        state->setAlphaToCoverage(material->getAlphaTest());
        set_surface_side(Material::PASS_DEFERRED, material);
        setMaterial(Material::PASS_DEFERRED, material);
        setShader(Material::PASS_DEFERRED, shader);
        draw_preview_mesh(material, mesh);
        state->setAlphaToCoverage(0);
        end_surface_pass();
    }
    flush_target(deferred.target);
    disable_target(deferred.target);
    popView();
}

// No light shines into the ambient pass: its light textures are the empty ones.
void RenderRenderer::render_preview_ambient(Material *material, Mesh *mesh, Shader *shader) {
    set_light_textures(material, nullptr, render->getEmptyShadowColor2D(),
                       render->getEmptyShadowDepth2D());
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    setMaterialDepthFunc(Material::PASS_AMBIENT, material);
    set_ambient_states(Material::PASS_AMBIENT, material);
    setMaterial(Material::PASS_AMBIENT, material);
    setShader(Material::PASS_AMBIENT, shader);
    draw_preview_mesh(material, mesh);
    end_ambient_pass();
    set_light_textures(material, nullptr, nullptr, nullptr);
}

/* The preview light casts no shadow: an unshadowed white cube image. An opaque material meets
 * the depth of its ambient pass exactly; the back faces of a two-sided one are lit in a second
 * draw.
 */
void RenderRenderer::render_preview_omni(Material *material, Mesh *mesh, Shader *shader) {
    set_light_textures(material, render->getWhiteTextureCube(), render->getEmptyShadowColorCube(),
                       render->getEmptyShadowDepthCube());
    int blending = material->getBlendSrcFunc() != 0 && material->getBlendDestFunc() != 0;
    state->setDepthFunc(blending ? RenderState::DEPTH_LEQUAL : RenderState::DEPTH_EQUAL);
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    setMaterialBlend(Material::PASS_LIGHT_OMNI, material);
    setMaterialPolygonOffset(Material::PASS_LIGHT_OMNI, material);
    state->setCullFace(RenderState::CULL_BACK);
    setMaterial(Material::PASS_LIGHT_OMNI, material);
    setShader(Material::PASS_LIGHT_OMNI, shader);
    draw_preview_mesh(material, mesh);
    if (material->getTwoSided()) {
        state->setCullFace(RenderState::CULL_FRONT);
        lights->setShaderLightParameters(Material::PASS_LIGHT_OMNI);
        state->flushShader();
        draw_preview_mesh(material, mesh);
    }
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    end_surface_pass();
    set_light_textures(material, nullptr, nullptr, nullptr);
}

// A mesh without surfaces (one whose file failed to load) has nothing to draw.
void RenderRenderer::draw_preview_mesh(Material *material, Mesh *mesh) {
    setShaderTransform(mat4_identity);
    setShaderInstances(&mat4_identity, 1);
    state->flushShader();
    if (mesh == nullptr || mesh->getNumSurfaces() == 0)
        return;
    mesh->bind();
    mesh->enable();
    int patches = material->hasTessellation();
    if (patches)
        mesh->setPatches(1);
    if (render->getInstancing())
        mesh->renderInstancedSurface(1, 0);
    else
        mesh->renderSurface(0);
    if (patches)
        mesh->setPatches(0);
    mesh->disable();
    mesh->unbind();
}
