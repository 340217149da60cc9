// The object module's twenty type classes, each with its constructors and rows in their
// registration order, and the constants registered between them.

#include "bindings/object/ObjectInterpreter.h"
#include "bindings/object/ObjectTypeWrappers.h"
#include "bindings/world/NodeClassTable.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectBillboards.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectSky.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectTerrainMaterial.h"
#include "objects/ObjectVolumeBox.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/ObjectVolumeSphere.h"
#include "objects/ObjectWater.h"
#include "objects/ObjectWaterMesh.h"
#include "render/resources/Particles.h"
#include "script/ExternVariable.h"

namespace {

const ExternConstantRow meshDynamicConstants[] = {
    {"OBJECT_MESH_DYNAMIC_MODE_POINTS", ObjectMeshDynamic::MODE_POINTS},
    {"OBJECT_MESH_DYNAMIC_MODE_LINES", ObjectMeshDynamic::MODE_LINES},
    {"OBJECT_MESH_DYNAMIC_MODE_TRIANGLES", ObjectMeshDynamic::MODE_TRIANGLES},
};

const ExternConstantRow terrainConstants[] = {
    {"OBJECT_TERRAIN_MATERIAL_NONE", ObjectTerrainMaterial::DETAIL_NONE},
    {"OBJECT_TERRAIN_MATERIAL_OVERLAY", ObjectTerrainMaterial::DETAIL_OVERLAY},
    {"OBJECT_TERRAIN_MATERIAL_OVERLAP", ObjectTerrainMaterial::DETAIL_OVERLAP},
};

const ExternConstantRow particlesConstants[] = {
    {"OBJECT_PARTICLES_TYPE_BILLBOARD", OBJECT_PARTICLES_TYPE_BILLBOARD},
    {"OBJECT_PARTICLES_TYPE_FLAT", OBJECT_PARTICLES_TYPE_FLAT},
    {"OBJECT_PARTICLES_TYPE_POINT", OBJECT_PARTICLES_TYPE_POINT},
    {"OBJECT_PARTICLES_TYPE_LENGTH", OBJECT_PARTICLES_TYPE_LENGTH},
    {"OBJECT_PARTICLES_TYPE_RANDOM", OBJECT_PARTICLES_TYPE_RANDOM},
    {"OBJECT_PARTICLES_TYPE_ROUTE", OBJECT_PARTICLES_TYPE_ROUTE},
    {"OBJECT_PARTICLES_TYPE_CHAIN", OBJECT_PARTICLES_TYPE_CHAIN},
    {"OBJECT_PARTICLES_EMITTER_POINT", OBJECT_PARTICLES_EMITTER_POINT},
    {"OBJECT_PARTICLES_EMITTER_SPHERE", OBJECT_PARTICLES_EMITTER_SPHERE},
    {"OBJECT_PARTICLES_EMITTER_CYLINDER", OBJECT_PARTICLES_EMITTER_CYLINDER},
    {"OBJECT_PARTICLES_EMITTER_BOX", OBJECT_PARTICLES_EMITTER_BOX},
    {"OBJECT_PARTICLES_EMITTER_RANDOM", OBJECT_PARTICLES_EMITTER_RANDOM},
    {"OBJECT_PARTICLES_EMITTER_SPARK", OBJECT_PARTICLES_EMITTER_SPARK},
    {"OBJECT_PARTICLES_DEFLECTOR_REFLECTOR", OBJECT_PARTICLES_DEFLECTOR_REFLECTOR},
    {"OBJECT_PARTICLES_DEFLECTOR_CLIPPER", OBJECT_PARTICLES_DEFLECTOR_CLIPPER},
};

// A mesh file and whether the object takes an entry of the cache of its own.
template <class T>
void meshConstructorRows(ExternClass<T> *table) {
    table->template addConstructor<const char *, int>(",0");
}

// The source mesh of a copied surface names an object.
template <class T>
void addMeshSurfaceRow(ExternClass<T> *table) {
    table->addFunction("addMeshSurface", &object_add_mesh_surface<T>, nullptr,
                       ExternCheck::object(2, "mesh"));
}

void objectMeshRows(ExternClass<ObjectMesh> *table) {
    meshConstructorRows(table);
    addMeshSurfaceRow(table);
}

void objectMeshClusterRows(ExternClass<ObjectMeshCluster> *table) {
    nameConstructorRows(table);
    table->addFunction("createMeshes", &object_mesh_cluster_create_meshes, "[]");
}

void objectMeshSkinnedRows(ExternClass<ObjectMeshSkinned> *table) {
    meshConstructorRows(table);
    addMeshSurfaceRow(table);
}

void objectMeshDynamicRows(ExternClass<ObjectMeshDynamic> *table) {
    table->addConstructor(&object_mesh_dynamic_new, "0");
}

// The column and row of a terrain surface.
template <class F>
void terrainTileRow(ExternClass<ObjectTerrain> *table, const char *name, F function) {
    table->addFunction(name, function, nullptr,
                       ExternCheck::index(1, "surface x", &ObjectTerrain::getSurfacesX),
                       ExternCheck::index(2, "surface y", &ObjectTerrain::getSurfacesY));
}

void objectTerrainRows(ExternClass<ObjectTerrain> *table) {
    defaultAndNameConstructorRows(table);
    table->addFunction("getIntersection", &object_terrain_get_intersection, ",,,,[]",
                       ExternCheck::finite());
    table->addFunction("getHeight", &object_terrain_get_height);
    table->addFunction("getHole", &object_terrain_get_hole);
    table->addFunction("getNormal", &object_terrain_get_normal);
    terrainTileRow(table, "getSurfaceBoundMin", &ObjectTerrain::getSurfaceBoundMin);
    terrainTileRow(table, "getSurfaceBoundMax", &ObjectTerrain::getSurfaceBoundMax);
    terrainTileRow(table, "getSurfaceBoundCenter", &ObjectTerrain::getSurfaceBoundCenter);
    terrainTileRow(table, "getSurfaceBoundRadius", &ObjectTerrain::getSurfaceBoundRadius);
}

// Sizes and distances are finite.
template <class T, class... A>
void finiteConstructorRows(ExternClass<T> *table) {
    table->template addConstructor<A...>(nullptr, ExternCheck::finite());
}

void objectGuiRows(ExternClass<ObjectGui> *table) {
    table->template addConstructor<float, float, const char *>(",,0", ExternCheck::finite());
}

void objectGuiMeshRows(ExternClass<ObjectGuiMesh> *table) {
    table->template addConstructor<const char *, const char *>(",0");
}

} // namespace

