#include "world/WorldQueries.h"

#include "corelib/VectorStack.h"
#include "math/BoundFrustum.h"
#include "world/Node.h"
#include "world/ObjectBase.h"
#include "world/ObstacleBase.h"
#include "world/Property.h"
#include "world/SpatialTree.h"
#include "world/WorldSpatial.h"

#include <cmath>

namespace {

constexpr int QUERY_OBJECT_TREES[] = {6, 7, 8};
constexpr int QUERY_COLLIDER_TREE[] = {7};
constexpr int QUERY_LIGHT_TREES[] = {2, 3, 4};
constexpr int QUERY_LIGHT_PROB_TREE[] = {3};
constexpr int QUERY_LIGHT_WORLD_TREE[] = {4};
constexpr int QUERY_PHYSICAL_TREE[] = {10};
constexpr int QUERY_NAVIGATION_TREE[] = {11};

template <int N>
constexpr int query_count(const int (&)[N]) {
    return N;
}

int query_excluded(const Vector<Node *> *exclude, const Node *node) {
    return exclude != nullptr && exclude->find(const_cast<Node *>(node)) != exclude->end();
}

float query_distance2(const vec3 &a, const vec3 &b) {
    vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

int WorldQueries::isIntersectionSurface(const ObjectBase *object, int surface, int mask) {
    if (!object->isEnabled(surface) || !object->getIntersection(surface))
        return 0;
    if ((object->getIntersectionMask(surface) & mask) == 0 || !object->getMaterial(surface))
        return 0;
    const Property *property = object->getProperty(surface);
    return property != nullptr && property->getIntersection();
}

template <class Query>
int WorldQueries::collect(const int *trees, int num, Vector<Node *> &nodes, Query query) const {
    nodes.clear();
    for (int i = 0; spatial != nullptr && i < num; i++) {
        if (const SpatialTree *root = spatial->getRoot(trees[i]))
            query(root);
    }
    return nodes.size() != 0;
}

/******************************************************************************\
*
* Volumes
*
\******************************************************************************/

#define WORLD_QUERY_TREES(trees) trees, query_count(trees)

int WorldQueries::getCollisionObjects(const BoundBox &bb, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_COLLIDER_TREE), nodes,
                   [&](const SpatialTree *root) { root->getCollisionNodes(bb, nodes); });
}

int WorldQueries::getCollisionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_COLLIDER_TREE), nodes,
                   [&](const SpatialTree *root) { root->getCollisionNodes(bs, nodes); });
}

int WorldQueries::getCollisionObjects(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_COLLIDER_TREE), nodes,
                   [&](const SpatialTree *root) { root->getCollisionNodes(p0, p1, nodes); });
}

int WorldQueries::getIntersectionObjects(const BoundBox &bb, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_OBJECT_TREES), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bb, nodes); });
}

int WorldQueries::getIntersectionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_OBJECT_TREES), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bs, nodes); });
}

int WorldQueries::getIntersectionObjects(const BoundFrustum &bf, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_OBJECT_TREES), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bf, nodes); });
}

int WorldQueries::getIntersectionObjects(const vec3 &p0, const vec3 &p1,
                                         Vector<Node *> &nodes) const {
    nodes.clear();
    return spatial != nullptr && spatial->getIntersectionNodes(p0, p1, nodes);
}

// The typed forms: the trees of the type's category with an exact type filter, or every tree
// without one for -1.
#define WORLD_QUERY_TYPED(call_untyped, call_typed)                                                \
    int trees[WorldSpatial::NUM_TREES];                                                            \
    int num = WorldSpatial::getTrees(type, trees);                                                 \
    return collect(trees, num, nodes, [&](const SpatialTree *root) {                               \
        if (type == -1)                                                                            \
            call_untyped;                                                                          \
        else                                                                                       \
            call_typed;                                                                            \
    })

int WorldQueries::getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) const {
    WORLD_QUERY_TYPED(root->getNodes(bb, nodes), root->getNodes(bb, type, nodes));
}

