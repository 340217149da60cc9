/* The rows of the object types that scripts reach through wrappers: the dynamic mesh's
 * constructor, the mesh surfaces copied from another object, the cluster's instances from a
 * script array and the terrain's queries chosen by argument type.
 *
 * - object_mesh_dynamic_add_index and _set_index: indices are 16-bit, so 70000 stores 4464.
 * - object_mesh_dynamic_new: a string makes an object of usage mode 0 and loads that mesh file
 *   into it (the object is made even when the load fails, which is logged); any other value is
 *   the usage mode, converted as an int.
 * - object_add_mesh_surface: a string surface appends a new surface of that name copied from
 *   the source's surface; a number appends the source surface's geometry to that surface. Both
 *   numbers name surfaces of their objects.
 * - object_mesh_skinned_set_bones: each of the four bones is a bone of the mesh.
 * - object_mesh_skinned_add_mesh_frame: the frame is one of the source's current animation; the
 *   row answers nothing (a mesh without a frame to take is logged by the member).
 * - object_mesh_cluster_create_meshes: one instance per matrix of the array, in array order;
 *   every element is a finite mat4, or nothing changes.
 * - object_terrain_create: the sizes are at least 0 (the rows check them) and their samples'
 *   heights and holes fit into the memory the machine has; the terrain refuses the sizes it
 *   cannot take (logged, result 0).
 * - The terrain's getHeight, getHole and getNormal: an int x reads the height samples (y as an
 *   int; both inside the terrain, as setHeight takes them), a float x a position in the
 *   terrain's space (y as a float; outside the terrain they answer 0, no hole, a zero normal);
 *   any other type of x is refused. getIntersection empties its array first and on a hit fills
 *   it like Object's.
 *
 * Rules of use: the object and the source are never null (the rows refuse them); array
 * arguments name arrays of the calling script's interpreter.
 */

#pragma once

#include "math/Vec3.h"
#include "math/Vec4.h"
#include "script/Variable.h"

class ObjectMeshCluster;
class ObjectMeshDynamic;
class ObjectMeshSkinned;
class ObjectTerrain;

ObjectMeshDynamic *object_mesh_dynamic_new(const Variable &value);
// The 16-bit index the script's value gives (its low 16 bits).
void object_mesh_dynamic_add_index(ObjectMeshDynamic *object, unsigned short index);
void object_mesh_dynamic_set_index(ObjectMeshDynamic *object, int num, unsigned short index);

// A vertex's four bones as the script's ivec4.
void object_mesh_skinned_set_bones(ObjectMeshSkinned *object, int num, const ivec4 &bones,
                                   int surface);
ivec4 object_mesh_skinned_get_bones(ObjectMeshSkinned *object, int num, int surface);
void object_mesh_skinned_add_mesh_frame(ObjectMeshSkinned *object, ObjectMeshSkinned *mesh,
                                        int frame);

template <class T>
void object_add_mesh_surface(T *object, const Variable &surface, T *source, int source_surface);

void object_mesh_cluster_create_meshes(ObjectMeshCluster *cluster, int transforms);

// An empty terrain of that many samples, which the machine can hold.
int object_terrain_create(ObjectTerrain *terrain, int size_x, int size_y, float step,
                          float height);
int object_terrain_get_intersection(ObjectTerrain *terrain, const vec3 &p0, const vec3 &p1,
                                    int surface, int holes, int result);
float object_terrain_get_height(ObjectTerrain *terrain, const Variable &x, const Variable &y);
int object_terrain_get_hole(ObjectTerrain *terrain, const Variable &x, const Variable &y);
vec3 object_terrain_get_normal(ObjectTerrain *terrain, const Variable &x, const Variable &y);
