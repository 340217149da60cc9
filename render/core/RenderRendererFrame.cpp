// The passes of a frame: the mono and stereo frames, a single node, and the scene passes they
// share, with the frame targets they take from the render's pools.

#include "render/core/RenderRenderer.h"

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "render/core/VisualizerOff.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cmath>
#include <utility>

namespace {

int is_set(const ConsoleVariableBool &variable) {
    return *variable.get();
}

// A pass bracketed by its profiler section.
class ProfilerSection {
public:
    // The constructor opens the section and the destructor closes it, so a section ends wherever
    // its scope does, early returns included. The bare braces around some passes exist for this:
    // they end one section before the next begins, where the two would otherwise nest.
    ProfilerSection(Render *render, const char *label) : render(render) {
        render->beginProfiler(label);
    }
    ~ProfilerSection() { render->endProfiler(); }
    // A copy would run the destructor twice for a single beginProfiler and unbalance the sections,
    // so copying is ruled out.
    ProfilerSection(const ProfilerSection &) = delete;
    ProfilerSection &operator=(const ProfilerSection &) = delete;

private:
    Render *render;
};

int has_decal_shader(Vector<ObjectDecal *> &decals, int pass) {
    RenderSceneHost *host = RenderSceneHost::get();
    for (ObjectDecal *decal : decals) {
        if (host->getDecalShader(decal, pass) != nullptr)
            return 1;
    }
    return 0;
}

int has_option(const Vector<RenderSurface *> &surfaces, int option) {
    for (const RenderSurface *surface : surfaces) {
        if (surface->material->getOption(option))
            return 1;
    }
    return 0;
}

// Both lookups give -1 when the material lacks the entry, and the order of the tests keeps a -1
// from being used as an index. A material with emission on and a glow_scale of 0 does not count as
// glowing, because the scale must exceed 1e-6.
int is_glowing(const Material *material) {
    if (material == nullptr)
        return 0;
    int emission = material->findState("emission");
    int scale = material->findParameter("glow_scale");
    return emission != -1 && material->getStateValue(emission) != 0 && scale != -1 &&
           material->getParameterValue(scale).x > 1e-6f;
}

vec3 to_vec3(const vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

// What the visualizer queued is drawn once, by the view that drew it.
void clear_visualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->clear();
}

} // namespace

// A pool that could not make a target leaves it null: the passes that draw into it do nothing.
void RenderRenderer::enable_target(TextureRender *target) {
    if (target != nullptr)
        target->enable();
}

void RenderRenderer::disable_target(TextureRender *target) {
    if (target != nullptr)
        target->disable();
}

void RenderRenderer::flush_target(TextureRender *target) {
    if (target != nullptr)
        target->flush();
}

// A null texture is passed on and detaches whatever sits at that index; releaseDeferredTarget
// relies on this. Only a null target is skipped.
void RenderRenderer::attach_target(TextureRender *target, int index, Texture *texture) {
    if (target != nullptr)
        target->setColorTexture(index, texture);
}

int RenderRenderer::has_shader(Vector<RenderSurface *> &surfaces, int pass) {
    for (RenderSurface *surface : surfaces) {
        if (surface->getShader(pass) != nullptr)
            return 1;
    }
    return 0;
}

// What the effect passes of one view leave for the composite, which releases them.
struct RenderRenderer::FrameEffects {
    // The order is a layout that other code depends on. The first three values are also the bit
    // positions that effect_buffers returns, the whole array goes to the composite, and the HDR
    // pass writes its NUM_HDR_TEXTURES entries from index HDR onwards, so HDR has to stay last.
    enum {
        AUXILIARY = 0,
        REFRACTION,
        VELOCITY,
        GLOW,
        DOF,
        HDR,
        NUM_TEXTURES = HDR + RenderPost::NUM_HDR_TEXTURES,
    };
    // Slots start out null, and a pass that does not run leaves its slot that way. Later passes
    // read null as "no such buffer", as renderLitScene does with the refraction.
    Texture *textures[NUM_TEXTURES] = {};
};

/* Frame targets.
 */

void RenderRenderer::createDeferredTextures(RenderDeferredTextures &d) {
    d = {};
    // With the deferred pass skipped, the frame still gets a full set of slots and a target, so
    // the later code needs no special case. The target is then only 4 by 4 and each slot taken
    // holds the render's empty texture.
    int skip = is_set(render_skip_deferred);
    int width = skip ? 4 : state->getWidth();
    int height = skip ? 4 : state->getHeight();
    auto take = [&] {
        return skip ? render->getEmptyDeferredTexture() : render->getTextureDeferred(width, height);
    };
    // The number of simultaneous targets caps how many buffers can be filled at once. With 4
    // targets and parallax on, all four are taken. With 3, parallax is dropped but color and
    // normal stay. With glow alone, color is taken and normal is not.
    int targets = render->getMaxTextureRenders();
    int deferred = render->getDeferred();
    int parallax = render->getParallax();
    int buffers = deferred || parallax || render->getLightProb() || render->getOcclusion();
    d.depth = take();
    if (targets > 1 && (buffers || render->getGlow()))
        d.color = take();
    if (targets > 2 && buffers)
        d.normal = take();
    if (targets > 3 && parallax)
        d.parallax = take();
    d.target = render->getTextureRenderDeferred(width, height);
    Texture *attachments[4] = {d.depth, d.color, d.normal, d.parallax};
    // Each buffer keeps its fixed index even when an earlier one is absent, since null entries are
    // passed over and not closed up. releaseDeferredTarget counts on the same indices.
    for (int i = 0; i < 4; i++) {
        if (attachments[i] != nullptr)
            attach_target(d.target, i, attachments[i]);
    }
}

// The target keeps its depth buffer, which the later passes draw against.
void RenderRenderer::releaseDeferredTarget(const RenderDeferredTextures &d) {
    // Depth is taken unconditionally in createDeferredTextures, so index 0 is detached without a
    // test. The others sit one index higher than in this array: normal is entry 1 here and
    // attachment 2 on the target. The textures are only detached; they stay in d for later passes
    // to read until release_frame.
    attach_target(d.target, 0, nullptr);
    Texture *attachments[3] = {d.color, d.normal, d.parallax};
    for (int i = 0; i < 3; i++) {
        if (attachments[i] != nullptr)
            attach_target(d.target, i + 1, nullptr);
    }
}

