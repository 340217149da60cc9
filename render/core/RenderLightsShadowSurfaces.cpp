// The caster draws of the shadow maps: a caster list sorted by material and handed run by run
// to the objects, with the shadow pass into depth maps and the translucent pass into colour
// maps.

#include "render/core/RenderLights.h"

#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/RenderState.h"
#include "world/Node.h"

namespace {

// A world light's casters are drawn whole: only omni and projected lights limit the draw to
// their reach.
Light *local_light(Light *light) {
    RenderSceneHost *host = RenderSceneHost::get();
    return host->getType(host->getNode(light)) == Node::LIGHT_WORLD ? nullptr : light;
}

int starts_run(const RenderSurface *surface) {
    return surface->previous == nullptr || surface->previous->material != surface->material;
}

void sort_surfaces(Render *render, Vector<RenderSurface *> &list, int pass) {
    render->beginProfiler("RPSort: ");
    RenderScene::sortSurfaces(list, pass);
    render->endProfiler();
}

} // namespace

// Depth has no back faces to spare: a one-sided material draws only its front faces, and a
// two-sided one both.
void RenderLights::render_shadow_surfaces(Light *light, Vector<RenderSurface *> &list) {
    sort_surfaces(render, list, Material::PASS_SHADOW);
    renderer->resetShader();
    RenderSceneHost *host = RenderSceneHost::get();
    Light *local = local_light(light);
    RenderSurface *s = RenderScene::linkSurfaces(list, Material::PASS_SHADOW);
    while (s != nullptr) {
        if (starts_run(s))
            state->setCullFace(s->material->getTwoSided() ? RenderState::CULL_NONE
                                                          : RenderState::CULL_BACK);
        s = local != nullptr ? host->renderShadowSurface(s->object, Material::PASS_SHADOW, local, s)
                             : host->renderShadowSurface(s->object, Material::PASS_SHADOW, s);
    }
    state->setCullFace(RenderState::CULL_BACK);
}

/* The colour map multiplies the light by every layer it passes: a two-sided caster filters it
 * at its back faces too, so those draw in a second run after every front face.
 */
void RenderLights::render_translucent_surfaces(Light *light, Vector<RenderSurface *> &list) {
    sort_surfaces(render, list, Material::PASS_TRANSLUCENT);
    two_sided_surfaces.clear();
    state->setCullFace(RenderState::CULL_BACK);
    renderer->resetShader();
    Light *local = local_light(light);
    RenderSurface *s = RenderScene::linkSurfaces(list, Material::PASS_TRANSLUCENT);
    while (s != nullptr)
        s = render_translucent_run(local, s, 1);
    state->setCullFace(RenderState::CULL_FRONT);
    renderer->resetShader();
    s = RenderScene::linkSurfaces(two_sided_surfaces, Material::PASS_TRANSLUCENT);
    while (s != nullptr)
        s = render_translucent_run(local, s, 0);
    state->setCullFace(RenderState::CULL_BACK);
}

// One object's run of the translucent pass, limited to the light's reach unless local is null;
// collect keeps the runs of two-sided materials.
RenderSurface *RenderLights::render_translucent_run(Light *local, RenderSurface *surface,
                                                    int collect) {
    RenderSceneHost *host = RenderSceneHost::get();
    RenderSurface *next =
        local != nullptr
            ? host->renderSurface(surface->object, Material::PASS_TRANSLUCENT, local, surface)
            : host->renderSurface(surface->object, Material::PASS_TRANSLUCENT, surface);
    if (collect && surface->material->getTwoSided()) {
        for (RenderSurface *run = surface; run != nullptr && run != next; run = run->next)
            two_sided_surfaces.append(run);
    }
    return next;
}
