/*
 * Passes the segment query to WorldQueries over the current spatial index and repacks the answer
 * as a PhysicsHit. The caller's struct is written only when 1 is returned; after a 0 it still
 * holds its earlier contents.
 */
#include "physics/PhysicsQueries.h"

#include "world/ObjectBase.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

int PhysicsQueries::getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                                    const Vector<Node *> *exclude, PhysicsHit &hit) {
    const WorldSpatial *spatial = WorldSpatial::get();
    if (spatial == nullptr)
        return 0;
    vec3 point = p1, normal(0.0f);
    int surface = -1;
    ObjectBase *object = WorldQueries(spatial).getIntersection(p0, p1, mask, exclude, &point,
                                                               &normal, nullptr, &surface);
    if (object == nullptr || surface < 0)
        return 0;
    hit.object = object;
    hit.point = point;
    hit.normal = normal;
    hit.surface = surface;
    hit.shape = nullptr;
    return 1;
}
