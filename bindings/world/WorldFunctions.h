/* The engine.world and engine.editor script functions that wrappers implement.
 *
 * The other functions of the two libraries are members of the engine's World and Editor, bound
 * to the objects that exist when the module registers them. The wrappers reach the World and the
 * Editor when they are called and raise "wrapper(): world is NULL\n" (editor) without one.
 *
 * - world_is_node: an int is tested as a node id, a handle as a live node; any other value
 *   raises "world_is_node(): unknown type of argument (%s)\n".
 * - The volume queries take two values whose types choose a box (vec3, vec3 or dvec3, dvec3), a
 *   sphere (vec3, float or dvec3, double) or a frustum (mat4, mat4 or mat4, dmat4; never for the
 *   collider tree), else raise "wrapper(): unknown type of arguments (%s,%s)\n". They empty the
 *   array ret first and fill it with the found nodes as Node handles or objects as Object
 *   handles, or with the distinct script values the found nodes carry (the Variable forms;
 *   values the script cannot compare count as different); the result is the array's length.
 * - The intersections empty ret and, on a hit, fill it with the point, normal, texture
 *   coordinates (the world's only) and surface, and return what was hit.
 *
 * Rules of use: arrays are given by id, as the "[]" arguments of the rows pass them
 * (bindings/world/ScriptArrays.h).
 */

#pragma once

#include "math/Vec3.h"
#include "script/Variable.h"

class Editor;
class Image;
class Node;
class Object;
class World;

// The engine's World and Editor for the wrapper named caller, which raises "caller(): world is
// NULL\n" (editor) without one.
World *scriptWorld(const char *caller);
Editor *scriptEditor(const char *caller);

int world_is_node(const Variable &value);
void world_add_update_nodes(int nodes);
Object *world_get_intersection(const vec3 &p0, const vec3 &p1, int mask, int ret);
Object *world_get_intersection(const vec3 &p0, const vec3 &p1, int mask, int exclude, int ret);
int world_get_intersection_nodes(const Variable &a, const Variable &b, int type, int ret);
int world_get_intersection_nodes_variable(const Variable &a, const Variable &b, int type, int ret);
int world_get_intersection_objects(const Variable &a, const Variable &b, int ret);
int world_get_intersection_objects_variable(const Variable &a, const Variable &b, int ret);
int world_get_collision_objects(const Variable &a, const Variable &b, int ret);
int world_get_collision_objects_variable(const Variable &a, const Variable &b, int ret);
int world_load_nodes(const char *name, int ret);
int world_save_nodes(const char *name, int nodes);

Node *editor_get_intersection(const vec3 &p0, const vec3 &p1, int ret);
Node *editor_get_intersection(const vec3 &p0, const vec3 &p1, int exclude, int ret);
int editor_render_light_map_direct(Object *object, int surfaces, int blur, int width, int height,
                                   Image &image);
int editor_render_light_map_indirect(Object *object, int surfaces, int samples, float distance,
                                     int width, int height, Image &image);
int editor_save_mesh(const char *name, int nodes);
