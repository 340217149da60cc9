// Physics: the ray queries against body shapes and object surfaces.

#include "physics/Physics.h"

#include "physics/Body.h"
#include "world/ObjectBase.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

namespace {

// The object's physical body; a body of the world's view that is not one counts as none.
const Body *bodyOf(const ObjectBase *object) {
    // The cast of a null pointer is null, so an object without a body gives the same answer.
    return dynamic_cast<const Body *>(object->getBody());
}

int isExcluded(const Vector<Node *> &exclude, Node *node) {
    return exclude.find(node) != exclude.end();
}

// The best hit so far, written to the caller's outputs (each may be null) at the end.
struct PhysicsHit {
    // These defaults, together with the point set by the caller, are what a search without a hit
    // writes out.
    ObjectBase *object = nullptr;
    vec3 point;
    vec3 normal = vec3(0.0f);
    int surface = -1;
    Shape *shape = nullptr;

    void write(vec3 *point_out, vec3 *normal_out, int *surface_out, Shape **shape_out) const {
        if (point_out != nullptr)
            *point_out = point;
        if (normal_out != nullptr)
            *normal_out = normal;
        if (surface_out != nullptr)
            *surface_out = surface;
        if (shape_out != nullptr)
            *shape_out = shape;
    }
};

// The candidate objects along the segment that are not left out, from the world's index.
int getCandidates(const vec3 &p0, const vec3 &p1, int colliders, const Vector<Node *> &exclude,
                  Vector<ObjectBase *> &objects) {
    objects.clear();
    const WorldSpatial *spatial = WorldSpatial::get();
    Vector<Node *> nodes;
    WorldQueries queries(spatial);
    // The overloads that stop at the first hit pass colliders as 0, and those that look for the
    // nearest hit pass 1.
    int found = colliders ? queries.getCollisionObjects(p0, p1, nodes)
                          : queries.getIntersectionObjects(p0, p1, nodes);
    if (!found)
        return 0;
    for (Node *node : nodes) {
        ObjectBase *object = ObjectBase::cast(node);
        // The cast gives null for a node that is not an object, and such nodes are dropped.
        if (object != nullptr && !isExcluded(exclude, node))
            objects.append(object);
    }
    return 1;
}

// The first hit surface of an object without a body, in order; -1 for none.
int firstSurface(const ObjectBase *object, const vec3 &p0, const vec3 &p1, int mask) {
    const mat4 &iworld = object->getIWorldTransform();
    // The segment is moved into the object's space once, as the surface tests take local points.
    vec3 l0 = iworld * p0, l1 = iworld * p1;
    Vector<int> surfaces;
    object->getIntersectionSurfaces(l0, l1, surfaces);
    for (int surface : surfaces) {
        // The mask test comes first, so a rejected surface is not tested against the segment. The
        // null argument asks only whether there is a hit.
        if (WorldQueries::isIntersectionSurface(object, surface, mask) &&
            object->getSurfaceIntersection(l0, l1, nullptr, surface))
            return surface;
    }
    return -1;
}

// Each surface is tested from p0 to the best point so far, so the segment shrinks with every
// hit.
void nearestSurface(ObjectBase *object, const vec3 &p0, int mask, PhysicsHit &best) {
    const mat4 &iworld = object->getIWorldTransform();
    const mat4 &world = object->getWorldTransform();
    vec3 l0 = iworld * p0;
    Vector<int> surfaces;
    object->getIntersectionSurfaces(l0, iworld * best.point, surfaces);
    for (int surface : surfaces) {
        if (!WorldQueries::isIntersectionSurface(object, surface, mask))
            continue;
        ObjectIntersection hit;
        // best.point is transformed again for each surface because an earlier pass of the loop may
        // have moved it closer.
        if (!object->getSurfaceIntersection(l0, iworld * best.point, &hit, surface))
            continue;
        vec3 point = world * hit.point;
        // Squared distances order hits as plain ones do: a hit at 3 replaces one at 5, since 9 is
        // less than 25. At equal distance the earlier hit stays, and a hit exactly at p1 does not
        // count, because the search starts with p1 as its best point.
        if (length2(point - p0) >= length2(best.point - p0))
            continue;
        vec3 normal;
        mul3(normal, world, hit.normal);
        best = {object, point, normalize(normal), surface, nullptr};
    }
}

} // namespace

ObjectBase *Physics::getIntersection(const vec3 &p0, const vec3 &p1, int mask, int *surface,
                                 Shape **shape) {
    return getIntersection(p0, p1, mask, Vector<Node *>(), surface, shape);
}

ObjectBase *Physics::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                 const Vector<Node *> &exclude, int *surface, Shape **shape) {
    Vector<ObjectBase *> objects;
    // Returning here leaves the caller's surface and shape unwritten, whereas a search through
    // candidates without a hit sets them to -1 and null.
    if (!getCandidates(p0, p1, 0, exclude, objects))
        return nullptr;
    PhysicsHit hit;
    for (ObjectBase *object : objects) {
        if (const Body *body = bodyOf(object)) {
            hit.shape = body->getIntersection(p0, p1, mask);
            if (hit.shape == nullptr)
                continue;
        } else {
            // A candidate that fails leaves shape null and surface -1 again, so nothing of it
            // shows in the result of a later one.
            hit.surface = firstSurface(object, p0, p1, mask);
            if (hit.surface == -1)
                continue;
        }
        hit.object = object;
        // The first candidate hit ends the search, so the result says that something is in the
        // way, not what is nearest.
        break;
    }
    hit.write(nullptr, nullptr, surface, shape);
    return hit.object;
}

ObjectBase *Physics::getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 *point,
                                 vec3 *normal, int *surface, Shape **shape) {
    return getIntersection(p0, p1, mask, Vector<Node *>(), point, normal, surface, shape);
}

ObjectBase *Physics::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                 const Vector<Node *> &exclude, vec3 *point, vec3 *normal,
                                 int *surface, Shape **shape) {
    Vector<ObjectBase *> objects;
    if (!getCandidates(p0, p1, 1, exclude, objects))
        return nullptr;
    PhysicsHit best;
    // The far end serves as the first bound, so without a hit the caller's point becomes p1 and
    // the normal zero. The returned object is what tells a hit from a miss.
    best.point = p1;
    for (ObjectBase *object : objects) {
        const Body *body = bodyOf(object);
        if (body == nullptr) {
            nearestSurface(object, p0, mask, best);
            continue;
        }
        vec3 hit_point, hit_normal;
        // A body is tested over the whole segment, not up to the best point, so its hit must still
        // be compared with the best one.
        Shape *hit = body->getIntersection(p0, p1, mask, &hit_point, &hit_normal);
        if (hit != nullptr && length2(hit_point - p0) < length2(best.point - p0))
            best = {object, hit_point, hit_normal, -1, hit};
    }
    best.write(point, normal, surface, shape);
    return best.object;
}