// Where the back end can read its deferred buffers, the screen shares their depth buffer.
void RenderRenderer::createScreenTextures(const RenderDeferredTextures &d,
                                          RenderScreenTextures &s) {
    s = {};
    int width = state->getWidth();
    int height = state->getHeight();
    s.target = render->skipDeferred() ? render->getTextureRenderScreen(width, height) : d.target;
    s.color = render->getTextureScreen(width, height);
    if (s.target != nullptr) {
        // This depth is borrowed from the target and not taken from a pool, which is why
        // release_frame gives back the screen's color and target but not its depth.
        s.depth = s.target->getDepthTexture();
        s.target->setColorTexture(0, s.color);
    }
}

void RenderRenderer::releaseLightTextures(RenderScene *s) {
    RenderSceneHost *host = RenderSceneHost::get();
    for (Light *light : s->lights) {
        // Both pointers are reset for each light, so a light without textures cannot cause those
        // of the light before it to be released a second time.
        Texture *color = nullptr;
        Texture *depth = nullptr;
        host->takeLightTextures(light, color, depth);
        render->releaseTexture(color);
        render->releaseTexture(depth);
    }
}

// Null names leave the list as it was, and a name without a material is dropped while the rest
// keep their order. For "a,b,c" with no material b, the list is a, c. Callers must therefore test
// the size of the list and not the string, because a string that is not empty can still give no
// materials.
void RenderRenderer::parsePostMaterials(const char *names, Vector<Material *> &materials) {
    if (names == nullptr)
        return;
    StringArray list = String::split(names, ",");
    for (int i = 0; i < list.size(); i++) {
        Material *material = get_material(list[i]);
        if (material != nullptr)
            materials.append(material);
    }
}

// Call this only after the last pass that reads any of these buffers. The ambient slot is not
// filled by createDeferredTextures but by the ambient occlusion during the lit scene, and it is
// given back here with the rest. The paths that never made screen buffers pass null for s.
void RenderRenderer::release_frame(RenderDeferredTextures &d, RenderScreenTextures *s) {
    for (Texture *texture : {d.depth, d.color, d.normal, d.parallax, d.ambient, d.light})
        render->releaseTexture(texture);
    if (s != nullptr) {
        render->releaseTexture(s->color);
        render->releaseTextureRender(s->target);
    }
    render->releaseTextureRender(d.target);
}

/* Passes shared by the frames.
 */

void RenderRenderer::prepare_scene(RenderScene *s) {
    // The order matters: surfaces are updated for the current camera, then sorted, and packed last
    // so that packing sees the final order. Opaque surfaces are ordered for the ambient pass,
    // transparent ones by the camera position. The camera must be set before this runs.
    vec3 camera = to_vec3(camera_position);
    {
        ProfilerSection section(render, "RPUpdate: ");
        RenderScene::updateSurfaces(s->opaqueSurfaces, camera);
        RenderScene::updateSurfaces(s->transparentSurfaces, camera);
    }
    ProfilerSection section(render, "RPSort: ");
    RenderScene::sortLights(s->lights);
    RenderScene::sortLights(s->deferredLights);
    RenderScene::sortLights(s->forwardLights);
    RenderScene::sortSurfaces(s->opaqueSurfaces, Material::PASS_AMBIENT);
    RenderScene::sortTransparentSurfaces(s->transparentSurfaces, camera);
    s->packSurfaces();
}

void RenderRenderer::render_deferred_pass(RenderScene *s, RenderDeferredTextures &d) {
    // The view is pushed first and popped last, so the caller's view survives the pass. Bound
    // textures are cleared before the target is enabled, because a buffer about to be drawn into
    // must not still be bound for reading.
    pushView();
    state->clearTextures();
    enable_target(d.target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH);
    state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, nullptr, 1.0f, 0);
    {
        ProfilerSection section(render, "RPDeferred: ");
        renderDeferredSurfaces(s->opaqueSurfaces, 0);
        renderDeferredSurfaces(s->transparentSurfaces, 0);
        renderDeferredDecals(s->getDecals());
    }
    flush_target(d.target);
    disable_target(d.target);
    popView();
}

// Only the main view prunes its lists: its queries are drawn against the deferred depth.
void RenderRenderer::render_queries(RenderScene *s, RenderDeferredTextures &d) {
    // The queries need real deferred depth, so they are off when that pass is skipped. Both
    // callers detach the color textures first, which leaves the target enabled here with just its
    // depth buffer.
    if (!is_set(render_use_queries) || is_set(render_skip_deferred) || view_flag ||
        reflection_flag)
        return;
    ProfilerSection section(render, "RPQueries: ");
    pushView();
    enable_target(d.target);
    state->restore();
    render_deferred_queries(s);
    disable_target(d.target);
    popView();
}

// Which of the auxiliary, refraction and velocity buffers the visible lists need.
int RenderRenderer::effect_buffers(RenderScene *s) {
    // Each buffer needs three things: its skip variable off, its render setting on, and at least
    // one visible item that has a shader for the pass. Auxiliary and velocity together give 1 | 4
    // = 5. The result depends on the lists at the time of the call, so it matters whether the
    // queries have already pruned them.
    if (is_set(render_skip_deferred))
        return 0;
    RenderSceneHost *host = RenderSceneHost::get();
    int ret = 0;
    if (!is_set(render_skip_auxiliary) && render->getAuxiliary() &&
        (has_shader(s->opaqueSurfaces, Material::PASS_AUXILIARY) ||
         has_shader(s->transparentSurfaces, Material::PASS_AUXILIARY) ||
         has_decal_shader(s->getDecals(), Material::PASS_AUXILIARY)))
        ret |= 1 << FrameEffects::AUXILIARY;
    if (!is_set(render_skip_refraction) && render->getRefraction() &&
        has_shader(s->transparentSurfaces, Material::PASS_REFRACTION))
        ret |= 1 << FrameEffects::REFRACTION;
    if (!is_set(render_skip_motion_blur) && render->getMotionBlur()) {
        // A velocity shader alone is not enough: its object must also have a velocity, so a still
        // scene pays nothing for motion blur. One such surface settles the matter and ends the
        // search.
        for (RenderSurface *surface : s->opaqueSurfaces) {
            if (surface->getShader(Material::PASS_VELOCITY) != nullptr &&
                host->hasVelocity(surface->object)) {
                ret |= 1 << FrameEffects::VELOCITY;
                break;
            }
        }
    }
    return ret;
}

