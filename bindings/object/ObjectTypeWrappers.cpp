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
    for (int bone : {bones.x, bones.y, bones.z, bones.w}) {
        if (bone < 0 || bone >= object->getNumBones())
            script_error("ObjectMeshSkinned::setBones(): bad bone number %d\n", bone);
    }
    object->setBones(num, {bones.x, bones.y, bones.z, bones.w}, surface);
}

ivec4 object_mesh_skinned_get_bones(ObjectMeshSkinned *object, int num, int surface) {
    std::array<int, 4> bones = object->getBones(num, surface);
    return ivec4(bones[0], bones[1], bones[2], bones[3]);
}

void object_mesh_skinned_add_mesh_frame(ObjectMeshSkinned *object, ObjectMeshSkinned *mesh,
                                        int frame) {
    if (frame < 0 || frame >= mesh->getNumFrames())
        script_error("ObjectMeshSkinned::addMeshFrame(): bad frame number %d\n", frame);
    object->addMeshFrame(mesh, frame);
}

namespace {

const char *addMeshSurfaceCaller(const ObjectMesh *) {
    return "ObjectMesh::addMeshSurface";
}

const char *addMeshSurfaceCaller(const ObjectMeshSkinned *) {
    return "ObjectMeshSkinned::addMeshSurface";
}

} // namespace

// Both surface numbers are checked before the mesh changes.
template <class T>
void object_add_mesh_surface(T *object, const Variable &surface, T *source, int source_surface) {
    const char *caller = addMeshSurfaceCaller(object);
    if (surface.getType() == Variable::STRING) {
        object_check_surface(caller, source, source_surface);
        object->addMeshSurface(surface.getString().get(), source, source_surface);
    } else {
        int dest = surface.getIntSafe();
        object_check_surface(caller, object, dest);
        object_check_surface(caller, source, source_surface);
        object->addMeshSurface(dest, source, source_surface);
    }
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

// Every sample holds a height and a hole once it is read or edited.
int object_terrain_create(ObjectTerrain *terrain, int size_x, int size_y, float step,
                          float height) {
    script_check_size("ObjectTerrain::create()", (long long)size_x * size_y,
                      sizeof(float) + sizeof(unsigned char));
    return terrain->create(size_x, size_y, step, height);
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

// The names a terrain query reports under: the wrapper's for a value of no form, the row's
// (as setHeight's) for a sample outside the terrain.
struct TerrainQueryNames {
    const char *wrapper;
    const char *row;
};

// The sample form for an int x, the position form for a float x. Samples are the terrain's,
// as setHeight and setHole take them; positions outside the terrain answer as empty ground.
template <class R>
R terrain_query(const TerrainQueryNames &names, ObjectTerrain *terrain, const Variable &x,
                const Variable &y, R (ObjectTerrain::*samples)(int, int),
                R (ObjectTerrain::*position)(float, float)) {
    if (x.getType() == Variable::INT) {
        int sx = x.getInt(), sy = y.getIntSafe();
        if (sx < 0 || sx >= terrain->getSizeX())
            script_error("%s(): bad sample x %d\n", names.row, sx);
        if (sy < 0 || sy >= terrain->getSizeY())
            script_error("%s(): bad sample y %d\n", names.row, sy);
        return (terrain->*samples)(sx, sy);
    }
    if (x.getType() == Variable::FLOAT)
        return (terrain->*position)(x.getFloat(), y.getFloatSafe());
    String type;
    x.getTypeName(type);
    script_error("%s(): unknown type of argument (%s)\n", names.wrapper, type.get());
}

} // namespace

float object_terrain_get_height(ObjectTerrain *terrain, const Variable &x, const Variable &y) {
    return terrain_query<float>({"object_terrain_get_height", "ObjectTerrain::getHeight"}, terrain,
                                x, y, &ObjectTerrain::getHeight, &ObjectTerrain::getHeight);
}

int object_terrain_get_hole(ObjectTerrain *terrain, const Variable &x, const Variable &y) {
    return terrain_query<int>({"object_terrain_get_hole", "ObjectTerrain::getHole"}, terrain, x, y,
                              &ObjectTerrain::getHole, &ObjectTerrain::getHole);
}

vec3 object_terrain_get_normal(ObjectTerrain *terrain, const Variable &x, const Variable &y) {
    return terrain_query<vec3>({"object_terrain_get_normal", "ObjectTerrain::getNormal"}, terrain,
                               x, y, &ObjectTerrain::getNormal, &ObjectTerrain::getNormal);
}
