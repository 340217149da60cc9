// The sky's drawing: the sphere of directions, the cloud slices in view space and the shadow
// quad on the near plane, each through a mesh of the render manager's cache.

#include "objects/ObjectSky.h"

#include "math/Transform.h"
#include "objects/ObjectSharedMesh.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/MeshDynamic.h"

#include <algorithm>
#include <cmath>

namespace {

enum { SKY_MESH_DOME, SKY_MESH_SPHERE, SKY_MESH_VOLUME, SKY_MESH_SHADOW };

void sky_parameter(RenderState *state, const char *name, const float *value, int count) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloat(location, value, count);
}

// A zero vector scales by 1e9 instead of dividing by 0.
vec3 sky_normalize(const vec3 &v) {
    float squared = dot(v, v);
    return v * (squared < 1e-18f ? 1e9f : 1.0f / std::sqrt(squared));
}

vec3 sky_unproject(const mat4 &iprojection, const vec3 &clip) {
    vec4 p = iprojection * vec4(clip.x, clip.y, clip.z, 1.0f);
    return vec3(p.x, p.y, p.z) * (1.0f / p.w);
}

} // namespace

// The sphere meshes are built once; the slices and the shadow quad are written at every draw.
MeshDynamic *ObjectSky::mesh(int num, const char *name, int floats) {
    const MeshDynamicAttribute format = {0, MeshDynamic::TYPE_FLOAT, floats};
    int dynamic = num == SKY_MESH_VOLUME || num == SKY_MESH_SHADOW;
    return objectSharedMesh(meshes[num], name, dynamic, &format, 1);
}

MeshDynamic *ObjectSky::empty_mesh(int num, const char *name, int floats) {
    MeshDynamic *m = mesh(num, name, floats);
    if (m != nullptr) {
        m->clearVertex();
        m->clearIndices();
    }
    return m;
}

RenderSurface *ObjectSky::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    if (render == nullptr)
        return surface->next;
    render->getRenderer()->setShaderSurface(pass, surface, surface->shader, surface->material);
    switch (surface->surface) {
    case SURFACE_SPHERE:
        render_sphere();
        break;
    case SURFACE_VOLUME:
        render_volume(pass, surface->material);
        break;
    case SURFACE_SHADOW:
        render_shadow();
        break;
    default:
        break;
    }
    return surface->next;
}

void ObjectSky::draw(int surface, MeshDynamic *m) {
    Render *render = engine_globals.render;
    render->getState()->flushShader();
    num_triangles[surface] = m->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1);
    render->addTriangles(num_triangles[surface]);
    render->addSurfaces(1);
    render->addDips(1);
}

void ObjectSky::render_sphere() {
    int num = spherical ? SKY_MESH_SPHERE : SKY_MESH_DOME;
    MeshDynamic *m = mesh(num, spherical ? "object_sky_sphere_1" : "object_sky_sphere_0", 3);
    if (m == nullptr)
        return;
    if (m->getNumVertex() == 0)
        buildSphere(m, spherical);
    Render *render = engine_globals.render;
    mat4 modelview = render->getRenderer()->getModelview() * getWorldTransform();
    vec3 tangent = sky_normalize(modelview.getColumn3(0));
    vec3 binormal = sky_normalize(modelview.getColumn3(1));
    sky_parameter(render->getState(), "s_sky_tangent", &tangent.x, 3);
    sky_parameter(render->getState(), "s_sky_binormal", &binormal.x, 3);
    draw(SURFACE_SPHERE, m);
}

