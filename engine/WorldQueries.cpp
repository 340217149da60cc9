// The world's queries: each answers from the spatial index through WorldQueries.

#include "engine/World.h"

#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

namespace {

// Builds a new query object for one call. It is a temporary in each method below and is gone when
// the return statement ends, so no query state passes from one call to the next. The index is
// fetched again each time, so World keeps no pointer to it here.
WorldQueries worldQueries() {
    return WorldQueries(WorldSpatial::get());
}

} // namespace

// Nothing here tests whether a world is loaded: the query goes straight to the index, and the int
// that comes back is returned unchanged. The caller's vector is passed by reference, neither
// cleared nor read at this level.
int World::getCollisionObjects(const BoundBox &bb, Vector<Node *> &nodes) const {
    return worldQueries().getCollisionObjects(bb, nodes);
}

int World::getCollisionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return worldQueries().getCollisionObjects(bs, nodes);
}

// The two points go on in the order given, p0 before p1.
int World::getCollisionObjects(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const {
    return worldQueries().getCollisionObjects(p0, p1, nodes);
}

int World::getIntersectionObjects(const BoundBox &bb, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionObjects(bb, nodes);
}

int World::getIntersectionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionObjects(bs, nodes);
}

int World::getIntersectionObjects(const BoundFrustum &bf, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionObjects(bf, nodes);
}

int World::getIntersectionObjects(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionObjects(p0, p1, nodes);
}

// This overload needs a non-const World, while the sphere and frustum overloads can be called
// through a const one.
int World::getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) {
    return worldQueries().getIntersectionNodes(bb, type, nodes);
}

int World::getIntersectionNodes(const BoundSphere &bs, int type, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionNodes(bs, type, nodes);
}

int World::getIntersectionNodes(const BoundFrustum &bf, int type, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionNodes(bf, type, nodes);
}

// The third overload pair member is chosen by its second argument: a vec3 selects this one, a
// BoundSphere the next.
int World::getIntersectionNodes(const BoundFrustum &bf, const vec3 &camera, int type,
                                Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionNodes(bf, camera, type, nodes);
}

int World::getIntersectionNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                                Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionNodes(bf, bs, type, nodes);
}

int World::getIntersectionLights(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionLights(bs, nodes);
}

int World::getIntersectionLightProbs(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionLightProbs(bs, nodes);
}

int World::getIntersectionLightProbs(const BoundFrustum &bf, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionLightProbs(bf, nodes);
}

int World::getIntersectionLightWorlds(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionLightWorlds(bs, nodes);
}

int World::getIntersectionPhysicals(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionPhysicals(bs, nodes);
}

int World::getIntersectionNavigations(const BoundBox &bb, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionNavigations(bb, nodes);
}

int World::getIntersectionNavigations(const BoundSphere &bs, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionNavigations(bs, nodes);
}

int World::getIntersectionObstacles(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const {
    return worldQueries().getIntersectionObstacles(p0, p1, nodes);
}

// The caller gives one distance and the world adds its own, the value that load_sections reads
// from the "distance" element.
int World::getVisibleObjects(const BoundFrustum &bf, const vec3 &point, float visible_distance,
                             Vector<Node *> &nodes) const {
    // Both distances are floats, so swapping them would still compile. The world's goes first:
    // with a world distance of 5000 and a visible_distance of 100, the call receives 5000, then
    // 100.
    return worldQueries().getVisibleObjects(bf, point, distance, visible_distance, nodes);
}

// The overloads without an exclusion list pass nullptr in its place.
ObjectBase *World::getIntersection(const vec3 &p0, const vec3 &p1, int mask, int *surface) const {
    return worldQueries().getIntersection(p0, p1, mask, nullptr, surface);
}

// The list is handed on by address, not copied here, and has to stay alive only for this call. An
// empty list still arrives as a non-null pointer, unlike in the overload without a list.
ObjectBase *World::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                   const Vector<Node *> &exclude, int *surface) const {
    return worldQueries().getIntersection(p0, p1, mask, &exclude, surface);
}

ObjectBase *World::getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                                   vec3 *normal, int *surface) const {
    // The two nullptr arguments differ: the first stands for the exclusion list, the second for
    // the texcoord output this overload doesn't offer.
    return worldQueries().getIntersection(p0, p1, mask, nullptr, point, normal, nullptr, surface);
}

ObjectBase *World::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                   const Vector<Node *> &exclude, vec3 *point, vec3 *normal,
                                   int *surface) const {
    return worldQueries().getIntersection(p0, p1, mask, &exclude, point, normal, nullptr, surface);
}

// This overload and the one with a list, point and normal both take seven arguments. The fourth
// decides between them: a vec3 pointer leads here, a node vector there.
ObjectBase *World::getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                                   vec3 *normal, vec4 *texcoord, int *surface) const {
    return worldQueries().getIntersection(p0, p1, mask, nullptr, point, normal, texcoord, surface);
}

// The full form: every argument comes from the caller and none is filled in with nullptr here.
ObjectBase *World::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                   const Vector<Node *> &exclude, vec3 *point, vec3 *normal,
                                   vec4 *texcoord, int *surface) const {
    return worldQueries().getIntersection(p0, p1, mask, &exclude, point, normal, texcoord,
                                          surface);
}

// Radius comes before mask, the order WorldQueries is called with too. An int and a float convert
// to each other implicitly, so exchanged arguments would compile.
ObstacleBase *World::getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                             int mask) const {
    return worldQueries().getObstacleIntersection(p0, p1, radius, mask, nullptr);
}

ObstacleBase *World::getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                             int mask, const Vector<Node *> &exclude) const {
    return worldQueries().getObstacleIntersection(p0, p1, radius, mask, &exclude);
}

// With five arguments, the type of the last one separates this overload, which takes a point
// output, from the one above, which takes an exclusion list.
ObstacleBase *World::getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                             int mask, vec3 *point) const {
    return worldQueries().getObstacleIntersection(p0, p1, radius, mask, nullptr, point);
}

ObstacleBase *World::getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                             int mask, const Vector<Node *> &exclude,
                                             vec3 *point) const {
    // The list goes before the point output, as in the getIntersection calls.
    return worldQueries().getObstacleIntersection(p0, p1, radius, mask, &exclude, point);
}
