// The occlusion queries of the main view, the batches of the transparent pass and the lookups
// of names that materials and settings hold.

#include "render/core/RenderRenderer.h"

#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/String.h"
#include "objects/RenderSurface.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Query.h"
#include "render/resources/TextureRender.h"

#include <cstring>

namespace {

struct FormatWord {
    const char *word;
    int format;
};

// Image format ids of the words a material's format state may hold.
constexpr FormatWord FORMAT_WORDS[] = {
    {"rgba8", 3},  {"r16f", 8},   {"rg16f", 9},    {"rgba16f", 11},
    {"r32f", 12},  {"rg32f", 13}, {"rgba32f", 15},
};
constexpr int FORMAT_DEFAULT = 11;

int get_size_word(const char *word, int &size) {
    App *app = engine_globals.app;
    int width = app != nullptr ? app->getWidth() : 0;
    int height = app != nullptr ? app->getHeight() : 0;
    const struct {
        const char *word;
        int size;
    } words[] = {
        {"width", width},
        {"height", height},
        {"half_width", width / 2},
        {"half_height", height / 2},
        {"quart_width", width / 4},
        {"quart_height", height / 4},
    };
    for (const auto &entry : words) {
        if (strcmp(word, entry.word) == 0) {
            size = entry.size;
            return 1;
        }
    }
    return 0;
}

// The current item of a switch state; null (logged by the material) for a bad state.
const char *switch_item(const Material *material, int state_num) {
    return material->getStateSwitchItem(state_num, material->getStateValue(state_num));
}

int is_lit(RenderSurface *surface) {
    for (int pass = Material::PASS_LIGHT_PROB; pass <= Material::PASS_LIGHT_WORLD; pass++) {
        if (surface->getShader(pass) != nullptr)
            return 1;
    }
    return 0;
}

int has_options(const Material *material, int refraction, int scattering) {
    return material->getOption(Material::OPTION_POST_REFRACTION) == (refraction != 0) &&
           material->getOption(Material::OPTION_POST_SCATTERING) == (scattering != 0);
}

// Materials whose surfaces may share one batch: the same target and the same blending.
int same_target(const Material *a, const Material *b) {
    return a->getDownsize() == b->getDownsize() &&
           a->getOption(Material::OPTION_POST_DEFERRED) ==
               b->getOption(Material::OPTION_POST_DEFERRED);
}

int same_blending(const Material *a, const Material *b) {
    return a->getBlendSrcFunc() == b->getBlendSrcFunc() &&
           a->getBlendDestFunc() == b->getBlendDestFunc();
}

void remove_hidden(Vector<RenderSurface *> &surfaces, const Map<Object *, int> &hidden) {
    for (int i = 0; i < surfaces.size();) {
        if (hidden.contains(surfaces[i]->object))
            surfaces.remove(i, 1);
        else
            i++;
    }
}

} // namespace

/* Lookups.
 */

Material *RenderRenderer::get_material(const char *name) {
    return builtin_materials.find(name);
}

int RenderRenderer::get_material_size(Material *material, int state_num) {
    const char *item = switch_item(material, state_num);
    if (item == nullptr)
        return 0;
    if (item[0] >= '0' && item[0] <= '9')
        return String::atoi(item);
    int size = 0;
    if (!get_size_word(item, size))
        Log::error("RenderRenderer::get_material_size(): bad size parameter \"%s\"\n", item);
    return size;
}

int RenderRenderer::get_material_format(Material *material, int state_num) {
    const char *item = switch_item(material, state_num);
    if (item == nullptr)
        return FORMAT_DEFAULT;
    for (const FormatWord &entry : FORMAT_WORDS) {
        if (strcmp(item, entry.word) == 0)
            return entry.format;
    }
    Log::error("RenderRenderer::get_material_format(): bad format parameter \"%s\"\n", item);
    return FORMAT_DEFAULT;
}

/* Occlusion queries.
 */

// Without the query material or its shader the queries are switched off for good.
Shader *RenderRenderer::get_query_shader(const char *function, int pass) {
    Material *material = get_material("render_query");
    if (material == nullptr) {
        Log::error("RenderRenderer::%s(): material is NULL\n", function);
        render_use_queries.set(0);
        return nullptr;
    }
    Shader *shader = material->getAmbientShader(pass);
    if (shader == nullptr) {
        Log::error("RenderRenderer::%s(): shader is NULL\n", function);
        render_use_queries.set(0);
    }
    return shader;
}