void RenderRenderer::render_effect_buffers(RenderScene *s, RenderDeferredTextures &d,
                                           FrameEffects &effects, int buffers) {
    // The buffers mask comes from effect_buffers and is passed in, not worked out here, so that
    // both eyes of a stereo frame can share one answer. Each pass stores its texture in the slot
    // it is given.
    Texture **textures = effects.textures;
    if (buffers & (1 << FrameEffects::AUXILIARY)) {
        ProfilerSection section(render, "RPAuxiliary: ");
        renderAuxiliary(s, &d, textures[FrameEffects::AUXILIARY]);
    }
    if (buffers & (1 << FrameEffects::REFRACTION)) {
        ProfilerSection section(render, "RPRefraction: ");
        renderRefraction(s, &d, textures[FrameEffects::REFRACTION]);
    }
    if (buffers & (1 << FrameEffects::VELOCITY)) {
        ProfilerSection section(render, "RPVelocity: ");
        renderVelocity(s, &d, textures[FrameEffects::VELOCITY]);
    }
}

// The lit scene into the screen buffers, which share the deferred depth or clear their own.
void RenderRenderer::render_screen(RenderScene *s, RenderDeferredTextures &d,
                                   RenderScreenTextures &screen, FrameEffects &effects,
                                   int shadows) {
    state->setDeferredTextures(&d);
    state->setScreenTextures(&screen);
    pushView();
    enable_target(screen.target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_ALL);
    // When the screen draws into the deferred target, its depth buffer already holds the scene and
    // the lit passes draw against it, so only color is cleared. A separate target has a depth
    // buffer of its own, which must be cleared too.
    int mask = screen.target == d.target ? RenderState::BUFFER_COLOR
                                         : RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH;
    state->clear(mask, &render->getBackgroundColor(), 1.0f, 0);
    // The refraction slot is passed by reference. If the lit scene uses up the refraction itself,
    // it releases the texture and sets the slot to null, and the final composite then finds
    // nothing to apply.
    renderLitScene(s, &d, &screen, effects.textures[FrameEffects::REFRACTION],
                   effects.textures[FrameEffects::AUXILIARY], shadows);
    flush_target(screen.target);
    disable_target(screen.target);
    popView();
}

// Surfaces and decals count only if they have a deferred shader and a glowing material. The first
// match returns, and when nothing glows the glow pass is skipped and its texture stays null.
int RenderRenderer::has_glow(RenderScene *s) {
    for (Vector<RenderSurface *> *list : {&s->opaqueSurfaces, &s->transparentSurfaces}) {
        for (RenderSurface *surface : *list) {
            if (surface->getShader(Material::PASS_DEFERRED) != nullptr &&
                is_glowing(surface->material))
                return 1;
        }
    }
    RenderSceneHost *host = RenderSceneHost::get();
    for (ObjectDecal *decal : s->getDecals()) {
        if (host->getDecalShader(decal, Material::PASS_DEFERRED) != nullptr &&
            is_glowing(host->getDecalMaterial(decal)))
            return 1;
    }
    return 0;
}

/* Glow, depth of field and HDR of each view (one for mono, two eyes for stereo); the HDR pass
 * of an eye runs with that eye's camera.
 */
void RenderRenderer::render_post_effects(RenderScene *s, RenderDeferredTextures *d,
                                         RenderScreenTextures *screen, FrameEffects *effects,
                                         int views, const mat4 *projections,
                                         const mat4 *modelviews) {
    int deferred = !is_set(render_skip_deferred);
    // Glow has to come before HDR, which takes the glow texture of the same view as input, or null
    // if glow did not run. The views are looped inside each effect, so both eyes fall under one
    // profiler section.
    post->begin();
    if (deferred && render->getGlow() && has_glow(s)) {
        ProfilerSection section(render, "RPGlow: ");
        for (int i = 0; i < views; i++)
            post->renderGlow(&d[i], &screen[i], effects[i].textures[FrameEffects::GLOW]);
    }
    if (deferred && render->getDOF()) {
        ProfilerSection section(render, "RPDOF: ");
        for (int i = 0; i < views; i++)
            post->renderDOF(&d[i], &screen[i], effects[i].textures[FrameEffects::DOF]);
    }
    if (deferred && render->getHDR()) {
        ProfilerSection section(render, "RPHDR: ");
        for (int i = 0; i < views; i++) {
            // Mono passes null matrices and keeps the camera already in force. Stereo passes two
            // of each, and the camera of the last eye stays set afterwards, so later code has to
            // set its own.
            if (projections != nullptr) {
                setProjection(projections[i]);
                setModelview(modelviews[i]);
            }
            Texture **textures = effects[i].textures;
            post->renderHDR(s->worldLight, &d[i], &screen[i], textures[FrameEffects::GLOW],
                            textures + FrameEffects::HDR);
        }
    }
    post->end();
}

// Debug drawing needs the composite in a texture of its own before it reaches the target.
int RenderRenderer::is_debug() const {
    return *render_show_triangles.get() != 0 || is_set(render_show_decals);
}

void RenderRenderer::render_composite_into(RenderDeferredTextures &d,
                                           RenderScreenTextures &screen,
                                           FrameEffects &effects) {
    ProfilerSection section(render, "RPComposite: ");
    post->renderComposite(&d, &screen, effects.textures);
}

