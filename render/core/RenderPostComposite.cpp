// The last passes of a frame: the composite of the screen with every effect, the camera's
// motion blur that it applies, and the fade.

#include "render/core/RenderPost.h"

#include "corelib/Log.h"
#include "math/Mat4.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderPostSlots.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"

#include <algorithm>
#include <cstring>

using namespace post_slots;

namespace {

// Motion blur is tuned at 60 frames per second; other frame rates scale it to match.
constexpr float MOTION_BLUR_FRAME_TIME = 1.0f / 60.0f;

// Hands the result back by value, where inverse() writes into its first argument, so that
// setMotionBlurParameters can nest inverses inside one matrix product.
mat4 inverse_of(const mat4 &m) {
    mat4 ret;
    return inverse(ret, m);
}

// Keeps only the rotation of a matrix. Motion blur needs it because its positions are relative to
// the camera, so the camera's translation must not be applied again by the projection.
mat4 rotation_of(const mat4 &m) {
    mat4 ret;
    return rotation(ret, m);
}

// The editor's player while the editor has one, else the game's.
Player *view_player(RenderHost *host) {
    Player *player = host->getEditorPlayer();
    return player != nullptr ? player : host->getGamePlayer();
}

} // namespace

/* Composite.
 */

Material *RenderPost::get_composite_material() {
    // Falls back in two steps: an unset or empty setting gives the built-in material silently, and
    // a name that can't be found gives it with an error. The built-in one may itself be missing,
    // so callers have to accept null.
    RenderHost *host = RenderHost::get();
    Material *builtin = composite_materials.find("render_composite");
    const char *name = render->getCompositeMaterial();
    if (name == nullptr || *name == '\0')
        return builtin;
    if (Material *material = host->findMaterial(name)) {
        // Forgetting the missing name here lets the error appear again if the same material
        // disappears later.
        missing_composite_name.clear();
        return material;
    }
    // The composite is asked for again with each frame, so the last missing name is remembered and
    // logged once. If "a" is missing, it is reported on the first call and not on the second;
    // changing the setting to another missing name "b" reports that one too.
    if (std::strcmp(missing_composite_name.get(), name) != 0) {
        Log::error("RenderPost::renderComposite(): can't find \"%s\" material, drawing with "
                   "\"render_composite\"\n",
                   name);
        missing_composite_name = name;
    }
    return builtin;
}

void RenderPost::set_composite_states(Material *material, Texture *const *textures,
                                      Texture *color) {
    // 0 leaves motion blur out, 1 blurs without a velocity texture, from the camera's parameters
    // alone, and 2 also reads the velocity texture. The console variable overrides the setting.
    int motion_blur = 0;
    if (!*render_skip_motion_blur.get() && render->getMotionBlur())
        motion_blur = textures[EFFECT_VELOCITY] != nullptr ? 2 : 1;
    // The lens flare counts only together with the bloom: 0 is neither, 1 is bloom alone, 2 is
    // both. A lens texture without a bloom texture still gives 0.
    int hdr = 0;
    if (textures[EFFECT_BLOOM] != nullptr)
        hdr = textures[EFFECT_LENS] != nullptr ? 2 : 1;
    set_state(material, STATE_AUXILIARY, textures[EFFECT_AUXILIARY] != nullptr);
    set_state(material, STATE_REFRACTION, textures[EFFECT_REFRACTION] != nullptr);
    set_state(material, STATE_MOTION_BLUR, motion_blur);
    set_state(material, STATE_GLOW, textures[EFFECT_GLOW] != nullptr);
    set_state(material, STATE_DOF, textures[EFFECT_DOF] != nullptr);
    set_state(material, STATE_HDR, hdr);
    set_state(material, STATE_LUT, color != nullptr);
}

/* The blend of the sharp and the blurred screen by depth; without room in front of the focal
 * distance the near range keeps everything sharp.
 */
