// The particle object's drawing: the whole system in one draw, in the simulator's frame placed
// at the origin, faded out with the surface's fade distances.

#include "objects/ObjectParticles.h"

#include "math/Transform.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"

namespace {

// Values of one to four words, or an array of count elements of four.
void particles_parameter(RenderState *state, const char *name, const float *value, int num,
                         int count = 1) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloatArray(location, value, num, count);
}

} // namespace

RenderSurface *ObjectParticles::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    if (render == nullptr)
        return surface->next;
    RenderRenderer *renderer = render->getRenderer();
    const BoundSphere &bs = getWorldBoundSphere();
    vec3 camera = vec3(renderer->getCameraPosition());
    float distance = length(bs.getCenter() - camera) - bs.getRadius();
    float fade = getFadeFactor(distance / render->getDistanceScale(), 0);
    if (fade < 1e-6f)
        return surface->next;
    mat4 transform = renderer->getModelview() * translate(origin);
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    RenderState *state = render->getState();
    float rows[12];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++)
            rows[r * 4 + c] = transform.element(r, c);
    }
    float radius = getRadiusMean(), fade2 = fade * fade;
    particles_parameter(state, "s_particles_transform", rows, 4, 3);
    particles_parameter(state, "s_particles_radius", &radius, 1);
    particles_parameter(state, "s_particles_fade", &fade2, 1);
    state->flushShader();
    num_triangles = particles->render(transform, camera - origin);
    render->addTriangles(num_triangles);
    render->addSurfaces(1);
    render->addDips(1);
    return surface->next;
}