/* Each material of the chain but the last reads color and draws into the screen colour
 * attached to the target; the two swap, so the last result is always in color.
 */
void RenderRenderer::render_post_chain(RenderDeferredTextures &d, RenderScreenTextures &screen,
                                       Texture *&color, Vector<Material *> &materials,
                                       TextureRender *target, Texture *auxiliary) {
    // Take three materials, the composite in color as C and the screen color as S. The first reads
    // C and draws into S, the second reads S and draws into C, and color is C again for the
    // caller's last material. With one material nothing runs and color is still the composite.
    // Both pointers are references, so after the swaps each texture is still held by exactly one
    // of them and is released once.
    for (int i = 0; i < materials.size() - 1; i++) {
        state->clearTextures();
        attach_target(target, 0, screen.color);
        post->renderPostMaterial(materials[i], &d, color, auxiliary);
        flush_target(target);
        std::swap(screen.color, color);
    }
}

// The last post material draws into the bound target, the visualizer over it.
void RenderRenderer::render_last_post_material(RenderScene *s, RenderDeferredTextures &d,
                                               Material *material, Texture *color,
                                               Texture *auxiliary) {
    // The view is popped before the visualizer draws, so its shapes use the view in force on entry
    // and not whatever the full-screen material left behind. The fade comes first, so it does not
    // darken the shapes.
    pushView();
    post->renderPostMaterial(material, &d, color, auxiliary);
    post->render_fade();
    popView();
    renderVisualizer(s);
    clear_visualizer();
}

void RenderRenderer::render_post_materials(RenderScene *s, RenderDeferredTextures &d,
                                           RenderScreenTextures &screen, FrameEffects &effects,
                                           Vector<Material *> &materials) {
    Texture *auxiliary = effects.textures[FrameEffects::AUXILIARY];
    render_procedurals(materials);
    int width = state->getWidth();
    int height = state->getHeight();
    Texture *color = render->getTextureScreenLDR(width, height);
    TextureRender *target = render->getTextureRenderPost(width, height);
    attach_target(target, 0, color);
    for (Material *material : materials)
        post->set_projection_parameter(material, screen.color);
    pushView();
    enable_target(target);
    state->restore();
    // The composite reads the screen color and writes the texture in color. Only after this is the
    // old screen color free to be overwritten, which is what lets the chain use it as its second
    // buffer.
    render_composite_into(d, screen, effects);
    flush_target(target);
    {
        ProfilerSection section(render, "RPPost: ");
        render_post_chain(d, screen, color, materials, target, auxiliary);
    }
    disable_target(target);
    popView();
    render->releaseTextureRender(target);
    Material *last = materials[materials.size() - 1];
    // The chain leaves its result in color, so screen.color is the spare texture and can take the
    // last material's output. It is drawn on the screen target, then copied to the target the
    // caller has bound. Without debug drawing, the last material goes straight to the caller's
    // target and the copy is saved.
    if (is_debug()) {
        attach_target(screen.target, 0, screen.color);
        pushView();
        enable_target(screen.target);
        state->restore();
        render_last_post_material(s, d, last, color, auxiliary);
        flush_target(screen.target);
        disable_target(screen.target);
        popView();
        post->renderMaterial("render_copy", "color", screen.color);
    } else {
        render_last_post_material(s, d, last, color, auxiliary);
    }
    state->restore();
    // After an odd number of swaps this is the texture that began as the screen color. That is
    // harmless, since release_frame gives back whichever one screen.color holds now.
    render->releaseTexture(color);
}

void RenderRenderer::render_composite(RenderScene *s, RenderDeferredTextures &d,
                                      RenderScreenTextures &screen, FrameEffects &effects,
                                      Vector<Material *> &materials) {
    if (materials.size() > 0) {
        render_post_materials(s, d, screen, effects, materials);
        return;
    }
    if (is_debug()) {
        // The composite reads screen.color, so it cannot draw into it as well. A further texture
        // takes the result, which is then copied to the caller's target.
        Texture *color = render->getTextureScreen(state->getWidth(), state->getHeight());
        attach_target(screen.target, 0, color);
        pushView();
        enable_target(screen.target);
        state->restore();
        render_composite_into(d, screen, effects);
        post->render_fade();
        renderVisualizer(s);
        clear_visualizer();
        flush_target(screen.target);
        disable_target(screen.target);
        popView();
        post->renderMaterial("render_copy", "color", color);
        render->releaseTexture(color);
    } else {
        render_composite_into(d, screen, effects);
        post->render_fade();
        renderVisualizer(s);
        clear_visualizer();
    }
    state->restore();
}

/* The mono frame.
 */

void RenderRenderer::render_short_path(RenderScene *s, RenderDeferredTextures &d, int shadows) {
    state->restore();
    // Textures the lights still hold are given back before new shadow maps are made. The second
    // call below returns those maps, and may only come after the scene has been drawn with them.
    releaseLightTextures(s);
    if (shadows && !is_set(render_force_no_shadows))
        lights->renderWorldShadows(s, s->getExcludedNodes());
    state->clear(RenderState::BUFFER_ALL, nullptr, 1.0f, 0);
    // Passing d tells renderScene that the lists are prepared and the deferred buffers drawn, so
    // it does neither again, and leaves releasing them to the caller. Null materials make it draw
    // straight into the bound target.
    renderScene(s, &d, nullptr, shadows);
    releaseLightTextures(s);
    post->render_fade();
    renderVisualizer(s);
    clear_visualizer();
    state->restore();
}

// intersect_scene asks this before drawing the reflections, and the frames ask it again before
// releasing them. Both must use the same test, or reflections would be released without having
// been drawn, or drawn and kept.
int RenderRenderer::reflections_on() const {
    return !is_set(render_skip_reflection) && render->getReflection();
}

void RenderRenderer::intersect_scene(Vector<Node *> &excluded) {
    {
        ProfilerSection section(render, "RPIntersection: ");
        scene->intersection(view.frustum, &view.occluder, excluded);
    }
    if (reflections_on()) {
        ProfilerSection section(render, "RPReflections: ");
        renderReflections(scene);
    }
    prepare_scene(scene);
}