void RenderPost::set_blur_ranges(Material *material) {
    const Render *r = render;
    // Depths are passed as fractions of the far plane, and the width of the transition as its
    // reciprocal in the same unit. With zfar 100, focal distance 10, far focal range 5 and far
    // blur range 20, x is 15 / 100 = 0.15 and y is 100 / 20 = 5.
    float zfar = renderer->getZFar();
    float focal = r->getDOFFocalDistance();
    set_parameter(material, PARAMETER_FAR_BLUR_RANGE,
                  vec4((focal + r->getDOFFarFocalRange()) / zfar, zfar / r->getDOFFarBlurRange(),
                       r->getDOFFarFocalPower(), r->getDOFFarFocalScale()));
    // The near edge of the sharp zone. A focal distance of 10 with a near focal range of 4 gives
    // 6, while a range of 12 gives -2 and keeps the neutral value below, as does a result that is
    // not a number.
    float near = focal - r->getDOFNearFocalRange();
    vec4 range(0.0f, 0.0f, 1.0f, 0.0f);
    if (near >= 1e-6f)
        range = vec4(std::max(near, 0.0f) / zfar, zfar / r->getDOFNearBlurRange(),
                     r->getDOFNearFocalPower(), r->getDOFNearFocalScale());
    set_parameter(material, PARAMETER_NEAR_BLUR_RANGE, range);
}

void RenderPost::renderComposite(const RenderDeferredTextures *deferred,
                                 const RenderScreenTextures *screen, Texture *const *textures) {
    // Without a material nothing is drawn, but the release loop at the end still has to run, since
    // the effect textures were taken for this pass whether or not it happens.
    if (Material *material = get_composite_material()) {
        Texture *dirt = nullptr;
        if (textures[EFFECT_LENS] != nullptr) {
            dirt = render->getHDRLensTexture();
            // The lens variant of the shader reads a dirt texture, so plain white is bound when
            // the setting has none.
            if (dirt == nullptr)
                dirt = render->getWhiteTexture2D();
        }
        Texture *color = render->getColorTexture();
        set_composite_states(material, textures, color);
        set_projection_parameter(material, screen->color);
        setMotionBlurParameters(material, screen->color);
        set_blur_ranges(material);
        // Textures of effects that did not run are null here. The states set above come from the
        // same pointers, so the two must be kept in step when an input is added. The pair of nulls
        // ends the list.
        const RenderNamedTexture inputs[] = {{"screen_color", screen->color},
                                             {"deferred_depth", deferred->depth},
                                             {"auxiliary", textures[EFFECT_AUXILIARY]},
                                             {"refraction", textures[EFFECT_REFRACTION]},
                                             {"velocity", textures[EFFECT_VELOCITY]},
                                             {"glow", textures[EFFECT_GLOW]},
                                             {"dof", textures[EFFECT_DOF]},
                                             {"luminance", textures[EFFECT_LUMINANCE]},
                                             {"hdr", textures[EFFECT_BLOOM]},
                                             {"lens", textures[EFFECT_LENS]},
                                             {"dirt", dirt},
                                             {"color", color},
                                             {nullptr, nullptr}};
        renderer->pushView();
        renderPostMaterial2D(material, inputs);
        renderer->popView();
    }
    // The composite is the last reader of every effect texture.
    for (int i = 0; i < NUM_EFFECT_TEXTURES; i++) {
        // After this loop the caller's array still holds the pointers, but they no longer belong
        // to the frame and must not be used.
        if (textures[i] != nullptr)
            render->releaseTexture(textures[i]);
    }
}

/* Motion blur.
 *
 * The shader rebuilds each pixel's position of the previous frame from the old inverse
 * modelview, whose rows carry the camera's travel in their w, and projects it with the rows
 * of the current rotation-only modelview-projection into texture space.
 */
