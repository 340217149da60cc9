/*
 * Intersects a segment with many copies of one mesh by carrying its ends into each copy's space
 * and testing a single surface there. The two detailed getIntersection overloads hand nearest a
 * test and a take callback that share local variables: test fills them, and take copies them out
 * only for a hit that is accepted. The third overload needs no nearest hit and stops at the first
 * one.
 */
#include "objects/MeshInstanceHits.h"

#include "objects/Object.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/resources/Mesh.h"

namespace {

// Squared lengths order hits just as lengths do, without a square root.
float mesh_hits_length2(const vec3 &v) {
    return dot(v, v);
}

} // namespace

MeshInstanceHits::MeshInstanceHits(const Object &object, Mesh *mesh, int surface, int shorten)
    : mesh(mesh), surface(surface), shorten(shorten) {
    if (mesh == nullptr || surface < 0 || surface >= mesh->getNumSurfaces()) {
        // The parameter hides the member, hence this->. A null member makes every query report no
        // hit.
        this->mesh = nullptr;
        return;
    }
    const Render *render = engine_globals.render;
    float scale = render != nullptr ? render->getDistanceScale() : 1.0f;
    lo = scale * object.getMinVisibleDistance(surface);
    hi = scale * (object.getMaxVisibleDistance(surface) + object.getMaxFadeDistance(surface));
}

// The band is half open and measured from the segment's start, so p0 stands in for the viewer.
int MeshInstanceHits::in_band(const MeshInstance &instance, const vec3 &p0) const {
    float d = getApproximateDistance(instance.bound_sphere, p0);
    return d >= lo && d < hi;
}

template <class Test, class Take>
int MeshInstanceHits::nearest(const Vector<const MeshInstance *> &candidates, const vec3 &p0,
                              const vec3 &p1, vec3 &point, Test test, Take take) const {
    // The far end is the first distance to beat, and it is also what the caller gets when nothing
    // is hit.
    point = p1;
    if (mesh == nullptr)
        return 0;
    int found = 0;
    for (const MeshInstance *instance : candidates) {
        if (!in_band(*instance, p0))
            continue;
        mat4 itransform;
        inverse(itransform, instance->transform);
        vec3 local;
        // With shorten set, each later copy is tested only up to the best hit so far; otherwise
        // the whole segment is tested and the comparison below discards farther hits.
        if (!test(itransform * p0, itransform * (shorten ? point : p1), local))
            continue;
        vec3 world = instance->transform * local;
        // Distances are compared after leaving the copy's space, since copies may differ in scale.
        // On a tie the earlier candidate stays.
        if (mesh_hits_length2(world - p0) >= mesh_hits_length2(point - p0))
            continue;
        point = world;
        take(*instance, itransform);
        found = 1;
    }
    return found;
}

int MeshInstanceHits::getIntersection(const Vector<const MeshInstance *> &candidates,
                                      const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                      vec4 &texcoord, int &triangle) const {
    // Without a hit triangle stays -1, while normal and texcoord keep the caller's values.
    triangle = -1;
    vec3 n;
    vec4 t;
    int index = -1;
    return nearest(
        candidates, p0, p1, point,
        [&](const vec3 &a, const vec3 &b, vec3 &local) {
            return mesh->getIntersection(a, b, local, n, t, index, surface);
        },
        [&](const MeshInstance &instance, const mat4 &) {
            mul3(normal, instance.transform, n);
            texcoord = t;
            triangle = index;
        });
}

int MeshInstanceHits::getIntersection(const Vector<const MeshInstance *> &candidates,
                                      const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                                      int &triangle) const {
    triangle = -1;
    vec4 p;
    int index = -1;
    return nearest(
        candidates, p0, p1, point,
        [&](const vec3 &a, const vec3 &b, vec3 &local) {
            return mesh->getIntersection(a, b, local, p, index, surface);
        },
        [&](const MeshInstance &, const mat4 &itransform) {
            // A plane is carried out by the inverse on its right: p * (itransform * x) equals (p *
            // itransform) * x for a point x outside the copy.
            plane = p * itransform;
            triangle = index;
        });
}

int MeshInstanceHits::getIntersection(const Vector<const MeshInstance *> &candidates,
                                      const vec3 &p0, const vec3 &p1) const {
    if (mesh == nullptr)
        return 0;
    // Any hit settles the answer, so the order of candidates affects only the cost.
    for (const MeshInstance *instance : candidates) {
        if (!in_band(*instance, p0))
            continue;
        mat4 itransform;
        inverse(itransform, instance->transform);
        if (mesh->getIntersection(itransform * p0, itransform * p1, surface))
            return 1;
    }
    return 0;
}