void RenderRenderer::render_mono(const char *materials, int shadows) {
    VisualizerOff visualizer_off(view_flag);
    Vector<Material *> list;
    parsePostMaterials(materials, list);
    Vector<Node *> excluded;
    intersect_scene(excluded);
    RenderDeferredTextures d;
    createDeferredTextures(d);
    if (!is_set(render_skip_deferred))
        render_deferred_pass(scene, d);
    // This runs even when the deferred pass was skipped, because createDeferredTextures attaches
    // its textures either way. It must come before the queries and the effect buffers, which read
    // the textures or use the target for its depth alone.
    releaseDeferredTarget(d);
    render_queries(scene, d);
    if (is_set(render_skip_post_materials)) {
        render_short_path(scene, d, shadows);
        release_frame(d, nullptr);
        return;
    }
    FrameEffects effects;
    // The set of buffers is worked out after the queries have pruned the lists, so a buffer needed
    // only by hidden surfaces is not drawn.
    render_effect_buffers(scene, d, effects, effect_buffers(scene));
    RenderScreenTextures screen;
    createScreenTextures(d, screen);
    releaseLightTextures(scene);
    if (shadows)
        lights->renderWorldShadows(scene, scene->getExcludedNodes());
    render_screen(scene, d, screen, effects, shadows);
    // The lit scene is finished, so the state lets go of the frame's buffers before the post
    // passes, which receive them as arguments. The shadow maps and reflections have had their last
    // reader too and go back here.
    state->setDeferredTextures(nullptr);
    state->setScreenTextures(nullptr);
    releaseLightTextures(scene);
    if (reflections_on())
        releaseReflections();
    render_post_effects(scene, &d, &screen, &effects, 1, nullptr, nullptr);
    render_composite(scene, d, screen, effects, list);
    release_frame(d, &screen);
}

/* The stereo frame.
 */

/* The union of the eye frusta in the centre camera's view space: each eye's near corners and
 * its far corners pulled onto the near plane bound it.
 */
mat4 RenderRenderer::get_union_projection(const mat4 *projections, const mat4 *modelviews) const {
    // Scaling a far corner by k = znear / zfar slides it along its line through the centre camera
    // onto the near plane. With znear 0.1 and zfar 100, k is 0.001: a far corner at x = -100.03
    // becomes -0.10003, which beats a near corner at -0.08 and sets left. Testing both sets
    // matters because an eye is offset from the centre, and either its near or its far corner may
    // lie further out.
    float znear = view.znear;
    float zfar = view.zfar;
    float k = znear / zfar;
    float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
    for (int e = 0; e < 2; e++) {
        // The product takes centre view space to the eye's view space, so the corners of this
        // frustum come out in the centre camera's view space, where both eyes can be compared.
        BoundFrustum eye(projections[e], modelviews[e] * view.imodelview);
        const vec3 *p = eye.getPoints();
        left = fminf(left, fminf(p[0].x, k * p[4].x));
        right = fmaxf(right, fmaxf(p[1].x, k * p[5].x));
        bottom = fminf(bottom, fminf(p[0].y, k * p[4].y));
        top = fmaxf(top, fmaxf(p[2].y, k * p[6].y));
    }
    return frustum(left, right, bottom, top, znear, zfar);
}

void RenderRenderer::set_eye(const mat4 *projections, const mat4 *modelviews, int eye) {
    setProjection(projections[eye]);
    setModelview(modelviews[eye]);
}

// Each eye draws its deferred buffers; the first one also prunes the lists for both.
void RenderRenderer::render_stereo_deferred(RenderDeferredTextures *d, FrameEffects *effects,
                                            const mat4 *projections, const mat4 *modelviews) {
    // Asked once, before the first eye's queries prune the shared lists, so both eyes draw the
    // same set of buffers. Asking per eye could give one eye an effect that the other lacks.
    int buffers = effect_buffers(scene);
    for (int e = 0; e < 2; e++) {
        createDeferredTextures(d[e]);
        if (is_set(render_skip_deferred)) {
            releaseDeferredTarget(d[e]);
            continue;
        }
        set_eye(projections, modelviews, e);
        render_deferred_pass(scene, d[e]);
        releaseDeferredTarget(d[e]);
        if (e == 0)
            render_queries(scene, d[e]);
        // This runs after the queries, so the effect passes of both eyes work on the pruned lists,
        // as does the second eye's deferred pass.
        render_effect_buffers(scene, d[e], effects[e], buffers);
    }
}

void RenderRenderer::render_stereo_screens(RenderDeferredTextures *d,
                                           RenderScreenTextures *screen, FrameEffects *effects,
                                           const mat4 *projections, const mat4 *modelviews,
                                           const mat4 &projection, const mat4 &modelview,
                                           int shadows) {
    for (int e = 0; e < 2; e++)
        createScreenTextures(d[e], screen[e]);
    releaseLightTextures(scene);
    // Shadow maps are made once, with the centre camera set for them, and serve both eyes. That is
    // why render_screen gets 0 for its shadows below, and why each eye's camera has to be set
    // again after this block.
    if (shadows && !is_set(render_force_no_shadows)) {
        setProjection(projection);
        setModelview(modelview);
        lights->renderShadows(scene, scene->getExcludedNodes());
    }
    for (int e = 0; e < 2; e++) {
        set_eye(projections, modelviews, e);
        render_screen(scene, d[e], screen[e], effects[e], 0);
    }
    state->setDeferredTextures(nullptr);
    state->setScreenTextures(nullptr);
    releaseLightTextures(scene);
    if (reflections_on())
        releaseReflections();
}

