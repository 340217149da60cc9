// The surface and decal passes of the frame driver and the effect textures drawn from them.

#include "render/core/RenderRenderer.h"

#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "render/resources/TextureRender.h"

#include <algorithm>

namespace {

/* Walks a chain of surface records: the states of a material are set where its run begins
 * along the chain, and the object of each record draws it and what it can batch after it.
 */
template <class Setup, class Draw>
void walk_surfaces(RenderSurface *s, Setup setup, Draw draw) {
    // The chain is advanced only by what the draw callback returns, so a callback has to hand back
    // a later record or null; returning its own record would loop forever.
    while (s != nullptr) {
        // The run start is read from the links and not from the record drawn last. In a chain A A
        // B, setup runs at the first A and at B. A draw must therefore not batch past the end of
        // its run: if it returned the second record of B, the states of B would not be set.
        if (s->previous == nullptr || s->previous->material != s->material)
            setup(s->material);
        s = draw(s);
    }
}

// Decal pieces keep their links in the objects layer: a run is followed by its material.
template <class Setup, class Draw>
void walk_decals(ObjectDecal *d, Setup setup, Draw draw) {
    RenderSceneHost *host = RenderSceneHost::get();
    // Null here makes the first decal set its material's states. From then on, equal neighbours
    // share one setup, and this holds whatever number of decals a draw takes at once, since the
    // comparison is with the decal drawn last.
    Material *current = nullptr;
    while (d != nullptr) {
        Material *material = host->getDecalMaterial(d);
        if (current == nullptr || material != current)
            setup(material);
        current = material;
        d = draw(d);
    }
}

// Lines lie in the same planes as the filled triangles. The negative values pull them towards the
// viewer, so that they pass a less-or-equal depth test instead of flickering against the fill.
constexpr float WIREFRAME_OFFSET_BIAS = -1.0f;
constexpr float WIREFRAME_OFFSET_SLOPE = -0.2f;

} // namespace

/* Shared pass states.
 */

void RenderRenderer::set_surface_side(int pass, Material *material) {
    // Both settings outlast the draw, so a pass that calls this for its materials has to finish
    // with end_surface_pass or end_ambient_pass.
    setMaterialCullFace(pass, material);
    setMaterialPolygonOffset(pass, material);
}

// Back-face culling without an offset is the state that passes leave behind them; without this the
// last material's side and offset would leak into whatever is drawn next.
void RenderRenderer::end_surface_pass() {
    state->setCullFace(RenderState::CULL_BACK);
    state->setPolygonOffset(0.0f, 0.0f, nullptr);
}

// Buffer mask and depth function are not reset here: they stay as the pass or its last material
// left them, and the next pass has to set its own.
void RenderRenderer::end_ambient_pass() {
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    state->setAlphaToCoverage(0);
    end_surface_pass();
}

/* Surfaces.
 */

/* Two-sided surfaces are drawn with their front faces first; their back faces follow in a
 * second run over the same records, culling the fronts, without writing target 0 again.
 */
