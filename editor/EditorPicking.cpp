// Editor picking: the nearest surface an editor would click along a segment, then the nearest
// handler box the visualizer drew.

#include "editor/Editor.h"

#include "corelib/VectorStack.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"
#include "objects/Object.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Visualizer.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <cmath>

namespace {

// The passes that light a surface: one of them must draw it for the surface to be picked, so a
// surface seen only through refraction or drawn only into the deferred buffers is looked
// through.
constexpr int PICKING_PASSES[] = {Material::PASS_AMBIENT,    Material::PASS_LIGHT_PROB,
                                  Material::PASS_LIGHT_SPOT, Material::PASS_LIGHT_OMNI,
                                  Material::PASS_LIGHT_PROJ, Material::PASS_LIGHT_WORLD};

int isExcluded(const Vector<Node *> &exclude, const Node *node) {
    for (const Node *excluded : exclude) {
        if (excluded == node)
            return 1;
    }
    return 0;
}

int isPickable(Object *object, int surface) {
    if (!object->isEnabled(surface))
        return 0;
    if (object->hasSurfaceDistances() && object->usesDistances() && !object->isVisible(surface))
        return 0;
    Material *material = object->getMaterial(surface);
    if (material == nullptr)
        return 0;
    for (int pass : PICKING_PASSES) {
        if (material->getShader(pass, object->getType()) != nullptr)
            return 1;
    }
    return 0;
}

float pickingDistance2(const vec3 &a, const vec3 &b) {
    vec3 d = a - b;
    return dot(d, d);
}

// A zero normal stays finite: its tiny length is scaled by 1e9 instead of divided by.
vec3 pickingNormalize(const vec3 &v) {
    float length2 = dot(v, v);
    return v * (length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2));
}

} // namespace

Node *Editor::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &normal,
                              int &surface) {
    return getIntersection(p0, p1, Vector<Node *>(), point, normal, surface);
}

Node *Editor::getIntersection(const vec3 &p0, const vec3 &p1, const Vector<Node *> &exclude,
                              vec3 &point, vec4 &normal, int &surface) {
    point = p1;
    normal = vec4(0.0f);
    surface = -1;
    Node *result = nullptr;

    VectorStack<Node *, 1024> objects;
    WorldQueries(WorldSpatial::get()).getIntersectionObjects(p0, p1, objects);
    VectorStack<int, 128> surfaces;
    for (Node *node : objects) {
        Object *object = dynamic_cast<Object *>(node);
        if (object == nullptr || isExcluded(exclude, node))
            continue;
        const mat4 &iworld = object->getIWorldTransform();
        vec3 l0 = iworld * p0;
        object->update_surfaces_visibility(p0);
        object->getIntersectionSurfaces(l0, iworld * point, surfaces);
        for (int s : surfaces) {
            if (!isPickable(object, s))
                continue;
            // The end moves closer with every hit, so later surfaces are tested only before it.
            vec3 l1 = iworld * point;
            vec3 hit_point, hit_normal;
            vec4 texcoord;
            int triangle = -1;
            if (!object->getIntersection(l0, l1, hit_point, hit_normal, texcoord, triangle, s))
                continue;
            const mat4 &world = object->getWorldTransform();
            vec3 world_point = world * hit_point;
            if (pickingDistance2(world_point, p0) >= pickingDistance2(point, p0))
                continue;
            vec3 world_normal;
            mul3(world_normal, world, hit_normal);
            point = world_point;
            normal = vec4(pickingNormalize(world_normal), 0.0f);
            result = object;
            surface = s;
        }
    }

    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr || !visualizer->isEnabled())
        return result;
    vec3 direction = p1 - p0;
    for (int i = 0; i < visualizer->getNumHandlers(); i++) {
        vec4 half;
        Node *node = visualizer->getHandler(i, half);
        if (!Node::isNode(node))
            continue;
        const mat4 &iworld = node->getIWorldTransform();
        vec3 extent(half.x, half.y, half.z);
        if (!BoundBox(-extent, extent).rayIntersection(iworld * p0, iworld * point))
            continue;
        vec3 position = node->getWorldTransform().getColumn3(3);
        if (dot(direction, position - p0) <= 0.0f ||
            pickingDistance2(position, p0) >= pickingDistance2(point, p0))
            continue;
        point = position;
        normal = vec4(0.0f);
        result = node;
        const ObjectBase *object = ObjectBase::cast(node);
        surface = object != nullptr && object->getNumSurfaces() > 0 ? 0 : -1;
    }
    return result;
}
