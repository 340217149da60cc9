/* PhysicsQueries: the segment query of the physical world. It answers the nearest object hit
 * with its point, normal, surface and the shape hit. Until bodies exist only object surfaces are
 * hit (the surface's intersection flag, mask, material and property decide, as for the world's
 * segment queries), so the shape is always null and the surface never -1.
 *
 * Rules of use: reads the world's index; without one nothing is hit.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec3.h"

class Node;
class ObjectBase;
class Shape;

struct PhysicsHit {
    ObjectBase *object = nullptr;
    vec3 point;
    vec3 normal;
    int surface = -1;
    Shape *shape = nullptr; // set with surface -1 when a body's shape was hit
};

class PhysicsQueries {
public:
    // 1 with the nearest hit along p0 .. p1 whose mask shares a bit with mask, leaving out the
    // objects listed in exclude (which may be null).
    static int getIntersection(const vec3 &p0, const vec3 &p1, int mask, PhysicsHit &hit) {
        return getIntersection(p0, p1, mask, nullptr, hit);
    }
    static int getIntersection(const vec3 &p0, const vec3 &p1, int mask,
                               const Vector<Node *> *exclude, PhysicsHit &hit);
};
