/* WorldQueries: the questions the rest of the engine puts to the world's scene, answered from a
 * spatial index: which nodes of a kind lie in a box, a sphere or a frustum, which objects a
 * segment meets, which surface a segment hits first or nearest, and which obstacle a swept
 * segment touches. The World forwards its queries here over the index it owns.
 *
 * Trees (WorldSpatial): the object queries search the plain, collider and clutter object trees,
 * the collision queries the collider objects only (testing every item, with no whole-subtree
 * shortcut). A typed getIntersectionNodes returns only nodes of exactly that type from the trees
 * of its category, -1 every node of every tree; types 0 to 5 and unknown types find nothing.
 *
 * Surface queries: a surface counts when it is enabled, its intersection flag is set, its
 * intersection mask shares a bit with the mask, it has a material, and its property's
 * intersection option is on. A mask of 0 finds nothing at once. When the segment meets no
 * object's bounds the outputs are left as they were; otherwise the surface becomes -1 and, for
 * the nearest forms, the point p1 and the normal and texture coordinates zero, and each hit
 * nearer to p0 than the point replaces them (the normal in world space, of unit length).
 *
 * Rules of use:
 * - Every node query empties its vector first and returns 1 when it holds a node afterwards.
 * - Order: the trees in the index's order, within a tree the index's order; the first-hit forms
 *   may return any of several objects hit.
 * - Queries only read the index: they follow its threading rules (WorldSpatial). Without an
 *   index nothing is found.
 * - The exclude lists hold nodes that are never returned.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/Vec4.h"

class BoundFrustum;
class Node;
class ObjectBase;
class ObstacleBase;
class WorldSpatial;

class WorldQueries {
public:
    explicit WorldQueries(const WorldSpatial *spatial) : spatial(spatial) {}

    int getCollisionObjects(const BoundBox &bb, Vector<Node *> &nodes) const;
    int getCollisionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getCollisionObjects(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;

    int getIntersectionObjects(const BoundBox &bb, Vector<Node *> &nodes) const;
    int getIntersectionObjects(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionObjects(const BoundFrustum &bf, Vector<Node *> &nodes) const;
    int getIntersectionObjects(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;

    int getIntersectionNodes(const BoundBox &bb, int type, Vector<Node *> &nodes) const;
    int getIntersectionNodes(const BoundSphere &bs, int type, Vector<Node *> &nodes) const;
    int getIntersectionNodes(const BoundFrustum &bf, int type, Vector<Node *> &nodes) const;
    // The frustum with the index's visible-distance culling judged from the camera point.
    int getIntersectionNodes(const BoundFrustum &bf, const vec3 &camera, int type,
                             Vector<Node *> &nodes) const;
    int getIntersectionNodes(const BoundFrustum &bf, const BoundSphere &bs, int type,
                             Vector<Node *> &nodes) const;

    int getIntersectionLights(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionLightProbs(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionLightProbs(const BoundFrustum &bf, Vector<Node *> &nodes) const;
    int getIntersectionLightWorlds(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionPhysicals(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionNavigations(const BoundBox &bb, Vector<Node *> &nodes) const;
    int getIntersectionNavigations(const BoundSphere &bs, Vector<Node *> &nodes) const;
    int getIntersectionObstacles(const vec3 &p0, const vec3 &p1, Vector<Node *> &nodes) const;
    // Objects within distance of the point and within the world's and the render's distances.
    int getVisibleObjects(const BoundFrustum &bf, const vec3 &point, float world_distance,
                          float distance, Vector<Node *> &nodes) const;

    // The first surface hit, or the nearest with its world point, normal and texture
    // coordinates (either may be null); exclude may be null.
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                const Vector<Node *> *exclude, int *surface) const;
    ObjectBase *getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                const Vector<Node *> *exclude, vec3 *point, vec3 *normal,
                                vec4 *texcoord, int *surface) const;

    // The nearest form over candidates that a wider query found (a segment swept by a radius
    // around this one, say) instead of the index: several segments near one another then walk
    // the index once. Candidates must hold every object whose bounds the segment meets.
    static ObjectBase *getIntersection(const Vector<Node *> &candidates, const vec3 &p0,
                                       const vec3 &p1, int mask, vec3 *point, vec3 *normal,
                                       vec4 *texcoord, int *surface);

    // Whether a surface of the object counts for the segment queries with that mask (the rules
    // above).
    static int isIntersectionSurface(const ObjectBase *object, int surface, int mask);

    // The first obstacle whose mask shares a bit with mask that the segment swept by radius
    // hits, or the nearest with its world point (the point starts at p1).
    ObstacleBase *getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius, int mask,
                                          const Vector<Node *> *exclude) const;
    ObstacleBase *getObstacleIntersection(const vec3 &p0, const vec3 &p1, float radius, int mask,
                                          const Vector<Node *> *exclude, vec3 *point) const;

private:
    template <class Query>
    int collect(const int *trees, int num, Vector<Node *> &nodes, Query query) const;
    ObjectBase *intersect(const vec3 &p0, const vec3 &p1, int mask, const Vector<Node *> *exclude,
                          int nearest, vec3 *point, vec3 *normal, vec4 *texcoord,
                          int *surface) const;
    static ObjectBase *intersect_candidates(const Vector<Node *> &candidates, const vec3 &p0,
                                            const vec3 &p1, int mask, const Vector<Node *> *exclude,
                                            int nearest, vec3 *point, vec3 *normal, vec4 *texcoord,
                                            int *surface);
    ObstacleBase *intersect_obstacle(const vec3 &p0, const vec3 &p1, float radius, int mask,
                                     const Vector<Node *> *exclude, vec3 *point) const;

    const WorldSpatial *spatial;
};