// Each eye's composite and post materials but the last into its own colour texture.
void RenderRenderer::render_stereo_composite(RenderDeferredTextures &d,
                                             RenderScreenTextures &screen, FrameEffects &effects,
                                             Texture *&color, Vector<Material *> &materials) {
    // The composite reads this eye's screen color and writes color. The chain then swaps the two
    // on the same target, so its last output is both the attached texture and the one in color.
    // The visualizer therefore draws onto the picture that the combine step will read.
    attach_target(screen.target, 0, color);
    for (Material *material : materials)
        post->set_projection_parameter(material, screen.color);
    pushView();
    enable_target(screen.target);
    state->restore();
    render_composite_into(d, screen, effects);
    flush_target(screen.target);
    pushView();
    render_post_chain(d, screen, color, materials, screen.target,
                      effects.textures[FrameEffects::AUXILIARY]);
    popView();
    // The queue is not cleared here, since the second eye has to draw the same shapes.
    // render_stereo clears it after both.
    renderVisualizer(scene);
    flush_target(screen.target);
    disable_target(screen.target);
    popView();
}

void RenderRenderer::render_stereo_combine(RenderDeferredTextures *d, FrameEffects *effects,
                                           Texture *const *colors,
                                           Vector<Material *> &materials) {
    // The last material reads the two eyes under these names, and the null pair ends the list. A
    // buffer that was never taken, such as the normals on few targets, keeps its name with a null
    // texture.
    const RenderNamedTexture textures[] = {
        {"color_0", colors[0]},
        {"color_1", colors[1]},
        {"deferred_depth_0", d[0].depth},
        {"deferred_depth_1", d[1].depth},
        {"deferred_color_0", d[0].color},
        {"deferred_color_1", d[1].color},
        {"deferred_normal_0", d[0].normal},
        {"deferred_normal_1", d[1].normal},
        {"auxiliary_0", effects[0].textures[FrameEffects::AUXILIARY]},
        {"auxiliary_1", effects[1].textures[FrameEffects::AUXILIARY]},
        {nullptr, nullptr},
    };
    pushView();
    post->renderPostMaterial2D(materials[materials.size() - 1], textures);
    popView();
}

/* Both eyes share the intersection, the sort, the reflections and the shadow maps; each draws
 * into its half of the viewport, and the last post material combines them over the whole.
 */
void RenderRenderer::render_stereo(const mat4 *projections, const mat4 *modelviews,
                                   const char *materials, int shadows) {
    Vector<Material *> list;
    parsePostMaterials(materials, list);
    // Without a post material nothing could combine the two eyes, so the frame falls back to mono.
    // Names that match no material end up here as well.
    if (list.size() == 0) {
        render_mono(materials, shadows);
        return;
    }
    VisualizerOff visualizer_off(view_flag);
    // The centre camera is copied now because set_eye overwrites the view's matrices during the
    // frame, and the shadow maps need them later.
    mat4 projection = view.projection;
    mat4 modelview = view.modelview;
    view.frustum.set(get_union_projection(projections, modelviews), mat4_identity);
    Vector<Node *> excluded;
    intersect_scene(excluded);
    stereo_flag = 1;
    int width = state->getWidth();
    int height = state->getHeight();
    int mode = render->getStereo();
    // The halving must precede the first target, because every frame target takes its size from
    // the state. At 1920 by 1080, mode 2 gives each eye 960 by 1080 and mode 3 gives 1920 by 540;
    // other modes keep the full size. The origin stays at 0, 0 for both eyes, as each draws into
    // buffers of its own.
    if (mode == 2)
        state->setViewport(0, 0, width / 2, height);
    else if (mode == 3)
        state->setViewport(0, 0, width, height / 2);
    RenderDeferredTextures d[2];
    RenderScreenTextures screen[2];
    FrameEffects effects[2];
    render_stereo_deferred(d, effects, projections, modelviews);
    render_stereo_screens(d, screen, effects, projections, modelviews, projection, modelview,
                          shadows);
    render_post_effects(scene, d, screen, effects, 2, projections, modelviews);
    render_procedurals(list);
    Texture *colors[2];
    for (int e = 0; e < 2; e++)
        colors[e] = render->getTextureScreen(state->getWidth(), state->getHeight());
    for (int e = 0; e < 2; e++) {
        set_eye(projections, modelviews, e);
        if (Visualizer *visualizer = engine_globals.visualizer) {
            visualizer->setProjection(projections[e]);
            visualizer->setModelview(modelviews[e]);
        }
        render_stereo_composite(d[e], screen[e], effects[e], colors[e], list);
    }
    clear_visualizer();
    // The viewport in force before the halving, so that an odd size loses no pixel.
    if (mode == 2 || mode == 3)
        state->setViewport(0, 0, width, height);
    render_stereo_combine(d, effects, colors, list);
    post->render_fade();
    state->restore();
    // Released only now, because the combine reads the depth, color and normal buffers of both
    // eyes along with their final pictures.
    for (int e = 0; e < 2; e++) {
        render->releaseTexture(colors[e]);
        release_frame(d[e], &screen[e]);
    }
    stereo_flag = 0;
}

/* A single node.
 */

// A node renders over a transparent background, without the visualizer's drawing.
void RenderRenderer::render_node(Node *node, const char *materials, int shadows) {
    state->restore();
    if (node == nullptr) {
        // Without a node the target is still cleared, so the caller does not see what was drawn
        // there before.
        state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, nullptr, 1.0f, 0);
        return;
    }
    node_scene->intersectionNode(node);
    VisualizerOff visualizer_off(1);
    // The flag keeps scattering, volumetric light and the query display out of a node's picture.
    // Its old value is put back rather than 0, and the background color is likewise saved and
    // restored around the drawing.
    int old_node_flag = node_flag;
    node_flag = 1;
    vec4 background = render->getBackgroundColor();
    render->setBackgroundColor(vec4(0.0f));
    // With a null d, renderScene prepares the lists, draws deferred buffers of its own and
    // releases them again.
    renderScene(node_scene, nullptr, materials, shadows);
    render->setBackgroundColor(background);
    node_flag = static_cast<unsigned char>(old_node_flag);
}

/* Scene passes.
 */