void RenderPost::setMotionBlurParameters(Material *material, Texture *reference) {
    RenderHost *host = RenderHost::get();
    float dt = host->getGameIFps();
    // At 30 frames per second dt is 1/30 and k is 0.5; at 120 it is 2. A longer frame holds more
    // movement, so the scale shrinks to keep the blur equally long. With the time stopped, k falls
    // to a tiny positive value, which avoids the division by zero and all but removes the blur.
    float k = dt > 1e-6f ? MOTION_BLUR_FRAME_TIME / dt : 1e-6f;
    // The lower limits keep the scales above zero; angular is a divisor further down.
    float linear = std::max(render->getMotionBlurLinearScale(), 1e-6f) * k;
    float angular = std::max(render->getMotionBlurAngularScale(), 1e-6f) * k;
    float velocity = std::max(render->getMotionBlurVelocityScale(), 1e-6f) * k;

    const mat4 &modelview = renderer->getModelview();
    // The current inverse modelview and a zero travel mean no camera movement. They stay in place
    // without a player and on game frame 0, which has no previous view to compare with.
    mat4 h = renderer->getIModelview();
    vec3 t(0.0f);
    Player *player = view_player(host);
    if (player != nullptr && host->getGameFrame() > 0) {
        RenderPlayerView view;
        host->getPlayerView(player, view);
        // The first two factors hold whatever the renderer's modelview adds to the player's own
        // view, and that is applied to the old view as well. When the two views agree, the factors
        // cancel and h is simply the inverse of the offset times the old modelview.
        h = inverse_of(modelview * inverse_of(view.offset * view.modelview) * view.offset *
                       view.old_modelview);
        // The camera's position now minus its position then. The shader receives only the angular
        // scale, so the travel is multiplied by linear / angular in advance: with linear 2 and
        // angular 4 it is halved here, and the later factor 4 brings it to 2.
        t = (vec3(renderer->getCameraPosition()) - h.getColumn3(3)) * (linear / angular);
    }
    set_parameter(material, PARAMETER_OLD_IMODELVIEW_X, vec4(h.getRow3(0), -t.x));
    set_parameter(material, PARAMETER_OLD_IMODELVIEW_Y, vec4(h.getRow3(1), -t.y));
    set_parameter(material, PARAMETER_OLD_IMODELVIEW_Z, vec4(h.getRow3(2), -t.z));

    // A flipped reference texture has its rows in the opposite order, so y is mirrored: clip -1 to
    // 1 then maps to 1 to 0 instead of 0 to 1.
    float flip = reference != nullptr && reference->isFlipped() ? -0.5f : 0.5f;
    mat4 v = translate(0.5f, 0.5f, 0.5f) * scale(0.5f, flip, 0.5f) * renderer->getProjection() *
             rotation_of(modelview);
    // The z row is left out, since a texture coordinate needs only x and y divided by w.
    set_parameter(material, PARAMETER_MODELVIEWPROJECTION_X, v.getRow(0));
    set_parameter(material, PARAMETER_MODELVIEWPROJECTION_Y, v.getRow(1));
    set_parameter(material, PARAMETER_MODELVIEWPROJECTION_W, v.getRow(3));
    // The velocity scale contains 1/60 / dt, so multiplying by dt cancels the frame time: the
    // limit comes to 2 * maximum * setting / 60 at 30 as at 120 frames per second.
    set_parameter(
        material, PARAMETER_MOTION_BLUR_SCALE,
        vec4(angular, 2.0f * render->getMotionBlurMaxVelocity() * velocity * dt, 0.0f, 0.0f));
}

/* Fade.
 *
 * The fade reads no texture, so it neither binds any nor follows a texture's orientation.
 */
void RenderPost::render_fade() {
    const vec4 &color = render->getFadeColor();
    // A fade with practically no alpha would leave the screen as it is, so the whole pass is
    // spared.
    if (color.w < 1e-6f)
        return;
    // The checks that can fail come before the first change of view or blending, so an early
    // return leaves nothing to restore.
    Material *material = get_material("render_fade");
    if (material == nullptr)
        return;
    Shader *shader = material->getShader(Material::PASS_POST, Material::OBJECT_DUMMY);
    if (shader == nullptr) {
        Log::error("RenderPost::render_fade(): can't find post shader in \"%s\" material\n",
                   material->getName());
        return;
    }
    int num = material->findParameterCached("color", PARAMETER_COLOR);
    if (num < 0) {
        Log::error("RenderPost::render_fade(): can't find \"%s\" parameter in post shader of "
                   "\"%s\" material\n",
                   "fade_color", material->getName());
        return;
    }
    material->setParameterValue(num, color);
    // The usual blend by alpha: a black fade with alpha 0.25 over a screen value of 0.8 leaves 0.8
    // * 0.75 = 0.6.
    state->setBlendFunc(RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE_MINUS_SRC_ALPHA);
    // The projection set next belongs to the pushed view, and popView brings the former one back.
    renderer->pushView();
    renderer->setProjection(ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
    state->setBufferMask(0, 15);
    state->setDepthFunc(0);
    renderer->setMaterial(Material::PASS_POST, material);
    renderer->setShader(Material::PASS_POST, shader);
    state->flushShader();
    render_screen_triangle(0);
    renderer->popView();
    // Blending is not part of what the view calls are relied on to restore, so it is switched off
    // by hand for the passes that follow.
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
}
