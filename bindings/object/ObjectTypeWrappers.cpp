// The object types' rows through wrappers: the dynamic mesh's constructor, mesh surfaces,
// cluster instances and the terrain's queries.

#include "bindings/object/ObjectTypeWrappers.h"

#include "bindings/object/ObjectWrappers.h"
#include "bindings/world/ScriptArrays.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "script/ScriptError.h"

#include <cmath>

ObjectMeshDynamic *object_mesh_dynamic_new(const Variable &value) {
    if (value.getType() != Variable::STRING)
        return new ObjectMeshDynamic(value.getIntSafe());
    auto *object = new ObjectMeshDynamic(0);
    object->load(value.getString().get());
    return object;
}

void object_mesh_dynamic_add_index(ObjectMeshDynamic *object, unsigned short index) {
    object->addIndex(index);
}

void object_mesh_dynamic_set_index(ObjectMeshDynamic *object, int num, unsigned short index) {
    object->setIndex(num, index);
}

void object_mesh_skinned_set_bones(ObjectMeshSkinned *object, int num, const ivec4 &bones,
                                   int surface) {
    object->setBones(num, {bones.x, bones.y, bones.z, bones.w}, surface);
}

ivec4 object_mesh_skinned_get_bones(ObjectMeshSkinned *object, int num, int surface) {
    std::array<int, 4> bones = object->getBones(num, surface);
    return ivec4(bones[0], bones[1], bones[2], bones[3]);
}

template <class T>
void object_add_mesh_surface(T *object, const Variable &surface, T *source, int source_surface) {
    if (surface.getType() == Variable::STRING)
        object->addMeshSurface(surface.getString().get(), source, source_surface);
    else
        object->addMeshSurface(surface.getIntSafe(), source, source_surface);
}

template void object_add_mesh_surface<ObjectMesh>(ObjectMesh *, const Variable &, ObjectMesh *,
                                                  int);
template void object_add_mesh_surface<ObjectMeshSkinned>(ObjectMeshSkinned *, const Variable &,
                                                         ObjectMeshSkinned *, int);

// Every element is read before the cluster changes.
void object_mesh_cluster_create_meshes(ObjectMeshCluster *cluster, int transforms) {
    VectorStack<mat4, 128> matrices;
    for (const Variable &value : scriptArray(transforms)) {
        const mat4 &m = value.getMat4Safe();
        for (int i = 0; i < 16; i++) {
            if (!std::isfinite(m.mat[i])) {
                script_error("ObjectMeshCluster::createMeshes(): matrix %d is not finite\n",
                             matrices.size());
            }
        }
        matrices.append(m);
    }
    cluster->createMeshes(matrices);
}

int object_terrain_get_intersection(ObjectTerrain *terrain, const vec3 &p0, const vec3 &p1,
                                    int surface, int holes, int result) {
    Vector<Variable> &array = emptyArray(result);
    ObjectHit hit;
    int found = terrain->getIntersection(p0, p1, hit.point, hit.normal, hit.texcoord,
                                         hit.triangle, surface, holes);
    if (found)
        object_fill_hit(array, hit);
    return found;
}

namespace {

// The sample form for an int x, the position form for a float x.
template <class R>
R terrain_query(const char *caller, ObjectTerrain *terrain, const Variable &x, const Variable &y,
                R (ObjectTerrain::*samples)(int, int), R (ObjectTerrain::*position)(float, float)) {
    if (x.getType() == Variable::INT)
        return (terrain->*samples)(x.getInt(), y.getIntSafe());
    if (x.getType() == Variable::FLOAT)
        return (terrain->*position)(x.getFloat(), y.getFloatSafe());
    String type;
    x.getTypeName(type);
    script_error("%s(): unknown type of argument (%s)\n", caller, type.get());
}

} // namespace

float object_terrain_get_height(ObjectTerrain *terrain, const Variable &x, const Variable &y) {
    return terrain_query<float>("object_terrain_get_height", terrain, x, y,
                                &ObjectTerrain::getHeight, &ObjectTerrain::getHeight);
}

int object_terrain_get_hole(ObjectTerrain *terrain, const Variable &x, const Variable &y) {
    return terrain_query<int>("object_terrain_get_hole", terrain, x, y, &ObjectTerrain::getHole,
                              &ObjectTerrain::getHole);
}

vec3 object_terrain_get_normal(ObjectTerrain *terrain, const Variable &x, const Variable &y) {
    return terrain_query<vec3>("object_terrain_get_normal", terrain, x, y,
                               &ObjectTerrain::getNormal, &ObjectTerrain::getNormal);
}