void ObjectInterpreter::add_type_classes(Interpreter *interpreter, ExternClassBase *object) {
    addNodeClass(interpreter, object, "ObjectDummy", &defaultConstructorRows<ObjectDummy>);
    addNodeClass(interpreter, object, "ObjectMesh", &objectMeshRows);
    addNodeClass(interpreter, object, "ObjectMeshCluster", &objectMeshClusterRows);
    addNodeClass(interpreter, object, "ObjectMeshClutter", &nameConstructorRows<ObjectMeshClutter>);
    addNodeClass(interpreter, object, "ObjectMeshSkinned", &objectMeshSkinnedRows);
    addExternConstants(interpreter, meshDynamicConstants);
    addNodeClass(interpreter, object, "ObjectMeshDynamic", &objectMeshDynamicRows);
    addExternConstants(interpreter, terrainConstants);
    addNodeClass(interpreter, object, "ObjectTerrain", &objectTerrainRows);
    addNodeClass(interpreter, object, "ObjectGrass", &defaultConstructorRows<ObjectGrass>);
    addExternConstants(interpreter, particlesConstants);
    addNodeClass(interpreter, object, "ObjectParticles", &defaultConstructorRows<ObjectParticles>);
    addNodeClass(interpreter, object, "ObjectBillboard",
                 &finiteConstructorRows<ObjectBillboard, float, float>);
    addNodeClass(interpreter, object, "ObjectBillboards",
                 &defaultConstructorRows<ObjectBillboards>);
    addNodeClass(interpreter, object, "ObjectVolumeBox", &sizeConstructorRows<ObjectVolumeBox>);
    addNodeClass(interpreter, object, "ObjectVolumeSphere",
                 &sizeConstructorRows<ObjectVolumeSphere>);
    addNodeClass(interpreter, object, "ObjectVolumeProj",
                 &finiteConstructorRows<ObjectVolumeProj, float, float, float>);
    addNodeClass(interpreter, object, "ObjectVolumeOmni",
                 &finiteConstructorRows<ObjectVolumeOmni, float, float, float>);
    addNodeClass(interpreter, object, "ObjectGui", &objectGuiRows);
    addNodeClass(interpreter, object, "ObjectGuiMesh", &objectGuiMeshRows);
    addNodeClass(interpreter, object, "ObjectWater", &defaultConstructorRows<ObjectWater>);
    addNodeClass(interpreter, object, "ObjectWaterMesh",
                 &defaultAndNameConstructorRows<ObjectWaterMesh>);
    addNodeClass(interpreter, object, "ObjectSky", &defaultConstructorRows<ObjectSky>);
}
