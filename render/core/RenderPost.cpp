// The post-material passes every screen-space effect is made of.

#include "render/core/RenderPost.h"

#include "corelib/Log.h"
#include "math/Mat4.h"
#include "math/Projection.h"
#include "platform/Ffp.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderPostSlots.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"

#include <algorithm>
#include <cmath>

namespace {

// A vector that is too short to normalise is scaled up instead, so that a degenerate
// direction stays finite.
vec3 safe_normalize(const vec3 &v) {
    // The limit applies to the squared length, so it stands for a length of 1e-9. A vector of
    // length 1e-10 comes back with length 0.1, not 1, and a zero vector stays zero, so callers
    // can't count on a unit result.
    float length2 = dot(v, v);
    if (length2 < 1e-18f)
        return v * 1e9f;
    return v * (1.0f / std::sqrt(length2));
}

// Column 2 of the light's world transform: the direction towards the light.
vec3 light_direction(Light *light) {
    RenderSceneHost *host = RenderSceneHost::get();
    // Normalising removes any scale that the node's transform puts on the column.
    return safe_normalize(host->getWorldTransform(host->getNode(light)).getColumn3(2));
}

Shader *post_shader(Material *material) {
    return material->getShader(Material::PASS_POST, Material::OBJECT_DUMMY);
}

} // namespace

// The state and the renderer are fetched from the render once and kept, so both must exist before
// this object is made.
RenderPost::RenderPost(Render *render)
    : render(render), state(render->getState()), renderer(render->getRenderer()) {}

RenderPost::~RenderPost() {
    // The iris child is owned here; materials found through get_material are not deleted.
    delete iris_material;
}

/* Helpers.
 */

Material *RenderPost::get_material(const char *name) {
    return builtin_materials.find(name);
}

// Reads the projection that is current at the call. A pass leaves its orthographic one set, so
// call this while the view's own projection is in place.
void RenderPost::set_projection_parameter(Material *material, Texture *reference) {
    const float *p = renderer->getProjection().mat;
    // Elements 5 and 9 are the vertical ones and change sign together for a flipped reference;
    // without a reference nothing is negated.
    float sign = reference != nullptr && reference->isFlipped() ? -1.0f : 1.0f;
    post_slots::set_parameter(material, post_slots::PARAMETER_PROJECTION,
                              vec4(p[0], sign * p[5], p[8], sign * p[9]));
}

/* An entry binds at the texture's index when its binding names no unit; an index past the
 * units of a stage binds nothing rather than writing outside them.
 */
void RenderPost::bind_textures(Material *material, const RenderNamedTexture *textures) {
    const Vector<Material::TextureBinding> &bindings = material->getTextureBindings();
    for (const RenderNamedTexture *entry = textures; entry->name != nullptr; entry++) {
        int num = material->findTexture(entry->name);
        // An input the material doesn't name is skipped without a message, which lets callers pass
        // the same full list to every material.
        if (num < 0 || num >= bindings.size())
            continue;
        const Material::TextureBinding &binding = bindings[num];
        // Only visible procedural textures are filled from the list, so an entry whose name
        // matches another type of texture leaves that one as it is.
        if (binding.type != Material::TEXTURE_PROCEDURAL ||
            (binding.flags & Material::BINDING_HIDDEN) != 0)
            continue;
        // For example, a texture at index 3 goes to unit 3 when its binding has unit -1, and to
        // unit 5 when the binding says 5.
        int unit = binding.unit >= 0 ? binding.unit : num;
        if (unit >= RenderState::NUM_UNITS || binding.stage < 0 ||
            binding.stage >= RenderState::NUM_STAGES)
            continue;
        state->setTexture(binding.stage, unit, entry->texture);
    }
}

void RenderPost::get_light_position(Light *light, vec2 &position, float &factor) {
    // Both outputs are set before anything can return, so a missing light or one behind the camera
    // gives factor 0 and position (0, 0).
    factor = 0.0f;
    position = vec2(0.0f, 0.0f);
    if (light == nullptr)
        return;
    const mat4 &modelview = renderer->getModelview();
    // Row 2 of the modelview is the camera's backward axis in world space, hence the minus sign
    // where facing is computed.
    vec3 view = safe_normalize(modelview.getRow3(2));
    vec3 direction = light_direction(light);
    // The light is treated as a point at the far distance from the camera along its direction, so
    // its node's position has no influence on the result.
    vec3 sun = vec3(renderer->getCameraPosition()) + direction * renderer->getZFar();
    vec4 clip = renderer->getProjection() * (modelview * vec4(sun, 1.0f));
    // A w at or below zero means the point is beside or behind the camera. Leaving here also keeps
    // the divisions below from a zero or tiny divisor.
    if (clip.w < 1e-6f)
        return;
    // Maps -1 to 1 onto 0 to 1: a clip.x / clip.w of 0.5 becomes 0.75. The result lies outside 0
    // to 1 when the light is off the screen.
    position = vec2((clip.x / clip.w + 1.0f) * 0.5f, (clip.y / clip.w + 1.0f) * 0.5f);
    float facing = std::sqrt(std::max(0.0f, -dot(direction, view)));
    // The light fades out below the horizon rather than at it: a direction.z of 0 gives 0.5, and
    // -0.25 or less gives 0. Straight up it gives about 1.12, which is why the product is clamped.
    float height = std::sqrt(std::max(0.0f, direction.z + 0.25f));
    factor = std::clamp(facing * height, 0.0f, 1.0f);
}

/* Post-material passes.
 */

