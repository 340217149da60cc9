// ObjectMesh drawing: runs of records, the lit triangle subsets and the velocity pass.
//
// A run is the record given and the records after it of the same node type, mesh entry,
// material and surface. Every object of a run remembers the mesh it drew, so the record after
// the run knows whether the vertex data bound now are its own.

#include "objects/ObjectMesh.h"

#include "math/Simd.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Mesh.h"
#include "world/BodyBase.h"
#include "world/Light.h"

namespace {

int object_mesh_joins(const RenderSurface *first, const RenderSurface *record) {
    return record != nullptr && record->type == first->type &&
           record->resource == first->resource && record->material == first->material &&
           record->surface == first->surface;
}

// Records of this node type are mesh objects; a record of anything else never matches.
ObjectMesh *object_mesh_of(const RenderSurface *record) {
    return record != nullptr && record->type == Node::OBJECT_MESH
               ? dynamic_cast<ObjectMesh *>(record->object)
               : nullptr;
}

// The record's transform as the k-th row set of the render's instance buffer.
void object_mesh_write_rows(Render *render, int k, const RenderSurface *record) {
    float *rows = static_cast<float *>(render->getInstanceData());
    Simd::mulMat4Rows(rows + k * 12, render->getRenderer()->getModelview(), &record->transform, 1);
}

// Hands the first count row sets to the current shader and flushes its parameters.
void object_mesh_set_instances(Render *render, int count) {
    render->getRenderer()->setShaderInstances(static_cast<float *>(render->getInstanceData()),
                                                 count);
    render->getState()->flushShader();
}

void object_mesh_set_transform(Render *render, const RenderSurface *record) {
    render->getRenderer()->setShaderTransform(*record->transform);
    render->getState()->flushShader();
}

// The material draws patches when the back end tessellates and its tessellation state is on.
int object_mesh_patches(const Render *render, const Material *material) {
    if (!render->getTessellation() || material == nullptr)
        return 0;
    int state = material->findState("tessellation");
    return state != -1 && material->getStateValue(state) != 0;
}

void object_mesh_set_vec3(RenderState *state, const char *name, const vec3 &value) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterVec3(location, value.x, value.y, value.z);
}

} // namespace

// Both ids whole: a key packed into fewer bits (light id times a stride plus object id) lets two
// different pairs meet on one key and draw each other's cached triangles.
uint64_t ObjectMesh::getLightKey(const Node *light, const Node *object) {
    return (uint64_t(uint32_t(light->getID())) << 32) | uint32_t(object->getID());
}

int ObjectMesh::uses_light_subset(const Light *light) const {
    return light->isImmovable() && isImmovable();
}

BoundSphere ObjectMesh::light_sphere(const Light *light) const {
    return BoundSphere(light->getBoundSphere(), getIWorldTransform() * light->getWorldTransform());
}

int ObjectMesh::isOutsideLight(Light *light, int surface) const {
    if (!uses_light_subset(light))
        return 0;
    Mesh *m = mesh_render();
    return m != nullptr && surface < m->getNumSurfaces() &&
           m->isSurfaceEmpty(getLightKey(light, this), light_sphere(light), surface);
}

// The shader and material of the record, then the vertex data: all of it after another node
// type, the vertex data alone when the record before drew another mesh.
Mesh *ObjectMesh::begin_run(int pass, RenderSurface *surface) {
    Mesh *m = mesh_render();
    last_mesh = m;
    if (m == nullptr || surface->surface >= m->getNumSurfaces())
        return nullptr;
    Render *render = engine_globals.render;
    render->getRenderer()->setShaderSurface(pass, surface, surface->shader, surface->material);
    const RenderSurface *previous = surface->previous;
    if (previous == nullptr || previous->type != surface->type) {
        m->bind();
        m->enable();
    } else {
        const ObjectMesh *before = object_mesh_of(previous);
        if (before == nullptr || before->last_mesh != m)
            m->bind();
    }
    if (object_mesh_patches(render, surface->material))
        m->setPatches(1);
    return m;
}

RenderSurface *ObjectMesh::end_run(Mesh *m, RenderSurface *next, int triangles, int surfaces,
                                   int dips) {
    Render *render = engine_globals.render;
    render->addTriangles(triangles);
    render->addSurfaces(surfaces);
    render->addDips(dips);
    m->setPatches(0);
    if (next == nullptr || next->type != getType()) {
        m->disable();
        m->unbind();
    }
    return next;
}