void RenderRenderer::renderDeferredSurfaces(Vector<RenderSurface *> &surfaces, int post_deferred) {
    // Both lists are members reused between calls, so they must be emptied first. The caller's
    // list is only read, and the sort below works on the filtered copy.
    deferred_surfaces.clear();
    two_sided_surfaces.clear();
    deferred_surfaces.reserve(surfaces.size());
    for (RenderSurface *surface : surfaces) {
        // Both sides are reduced to true or false before they are compared, so a flag of 2 matches
        // an argument of 1. Two calls, one with 0 and one with 1, draw each surface that has a
        // deferred shader exactly once between them.
        if (surface->getShader(Material::PASS_DEFERRED) != nullptr &&
            (surface->material->getPostDeferred() != 0) == (post_deferred != 0))
            deferred_surfaces.append(surface);
    }
    render->beginProfiler("RPSort: ");
    RenderScene::sortSurfaces(deferred_surfaces, Material::PASS_DEFERRED);
    render->endProfiler();
    // The material's own cull face is left out on purpose of this setup: culling belongs to the
    // run here, backs in the first and fronts in the second, and setting it per material would
    // undo that split.
    auto setup = [this](Material *material) {
        setMaterialMasks(Material::PASS_DEFERRED, material);
        state->setAlphaToCoverage(material->getAlphaTest());
        setMaterialPolygonOffset(Material::PASS_DEFERRED, material);
    };
    RenderSceneHost *host = RenderSceneHost::get();
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    state->setCullFace(RenderState::CULL_BACK);
    resetShader();
    walk_surfaces(
        RenderScene::linkSurfaces(deferred_surfaces, Material::PASS_DEFERRED), setup,
        [this, host](RenderSurface *s) {
            RenderSurface *next = host->renderSurface(s->object, Material::PASS_DEFERRED, s);
            if (s->material->getTwoSided()) {
                // One draw may have covered several records, from s up to but not including next.
                // If s is the third record and next the sixth, the third, fourth and fifth are all
                // noted for the second run. Asking only the material of s is enough because a
                // batch stays within one material.
                for (RenderSurface *run = s; run != nullptr && run != next; run = run->next)
                    two_sided_surfaces.append(run);
            }
            return next;
        });
    state->setBufferMask(0, 0);
    state->setCullFace(RenderState::CULL_FRONT);
    resetShader();
    // No second sort is needed: the records were appended in the order in which they were drawn,
    // so surfaces of one material are still neighbours. Linking them again has to wait until the
    // first walk has ended, as that walk follows the same links.
    walk_surfaces(RenderScene::linkSurfaces(two_sided_surfaces, Material::PASS_DEFERRED), setup,
                  [host](RenderSurface *s) {
                      return host->renderSurface(s->object, Material::PASS_DEFERRED, s);
                  });
    // Alpha to coverage was set per material and is not covered by end_surface_pass, which also
    // turns culling from the fronts back to the backs.
    state->setAlphaToCoverage(0);
    end_surface_pass();
}

// Draws into the target that is already bound, which renderAuxiliary prepares with
// begin_effect_texture. The list is linked in the order the caller gives it, with no sort or
// filter here.
void RenderRenderer::renderAuxiliarySurfaces(Vector<RenderSurface *> &surfaces) {
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    walk_surfaces(
        RenderScene::linkSurfaces(surfaces, Material::PASS_AUXILIARY),
        [this](Material *material) { set_surface_side(Material::PASS_AUXILIARY, material); },
        [host](RenderSurface *s) {
            return host->renderSurface(s->object, Material::PASS_AUXILIARY, s);
        });
    end_surface_pass();
}

// Refracting surfaces add their offsets up where they overlap.
void RenderRenderer::renderRefractionSurfaces(Vector<RenderSurface *> &surfaces) {
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    // With one and one as factors, each surface's output is added to what the target holds:
    // offsets of 0.1 and 0.2 give 0.3 in either order. The sum is right only if the target was
    // cleared to zero, as renderRefraction does.
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    walk_surfaces(
        RenderScene::linkSurfaces(surfaces, Material::PASS_REFRACTION),
        [this](Material *material) { set_surface_side(Material::PASS_REFRACTION, material); },
        [host](RenderSurface *s) {
            return host->renderSurface(s->object, Material::PASS_REFRACTION, s);
        });
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    end_surface_pass();
}