void RenderRenderer::begin_query_draw(int pass, Shader *shader, int mask) {
    state->setBufferMask(0, mask);
    state->setDepthFunc(RenderState::DEPTH_LEQUAL);
    state->setCullFace(RenderState::CULL_NONE);
    setShader(pass, shader);
}

/* An object is dropped when the oldest pending query of an earlier frame found no sample; the
 * query issued now answers in a later frame, so the GPU is never waited for.
 */
void RenderRenderer::render_deferred_queries(RenderScene *s) {
    Shader *shader = get_query_shader("render_deferred_queries", Material::PASS_DEFERRED);
    if (shader == nullptr)
        return;
    begin_query_draw(Material::PASS_DEFERRED, shader, 0);
    RenderSceneHost *host = RenderSceneHost::get();
    Map<Object *, int> hidden;
    for (Object *object : s->objects) {
        if (!host->isQuery(object) || !host->isQueryRenderable(object))
            continue;
        if (Query *query = render->getQuery(object)) {
            query->begin();
            host->renderQuery(object);
            query->end();
        }
        if (render->hasQueryResult(object) && render->getQueryResult(object) == 0)
            hidden.append(object);
    }
    if (hidden.size() > 0) {
        remove_hidden(s->opaqueSurfaces, hidden);
        remove_hidden(s->transparentSurfaces, hidden);
    }
    state->setCullFace(RenderState::CULL_BACK);
}

void RenderRenderer::render_ambient_queries(RenderScene *s) {
    Shader *shader = get_query_shader("render_ambient_queries", Material::PASS_AMBIENT);
    if (shader == nullptr)
        return;
    begin_query_draw(Material::PASS_AMBIENT, shader, RenderState::BUFFER_COLOR);
    RenderSceneHost *host = RenderSceneHost::get();
    for (Object *object : s->objects) {
        if (host->isQuery(object) && host->isQueryRenderable(object))
            host->renderQuery(object);
    }
    state->setCullFace(RenderState::CULL_BACK);
}

/* Transparent batches.
 */

// The half-size texture and target of the downsized batches and the texture of their blur,
// taken on first need.
struct RenderRenderer::TransparentTargets {
    Texture *half = nullptr;
    Texture *filter = nullptr;
    TextureRender *target = nullptr;
    int width = 0;
    int height = 0;
};

/* Unlit surfaces, and additive ones whether lit or not, batch with the surfaces that follow
 * while the setup stays the same. Surfaces of the run with other option values are passed
 * over for good: the call for their own options draws them.
 */
void RenderRenderer::collect_batch(Vector<RenderSurface *> &surfaces, int &i,
                                   RenderSurface *first, int lit, int refraction,
                                   int scattering) {
    filter_surfaces.clear();
    filter_surfaces.append(first);
    const Material *material = first->material;
    int additive = material->getBlendSrcFunc() == RenderState::BLEND_ONE &&
                   material->getBlendDestFunc() == RenderState::BLEND_ONE;
    if (lit && !additive)
        return;
    for (; i < surfaces.size(); i++) {
        RenderSurface *surface = surfaces[i];
        const Material *next = surface->material;
        if (!same_target(material, next))
            break;
        if (!has_options(next, refraction, scattering))
            continue;
        if (!same_blending(material, next) || (!lit && is_lit(surface)))
            break;
        filter_surfaces.append(surface);
    }
}

void RenderRenderer::render_batch(RenderScene *s, int lit) {
    if (!*render_skip_transparent_ambient.get())
        renderAmbientSurfaces(filter_surfaces, s->worldLight);
    if (!*render_skip_transparent_light.get() && lit)
        lights->renderTransparent(s, filter_surfaces, s->getExcludedNodes());
}