// Instanced: the run's transforms fill the render's instance rows, up to its limit, and draw
// in one call. Otherwise one draw per record with its transform made current.
RenderSurface *ObjectMesh::draw_run(Mesh *m, RenderSurface *surface) {
    Render *render = engine_globals.render;
    RenderSurface *next = surface->next;
    int index = surface->surface, count = 1, triangles = 0;
    if (render->getInstancing()) {
        int limit = render->getMaxInstances();
        object_mesh_write_rows(render, 0, surface);
        for (; count < limit && object_mesh_joins(surface, next); next = next->next, count++) {
            object_mesh_write_rows(render, count, next);
            if (ObjectMesh *object = object_mesh_of(next))
                object->last_mesh = m;
        }
        if (count > 1 || render->isInstancedSingle())
            object_mesh_set_instances(render, count);
        triangles = m->renderInstancedSurface(count, index);
        return end_run(m, next, triangles, count, 1);
    }
    triangles = m->renderSurface(index);
    for (; object_mesh_joins(surface, next); next = next->next, count++) {
        if (ObjectMesh *object = object_mesh_of(next))
            object->last_mesh = m;
        object_mesh_set_transform(render, next);
        triangles += m->renderSurface(index);
    }
    return end_run(m, next, triangles, count, count);
}

RenderSurface *ObjectMesh::render(int pass, RenderSurface *surface) {
    Mesh *m = begin_run(pass, surface);
    return m != nullptr ? draw_run(m, surface) : surface->next;
}

// Between immovable nodes only the cached triangles inside the light's sphere draw, for this
// record alone.
RenderSurface *ObjectMesh::render(int pass, Light *light, RenderSurface *surface) {
    if (!uses_light_subset(light))
        return render(pass, surface);
    Mesh *m = begin_run(pass, surface);
    if (m == nullptr)
        return surface->next;
    Render *render = engine_globals.render;
    uint64_t key = getLightKey(light, this);
    BoundSphere sphere = light_sphere(light);
    int triangles = 0;
    if (render->getInstancing()) {
        if (render->isInstancedSingle()) {
            object_mesh_write_rows(render, 0, surface);
            object_mesh_set_instances(render, 1);
        }
        triangles = m->renderInstancedSurface(1, key, sphere, surface->surface);
    } else {
        triangles = m->renderSurface(key, sphere, surface->surface);
    }
    return end_run(m, surface->next, triangles, 1, 1);
}

RenderSurface *ObjectMesh::renderShadow(int pass, RenderSurface *surface) {
    return render(pass, surface);
}

RenderSurface *ObjectMesh::renderShadow(int pass, Light *light, RenderSurface *surface) {
    return render(pass, light, surface);
}

// Each record of the run whose object moves with a rigid body draws with its velocities; the
// others are passed over.
RenderSurface *ObjectMesh::renderVelocity(int pass, RenderSurface *surface) {
    Mesh *m = begin_run(pass, surface);
    if (m == nullptr)
        return surface->next;
    Render *render = engine_globals.render;
    RenderState *state = render->getState();
    float inv = 1.0f / render->getMotionBlurMaxVelocity();
    int instanced = render->getInstancing();
    int triangles = 0, drawn = 0;
    RenderSurface *record = surface;
    for (; record == surface || object_mesh_joins(surface, record); record = record->next) {
        const BodyRigidBase *body = record->object->getObjectBodyRigid();
        if (body == nullptr)
            continue;
        if (ObjectMesh *object = object_mesh_of(record))
            object->last_mesh = m;
        if (instanced && render->isInstancedSingle()) {
            object_mesh_write_rows(render, 0, record);
            render->getRenderer()->setShaderInstances(
                static_cast<float *>(render->getInstanceData()), 1);
        } else {
            render->getRenderer()->setShaderTransform(*record->transform);
        }
        object_mesh_set_vec3(state, "s_mesh_linear_velocity", body->getLinearVelocity() * inv);
        object_mesh_set_vec3(state, "s_mesh_angular_velocity", body->getAngularVelocity() * inv);
        object_mesh_set_vec3(state, "s_mesh_center_of_mass", body->getCenterOfMass());
        state->flushShader();
        triangles += instanced ? m->renderInstancedSurface(1, surface->surface)
                               : m->renderSurface(surface->surface);
        drawn++;
    }
    return end_run(m, record, triangles, drawn, drawn);
}