// The view's rays from the near plane (moved on by the renderer's near offset) to the far
// plane, sliced far to near and clipped to the slab |z| <= size.z / 2 of the sky's space.
void ObjectSky::render_volume(int pass, Material *material) {
    MeshDynamic *m = empty_mesh(SKY_MESH_VOLUME, "object_sky_volume", 4);
    if (m == nullptr)
        return;
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    mat4 iprojection = inverse(renderer->getProjection());
    vec3 near[4], edges[4];
    const vec2 corners[4] = {vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1)};
    for (int k = 0; k < 4; k++) {
        near[k] = sky_unproject(iprojection, vec3(corners[k].x, corners[k].y, -1.0f));
        edges[k] = sky_unproject(iprojection, vec3(corners[k].x, corners[k].y, 1.0f)) - near[k];
        near[k] += sky_normalize(edges[k]) * renderer->getNearOffset();
    }
    mat4 camera_to_sky = getIWorldTransform() * renderer->getIModelview();
    float half = size.z * 0.5f;
    // Planes move by the inverse transpose of the point transform.
    mat4 planes_transform;
    transpose(planes_transform, camera_to_sky);
    vec4 planes[2] = {planes_transform * vec4(0.0f, 0.0f, 1.0f, half),
                      planes_transform * vec4(0.0f, 0.0f, -1.0f, half)};
    int slices = getNumSlices(camera_to_sky.getColumn3(3).z);
    if (renderer->getAuxiliaryFlag(RenderRenderer::AUXILIARY_IMAGE) ||
        renderer->getSecondPassFlag())
        slices /= 2;
    Vector<float> steps;
    getSliceSteps(slices, distribute, steps);
    writeSlices(m, near, edges, planes, steps);
    if (m->getNumVertex() == 0)
        return;
    if (renderer->getSecondPassFlag())
        set_calm_shader(pass, material);
    vec3 divisors = size_divisors();
    mat4 texcoord = translate(vec3(0.5f)) *
                    scale(vec3(1.0f / divisors.x, 1.0f / divisors.y, 1.0f / divisors.z)) *
                    camera_to_sky;
    sky_parameter(render->getState(), "s_sky_texcoord", texcoord.mat, 16);
    draw(SURFACE_VOLUME, m);
}

void ObjectSky::render_shadow() {
    MeshDynamic *m = empty_mesh(SKY_MESH_SHADOW, "object_sky_shadow", 3);
    if (m == nullptr)
        return;
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    mat4 iprojection = inverse(renderer->getProjection());
    for (int index : {0, 1, 2, 2, 3, 0})
        m->addIndex(index);
    for (vec2 c : {vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, 1)}) {
        vec3 p = sky_unproject(iprojection, vec3(c.x, c.y, -1.0f));
        m->addVertexFloat(0, p.x, p.y, p.z);
    }
    RenderState *state = render->getState();
    int src = state->getBlendSrc(), dest = state->getBlendDest();
    state->setBlendFunc(RenderState::BLEND_ZERO, RenderState::BLEND_SRC_ALPHA);
    vec3 divisors = size_divisors();
    vec3 tangent = sky_normalize(getWorldTransform().getColumn3(0)) * (1.0f / divisors.x);
    vec3 binormal = sky_normalize(getWorldTransform().getColumn3(1)) * (1.0f / divisors.y);
    sky_parameter(state, "s_sky_tangent", &tangent.x, 3);
    sky_parameter(state, "s_sky_binormal", &binormal.x, 3);
    draw(SURFACE_SHADOW, m);
    // Through two other functions, so that the remembered one reaches the device even where
    // the state's cache believes it is set already.
    state->setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    state->setBlendFunc(RenderState::BLEND_NONE, RenderState::BLEND_NONE);
    state->setBlendFunc(src, dest);
}

// The second surface pass draws the clouds without their turbulence: the shader of the
// material's variant with the state off, which stays on for the other passes. Without such a
// shader the clouds keep the one they have.
void ObjectSky::set_calm_shader(int pass, Material *material) {
    int turbulence = material != nullptr ? material->findState("turbulence") : -1;
    if (turbulence == -1 || material->getStateValue(turbulence) != 1)
        return;
    material->setState(turbulence, 0);
    if (Shader *calm = material->getShader(pass, OBJECT_SKY))
        engine_globals.render->getRenderer()->setShader(pass, calm);
    material->setState(turbulence, 1);
}