void RenderRenderer::render_scene_post(RenderScene *s, RenderDeferredTextures *d,
                                       Vector<Material *> &materials, int shadows) {
    RenderScreenTextures screen;
    createScreenTextures(*d, screen);
    Texture *color = render->getTextureScreen(state->getWidth(), state->getHeight());
    pushView();
    enable_target(screen.target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_ALL);
    int mask = screen.target == d->target ? RenderState::BUFFER_COLOR
                                          : RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH;
    state->clear(mask, &render->getBackgroundColor(), 1.0f, 0);
    renderOpacity(s, d, shadows);
    renderTransparent(s, d, 1, shadows);
    {
        ProfilerSection section(render, "RPPost: ");
        // Here the materials read screen.color and color is the texture drawn into, the reverse of
        // render_post_chain. With two materials the first reads the scene and writes color, the
        // swap makes that the screen color, and the last one reads it below, outside the loop,
        // drawing into the target bound on entry.
        for (int i = 0; i < materials.size() - 1; i++) {
            flush_target(screen.target);
            state->clearTextures();
            attach_target(screen.target, 0, color);
            post->renderRenderMaterial(materials[i], d, &screen, nullptr);
            std::swap(color, screen.color);
        }
    }
    flush_target(screen.target);
    disable_target(screen.target);
    popView();
    state->clearTextures();
    post->renderRenderMaterial(materials[materials.size() - 1], d, &screen, nullptr);
    render->releaseTexture(color);
    render->releaseTexture(screen.color);
    render->releaseTextureRender(screen.target);
}

void RenderRenderer::renderScene(RenderScene *s, RenderDeferredTextures *d,
                                 const char *materials, int shadows) {
    RenderDeferredTextures owned;
    if (d == nullptr) {
        prepare_scene(s);
        createDeferredTextures(owned);
        if (!is_set(render_skip_deferred))
            render_deferred_pass(s, owned);
        releaseDeferredTarget(owned);
    }
    RenderDeferredTextures saved;
    // This can run while another pass has its own buffers in the state, so those are saved here
    // and put back at the end.
    state->getDeferredTextures(saved);
    state->setDeferredTextures(d != nullptr ? d : &owned);
    Vector<Material *> list;
    parsePostMaterials(materials, list);
    render_procedurals(list);
    RenderDeferredTextures *deferred = d != nullptr ? d : &owned;
    if (list.size() > 0) {
        render_scene_post(s, deferred, list, shadows);
    } else {
        state->setBufferMask(0, RenderState::BUFFER_ALL);
        state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH,
                     &render->getBackgroundColor(), 1.0f, 0);
        renderOpacity(s, deferred, shadows);
        renderTransparent(s, deferred, 1, shadows);
    }
    if (d == nullptr)
        release_frame(owned, nullptr);
    state->setDeferredTextures(&saved);
}

int RenderRenderer::occlusion_on(int mode) const {
    // The setting selects the passes: 1 is ambient only, 2 is light only, 3 is both, and 0 is
    // neither. A setting of 3 therefore answers yes for mode 1 and for mode 2.
    int occlusion = render->getOcclusion();
    return !is_set(render_skip_deferred) && !is_set(render_skip_occlusion) &&
           (occlusion == mode || occlusion == 3);
}

// The light occlusion draws the lit screen into a new colour texture, which replaces it.
void RenderRenderer::render_occlusion_light(RenderDeferredTextures *d,
                                            RenderScreenTextures *screen, Texture *sample) {
    flush_target(screen->target);
    state->clearTextures();
    Texture *color = render->getTextureScreen(state->getWidth(), state->getHeight());
    attach_target(screen->target, 0, color);
    {
        ProfilerSection section(render, "RPOcclusionLight: ");
        post->renderOcclusionLight(d, sample, screen);
    }
    // The old color is released only after the draw, which reads it through screen. The sample
    // passed in is null when the ambient occlusion did not run, as with a setting of 2.
    render->releaseTexture(screen->color);
    screen->color = color;
}

// The refracting surfaces are drawn after the refraction composite, over its result.
void RenderRenderer::render_refraction_composite(RenderScene *s, RenderDeferredTextures *d,
                                                 RenderScreenTextures *screen,
                                                 Texture *&refraction, int group, int shadows) {
    // Group 0 is drawn first so that the composite can bend it. Group 1 follows on the new color,
    // in both scattering halves, because renderTransparent was told to leave that group out.
    renderTransparent(s, d, 0, shadows);
    flush_target(screen->target);
    state->clearTextures();
    Texture *color = render->getTextureScreen(state->getWidth(), state->getHeight());
    attach_target(screen->target, 0, color);
    post->renderRefraction(screen, refraction);
    if (group) {
        renderTransparentSurfaces(s, d, 1, 0);
        renderTransparentSurfaces(s, d, 1, 1);
    }
    render->releaseTexture(screen->color);
    render->releaseTexture(refraction);
    screen->color = color;
    // The reference reaches back to the frame's effect slot. Nulling it keeps the final composite
    // from applying or releasing a texture that has already gone back to the pool.
    refraction = nullptr;
}

void RenderRenderer::render_render_materials(RenderDeferredTextures *d,
                                             RenderScreenTextures *screen, Texture *auxiliary) {
    if (is_set(render_skip_render_materials))
        return;
    Vector<Material *> list;
    parsePostMaterials(render->getRenderMaterials(), list);
    if (list.size() == 0)
        return;
    render_procedurals(list);
    ProfilerSection section(render, "RPRender: ");
    for (Material *material : list)
        post->set_projection_parameter(material, screen->color);
    Texture *color = render->getTextureScreen(state->getWidth(), state->getHeight());
    // Unlike the post chain, every material including the last stays in the screen buffers. Each
    // reads screen->color and draws into color, and the swap makes the result the input of the
    // next. At the end screen->color holds the final picture and color is the spare to release.
    for (Material *material : list) {
        flush_target(screen->target);
        state->clearTextures();
        attach_target(screen->target, 0, color);
        post->renderRenderMaterial(material, d, screen, auxiliary);
        std::swap(color, screen->color);
    }
    render->releaseTexture(color);
}