int WorldQueries::getIntersectionNodes(const BoundSphere &bs, int type,
                                       Vector<Node *> &nodes) const {
    WORLD_QUERY_TYPED(root->getNodes(bs, nodes), root->getNodes(bs, type, nodes));
}

int WorldQueries::getIntersectionNodes(const BoundFrustum &bf, int type,
                                       Vector<Node *> &nodes) const {
    WORLD_QUERY_TYPED(root->getNodes(bf, nodes), root->getNodes(bf, type, nodes));
}

int WorldQueries::getIntersectionNodes(const BoundFrustum &bf, const vec3 &camera, int type,
                                       Vector<Node *> &nodes) const {
    WORLD_QUERY_TYPED(root->getNodes(bf, camera, INFINITY, nodes),
                      root->getNodes(bf, camera, INFINITY, type, nodes));
}

int WorldQueries::getIntersectionNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                                       Vector<Node *> &nodes) const {
    WORLD_QUERY_TYPED(root->getNodes(bf, bs, nodes), root->getNodes(bf, bs, type, nodes));
}

int WorldQueries::getIntersectionLights(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_LIGHT_TREES), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bs, nodes); });
}

int WorldQueries::getIntersectionLightProbs(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_LIGHT_PROB_TREE), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bs, nodes); });
}

int WorldQueries::getIntersectionLightProbs(const BoundFrustum &bf, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_LIGHT_PROB_TREE), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bf, nodes); });
}

int WorldQueries::getIntersectionLightWorlds(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_LIGHT_WORLD_TREE), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bs, nodes); });
}

int WorldQueries::getIntersectionPhysicals(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_PHYSICAL_TREE), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bs, nodes); });
}

int WorldQueries::getIntersectionNavigations(const BoundBox &bb, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_NAVIGATION_TREE), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bb, nodes); });
}

int WorldQueries::getIntersectionNavigations(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return collect(WORLD_QUERY_TREES(QUERY_NAVIGATION_TREE), nodes,
                   [&](const SpatialTree *root) { root->getNodes(bs, nodes); });
}

int WorldQueries::getIntersectionObstacles(const vec3 &p0, const vec3 &p1,
                                           Vector<Node *> &nodes) const {
    nodes.clear();
    return spatial != nullptr && spatial->getObstacleNodes(p0, p1, nodes);
}

int WorldQueries::getVisibleObjects(const BoundFrustum &bf, const vec3 &point, float world_distance,
                                    float distance, Vector<Node *> &nodes) const {
    nodes.clear();
    return spatial != nullptr &&
           spatial->getVisibleObjects(bf, point, world_distance, distance, nodes);
}

#undef WORLD_QUERY_TYPED
#undef WORLD_QUERY_TREES

/******************************************************************************\
*
* Surfaces
*
\******************************************************************************/

ObjectBase *WorldQueries::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                          const Vector<Node *> *exclude, int *surface) const {
    return intersect(p0, p1, mask, exclude, 0, nullptr, nullptr, nullptr, surface);
}

ObjectBase *WorldQueries::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                          const Vector<Node *> *exclude, vec3 *point, vec3 *normal,
                                          vec4 *texcoord, int *surface) const {
    return intersect(p0, p1, mask, exclude, 1, point, normal, texcoord, surface);
}

ObjectBase *WorldQueries::getIntersection(const Vector<Node *> &candidates, const vec3 &p0,
                                          const vec3 &p1, int mask, vec3 *point, vec3 *normal,
                                          vec4 *texcoord, int *surface) {
    if (mask == 0 || candidates.size() == 0)
        return nullptr;
    return intersect_candidates(candidates, p0, p1, mask, nullptr, 1, point, normal, texcoord,
                                surface);
}

ObjectBase *WorldQueries::intersect(const vec3 &p0, const vec3 &p1, int mask,
                                    const Vector<Node *> *exclude, int nearest, vec3 *point,
                                    vec3 *normal, vec4 *texcoord, int *surface) const {
    VectorStack<Node *, 256> candidates;
    if (mask == 0 || spatial == nullptr || !spatial->getIntersectionNodes(p0, p1, candidates))
        return nullptr;
    return intersect_candidates(candidates, p0, p1, mask, exclude, nearest, point, normal, texcoord,
                                surface);
}