// Only what moved writes velocity, exactly over the depth the deferred pass laid down.
void RenderRenderer::renderVelocitySurfaces(Vector<RenderSurface *> &surfaces) {
    RenderSceneHost *host = RenderSceneHost::get();
    // renderVelocity calls this once for the opaque and once for the transparent surfaces, and the
    // member list is shared by both calls, so it starts empty each time.
    velocity_surfaces.clear();
    for (RenderSurface *surface : surfaces) {
        if (surface->getShader(Material::PASS_VELOCITY) != nullptr &&
            host->hasVelocity(surface->object))
            velocity_surfaces.append(surface);
    }
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    // An equal test asks for the very same depth as in the buffer, so the vertex positions
    // computed for this pass must match those of the deferred pass. A surface that is hidden, or
    // whose depth was not laid down, writes nothing.
    state->setDepthFunc(RenderState::DEPTH_EQUAL);
    resetShader();
    walk_surfaces(
        RenderScene::linkSurfaces(velocity_surfaces, Material::PASS_VELOCITY),
        [this](Material *material) { set_surface_side(Material::PASS_VELOCITY, material); },
        [host](RenderSurface *s) {
            return host->renderVelocity(s->object, Material::PASS_VELOCITY, s);
        });
    end_surface_pass();
}

void RenderRenderer::get_ambient_light_textures(Light *light, Texture *&color,
                                                Texture *&depth) const {
    // Cleared first, so that having no light and having a light without textures end in the same
    // fallback below.
    color = nullptr;
    depth = nullptr;
    if (light != nullptr)
        RenderSceneHost::get()->getLightTextures(light, color, depth);
    // Each texture falls back on its own: a light with a shadow depth but no colour keeps its
    // depth and gets only the empty colour texture.
    if (color == nullptr)
        color = render->getEmptyShadowColorTexture(Material::PASS_LIGHT_WORLD);
    if (depth == nullptr)
        depth = render->getEmptyShadowDepthTexture(Material::PASS_LIGHT_WORLD);
}

// Only materials that receive translucency see the light's coloured shadows.
void RenderRenderer::set_ambient_surface_textures(Material *material, Texture *color,
                                                  Texture *depth) {
    // These are stored in the material itself, which other surfaces may share, so the caller has
    // to take them out again once the draw is done.
    material->setLightColor(material->getReceiveTranslucent()
                                ? color
                                : render->getEmptyShadowColorTexture(Material::PASS_LIGHT_WORLD));
    material->setLightDepth(depth);
}

// The reflection textures go back to what the caller saved before the draw, null included. The
// light's textures are simply cleared, so that the material keeps no pointer to them after the
// pass.
void RenderRenderer::restore_ambient_surface_textures(Material *material, Texture *planar,
                                                      Texture *cube) {
    material->setReflectionTexture2D(planar);
    material->setReflectionTextureCube(cube);
    material->setLightColor(nullptr);
    material->setLightDepth(nullptr);
}

// Shared by surfaces and decals. The depth function is left out because the two differ in it:
// surfaces take it from their material, decals use one for the whole pass.
void RenderRenderer::set_ambient_states(int pass, Material *material) {
    setMaterialMasks(pass, material);
    setMaterialBlend(pass, material);
    setMaterialAlphaTest(pass, material);
    set_surface_side(pass, material);
}

/* Reflection textures that this view must not show (reflections off, or a reflection view
 * looking at its own mirrors) are swapped for black ones during the draw; a cube map that was
 * updated recently enough stays, as it holds no image of this view.
 */
