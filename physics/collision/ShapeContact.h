/* ShapeContact: one contact of the narrow phase, and the two helpers through which the collide
 * functions append contacts.
 *
 * A contact names the touching features (id), the surface for a contact with an object's
 * triangles (-1 between two shapes), the time within the step at which a swept test found it
 * (seconds from the start of the step, 0 for a contact at the current positions), the
 * penetration depth (never negative), the world point and the unit normal, which points from
 * the other shape or the surface towards shape0: the way shape0 must move to separate. shape0
 * is the shape the contact belongs to, shape1 the other shape (null against a surface), object
 * the object of the surface, or of the other shape's body.
 *
 * Rules of use:
 * - A new record is all zero. A collide function sets id, time, depth, point and normal; its
 *   caller (collide_shapes, the surface gathering) sets surface, shape0, shape1 and object.
 * - Contacts already in a list are never changed or removed by the helpers.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec3.h"

class Object;
class Shape;

struct ShapeContact {
    int id;
    int surface;
    float time;
    float depth;
    vec3 point;
    vec3 normal;
    Shape *shape0;
    Shape *shape1;
    Object *object;
};

// Appends a contact with these values unless the depth is below 0.
void add_contact(int id, const vec3 &point, const vec3 &normal, float time, float depth,
                 Vector<ShapeContact> &contacts);
// The same, unless a contact from index first on has the same point, normal and time within
// 1e-6 per component (a vertex or an edge that neighbouring triangles report again).
void add_contact_unique(int id, const vec3 &point, const vec3 &normal, float time, float depth,
                        int first, Vector<ShapeContact> &contacts);