// The outputs are written through locals, so that every one of them may be null.
ObjectBase *WorldQueries::intersect_candidates(const Vector<Node *> &candidates, const vec3 &p0,
                                               const vec3 &p1, int mask,
                                               const Vector<Node *> *exclude, int nearest,
                                               vec3 *point, vec3 *normal, vec4 *texcoord,
                                               int *surface) {
    ObjectBase *result = nullptr;
    int hit_surface = -1;
    ObjectIntersection best{p1, vec3(0.0f), vec4(0.0f)};
    VectorStack<int, 256> surfaces;
    for (Node *node : candidates) {
        ObjectBase *object = ObjectBase::cast(node);
        if (object == nullptr || query_excluded(exclude, node))
            continue;
        const mat4 &iworld = object->getIWorldTransform();
        vec3 l0 = iworld * p0, l1 = iworld * p1;
        object->getIntersectionSurfaces(l0, l1, surfaces);
        for (int s : surfaces) {
            if (!isIntersectionSurface(object, s, mask))
                continue;
            if (!nearest) {
                if (!object->getSurfaceIntersection(l0, l1, nullptr, s))
                    continue;
                result = object;
                hit_surface = s;
                break;
            }
            ObjectIntersection hit;
            if (!object->getSurfaceIntersection(l0, l1, &hit, s))
                continue;
            vec3 world_point = object->getWorldTransform() * hit.point;
            if (query_distance2(world_point, p0) >= query_distance2(best.point, p0))
                continue;
            vec3 world_normal;
            mul3(world_normal, object->getWorldTransform(), hit.normal);
            best = {world_point, normalize(world_normal), hit.texcoord};
            result = object;
            hit_surface = s;
        }
        if (result != nullptr && !nearest)
            break;
    }
    if (surface != nullptr)
        *surface = hit_surface;
    if (point != nullptr)
        *point = best.point;
    if (normal != nullptr)
        *normal = best.normal;
    if (texcoord != nullptr)
        *texcoord = best.texcoord;
    return result;
}

/******************************************************************************\
*
* Obstacles
*
\******************************************************************************/

ObstacleBase *WorldQueries::getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                                    int mask, const Vector<Node *> *exclude) const {
    return intersect_obstacle(p0, p1, radius, mask, exclude, nullptr);
}

ObstacleBase *WorldQueries::getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                                    int mask, const Vector<Node *> *exclude,
                                                    vec3 *point) const {
    vec3 nearest_point;
    return intersect_obstacle(p0, p1, radius, mask, exclude, point ? point : &nearest_point);
}

// A null point asks for the first obstacle hit; otherwise every candidate is tested.
ObstacleBase *WorldQueries::intersect_obstacle(const vec3 &p0, const vec3 &p1, float radius,
                                               int mask, const Vector<Node *> *exclude,
                                               vec3 *point) const {
    Vector<Node *> candidates;
    if (mask == 0 || spatial == nullptr || !spatial->getObstacleNodes(p0, p1, radius, candidates))
        return nullptr;
    if (point != nullptr)
        *point = p1;
    ObstacleBase *result = nullptr;
    for (Node *node : candidates) {
        ObstacleBase *obstacle = ObstacleBase::cast(node);
        if (obstacle == nullptr || query_excluded(exclude, node) ||
            (obstacle->getObstacleMask() & mask) == 0)
            continue;
        const mat4 &iworld = obstacle->getIWorldTransform();
        vec3 local_point;
        if (!obstacle->getIntersection(iworld * p0, iworld * p1, radius,
                                       point ? &local_point : nullptr))
            continue;
        if (point == nullptr)
            return obstacle;
        vec3 world_point = obstacle->getWorldTransform() * local_point;
        if (query_distance2(world_point, p0) < query_distance2(*point, p0)) {
            *point = world_point;
            result = obstacle;
        }
    }
    return result;
}
