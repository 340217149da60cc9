/* The physics functions and Body methods that scripts reach through wrappers: the id-or-handle
 * tests of engine.physics, its update-node list and segment query, and the body's object link,
 * transform parts and segment tests.
 *
 * - physics_is_body, physics_is_shape, physics_is_joint: an int is tested as an id, a handle as
 *   a live object of that family (a handle of an unrelated class raises the conversion's error);
 *   any other value raises "physics_is_body(): unknown type of argument (%s)\n" (and the shape
 *   and joint forms) with the value's type name.
 * - physics_add_update_nodes appends the array's nodes in order (the int 0 as null, which the
 *   physics step passes over) to the list that addUpdateNode appends one to.
 * - physics_get_intersection and the array form of body_get_intersection empty their array and,
 *   on a hit, fill it: the point and the normal, then for the world query the surface (-1 off an
 *   object surface) and the shape hit (a handle the engine keeps owning; null on a surface).
 * - Transforms: column 3 is the position. setPosition keeps rotation and scale; setRotation and
 *   setDirection keep the position and drop any scale. setDirection (d, up) makes the columns
 *   X, Y, Z with Z = normalize(-d), X = normalize(cross(up, Z)), Y = normalize(cross(Z, X)), so
 *   the body looks along its -z axis and getDirection gives d back normalized; a direction
 *   parallel to up gives X and Y from zero vectors (the guarded normalisation), not an error.
 *   getRotation is the quaternion of the 3x3 part as it stands.
 * - body_set_object moves the body to the object (null detaches it), which then carries it: the
 *   body takes the object's transform.
 * - The transform, position, rotation and direction setters change nothing while no world is
 *   loaded, as the body's own setters; the script rows warn "Body::setTransform(): world is not
 *   loaded\n" (with their own names) then.
 *
 * Rules of use: the array forms run only while a script of the current interpreter calls in
 * (bindings/world/ScriptArrays.h); the body is never null (the binding refuses a null object).
 */

#pragma once

#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "script/Variable.h"

class Body;
class Object;
class Shape;

int physics_is_body(const Variable &value);
int physics_is_shape(const Variable &value);
int physics_is_joint(const Variable &value);
void physics_add_update_nodes(int nodes);
Object *physics_get_intersection(const vec3 &p0, const vec3 &p1, int mask, int ret);

void body_set_object(Body *body, Object *object);
void body_set_transform(Body *body, const mat4 &transform);
void body_set_preserve_transform(Body *body, const mat4 &transform);
void body_set_velocity_transform(Body *body, const mat4 &transform);
void body_set_position(Body *body, const vec3 &position);
vec3 body_get_position(Body *body);
void body_set_rotation(Body *body, const quat &rotation);
quat body_get_rotation(Body *body);
void body_set_direction(Body *body, const vec3 &direction, const vec3 &up);
vec3 body_get_direction(Body *body);
Shape *body_get_intersection(Body *body, const vec3 &p0, const vec3 &p1, int mask);
Shape *body_get_intersection(Body *body, const vec3 &p0, const vec3 &p1, int mask, int ret);