void RenderRenderer::renderLitScene(RenderScene *s, RenderDeferredTextures *d,
                                    RenderScreenTextures *screen, Texture *&refraction,
                                    Texture *auxiliary, int shadows) {
    Texture *sample = nullptr;
    if (occlusion_on(1)) {
        ProfilerSection section(render, "RPOcclusionAmbient: ");
        post->renderOcclusionAmbient(d, sample, d->ambient);
        // The ambient slot of d has just been filled, so the state is given d again for the opaque
        // passes to find it.
        if (d->ambient != nullptr)
            state->setDeferredTextures(d);
    }
    renderOpacity(s, d, shadows);
    if (occlusion_on(2))
        render_occlusion_light(d, screen, sample);
    render->releaseTexture(sample);
    int group = has_option(s->transparentSurfaces, Material::OPTION_POST_REFRACTION);
    const vec3 &dispersion = render->getRefractionDispersion();
    int plain = fabsf(dispersion.x - 1.0f) <= 1e-6f && fabsf(dispersion.y - 1.0f) <= 1e-6f &&
                fabsf(dispersion.z - 1.0f) <= 1e-6f;
    // The refraction is applied here only if something needs it now: surfaces that must be drawn
    // after it, or a dispersion other than 1. A dispersion of (1, 1.02, 1) takes the second branch
    // even without such surfaces. Otherwise the transparent surfaces are drawn in one go and the
    // texture is left in its slot for the final composite.
    if (refraction == nullptr || (!group && plain))
        renderTransparent(s, d, 1, shadows);
    else
        render_refraction_composite(s, d, screen, refraction, group, shadows);
    render_render_materials(d, screen, auxiliary);
}

void RenderRenderer::render_light_probs(RenderScene *s, RenderDeferredTextures *d) {
    if (is_set(render_skip_light_prob) || !render->getLightProb())
        return;
    ProfilerSection section(render, "RPDeferredLightProb: ");
    lights->renderLightProbs(d, s->getExcludedNodes());
}

void RenderRenderer::renderOpacity(RenderScene *s, RenderDeferredTextures *d, int shadows) {
    int deferred = render->getDeferred();
    if (!is_set(render_skip_deferred) && deferred && s->deferredLights.size() > 0) {
        ProfilerSection section(render, "RPDeferredLight: ");
        renderDeferredLights(s, d, shadows);
        state->setDeferredTextures(d);
    }
    // In mode 2 one full-screen pass resolves the opaque surfaces from the deferred buffers. In
    // any other mode the surfaces are drawn again, first with ambient and then with their lights,
    // with the light probes in between. The decals come after either path, since they lie on the
    // finished surfaces.
    if (deferred == 2) {
        if (!is_set(render_skip_deferred))
            post->renderDeferred(d);
        render_light_probs(s, d);
    } else {
        if (!is_set(render_skip_opacity_ambient)) {
            ProfilerSection section(render, "RPOpacityAmbient: ");
            // The world light is set up before the ambient draw uses it. A scene may have none,
            // and the surfaces are then drawn with a null light.
            if (s->worldLight != nullptr)
                lights->set_light_world(s->worldLight);
            renderAmbientSurfaces(s->opaqueSurfaces, s->worldLight);
        }
        render_light_probs(s, d);
        if (!is_set(render_skip_opacity_light)) {
            ProfilerSection section(render, "RPOpacityLight: ");
            lights->renderOpacity(s, s->opaqueSurfaces, s->getExcludedNodes(), shadows);
        }
    }
    if (!is_set(render_skip_decal_ambient)) {
        ProfilerSection section(render, "RPDecalsAmbient: ");
        renderAmbientDecals(s->getDecals(), s->worldLight);
    }
    if (!is_set(render_skip_decal_light)) {
        ProfilerSection section(render, "RPDecalsLight: ");
        lights->renderDecals(s, s->getDecals());
    }
}

// A world light that scatters, when scattering passes are on for this view.
Light *RenderRenderer::scattering_light(RenderScene *s, int enabled) const {
    // A null result means that the pass is to be skipped, whether because scattering is off, a
    // single node is being drawn, or the world light is absent or does not scatter. The callers
    // need no further test.
    if (is_set(render_skip_scattering) || !enabled || node_flag || s->worldLight == nullptr)
        return nullptr;
    return RenderSceneHost::get()->getLightScattering(s->worldLight) ? s->worldLight : nullptr;
}

/* The transparent order of a surface is asked for its effect: water sets the post_scattering
 * option of its material for the current camera, which picks the call that draws it.
 */
void RenderRenderer::renderTransparent(RenderScene *s, RenderDeferredTextures *d,
                                       int refraction_group, int) {
    RenderSceneHost *host = RenderSceneHost::get();
    vec3 camera = to_vec3(camera_position);
    // The returned order is not used. The call is made for its effect on the material, so it has
    // to come before the surfaces are split by their scattering option below.
    for (RenderSurface *surface : s->transparentSurfaces)
        host->getTransparentOrder(surface->object, camera, surface->surface);
    // The first round draws the surfaces that scattering should cover, then the scattering itself;
    // the second draws those that go on top and leaves before scattering could run again. If
    // scattering is off, both rounds still draw, so no surface is lost. With refraction_group 0,
    // group 1 is left to render_refraction_composite.
    for (int scattering = 0; scattering < 2; scattering++) {
        {
            ProfilerSection section(render, "RPTransparent: ");
            renderTransparentSurfaces(s, d, 0, scattering);
            if (refraction_group)
                renderTransparentSurfaces(s, d, 1, scattering);
        }
        if (scattering)
            break;
        if (Light *light = scattering_light(s, render->getScattering())) {
            ProfilerSection section(render, "RPScattering: ");
            post->renderScattering(light, d);
        }
    }
    if (Light *light = scattering_light(s, render->getVolumetric() && !reflection_flag)) {
        ProfilerSection section(render, "RPVolumetric: ");
        post->renderVolumetric(light, d);
    }
    if (is_set(render_show_queries) && is_set(render_use_queries) && !node_flag && !view_flag &&
        !reflection_flag)
        render_ambient_queries(s);
}