void RenderRenderer::renderAmbientSurfaces(Vector<RenderSurface *> &surfaces, Light *light) {
    Texture *light_color;
    Texture *light_depth;
    get_ambient_light_textures(light, light_color, light_depth);
    int reflections = render->getReflection();
    // This only says that reflections are to be hidden in general; the draw below still decides
    // for each texture, as a cube map may be exempt.
    int hide = !reflections || *render_skip_reflection.get() || reflection_flag;
    Texture *black_2d = render->getBlackTexture2D();
    Texture *black_cube = render->getBlackTextureCube();
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    walk_surfaces(
        RenderScene::linkSurfaces(surfaces, Material::PASS_AMBIENT),
        [this](Material *material) {
            setMaterialDepthFunc(Material::PASS_AMBIENT, material);
            set_ambient_states(Material::PASS_AMBIENT, material);
        },
        [&](RenderSurface *s) {
            Material *material = s->material;
            set_ambient_surface_textures(material, light_color, light_depth);
            // Saved before any swap, since restore_ambient_surface_textures writes both back after
            // each draw, whether they were replaced or not.
            Texture *planar = material->getReflectionTexture2D();
            Texture *cube = material->getReflectionTextureCube();
            // A material without a reflection texture keeps its null; black takes the place only
            // of a texture that is there.
            if (hide && planar != nullptr)
                material->setReflectionTexture2D(black_2d);
            // With reflections on and reflection_flag set, hide is true, yet a cube that is still
            // valid stays. With reflections off, the inner test fails whatever the cube's age, and
            // black is used.
            if (hide && cube != nullptr && !(reflections && render->isReflectionValid(cube)))
                material->setReflectionTextureCube(black_cube);
            // The textures must be in the material before this call and may be put back only after
            // it. One swap serves all the records the call batches, because they share the
            // material.
            RenderSurface *next = host->renderSurface(s->object, Material::PASS_AMBIENT, s);
            restore_ambient_surface_textures(material, planar, cube);
            return next;
        });
    end_ambient_pass();
}

void RenderRenderer::renderWireframeSurfaces(Vector<RenderSurface *> &surfaces) {
    setSolidColor(vec4(1.0f, 1.0f, 1.0f, 1.0f));
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setPolygonMode(RenderState::POLYGON_LINE);
    int mode = *render_show_triangles.get();
    // Mode 1 shows the visible front faces only. Mode 2 draws front faces through everything
    // before them, and mode 3 adds the back faces. With the depth test always passing, modes 2 and
    // 3 need no offset.
    if (mode == 1) {
        state->setDepthFunc(RenderState::DEPTH_LEQUAL);
        state->setCullFace(RenderState::CULL_BACK);
        state->setPolygonOffset(WIREFRAME_OFFSET_BIAS, WIREFRAME_OFFSET_SLOPE, nullptr);
    } else if (mode == 2 || mode == 3) {
        state->setDepthFunc(RenderState::DEPTH_ALWAYS);
        state->setCullFace(mode == 2 ? RenderState::CULL_BACK : RenderState::CULL_NONE);
    }
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    // The setup is empty because the polygon mode, offset and colour are the same for the whole
    // pass, whatever the material.
    walk_surfaces(
        RenderScene::linkSurfaces(surfaces, Material::PASS_WIREFRAME), [](Material *) {},
        [host](RenderSurface *s) {
            return host->renderSurface(s->object, Material::PASS_WIREFRAME, s);
        });
    // end_surface_pass does not touch the polygon mode; left at lines, it would turn all later
    // drawing into wireframe.
    state->setPolygonMode(RenderState::POLYGON_FILL);
    end_surface_pass();
}

/* Decals.
 */

void RenderRenderer::set_deferred_decal_states(Material *material) {
    // Unlike two-sided deferred surfaces, decals are drawn in a single run, so the cull face can
    // come from the material here. The flush stands last, after all the states are set.
    setMaterialMasks(Material::PASS_DEFERRED, material);
    state->setAlphaToCoverage(material->getAlphaTest());
    set_surface_side(Material::PASS_DEFERRED, material);
    state->flushShader();
}

void RenderRenderer::renderDeferredDecals(Vector<ObjectDecal *> &decals) {
    render->beginProfiler("RPSort: ");
    // This reorders the caller's own list, where renderDeferredSurfaces sorts a copy. Decals of
    // one material become neighbours, which saves setups in walk_decals.
    RenderScene::sortDecals(decals, Material::PASS_DEFERRED);
    render->endProfiler();
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    walk_decals(
        RenderScene::linkDecals(decals, Material::PASS_DEFERRED),
        [this](Material *material) { set_deferred_decal_states(material); },
        [host](ObjectDecal *d) { return host->renderDecal(d, Material::PASS_DEFERRED); });
    state->setAlphaToCoverage(0);
    end_surface_pass();
}

