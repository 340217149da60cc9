// ObjectMeshDynamic queries and drawing: segment hits and random points over the triangle
// surfaces, and runs of records of one mesh surface drawn instanced where the render can.

#include "objects/ObjectMeshDynamic.h"
#include "objects/RenderSurface.h"

#include "math/Intersection.h"
#include "math/Simd.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "world/BodyBase.h"
#include "world/NodeWorld.h"

#include <cmath>

namespace {

int mesh_dynamic_joins(const RenderSurface *first, const RenderSurface *record) {
    return record != nullptr && record->type == first->type &&
           record->resource == first->resource && record->material == first->material &&
           record->surface == first->surface;
}

void mesh_dynamic_set_vec3(RenderState *state, const char *name, const vec3 &value) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterVec3(location, value.x, value.y, value.z);
}

vec3 xyz(const vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

} // namespace

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

// Triangles whose plane the segment crosses at t in [0, limit] are tested; on equal t the later
// triangle wins, as the nearest form replaces its best on <=.
int ObjectMeshDynamic::nearest_hit(const vec3 &p0, const vec3 &p1, float &best, int &index,
                                   int surface) const {
    int begin, end, m;
    if (!get_range(surface, begin, end, m) || m != MODE_TRIANGLES ||
        !check_geometry("getIntersection"))
        return 0;
    const Vertex *v = vertices();
    const unsigned short *indices = mesh->getIndices();
    vec3 direction = p1 - p0;
    int found = 0;
    for (int i = begin; i + 2 < end; i += 3) {
        const vec3 &v0 = v[indices[i]].xyz, &v1 = v[indices[i + 1]].xyz,
                   &v2 = v[indices[i + 2]].xyz;
        vec3 n = cross(v1 - v0, v2 - v0);
        float d = dot(n, direction);
        float td = dot(n, v0 - p0);
        if (d == 0.0f)
            continue;
        float t = td / d;
        if (!(t >= 0.0f && t <= best))
            continue;
        if (!rayTriangleIntersection(p0 + direction * t, direction, v0, v1, v2))
            continue;
        best = t;
        index = i;
        found = 1;
    }
    return found;
}

int ObjectMeshDynamic::getIntersection(const vec3 &p0, const vec3 &p1, int surface) const {
    float t = 1.0f;
    int index = -1;
    return nearest_hit(p0, p1, t, index, surface);
}

int ObjectMeshDynamic::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                                       int &triangle, int surface) const {
    float t = 1.0f;
    int index = -1;
    if (!nearest_hit(p0, p1, t, index, surface) || !(t < 1.0f))
        return 0;
    const Vertex *v = vertices();
    const unsigned short *indices = mesh->getIndices();
    const vec3 &v0 = v[indices[index]].xyz;
    vec3 n = cross(v[indices[index + 1]].xyz - v0, v[indices[index + 2]].xyz - v0);
    float length2 = dot(n, n);
    float k = length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
    point = p0 + (p1 - p0) * t;
    plane = vec4(n.x * k, n.y * k, n.z * k, -dot(n, v0) * k);
    triangle = index / 3;
    return 1;
}

int ObjectMeshDynamic::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                       vec4 &texcoord, int &triangle, int surface) const {
    vec4 plane;
    if (!getIntersection(p0, p1, point, plane, triangle, surface))
        return 0;
    const unsigned short *indices = mesh->getIndices() + triangle * 3;
    const Vertex &a = vertices()[indices[0]], &b = vertices()[indices[1]],
                 &c = vertices()[indices[2]];
    float b1, b2;
    getBarycentricCoordinates(point, a.xyz, b.xyz, c.xyz, b1, b2);
    float b0 = 1.0f - b1 - b2;
    vec3 n = xyz(a.normal) * b0 + xyz(b.normal) * b1 + xyz(c.normal) * b2;
    float length2 = dot(n, n);
    normal = n * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
    texcoord = a.texcoord * b0 + b.texcoord * b1 + c.texcoord * b2;
    return 1;
}

