/*
 * Supplies neutral answers for the render core's questions about nodes and holds the host that
 * really answers them. Each default draw or update call returns the next record of the chain, so a
 * caller that loops until null still comes to an end.
 */
#include "render/core/RenderSceneHost.h"

#include "math/MathConstants.h"
#include "objects/RenderSurface.h"

namespace {

RenderSceneHost empty_host;
RenderSceneHost *installed_host = nullptr;
const vec4 black_coefficients[9] = {};

} // namespace

const mat4 &RenderSceneHost::getWorldTransform(const Node *) const {
    return mat4_identity;
}

const vec4 *RenderSceneHost::getLightProbCoefficients(const LightProb *) const {
    return black_coefficients;
}

// An object without its own update consumes only the surface it is given.
RenderSurface *RenderSceneHost::updateSurfaces(Object *, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *RenderSceneHost::renderSurface(Object *, int, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *RenderSceneHost::renderSphereSurface(Object *, int, const BoundSphere &,
                                                    RenderSurface *surface) {
    return surface->next;
}

RenderSurface *RenderSceneHost::renderVelocity(Object *, int, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *RenderSceneHost::renderSurface(Object *, int, Light *, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *RenderSceneHost::renderShadowSurface(Object *, int, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *RenderSceneHost::renderShadowSurface(Object *, int, Light *,
                                                    RenderSurface *surface) {
    return surface->next;
}

// Only the pointer is kept, so the host must outlive its use. Passing null brings the empty host
// back.
void RenderSceneHost::set(RenderSceneHost *host) {
    installed_host = host;
}

// Never returns null, so callers use the result unchecked, even before a host is installed.
RenderSceneHost *RenderSceneHost::get() {
    return installed_host ? installed_host : &empty_host;
}