// Draws the batch at half size, blurs it for the filter modes and blends it back.
void RenderRenderer::render_downsized_batch(RenderScene *s, Material *material, int lit,
                                            TransparentTargets &targets) {
    int downsize = material->getDownsize();
    if (targets.target == nullptr) {
        targets.width = state->getWidth() / 2;
        targets.height = state->getHeight() / 2;
        targets.half = render->getTextureTransparent(targets.width, targets.height);
        targets.target = render->getTextureRenderPost(targets.width, targets.height);
    }
    TextureRender *target = targets.target;
    attach_target(target, 0, targets.half);
    pushView();
    state->clearTextures();
    enable_target(target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    state->clear(RenderState::BUFFER_COLOR, nullptr, 1.0f, 0);
    render_batch(s, lit);
    flush_target(target);
    if (downsize == Material::DOWNSIZE_FILTER || downsize == Material::DOWNSIZE_BACKGROUND_FILTER) {
        if (targets.filter == nullptr)
            targets.filter = render->getTextureTransparent(targets.width, targets.height);
        state->clearTextures();
        attach_target(target, 0, targets.filter);
        post->renderMaterial("render_filter_hblur", "color", targets.half);
        flush_target(target);
        state->clearTextures();
        attach_target(target, 0, targets.half);
        post->renderMaterial("render_filter_vblur", "color", targets.filter);
        flush_target(target);
    }
    disable_target(target);
    state->setCullFace(RenderState::CULL_NONE);
    state->setBlendFunc(RenderState::BLEND_ONE, material->getBlendDestFunc());
    int background = downsize == Material::DOWNSIZE_BACKGROUND_SCALE ||
                     downsize == Material::DOWNSIZE_BACKGROUND_FILTER;
    post->renderMaterial(background ? "render_background" : "render_copy", "color",
                         targets.half);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    state->setCullFace(RenderState::CULL_BACK);
    popView();
}

/* The batch writes the deferred buffers too. Where the screen draws into the deferred target,
 * that target is bound with the screen colour: it is switched to the deferred attachments for
 * the draw and back after it.
 */
void RenderRenderer::render_deferred_batch(RenderDeferredTextures *d) {
    state->setDeferredTextures(nullptr);
    TextureRender *target = d->target;
    Texture *screen = target != nullptr ? target->getColorTexture(0) : nullptr;
    if (screen != nullptr)
        target->disable();
    attach_target(target, 0, d->depth);
    Texture *attachments[3] = {d->color, d->normal, d->parallax};
    for (int i = 0; i < 3; i++) {
        if (attachments[i] != nullptr)
            attach_target(target, i + 1, attachments[i]);
    }
    pushView();
    state->clearTextures();
    enable_target(target);
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH);
    renderDeferredSurfaces(filter_surfaces, 1);
    flush_target(target);
    disable_target(target);
    popView();
    attach_target(target, 0, nullptr);
    attach_target(target, 1, nullptr);
    if (d->normal != nullptr)
        attach_target(target, 2, nullptr);
    if (d->parallax != nullptr)
        attach_target(target, 3, nullptr);
    attach_target(target, 0, screen);
    if (screen != nullptr)
        target->enable();
    state->setDeferredTextures(d);
}

void RenderRenderer::renderTransparentSurfaces(RenderScene *s, RenderDeferredTextures *d,
                                               int refraction, int scattering) {
    RenderDeferredTextures saved;
    state->getDeferredTextures(saved);
    state->setDeferredTextures(d);
    Vector<RenderSurface *> &surfaces = s->transparentSurfaces;
    filter_surfaces.clear();
    filter_surfaces.reserve(surfaces.size());
    TransparentTargets targets;
    int deferred = !*render_skip_deferred.get();
    // Each batch sets the same lights up again, from the same view.
    if (lights != nullptr)
        lights->beginKeptSetups();
    for (int i = 0; i < surfaces.size();) {
        RenderSurface *surface = surfaces[i++];
        Material *material = surface->material;
        if (!has_options(material, refraction, scattering))
            continue;
        int lit = is_lit(surface);
        collect_batch(surfaces, i, surface, lit, refraction, scattering);
        if (material->getDownsize() != Material::DOWNSIZE_NONE)
            render_downsized_batch(s, material, lit, targets);
        else
            render_batch(s, lit);
        if (material->getOption(Material::OPTION_POST_DEFERRED) && d != nullptr && deferred &&
            has_shader(filter_surfaces, Material::PASS_DEFERRED))
            render_deferred_batch(d);
    }
    if (lights != nullptr)
        lights->endKeptSetups();
    render->releaseTexture(targets.half);
    render->releaseTexture(targets.filter);
    render->releaseTextureRender(targets.target);
    state->setDeferredTextures(&saved);
}