void RenderRenderer::renderAuxiliaryDecals(Vector<ObjectDecal *> &decals) {
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    walk_decals(
        RenderScene::linkDecals(decals, Material::PASS_AUXILIARY),
        [this](Material *material) {
            set_surface_side(Material::PASS_AUXILIARY, material);
            state->flushShader();
        },
        [host](ObjectDecal *d) { return host->renderDecal(d, Material::PASS_AUXILIARY); });
    end_surface_pass();
}

void RenderRenderer::renderAmbientDecals(Vector<ObjectDecal *> &decals, Light *light) {
    Texture *light_color;
    Texture *light_depth;
    get_ambient_light_textures(light, light_color, light_depth);
    // Set once for all decals, since set_ambient_states leaves the depth function alone.
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    walk_decals(
        RenderScene::linkDecals(decals, Material::PASS_AMBIENT),
        [this](Material *material) {
            set_ambient_states(Material::PASS_AMBIENT, material);
            state->flushShader();
        },
        [&](ObjectDecal *d) {
            // The decal's light textures are set and cleared around each draw, as for surfaces,
            // but its reflection textures are not swapped here.
            Material *material = host->getDecalMaterial(d);
            set_ambient_surface_textures(material, light_color, light_depth);
            ObjectDecal *next = host->renderDecal(d, Material::PASS_AMBIENT);
            material->setLightColor(nullptr);
            material->setLightDepth(nullptr);
            return next;
        });
    end_ambient_pass();
}

void RenderRenderer::renderWireframeDecals(Vector<ObjectDecal *> &decals) {
    setSolidColor(vec4(1.0f, 1.0f, 1.0f, 1.0f));
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    state->setPolygonMode(RenderState::POLYGON_LINE);
    state->setPolygonOffset(WIREFRAME_OFFSET_BIAS, WIREFRAME_OFFSET_SLOPE, nullptr);
    resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    walk_decals(
        RenderScene::linkDecals(decals, Material::PASS_WIREFRAME), [](Material *) {},
        [host](ObjectDecal *d) { return host->renderDecal(d, Material::PASS_WIREFRAME); });
    // Culling was never changed in this pass, so only the polygon mode and the offset are put
    // back, without end_surface_pass.
    state->setPolygonMode(RenderState::POLYGON_FILL);
    state->setPolygonOffset(0.0f, 0.0f, nullptr);
}

/* Effect textures. Each is drawn into the deferred target, so that its surfaces test against
 * the depth the deferred pass laid down.
 */