Material *RenderPost::renderMaterial(const char *name, const char *texture_name,
                                     Texture *texture) {
    Material *material = get_material(name);
    // The material is returned even when it has no post shader and the pass drew nothing; null
    // only tells that the name was not found.
    if (material != nullptr)
        renderMaterial(material, texture_name, texture);
    return material;
}

void RenderPost::renderMaterial(Material *material, const char *texture_name, Texture *texture) {
    // A null texture_name makes the first entry the end of the list, so the pass is drawn
    // unflipped and with no texture bound.
    const RenderNamedTexture textures[] = {{texture_name, texture}, {nullptr, nullptr}};
    renderPostMaterial2D(material, textures);
}

void RenderPost::renderRenderMaterial(Material *material, const RenderDeferredTextures *deferred,
                                      const RenderScreenTextures *screen, Texture *auxiliary) {
    // The screen colour stands first because the first entry sets the orientation. If it is null
    // the pass counts as unflipped, whatever the other textures are.
    const RenderNamedTexture textures[] = {{"color", screen->color},
                                           {"depth", screen->depth},
                                           {"deferred_depth", deferred->depth},
                                           {"deferred_color", deferred->color},
                                           {"deferred_normal", deferred->normal},
                                           {"auxiliary", auxiliary},
                                           {nullptr, nullptr}};
    renderPostMaterial2D(material, textures);
}

void RenderPost::renderPostMaterial(Material *material, const RenderDeferredTextures *deferred,
                                    Texture *color, Texture *auxiliary) {
    const RenderNamedTexture textures[] = {{"color", color},
                                           {"deferred_depth", deferred->depth},
                                           {"deferred_color", deferred->color},
                                           {"deferred_normal", deferred->normal},
                                           {"auxiliary", auxiliary},
                                           {nullptr, nullptr}};
    renderPostMaterial2D(material, textures);
}

void RenderPost::renderDeferredMaterial(Material *material,
                                        const RenderDeferredTextures *deferred) {
    // There is no colour input here, so the deferred depth comes first and decides the
    // orientation.
    const RenderNamedTexture textures[] = {{"deferred_depth", deferred->depth},
                                           {"deferred_color", deferred->color},
                                           {"deferred_normal", deferred->normal},
                                           {nullptr, nullptr}};
    renderPostMaterial2D(material, textures);
}

void RenderPost::renderPostMaterialCube(Material *material, int face, const char *texture_name,
                                        Texture *texture) {
    const RenderNamedTexture textures[] = {{texture_name, texture}, {nullptr, nullptr}};
    renderPostMaterialCube(material, face, textures);
}

/* The orthographic projection replaces the matrix only: the camera position and the clip
 * distances stay those of the view, which the material's shader parameters read. A flipped
 * target draws upside down, so the winding is toggled for culling to keep the same faces.
 */
int RenderPost::begin_pass(Material *material, const RenderNamedTexture *textures,
                           const char *function, int &flipped) {
    // Both failures return before any render state is touched, so a caller that gets 0 has nothing
    // to undo.
    if (material == nullptr) {
        Log::error("RenderPost::%s(): material is NULL\n", function);
        return 0;
    }
    Shader *shader = post_shader(material);
    if (shader == nullptr) {
        Log::error("RenderPost::%s(): can't find post shader in \"%s\" material\n", function,
                   material->getName());
        return 0;
    }
    Texture *first = textures->name != nullptr ? textures->texture : nullptr;
    flipped = first != nullptr && first->isFlipped();
    // For a flipped first texture top is -1, which gives the projection a bottom of 1 and a top of
    // -1.
    float top = flipped ? -1.0f : 1.0f;
    renderer->saveCamera();
    renderer->setProjection(ortho(-1.0f, 1.0f, -top, top, -1.0f, 1.0f));
    renderer->restoreCamera();
    state->setBufferMask(0, 15);
    state->setDepthFunc(0);
    renderer->setMaterial(Material::PASS_POST, material);
    bind_textures(material, textures);
    renderer->setShader(Material::PASS_POST, shader);
    // The toggle has to come before the flush and stays on when this function returns 1. Each
    // caller must therefore apply it once more after drawing.
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
    state->flushShader();
    return 1;
}

void RenderPost::renderPostMaterial2D(Material *material, const RenderNamedTexture *textures) {
    int flipped = 0;
    // On failure the triangle must not be drawn: the state would still be that of an earlier pass,
    // and flipped tells nothing about this one.
    if (!begin_pass(material, textures, "renderPostMaterial2D", flipped))
        return;
    render_screen_triangle(flipped);
}

// Without the fixed-function layer (before the render manager made one) nothing reaches the
// screen, but the pass still counts as drawn.
void RenderPost::render_screen_triangle(int flipped) {
    if (Ffp *ffp = Ffp::get())
        ffp->renderScreen();
    render->addTriangles(1);
    render->addDips(1);
    // A second FRONT_INVERT cancels the one from begin_pass, so the winding is again what it was
    // before the pass.
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
}

void RenderPost::renderPostMaterialCube(Material *material, int face,
                                        const RenderNamedTexture *textures) {
    int flipped = 0;
    if (!begin_pass(material, textures, "renderPostMaterialCube", flipped))
        return;
    // The first texture draws its own cube geometry for the given face, over -1 to 1 in both
    // directions, in place of the full-screen triangle. Without that texture there is nothing to
    // draw.
    if (textures->name != nullptr && textures->texture != nullptr)
        textures->texture->renderCube(face, -1.0f, -1.0f, 1.0f, 1.0f);
    render->addTriangles(2);
    render->addDips(1);
    // Undoes the toggle here because this path does not go through render_screen_triangle.
    if (flipped)
        state->setFrontFace(RenderState::FRONT_INVERT);
}
