/* The Object rows that scripts reach through wrappers: the body, the surface parent, materials
 * and properties by surface number or name pattern, their states, textures and parameters by
 * name, the detailed intersections and the bounds of a surface.
 *
 * Materials and properties: a surface holds a shared library item or a copy of its own that
 * inherits from one (Object::getMaterialInherit). A setter by name works on the surface's copy,
 * made on first use, so the shared item never changes; once the copy overrides nothing any more
 * the surface takes the shared item again, so setting a value back returns the surface to the
 * shared material. A name that the copy lacks is a script error after the copy was made: the
 * empty copy stays until the surface's item is set again. Getters read the current item and
 * make no copy.
 *
 * Property parameters take a value of the parameter's own type only (an int for int, toggle
 * and switch parameters, a float, a double, a string, a vec4 for colour and vec4 parameters, a
 * vec3): nothing is converted.
 *
 * Rules of use: the object is never null (the binding refuses a null object); the rows check
 * the surface numbers, the points and the parameter values before a wrapper runs, except the
 * surface of setMaterial and setProperty, which may also be a name pattern and is checked here.
 */

#pragma once

#include "bindings/world/NodeWrappers.h"
#include "math/Vec4.h"
#include "script/Variable.h"

class Body;
class BodyRigid;
class Object;
template <class Type>
class Vector;

// A surface number that no row could check (its argument is chosen at run time or belongs to
// another object), in the rows' own wording: "Object::setMaterial(): bad surface number 3\n".
void object_check_surface(const char *caller, const Object *object, int surface);

void object_set_body(Object *object, Body *body);
// No body is rigid until the simulation's rigid body class exists.
const BodyRigid *object_get_body_rigid(Object *object);
// A parent is -1 (the object) or another surface of the object.
void object_set_parent(Object *object, int parent, int surface);

void object_set_material(Object *object, const char *material, const Variable &surface);
void object_set_material_state(Object *object, const char *name, int value, int surface);
int object_get_material_state(Object *object, const char *name, int surface);
void object_set_material_texture(Object *object, const char *name, const char *texture,
                                 int surface);
const char *object_get_material_texture(Object *object, const char *name, int surface);
void object_set_material_parameter(Object *object, const char *name, const vec4 &value,
                                   int surface);
vec4 object_get_material_parameter(Object *object, const char *name, int surface);

void object_set_property(Object *object, const char *property, const Variable &surface);
void object_set_property_state(Object *object, const char *name, int value, int surface);
int object_get_property_state(Object *object, const char *name, int surface);
void object_set_property_parameter(Object *object, const char *name, const Variable &value,
                                   int surface);
Variable object_get_property_parameter(Object *object, const char *name, int surface);

// The segment p0 to p1 in object space against one surface. The detailed form empties the
// array first and on a hit fills it with the point, normal, texture coordinates and triangle.
int object_get_intersection(Object *object, const vec3 &p0, const vec3 &p1, int surface);
int object_get_intersection(Object *object, const vec3 &p0, const vec3 &p1, int surface,
                            int result);

// A detailed hit, as the intersection rows put it into a script array already emptied: the
// point, the normal, the texture coordinates and the triangle, in this order.
struct ObjectHit {
    vec3 point;
    vec3 normal;
    vec4 texcoord;
    int triangle = 0;
};
void object_fill_hit(Vector<Variable> &array, const ObjectHit &hit);

// The bounds of a surface: LOCAL reads the type's own (virtual), WORLD the object's record.

template <NodeSpace S>
vec3 object_get_bound_min(Object *object, int surface);
template <NodeSpace S>
vec3 object_get_bound_max(Object *object, int surface);
template <NodeSpace S>
vec3 object_get_bound_center(Object *object, int surface);
template <NodeSpace S>
float object_get_bound_radius(Object *object, int surface);
