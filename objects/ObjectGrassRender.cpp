// The grass object's drawing: the mask of the frame, the grass parameters of the shaders and
// the cells of the main view or of a shadow view, in object space.

#include "objects/ObjectGrass.h"

#include "math/MathConstants.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Grass.h"

namespace {

// A shader that lacks the parameter gives -1 and is skipped, so one set of calls serves every
// pass. The four components are handed over as an array starting at x.
void grass_parameter(RenderState *state, const char *name, const vec4 &value) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloat(location, &value.x, 4);
}

// Culling is off while the blades draw (both faces show) and comes back as it was.
class GrassCulling {
public:
    // The old mode is read before it is overwritten; the member order makes sure that state is set
    // first.
    explicit GrassCulling(RenderState *state) : state(state), saved(state->getCullFace()) {
        state->setCullFace(RenderState::CULL_NONE);
    }
    // Runs at the end of the scope on every path, so a return cannot leave culling off for the
    // next surface. Copying is deleted because a second copy would restore the mode twice.
    ~GrassCulling() { state->setCullFace(saved); }
    GrassCulling(const GrassCulling &) = delete;
    GrassCulling &operator=(const GrassCulling &) = delete;

private:
    RenderState *state;
    int saved;
};

} // namespace

// Layers over texture atlas rows, the map from grass space onto the mask, and the spacers over
// the grass that share a bit of its mask, which cut the blades they hold.
void ObjectGrass::set_parameters(RenderState *state) {
    // With 4 mask channels and 8 textures the first two components are 1/4 and 1/8, and the last
    // two 64 and 32.
    float layers = float(world->getNumChannels());
    float textures = float(grass->getNumTextures());
    grass_parameter(state, "s_grass_texcoord",
                    vec4(1.0f / layers, 1.0f / textures, 256.0f / layers, 256.0f / textures));
    // A flip negates the scale and adds an offset of 1. For a size of 100, x = 25 maps to 0.25, or
    // with the flip to -0.25 + 1 = 0.75.
    float sx = 1.0f / grass->getSizeX(), sy = 1.0f / grass->getSizeY();
    int fx = world->getFlipX(), fy = world->getFlipY();
    grass_parameter(state, "s_grass_lightmap",
                    vec4(fx ? -sx : sx, fy ? -sy : sy, fx ? 1.0f : 0.0f, fy ? 1.0f : 0.0f));
    Vector<Node *> spacers;
    engine_globals.render->getRenderer()->setShaderSpacerParameters(getWorldBoundBox(), spacers,
                                                                    spacer_mask);
    // Comes last so that all parameters set above are included.
    state->flushShader();
}

// The object's distances are scaled on every draw, so a changed global scale applies at once. A
// visible distance of 200 at scale 0.5 becomes 100.
void ObjectGrass::set_distances() {
    float scale = engine_globals.render->getDistanceScale();
    grass->setMinVisibleDistance(getMinVisibleDistance(0) * scale);
    grass->setMaxVisibleDistance(getMaxVisibleDistance(0) * scale);
    grass->setMinFadeDistance(getMinFadeDistance(0) * scale);
    grass->setMaxFadeDistance(getMaxFadeDistance(0) * scale);
}

// Each cell counts as one draw call, whatever number of triangles it holds.
void ObjectGrass::count(int triangles) {
    Render *render = engine_globals.render;
    render->addTriangles(triangles);
    render->addDips(grass->getNumCells());
    render->addSurfaces(1);
}

// The sphere selects the kind of draw: null for the whole view, otherwise only what one light
// reaches. Either way the next surface is returned, even when nothing is drawn, so the caller's
// walk over the list goes on.
RenderSurface *ObjectGrass::draw(int pass, RenderSurface *surface, const BoundSphere *bs) {
    Render *render = engine_globals.render;
    if (render == nullptr || !update_mask())
        return surface->next;
    RenderRenderer *renderer = render->getRenderer();
    // Including the world transform puts the frustum and occluder into object space, where the
    // cells are.
    mat4 modelview = renderer->getModelview() * getWorldTransform();
    BoundFrustum view(renderer->getFrustum(), modelview);
    if (bs == nullptr)
        frustum = view;
    Occluder &occluder = renderer->getOccluder();
    occluder.setTransform(modelview);
    // Must come before set_parameters(), which looks up its names in the current shader.
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    {
        GrassCulling culling(render->getState());
        set_parameters(render->getState());
        set_distances();
        int triangles = bs == nullptr
                            ? grass->renderUpdate(view, occluder)
                            : grass->renderUpdateLight(BoundSphere(*bs, getIWorldTransform()),
                                                       view, occluder);
        if (bs == nullptr)
            num_triangles = triangles;
        count(triangles);
    }
    // The occluder is shared through the renderer, so the object's transform is taken off again
    // for the surfaces that follow.
    occluder.setTransform(mat4_identity);
    return surface->next;
}

// The main view of the frame, widened by the shadow radius, limits the shadow casters: blades
// outside it cannot throw a visible shadow.
RenderSurface *ObjectGrass::draw_shadow(int pass, RenderSurface *surface, const BoundSphere *bs) {
    Render *render = engine_globals.render;
    if (render == nullptr || !update_mask())
        return surface->next;
    RenderRenderer *renderer = render->getRenderer();
    mat4 modelview = renderer->getModelview() * getWorldTransform();
    BoundFrustum view(renderer->getFrustum(), modelview);
    // The camera position is brought into object space to match the cells and both frustums.
    vec3 camera = getIWorldTransform() * vec3(renderer->getCameraPosition());
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    GrassCulling culling(render->getState());
    set_parameters(render->getState());
    set_distances();
    // A copy is widened because expand() works in place. With a radius of 5, widening the stored
    // frustum itself would add up to 15 after three shadow draws.
    BoundFrustum widened = frustum;
    widened.expand(shadow_radius);
    int triangles = 0;
    if (bs != nullptr) {
        BoundSphere local(*bs, getIWorldTransform());
        // Without a stored main view there is nothing to limit the casters by, so the shadow view
        // alone selects the cells.
        triangles = frustum.isValid() ? grass->renderLight(camera, local, view, widened)
                                      : grass->renderLight(camera, local, view);
    } else {
        triangles = frustum.isValid() ? grass->renderVisible(camera, view, widened)
                                      : grass->renderVisible(camera, view);
    }
    count(triangles);
    return surface->next;
}

RenderSurface *ObjectGrass::render(int pass, RenderSurface *surface) {
    return draw(pass, surface, nullptr);
}

RenderSurface *ObjectGrass::render(int pass, const BoundSphere &bs, RenderSurface *surface) {
    return draw(pass, surface, &bs);
}

RenderSurface *ObjectGrass::renderShadow(int pass, RenderSurface *surface) {
    return draw_shadow(pass, surface, nullptr);
}

RenderSurface *ObjectGrass::renderShadow(int pass, const BoundSphere &bs,
                                         RenderSurface *surface) {
    return draw_shadow(pass, surface, &bs);
}