void RenderRenderer::begin_effect_texture(RenderDeferredTextures *d, Texture *texture,
                                          const vec4 &color) {
    // Has to be paired with end_effect_texture, which undoes these steps. The texture is attached
    // before the target is enabled, and the states are restored afterwards so that nothing from
    // the previous pass reaches the effect.
    attach_target(d->target, 0, texture);
    pushView();
    enable_target(d->target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    // The mask names colour alone, so the depth of 1 and the stencil of 0 passed here have no
    // effect and the deferred depth survives for the tests.
    state->clear(RenderState::BUFFER_COLOR, &color, 1.0f, 0);
    state->setDeferredTextures(d);
}

void RenderRenderer::end_effect_texture(RenderDeferredTextures *d) {
    // Flushing has to come while the target is still enabled. Detaching the texture at the end
    // leaves the deferred target free for the next effect, while the caller still has the texture
    // through its reference argument.
    state->setDeferredTextures(nullptr);
    flush_target(d->target);
    disable_target(d->target);
    popView();
    attach_target(d->target, 0, nullptr);
}

void RenderRenderer::renderAuxiliary(RenderScene *s, RenderDeferredTextures *d, Texture *&texture) {
    // The size is read before the target is bound and has to agree with that of the deferred
    // target, whose depth is used along with this texture.
    texture = render->getTextureDeferredAuxiliary(state->getWidth(), state->getHeight());
    begin_effect_texture(d, texture, vec4(0.0f, 0.0f, 0.0f, 0.0f));
    renderAuxiliarySurfaces(s->opaqueSurfaces);
    renderAuxiliarySurfaces(s->transparentSurfaces);
    renderAuxiliaryDecals(s->getDecals());
    end_effect_texture(d);
}

void RenderRenderer::renderRefraction(RenderScene *s, RenderDeferredTextures *d,
                                      Texture *&texture) {
    texture = render->getTextureDeferredRefraction(state->getWidth(), state->getHeight());
    begin_effect_texture(d, texture, vec4(0.0f, 0.0f, 0.0f, 0.0f));
    // Only transparent surfaces are drawn; where there are none, the cleared zero remains, which
    // means no offset.
    renderRefractionSurfaces(s->transparentSurfaces);
    end_effect_texture(d);
}

// Mid grey is no motion.
void RenderRenderer::renderVelocity(RenderScene *s, RenderDeferredTextures *d, Texture *&texture) {
    texture = render->getTextureDeferredVelocity(state->getWidth(), state->getHeight());
    begin_effect_texture(d, texture, vec4(0.5f, 0.5f, 0.5f, 0.0f));
    // Surfaces that did not move are left out by renderVelocitySurfaces, so their pixels keep the
    // clear colour and read as still.
    renderVelocitySurfaces(s->opaqueSurfaces);
    renderVelocitySurfaces(s->transparentSurfaces);
    end_effect_texture(d);
}

void RenderRenderer::renderDeferredLights(RenderScene *s, RenderDeferredTextures *d, int shadows) {
    int width = state->getWidth();
    int height = state->getHeight();
    // The texture is stored in the deferred set and outlives this call; the render target is only
    // borrowed to draw into it and is given back at the end, after it has been disabled.
    d->light = render->getTextureDeferredLight(width, height);
    TextureRender *target = render->getTextureRenderPost(width, height);
    attach_target(target, 0, d->light);
    pushView();
    enable_target(target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    vec4 black(0.0f, 0.0f, 0.0f, 0.0f);
    state->clear(RenderState::BUFFER_COLOR, &black, 1.0f, 0);
    lights->renderDeferred(s, d, s->getExcludedNodes(), shadows);
    flush_target(target);
    disable_target(target);
    popView();
    render->releaseTextureRender(target);
}

/* The visualizer's pass: triangles and decals as wireframes on request, the surfaces it was
 * asked to highlight, then its lines, shapes and messages.
 */
void RenderRenderer::renderVisualizer(RenderScene *s) {
    Visualizer *visualizer = engine_globals.visualizer;
    // This guards the wireframes too: without an enabled visualizer, the triangle and decal
    // variables show nothing.
    if (visualizer == nullptr || !visualizer->isEnabled())
        return;
    int show_triangles = *render_show_triangles.get();
    if (show_triangles != 0) {
        renderWireframeSurfaces(s->opaqueSurfaces);
        renderWireframeSurfaces(s->transparentSurfaces);
    }
    // Asking for triangles includes the decals; the decal variable shows them alone.
    if (show_triangles != 0 || *render_show_decals.get())
        renderWireframeDecals(s->getDecals());
    // In mode 2 the highlights and the visualizer's shapes are drawn without a depth test, so they
    // show through the scene.
    int depth = RenderHost::get()->getVisualizerMode() == 2 ? RenderState::DEPTH_NONE
                                                            : RenderState::DEPTH_LEQUAL;
    if (visualizer->getNumObjectSurfaces() != 0)
        render_highlighted_surfaces(depth);
    // The wireframe passes above leave their own mask and depth function behind, so the states are
    // restored before the visualizer draws.
    state->restore();
    visualizer->render(depth);
    visualizer->renderMessages();
}

// The visualizer is used without a null test, so this may be called only after the check in
// renderVisualizer.
void RenderRenderer::render_highlighted_surfaces(int depth_func) {
    Visualizer *visualizer = engine_globals.visualizer;
    RenderSceneHost *host = RenderSceneHost::get();
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->setDepthFunc(depth_func);
    state->setPolygonMode(RenderState::POLYGON_LINE);
    state->setPolygonOffset(WIREFRAME_OFFSET_BIAS, WIREFRAME_OFFSET_SLOPE, nullptr);
    state->setBlendFunc(RenderState::BLEND_SRC_ALPHA, RenderState::BLEND_ONE_MINUS_SRC_ALPHA);
    state->flushShader();
    BoundFrustum frustum(view.frustum, view.modelview);
    for (int i = 0; i < visualizer->getNumObjectSurfaces(); i++) {
        // -1 stands for the whole object; getObjectSurface gives back the surface index and colour
        // through its reference arguments.
        int surface = -1;
        vec4 color;
        Object *object = visualizer->getObjectSurface(i, surface, color);
        Node *node = host->getNode(object);
        if (node == nullptr || !host->isEnabled(node) ||
            !frustum.inside(BoundBox(host->getBoundBox(node), host->getWorldTransform(node))))
            continue;
        setSolidColor(color);
        // Each object is collected, sorted and drawn by itself because the solid colour is set per
        // object. The next round empties the shared lists, so the walk has to be finished by then.
        collect_highlighted_surfaces(object, surface, frustum);
        RenderScene::updateSurfaces(highlighted_surfaces, vec3(camera_position));
        RenderScene::sortSurfaces(highlighted_surfaces, Material::PASS_WIREFRAME);
        resetShader();
        walk_surfaces(
            RenderScene::linkSurfaces(highlighted_surfaces, Material::PASS_WIREFRAME),
            [](Material *) {},
            [host](RenderSurface *r) {
                return host->renderSurface(r->object, Material::PASS_WIREFRAME, r);
            });
    }
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    state->setPolygonMode(RenderState::POLYGON_FILL);
    state->setPolygonOffset(0.0f, 0.0f, nullptr);
}

// surface -1 takes every enabled surface of the object.
void RenderRenderer::collect_highlighted_surfaces(Object *object, int surface,
                                                  const BoundFrustum &frustum) {
    RenderSceneHost *host = RenderSceneHost::get();
    int num = host->getNumSurfaces(object);
    int first = surface == -1 ? 0 : surface;
    int last = surface == -1 ? num : surface + 1;
    highlighted_records.clear();
    highlighted_records.reserve(num);
    // For an object of four surfaces, -1 gives 0 to 3 and 2 gives only 2. An index of 7 starts
    // past the limit of 4, and -3 ends below 0, so neither takes any surface.
    for (int i = std::max(first, 0); i < std::min(last, num); i++) {
        // A surface that was asked for by its index is taken even when it is disabled.
        if (surface == -1 && !host->isSurfaceEnabled(object, i))
            continue;
        RenderSurface record;
        host->setSurface(record, object, i);
        // The order matters: a record may come back without a material, and its shader is asked
        // for only once that is ruled out.
        if (record.material == nullptr || record.getShader(Material::PASS_WIREFRAME) == nullptr ||
            !frustum.inside(host->getSurfaceWorldBoundBox(object, i)))
            continue;
        highlighted_records.append(record);
    }
    highlighted_surfaces.clear();
    // Pointers are taken in a second loop, when the records no longer move; appending could still
    // have moved them before. They stay valid until the next call clears highlighted_records.
    for (RenderSurface &record : highlighted_records)
        highlighted_surfaces.append(&record);
}