int ObjectMeshDynamic::getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) {
    int begin, end, m;
    if (!get_range(surface, begin, end, m) || m != MODE_TRIANGLES || end / 3 <= begin / 3 ||
        !check_geometry("getRandomPoint"))
        return 0;
    const unsigned short *t = mesh->getIndices() + NodeWorld::randomInt(begin / 3, end / 3) * 3;
    const Vertex &a = vertices()[t[0]], &b = vertices()[t[1]], &c = vertices()[t[2]];
    float r1 = NodeWorld::randomFloat(0.0f, 1.0f);
    float r2 = NodeWorld::randomFloat(0.0f, 1.0f);
    float w0 = r1, w1 = r2, w2 = 1.0f - r1 - r2;
    if (w2 < 0.0f) {
        w0 = 1.0f - r1;
        w1 = 1.0f - r2;
        w2 = r1 + r2 - 1.0f;
    }
    point = a.xyz * w0 + b.xyz * w1 + c.xyz * w2;
    vec3 n = xyz(a.normal) * w0 + xyz(b.normal) * w1 + xyz(c.normal) * w2;
    float length2 = dot(n, n);
    normal = n * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
    velocity = vec3(0.0f);
    return 1;
}

int ObjectMeshDynamic::hasVelocity() const {
    return getObjectBodyRigid() != nullptr;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

// The whole run in one instanced draw up to the render's limit, else one draw per record with
// its transform made current.
RenderSurface *ObjectMeshDynamic::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    MeshDynamic *m = mesh.get();
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    const RenderSurface *previous = surface->previous;
    if (previous == nullptr || previous->type != surface->type) {
        m->bind();
        m->enable();
    } else if (previous->resource != surface->resource) {
        m->bind();
    }
    int begin, end, primitive;
    get_range(surface->surface, begin, end, primitive);
    RenderSurface *next = surface->next;
    int count = 1, triangles = 0, dips = 0;
    if (render->getInstancing()) {
        float *rows = static_cast<float *>(render->getInstanceData());
        Simd::mulMat4Rows(rows, renderer->getModelview(), &surface->transform, 1);
        for (; count < render->getMaxInstances() && mesh_dynamic_joins(surface, next);
             next = next->next, count++)
            Simd::mulMat4Rows(rows + count * 12, renderer->getModelview(), &next->transform, 1);
        if (count > 1 || render->isInstancedSingle()) {
            renderer->setShaderInstances(rows, count);
            render->getState()->flushShader();
        }
        triangles = m->renderInstancedSurface(begin, end, primitive, count);
        dips = 1;
    } else {
        triangles = m->renderSurface(begin, end, primitive);
        for (; mesh_dynamic_joins(surface, next); next = next->next, count++) {
            renderer->setShaderTransform(*next->transform);
            render->getState()->flushShader();
            triangles += m->renderSurface(begin, end, primitive);
        }
        dips = count;
    }
    render->addTriangles(triangles);
    render->addSurfaces(count);
    render->addDips(dips);
    if (next == nullptr || next->type != surface->type) {
        m->disable();
        m->unbind();
    }
    return next;
}

RenderSurface *ObjectMeshDynamic::renderShadow(int pass, RenderSurface *surface) {
    return render(pass, surface);
}

// Each record of the run whose object moves with a rigid body draws with the body's velocities
// scaled to the motion blur's range; the others are passed over.
RenderSurface *ObjectMeshDynamic::renderVelocity(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    RenderState *state = render->getState();
    MeshDynamic *m = mesh.get();
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    m->bind();
    m->enable();
    int begin, end, primitive;
    get_range(surface->surface, begin, end, primitive);
    float inv = 1.0f / render->getMotionBlurMaxVelocity();
    int triangles = 0, drawn = 0;
    RenderSurface *record = surface;
    for (; record == surface || mesh_dynamic_joins(surface, record); record = record->next) {
        const BodyRigidBase *body = record->object->getObjectBodyRigid();
        if (body == nullptr)
            continue;
        if (record != surface)
            renderer->setShaderTransform(*record->transform);
        mesh_dynamic_set_vec3(state, "s_mesh_linear_velocity", body->getLinearVelocity() * inv);
        mesh_dynamic_set_vec3(state, "s_mesh_angular_velocity", body->getAngularVelocity() * inv);
        mesh_dynamic_set_vec3(state, "s_mesh_center_of_mass", body->getCenterOfMass());
        state->flushShader();
        triangles += render->getInstancing()
                         ? m->renderInstancedSurface(begin, end, primitive, 1)
                         : m->renderSurface(begin, end, primitive);
        drawn++;
    }
    render->addTriangles(triangles);
    render->addSurfaces(drawn);
    render->addDips(drawn);
    m->disable();
    m->unbind();
    return record;
}
