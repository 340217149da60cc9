// The object module's classes of the types that carry meshes or a terrain (or nothing at all),
// each with its constructors and rows in their registration order, and the constants registered
// between them. The scenery classes that follow them are ObjectSceneryClasses.cpp's.

#include "bindings/object/ObjectInterpreter.h"
#include "bindings/object/ObjectRows.h"
#include "bindings/object/ObjectTypeWrappers.h"
#include "bindings/world/NodeClassTable.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectTerrainMaterial.h"
#include "script/ExternVariable.h"

#include <type_traits>

namespace {

// Fills the script tables of the dummy, mesh, cluster, clutter, skinned, dynamic mesh and terrain
// classes, and registers the mode and detail constants. add_mesh_classes passes one row function
// per class to addNodeClass; the larger ones split their rows into groups called in registration
// order. Checks are specs that name an argument by position and take their limit from a counting
// member of the object, so limits follow its state at each call. Static mesh and skinned mesh
// share templates for geometry rows, and most terrain material rows go through an adapter that
// forwards to the terrain's ObjectTerrainMaterial.
const ExternConstantRow meshDynamicConstants[] = {
    {"OBJECT_MESH_DYNAMIC_MODE_POINTS", ObjectMeshDynamic::MODE_POINTS},
    {"OBJECT_MESH_DYNAMIC_MODE_LINES", ObjectMeshDynamic::MODE_LINES},
    {"OBJECT_MESH_DYNAMIC_MODE_TRIANGLES", ObjectMeshDynamic::MODE_TRIANGLES},
};

// These are the values setMaterialDetail accepts. That row checks against NUM_DETAILS and not
// against this table, so a new detail mode needs both an entry here and a count that includes it.
const ExternConstantRow terrainConstants[] = {
    {"OBJECT_TERRAIN_MATERIAL_NONE", ObjectTerrainMaterial::DETAIL_NONE},
    {"OBJECT_TERRAIN_MATERIAL_OVERLAY", ObjectTerrainMaterial::DETAIL_OVERLAY},
    {"OBJECT_TERRAIN_MATERIAL_OVERLAP", ObjectTerrainMaterial::DETAIL_OVERLAP},
};


// A mesh file and whether the object takes an entry of the cache of its own.
template <class T>
void meshConstructorRows(ExternClass<T> *table) {
    // The first slot is empty and so required, the second defaults to 0: a script that passes only
    // the mesh name calls the constructor with 0 as the int. ObjectMesh and ObjectMeshSkinned
    // share this row.
    table->template addConstructor<const char *, int>(",0");
}

// The source mesh of a copied surface names an object.
template <class T>
void addMeshSurfaceRow(ExternClass<T> *table) {
    // The row calls a free function that takes the place of a method. Argument positions count
    // what the script passes, without the object the row is called on, so 2 is the second script
    // argument.
    table->addFunction("addMeshSurface", &object_add_mesh_surface<T>, nullptr,
                       ExternCheck::object(2, "mesh"));
}

// Only a constructor and a typed clone: whatever else a script does with a dummy comes from the
// rows of Object and Node.
void objectDummyRows(ExternClass<ObjectDummy> *table) {
    defaultConstructorRows(table);
    table->addFunction("clone", &nodeCloneAs<ObjectDummy>);
}

// The numbered arguments of a mesh object's per-surface geometry rows: the surface, then a
// vertex or index of it, each against the count the object keeps. (The members check them
// too, for C++ callers, with a log line; a script gets the row's error first.)
template <class T>
struct MeshNumbers {
    // The spec is typed on Object, since getNumSurfaces is its member, while the two below are
    // typed on T, whose vertex and index counts they ask. The parameter is the position of the
    // surface argument, which differs between getters and setters.
    static ExternCheckSpec<Object> surface(int arg) {
        return ExternCheck::index(arg, "surface number", &Object::getNumSurfaces);
    }
    // The second parameter is the position of the surface argument, not a surface number. The
    // limit is getNumVertex called with the value found there, so a number valid on one surface
    // may be refused on another.
    static ExternCheckSpec<T> vertex(int arg, int surface) {
        return ExternCheck::index(arg, "vertex number", &T::getNumVertex, surface);
    }
    static ExternCheckSpec<T> index(int arg, int surface) {
        return ExternCheck::index(arg, "index number", &T::getNumIndices, surface);
    }
};

// A vertex row of a mesh object: (num, surface) for a getter, (num, value, surface) for a
// setter, whose value is finite.
template <class T, class F>
void meshVertexRow(ExternClass<T> *table, const char *name, F function) {
    using N = MeshNumbers<T>;
    // The argument count alone tells getter from setter, and with it where the surface stands:
    // second in a getter, third in a setter. A member with another argument order must not go
    // through this helper, as its checks would look at the wrong arguments.
    constexpr int num_args = MethodSignatureOf<T, F>::Signature::num_args;
    if constexpr (num_args == 2) {
        // The surface spec comes first because the vertex limit is read from that surface. For
        // getVertex(4, 0), surface 0 must exist, and then 4 must be below getNumVertex(0).
        table->addFunction(name, function, nullptr, N::surface(2), N::vertex(1, 2));
    } else {
        // For setVertex(4, v, 0) the surface is argument 3 and the vertex number argument 1; the
        // value between them is covered by the finite check, which keeps NaN and infinity out of
        // the vertex data.
        table->addFunction(name, function, nullptr, N::surface(3), N::vertex(1, 3),
                           ExternCheck::finite());
    }
}

// Used by the static and the skinned mesh. Indices are left to meshIndexRows, because the skinned
// class has its weight and bone rows between the two groups.
template <class T>
void meshGeometryRows(ExternClass<T> *table) {
    // Here the surface is the single argument, so its spec looks at position 1.
    table->addFunction("getNumVertex", &T::getNumVertex, nullptr, MeshNumbers<T>::surface(1));
    meshVertexRow(table, "setVertex", &T::setVertex);
    meshVertexRow(table, "getVertex", &T::getVertex);
    meshVertexRow(table, "setNormal", &T::setNormal);
    meshVertexRow(table, "getNormal", &T::getNormal);
    meshVertexRow(table, "setTangent", &T::setTangent);
    meshVertexRow(table, "getTangent", &T::getTangent);
    meshVertexRow(table, "setTexCoord", &T::setTexCoord);
    meshVertexRow(table, "getTexCoord", &T::getTexCoord);
}

// An index names a vertex of its surface.
template <class T>
void meshIndexRows(ExternClass<T> *table) {
    using N = MeshNumbers<T>;
    table->addFunction("getNumIndices", &T::getNumIndices, nullptr, N::surface(1));
    // Three limits for three arguments: the surface must exist, the index number must be below the
    // surface's index count, and the value must be below its vertex count. On a surface with 8
    // vertices and 36 indices, setIndex(35, 7, 0) passes, while setIndex(35, 8, 0) and
    // setIndex(36, 7, 0) are refused.
    table->addFunction("setIndex", &T::setIndex, nullptr, N::surface(3), N::index(1, 3),
                       ExternCheck::index(2, "index", &T::getNumVertex, 3));
    table->addFunction("getIndex", &T::getIndex, nullptr, N::surface(2), N::index(1, 2));
}

// The name, file and surface rows come before the geometry, and the clone comes last. Without its
// own clone row the class would show Object's, and a script would get the copy typed as Object.
void objectMeshRows(ExternClass<ObjectMesh> *table) {
    meshConstructorRows(table);
    table->addFunction("getMeshName", &ObjectMesh::getMeshName);
    table->addFunction("save", &ObjectMesh::save);
    addMeshSurfaceRow(table);
    meshGeometryRows(table);
    meshIndexRows(table);
    table->addFunction("clone", &nodeCloneAs<ObjectMesh>);
}

// Distances and radii are finite; the members hold them at 0 and above.
void objectMeshClusterRows(ExternClass<ObjectMeshCluster> *table) {
    using C = ObjectMeshCluster;
    nameConstructorRows(table);
    table->addFunction("getMeshName", &C::getMeshName);
    pairRows(table, "VisibleDistance", &C::setVisibleDistance, &C::getVisibleDistance);
    pairRows(table, "FadeDistance", &C::setFadeDistance, &C::getFadeDistance);
    pairRows(table, "ShadowRadius", &C::setShadowRadius, &C::getShadowRadius);
    table->addFunction("getNumMeshes", &C::getNumMeshes);
    // The limit is the number of meshes now in the cluster, so after clearMeshes each number is
    // refused until meshes are created again.
    table->addFunction("getMeshTransform", &C::getMeshTransform, nullptr,
                       ExternCheck::index(1, "mesh", &C::getNumMeshes));
    // The argument may be left out, in which case the script's "[]" default stands in for it. The
    // row goes through a free function, which receives the cluster as its first parameter.
    table->addFunction("createMeshes", &object_mesh_cluster_create_meshes, "[]");
    table->addFunction("clearMeshes", &C::clearMeshes);
    table->addFunction("clone", &nodeCloneAs<C>);
}

using Clutter = ObjectMeshClutter;

// Where the clutter places its meshes and how it scales and turns them.
void clutterPlacementRows(ExternClass<Clutter> *table) {
    // The setters and getters work on one value each; the four quantities after them have a mean
    // and a spread and so add three rows apiece. Six pairs and four spreads make 24 rows.
    pairRows(table, "SizeX", &Clutter::setSizeX, &Clutter::getSizeX);
    pairRows(table, "SizeY", &Clutter::setSizeY, &Clutter::getSizeY);
    pairRows(table, "Step", &Clutter::setStep, &Clutter::getStep);
    pairRows(table, "Density", &Clutter::setDensity, &Clutter::getDensity);
    pairRows(table, "Threshold", &Clutter::setThreshold, &Clutter::getThreshold);
    pairRows(table, "Angle", &Clutter::setAngle, &Clutter::getAngle);
    spreadRows(table, "MinScale", &Clutter::setMinScale, &Clutter::getMinScaleMean,
               &Clutter::getMinScaleSpread);
    spreadRows(table, "MaxScale", &Clutter::setMaxScale, &Clutter::getMaxScaleMean,
               &Clutter::getMaxScaleSpread);
    spreadRows(table, "Offset", &Clutter::setOffset, &Clutter::getOffsetMean,
               &Clutter::getOffsetSpread);
    spreadRows(table, "Rotation", &Clutter::setRotation, &Clutter::getRotationMean,
               &Clutter::getRotationSpread);
}

// Placement is a group of its own called in the middle, because its rows stand between the seed
// and the mask image in the registration order.
void objectMeshClutterRows(ExternClass<Clutter> *table) {
    nameConstructorRows(table);
    table->addFunction("getMeshName", &Clutter::getMeshName);
    pairRows(table, "Orientation", &Clutter::setOrientation, &Clutter::getOrientation);
    // Only the getter is cast, because only its name is overloaded here; the setter's type can be
    // deduced as it stands.
    pairRows(table, "Intersection", &Clutter::setIntersection,
             static_cast<int (Clutter::*)() const>(&Clutter::getIntersection));
    pairRows(table, "VisibleDistance", &Clutter::setVisibleDistance,
             &Clutter::getVisibleDistance);
    pairRows(table, "FadeDistance", &Clutter::setFadeDistance, &Clutter::getFadeDistance);
    pairRows(table, "ShadowRadius", &Clutter::setShadowRadius, &Clutter::getShadowRadius);
    pairRows(table, "SpawnRate", &Clutter::setSpawnRate, &Clutter::getSpawnRate);
    pairRows(table, "Seed", &Clutter::setSeed, &Clutter::getSeed);
    clutterPlacementRows(table);
    // The cast selects the overload that takes one image by reference. A reference has to be bound
    // to an existing object, so the spec makes sure argument 1 is one before the call; the getter
    // below fills its image and needs the same.
    table->addFunction("setMaskImage",
                       static_cast<int (Clutter::*)(const Image &)>(&Clutter::setMaskImage),
                       nullptr, ExternCheck::object(1, "image"));
    table->addFunction("getMaskImage",
                       static_cast<int (Clutter::*)(Image &)>(&Clutter::getMaskImage), nullptr,
                       ExternCheck::object(1, "image"));
    // Chosen by cast among overloads again, this time the one that takes just the name.
    table->addFunction("setMaskImageName",
                       static_cast<void (Clutter::*)(const char *)>(&Clutter::setMaskImageName));
    table->addFunction("getMaskImageName", &Clutter::getMaskImageName);
    pairRows(table, "MaskFlipX", &Clutter::setMaskFlipX, &Clutter::getMaskFlipX);
    pairRows(table, "MaskFlipY", &Clutter::setMaskFlipY, &Clutter::getMaskFlipY);
    table->addFunction("clone", &nodeCloneAs<Clutter>);
}

using Skinned = ObjectMeshSkinned;

// The numbered arguments of the skinned rows, against the counts the object keeps.
ExternCheckSpec<Skinned> layer(int arg) {
    // The position is a parameter because a layer is argument 1 in removeLayer but argument 2 in
    // setBuffer. The spec it returns can be widened by the caller with orNone, as the buffer rows
    // do.
    return ExternCheck::index(arg, "layer number", &Skinned::getNumLayers);
}
ExternCheckSpec<Skinned> buffer(int arg) {
    // Rows that combine buffers call this once per buffer argument, so lerpBuffer checks positions
    // 1, 2 and 3 separately. Nothing here requires the numbers to differ from one another.
    return ExternCheck::index(arg, "buffer number", &Skinned::getNumBuffers);
}
ExternCheckSpec<Skinned> bone(int arg) {
    // The bone is argument 1 in most rows and argument 2 where a buffer number comes first. The
    // limit is the object's bone count.
    return ExternCheck::index(arg, "bone number", &Skinned::getNumBones);
}

// The skinned geometry rows: ObjectMesh's with the weights and bones between them; the member
// holds a weight count to 0..4.
void skinnedGeometryRows(ExternClass<Skinned> *table) {
    using N = MeshNumbers<Skinned>;
    meshGeometryRows(table);
    // Added directly, since meshVertexRow would attach the finite check to a row of three
    // arguments, and the value here is a count. The positions are the usual ones of a setter:
    // vertex number first, surface third.
    table->addFunction("setNumWeights", &Skinned::setNumWeights, nullptr, N::surface(3),
                       N::vertex(1, 3));
    meshVertexRow(table, "getNumWeights", &Skinned::getNumWeights);
    meshVertexRow(table, "setWeights", &Skinned::setWeights);
    meshVertexRow(table, "getWeights", &Skinned::getWeights);
    // The bones go through free functions instead of members. meshVertexRow accepts them because
    // the signature it inspects leaves out the object, so the counts are still 3 for the setter
    // and 2 for the getter.
    meshVertexRow(table, "setBones", &object_mesh_skinned_set_bones);
    meshVertexRow(table, "getBones", &object_mesh_skinned_get_bones);
    meshIndexRows(table);
}

// Time and speed are the two floating values a script can set here, and both must be finite. The
// rows address the object as a whole, so no number checks are needed.
void skinnedPlaybackRows(ExternClass<Skinned> *table) {
    table->addFunction("setLoop", &Skinned::setLoop);
    table->addFunction("getLoop", &Skinned::getLoop);
    table->addFunction("setControlled", &Skinned::setControlled);
    table->addFunction("isControlled", &Skinned::isControlled);
    table->addFunction("setTime", &Skinned::setTime, nullptr, ExternCheck::finite());
    table->addFunction("getTime", &Skinned::getTime);
    table->addFunction("setSpeed", &Skinned::setSpeed, nullptr, ExternCheck::finite());
    table->addFunction("getSpeed", &Skinned::getSpeed);
    table->addFunction("play", &Skinned::play);
    table->addFunction("stop", &Skinned::stop);
    table->addFunction("isPlaying", &Skinned::isPlaying);
    table->addFunction("isStopped", &Skinned::isStopped);
}

// Layers and buffers: the members check their numbers; a script's count is one the machine
// can hold.
void skinnedLayerRows(ExternClass<Skinned> *table) {
    table->addFunction("addLayer", &Skinned::addLayer);
    table->addFunction("removeLayer", &Skinned::removeLayer, nullptr, layer(1));
    // Here the argument is a new total and not the number of an existing layer, so the layer spec
    // would be wrong: it would refuse any growth. The count is judged with the size of one mat4
    // per layer.
    table->addFunction("setNumLayers", &Skinned::setNumLayers, nullptr,
                       ExternCheck::count(1, "layer", sizeof(mat4)));
    table->addFunction("getNumLayers", &Skinned::getNumLayers);
    table->addFunction("setLayer", &Skinned::setLayer, nullptr, layer(1));
    table->addFunction("getLayer", &Skinned::getLayer);
    table->addFunction("setWeight", &Skinned::setWeight, nullptr, ExternCheck::finite());
    table->addFunction("getWeight", &Skinned::getWeight);
}

void skinnedBufferRows(ExternClass<Skinned> *table) {
    table->addFunction("addBuffer", &Skinned::addBuffer);
    table->addFunction("removeBuffer", &Skinned::removeBuffer, nullptr, buffer(1));
    table->addFunction("setNumBuffers", &Skinned::setNumBuffers, nullptr,
                       ExternCheck::count(1, "buffer", sizeof(mat4)));
    table->addFunction("getNumBuffers", &Skinned::getNumBuffers);
    // The layer may be left out and is then -1. orNone lets that value through beside the real
    // layer numbers; without it the row's own default would be refused. With 2 layers,
    // setBuffer(0), setBuffer(0, 0) and setBuffer(0, 1) pass the layer check and setBuffer(0, 2)
    // does not.
    table->addFunction("setBuffer", &Skinned::setBuffer, ",-1", buffer(1), layer(2).orNone());
    table->addFunction("getBuffer", &Skinned::getBuffer, ",-1", buffer(1), layer(2).orNone());
    table->addFunction("clearBuffer", &Skinned::clearBuffer, nullptr, buffer(1));
    table->addFunction("copyBuffer", &Skinned::copyBuffer, nullptr, buffer(1), buffer(2));
    table->addFunction("inverseBuffer", &Skinned::inverseBuffer, nullptr, buffer(1), buffer(2));
    // Each of the three buffers must exist before the blend runs, and the floating weight must be
    // finite, since one NaN would spread into the blended transforms.
    table->addFunction("lerpBuffer", &Skinned::lerpBuffer, nullptr, ExternCheck::finite(),
                       buffer(1), buffer(2), buffer(3));
    // The first three slots are required and the fourth defaults to 1.0f, so mulBuffer(0, 1, 2)
    // needs at least 3 buffers and runs with a factor of 1. A factor the script does give has to
    // be finite.
    table->addFunction("mulBuffer", &Skinned::mulBuffer, ",,,1.0f", ExternCheck::finite(),
                       buffer(1), buffer(2), buffer(3));
}

void skinnedAnimationRows(ExternClass<Skinned> *table) {
    table->addFunction("setAnimation", &Skinned::setAnimation);
    table->addFunction("getAnimation", &Skinned::getAnimation);
    // orNone admits the value for no animation as well as the numbers from 0 up to one below
    // getNumAnimations, so that a script can pass on "none" without an error.
    table->addFunction(
        "setAnimationID", &Skinned::setAnimationID, nullptr,
        ExternCheck::index(1, "animation number", &Skinned::getNumAnimations).orNone());
    table->addFunction("getAnimationID", &Skinned::getAnimationID);
    table->addFunction("getNumFrames", &Skinned::getNumFrames);
    // Only the frame is required; the two arguments after it are -1 when a script leaves them out.
    // The finite check applies to the floating frame, not to those two numbers.
    table->addFunction("setFrame", &Skinned::setFrame, ",-1,-1", ExternCheck::finite());
    table->addFunction("getFrameTime", &Skinned::getFrameTime);
    table->addFunction("getFrameFrom", &Skinned::getFrameFrom);
    table->addFunction("getFrameTo", &Skinned::getFrameTo);
    table->addFunction("getFrame", &Skinned::getFrame);
    table->addFunction("clearFrame", &Skinned::clearFrame);
}

// Bone transforms are finite; bones and buffers are numbers of the object's.
void skinnedBoneRows(ExternClass<Skinned> *table) {
    // One finite spec serves the transform setters below. The getters leave it out, as they take
    // numbers and no floating values.
    auto finite = ExternCheck::finite();
    table->addFunction("getNumBones", &Skinned::getNumBones);
    table->addFunction("findBone", &Skinned::findBone);
    table->addFunction("getBoneName", &Skinned::getBoneName, nullptr, bone(1));
    table->addFunction("getBoneParent", &Skinned::getBoneParent, nullptr, bone(1));
    table->addFunction("getNumBoneChilds", &Skinned::getNumBoneChilds, nullptr, bone(1));
    // The child number is limited by the children of the bone in argument 1, not by the total of
    // bones. If bone 3 has 2 children, getBoneChild(3, 1) passes and getBoneChild(3, 2) is
    // refused. The result is what the member answers for that child.
    table->addFunction("getBoneChild", &Skinned::getBoneChild, nullptr, bone(1),
                       ExternCheck::index(2, "child number", &Skinned::getNumBoneChilds, 1));
    table->addFunction("setBoneTransform", &Skinned::setBoneTransform, nullptr, finite, bone(1));
    table->addFunction("setBoneChildsTransform", &Skinned::setBoneChildsTransform, nullptr,
                       finite, bone(1));
    table->addFunction("getBoneTransform", &Skinned::getBoneTransform, nullptr, bone(1));
    table->addFunction("setWorldBoneTransform", &Skinned::setWorldBoneTransform, nullptr, finite,
                       bone(1));
    table->addFunction("setWorldBoneChildsTransform", &Skinned::setWorldBoneChildsTransform,
                       nullptr, finite, bone(1));
    table->addFunction("getWorldBoneTransform", &Skinned::getWorldBoneTransform, nullptr,
                       bone(1));
    table->addFunction("setFrameBoneTransform", &Skinned::setFrameBoneTransform, nullptr, finite,
                       bone(1));
    table->addFunction("getFrameBoneTransform", &Skinned::getFrameBoneTransform, nullptr,
                       bone(1));
    table->addFunction("isFrameBoneTransform", &Skinned::isFrameBoneTransform, nullptr, bone(1));
    // With a buffer number in front the bone moves to argument 2, so the positions here differ
    // from those of the rows above. Copying a spec list from a frame row would check the buffer
    // number against the bone count.
    table->addFunction("setBufferBoneTransform", &Skinned::setBufferBoneTransform, nullptr,
                       finite, buffer(1), bone(2));
    table->addFunction("getBufferBoneTransform", &Skinned::getBufferBoneTransform, nullptr,
                       buffer(1), bone(2));
    table->addFunction("isBufferBoneTransform", &Skinned::isBufferBoneTransform, nullptr,
                       buffer(1), bone(2));
}

// Starts like ObjectMesh but has addMeshFrame before the surface row. The six groups then follow
// in their fixed order, with the clone at the end.
void objectMeshSkinnedRows(ExternClass<Skinned> *table) {
    meshConstructorRows(table);
    table->addFunction("getMeshName", &Skinned::getMeshName);
    table->addFunction("save", &Skinned::save);
    // The mesh is argument 1 here and argument 2 in addMeshSurface below, hence the different
    // positions in two similar checks.
    table->addFunction("addMeshFrame", &object_mesh_skinned_add_mesh_frame, nullptr,
                       ExternCheck::object(1, "mesh"));
    addMeshSurfaceRow(table);
    skinnedGeometryRows(table);
    skinnedPlaybackRows(table);
    skinnedLayerRows(table);
    skinnedBufferRows(table);
    skinnedAnimationRows(table);
    skinnedBoneRows(table);
    table->addFunction("clone", &nodeCloneAs<Skinned>);
}

void dynamicSurfaceRows(ExternClass<ObjectMeshDynamic> *table) {
    using D = ObjectMeshDynamic;
    // Returns the surface spec for a given position: the mode setter has the surface second, the
    // other rows have it first. The count comes from Object, which the dynamic mesh is built on.
    auto surface = [](int arg) {
        return ExternCheck::index(arg, "surface number", &Object::getNumSurfaces);
    };
    table->addFunction("load", &D::load);
    table->addFunction("save", &D::save);
    table->addFunction("clearSurfaces", &D::clearSurfaces);
    table->addFunction("updateSurfaces", &D::updateSurfaces);
    table->addFunction("addSurface", &D::addSurface);
    table->addFunction("getSurfaceBegin", &D::getSurfaceBegin, nullptr, surface(1));
    table->addFunction("getSurfaceEnd", &D::getSurfaceEnd, nullptr, surface(1));
    // The limit is one above the last mode, because an index spec accepts numbers below its limit.
    // This relies on MODE_TRIANGLES being the highest mode; a mode numbered after it would be
    // refused until the limit is raised.
    table->addFunction("setSurfaceMode", &D::setSurfaceMode, nullptr,
                       ExternCheck::index(1, "mode", D::MODE_TRIANGLES + 1), surface(2));
    table->addFunction("getSurfaceMode", &D::getSurfaceMode, nullptr, surface(1));
}

// One field of the dynamic mesh's vertices: add (to the last vertex added), set and get, by
// vertex number; values are finite.
template <class V, class R>
void dynamicVertexField(ExternClass<ObjectMeshDynamic> *table, const char *field,
                        void (ObjectMeshDynamic::*add)(const V &),
                        void (ObjectMeshDynamic::*set)(int, const V &),
                        R (ObjectMeshDynamic::*get)(int) const) {
    // The getter has its own result type R, so it may return a value or a reference while add and
    // set take a const reference to V. The add row has no vertex number and gets the finite check
    // alone; set checks the number and the value; get checks the number.
    auto finite = ExternCheck::finite();
    auto vertex = ExternCheck::index(1, "vertex number", &ObjectMeshDynamic::getNumVertex);
    // The formatted name is a temporary that ends with the statement. That is enough because the
    // table copies names. The field "Normal" gives addNormal, setNormal and getNormal, in this
    // order.
    table->addFunction(String::format("add%s", field).get(), add, nullptr, finite);
    table->addFunction(String::format("set%s", field).get(), set, nullptr, vertex, finite);
    table->addFunction(String::format("get%s", field).get(), get, nullptr, vertex);
}

// One vertex array: vertex numbers name its vertices; the members check the room left (a
// refusal is logged).
void dynamicVertexRows(ExternClass<ObjectMeshDynamic> *table) {
    using D = ObjectMeshDynamic;
    table->addFunction("clearVertex", &D::clearVertex);
    // A vertex is weighed as four vec4, matching the four fields registered below. With a 16-byte
    // vec4 that is 64 bytes a vertex, so a request for 1000 vertices is judged as 64000 bytes.
    table->addFunction("allocateVertex", &D::allocateVertex, nullptr,
                       ExternCheck::count(1, "vertex", sizeof(vec4) * 4));
    table->addFunction("getNumVertex", &D::getNumVertex);
    // Position comes first among the fields: addVertex makes the vertex that the add rows of the
    // other fields then write to. A script that reverses the calls would put its normal on the
    // previous vertex.
    dynamicVertexField(table, "Vertex", &D::addVertex, &D::setVertex, &D::getVertex);
    dynamicVertexField(table, "TexCoord", &D::addTexCoord, &D::setTexCoord, &D::getTexCoord);
    dynamicVertexField(table, "Normal", &D::addNormal, &D::setNormal, &D::getNormal);
    dynamicVertexField(table, "Tangent", &D::addTangent, &D::setTangent, &D::getTangent);
}

// Indices are 16-bit: a script's value keeps its low 16 bits, and may name a vertex not yet
// added. A pattern adds its corners' vertices and indices; the count is one the machine can
// hold.
void dynamicIndexRows(ExternClass<ObjectMeshDynamic> *table) {
    using D = ObjectMeshDynamic;
    // Weighs one element of a pattern by its corners, each as four vec4 and a two-byte index. With
    // a 16-byte vec4 a corner is 66 bytes, a quad 264 and a triangle 198. The conversion to size_t
    // makes the multiplication run in that type.
    auto pattern = [](const char *word, int corners) {
        return ExternCheck::count(1, word, size_t(corners) * (sizeof(vec4) * 4 + 2));
    };
    // Checks the slot in the index list, not the vertex number stored in it. With 6 indices the
    // slots 0 to 5 can be set or read.
    auto index = ExternCheck::index(1, "index number", &D::getNumIndices);
    table->addFunction("clearIndices", &D::clearIndices);
    table->addFunction("allocateIndices", &D::allocateIndices, nullptr,
                       ExternCheck::count(1, "index", sizeof(unsigned short)));
    table->addFunction("getNumIndices", &D::getNumIndices);
    // Goes through a wrapper that narrows the script's int. A value of 65541, which is 65536 + 5,
    // is stored as 5, so a mesh must keep its vertex numbers below 65536 for its indices to mean
    // what the script wrote.
    table->addFunction("addIndex", &object_mesh_dynamic_add_index);
    table->addFunction("setIndex", &object_mesh_dynamic_set_index, nullptr, index);
    table->addFunction("getIndex", &D::getIndex, nullptr, index);
    // The first word is used in the check's error text and the number is the corners per element:
    // 4 and 3 for separate quads and triangles, 1 for fans, strips and points, whose count is
    // already in vertices.
    table->addFunction("addQuads", &D::addQuads, nullptr, pattern("quad", 4));
    table->addFunction("addTriangles", &D::addTriangles, nullptr, pattern("triangle", 3));
    table->addFunction("addTriangleFan", &D::addTriangleFan, nullptr, pattern("fan vertex", 1));
    table->addFunction("addTriangleStrip", &D::addTriangleStrip, nullptr, pattern("strip vertex", 1));
    table->addFunction("addLineStrip", &D::addLineStrip, nullptr, pattern("line vertex", 1));
    table->addFunction("addPoints", &D::addPoints, nullptr, pattern("point", 1));
}

void objectMeshDynamicRows(ExternClass<ObjectMeshDynamic> *table) {
    using D = ObjectMeshDynamic;
    // Construction goes through a function instead of a constructor template. Its argument
    // defaults to 0, so a script may create the mesh without giving one.
    table->addConstructor(&object_mesh_dynamic_new, "0");
    dynamicSurfaceRows(table);
    dynamicVertexRows(table);
    dynamicIndexRows(table);
    table->addFunction("setBounds", &D::setBounds, nullptr, ExternCheck::finite());
    table->addFunction("updateBounds", &D::updateBounds);
    table->addFunction("updateNormals", &D::updateNormals);
    table->addFunction("updateTangents", &D::updateTangents);
    table->addFunction("updateIndices", &D::updateIndices);
    // flush has more than one overload; the cast takes the one without arguments, which is what
    // lets the row's type be deduced.
    table->addFunction("flush", static_cast<void (D::*)()>(&D::flush));
    table->addFunction("clone", &nodeCloneAs<D>);
}

using Terrain = ObjectTerrain;

// A row of the terrain's materials, answered by its ObjectTerrainMaterial (which checks the
// numbers and coordinates itself).
template <auto M>
struct TerrainMaterialRow;

// Matches a non-const member pointer given as a template value and takes its result and argument
// types apart. As the member is fixed at compile time, each one yields its own plain function and
// no pointer has to be stored with the row.
template <class R, class... A, R (ObjectTerrainMaterial::*M)(A...)>
struct TerrainMaterialRow<M> {
    // The terrain comes first, the way free functions receive the object of a row, and the
    // script's arguments follow unchanged. The material object is fetched at each call, so the row
    // never holds on to one.
    static R call(Terrain *terrain, A... args) {
        return (terrain->getTerrainMaterial()->*M)(args...);
    }
};

// Const members have a different pointer type and do not match the specialization above. Without
// this one the getters would fall back to the primary template, which has no body, and would not
// compile.
template <class R, class... A, R (ObjectTerrainMaterial::*M)(A...) const>
struct TerrainMaterialRow<M> {
    static R call(Terrain *terrain, A... args) {
        return (terrain->getTerrainMaterial()->*M)(args...);
    }
};

// The member is a template argument, written materialRow<&M::...>, so that call can be generated
// for it. Specs are evaluated on the Terrain the row belongs to, which is why their limits come
// from Terrain members even though the material object answers the call.
template <auto M, class... Specs>
void materialRow(ExternClass<Terrain> *table, const char *name, const Specs &...specs) {
    if constexpr (sizeof...(Specs) == 0)
        table->addFunction(name, &TerrainMaterialRow<M>::call);
    else
        table->addFunction(name, &TerrainMaterialRow<M>::call, nullptr, specs...);
}

void terrainParameterRows(ExternClass<Terrain> *table) {
    auto finite = ExternCheck::finite();
    table->addFunction("setTerrainName", &Terrain::setTerrainName);
    table->addFunction("getTerrainName", &Terrain::getTerrainName);
    // Two rows share the name create: this one builds the terrain from an image and two floats,
    // the next takes two sizes first. The cast picks this overload, and the image in argument 1 is
    // checked because the member takes it by reference.
    table->addFunction("create", static_cast<int (Terrain::*)(const Image &, float, float)>(
                                     &Terrain::create),
                       nullptr, finite, ExternCheck::object(1, "image"));
    table->addFunction("create", &object_terrain_create, nullptr, finite,
                       ExternCheck::count(1, "size x", 0), ExternCheck::count(2, "size y", 0));
    table->addFunction("load", &Terrain::load);
    table->addFunction("save", &Terrain::save);
    table->addFunction("isLoaded", &Terrain::isLoaded);
    table->addFunction("getSizeX", &Terrain::getSizeX);
    table->addFunction("getSizeY", &Terrain::getSizeY);
    table->addFunction("getStep", &Terrain::getStep);
    // The cast picks the version without arguments. The row for the height at a sample is added
    // later under the same name; the two live side by side because they take different numbers of
    // arguments.
    table->addFunction("getHeight", static_cast<float (Terrain::*)() const>(&Terrain::getHeight));
    table->addFunction("getSurfacesX", &Terrain::getSurfacesX);
    table->addFunction("getSurfacesY", &Terrain::getSurfacesY);
    table->addFunction("setLodDistance", &Terrain::setLodDistance, nullptr, finite);
    table->addFunction("getLodDistance", &Terrain::getLodDistance);
    table->addFunction("setFlatnessThreshold", &Terrain::setFlatnessThreshold);
    table->addFunction("getFlatnessThreshold", &Terrain::getFlatnessThreshold);
    table->addFunction("setVisibleDistance", &Terrain::setVisibleDistance, nullptr, finite);
    table->addFunction("getVisibleDistance", &Terrain::getVisibleDistance);
    table->addFunction("setShadowDistance", &Terrain::setShadowDistance, nullptr, finite);
    table->addFunction("getShadowDistance", &Terrain::getShadowDistance);
    table->addFunction("setShadowRadius", &Terrain::setShadowRadius, nullptr, finite);
    table->addFunction("getShadowRadius", &Terrain::getShadowRadius);
}

// Samples: a single sample is one of the terrain's (the queries' wrappers check theirs); an
// image's window may start anywhere and keeps what lies inside the terrain.
void terrainSampleRows(ExternClass<Terrain> *table) {
    // Four arguments are required and the fifth defaults to "[]". The floating ones have to be
    // finite, as a ray with a NaN in it has no meaningful intersection.
    table->addFunction("getIntersection", &object_terrain_get_intersection, ",,,,[]",
                       ExternCheck::finite());
    // Limits for single samples, read from the terrain at each call. With getSizeX() at 512,
    // sample x runs from 0 to 511. The setters below use both; the image rows do not.
    auto x = ExternCheck::index(1, "sample x", &Terrain::getSizeX);
    auto y = ExternCheck::index(2, "sample y", &Terrain::getSizeY);
    table->addFunction("setHeight", &Terrain::setHeight, nullptr, ExternCheck::finite(), x, y);
    table->addFunction("getHeight", &object_terrain_get_height);
    // The image is argument 3 when writing and argument 5 when reading. It is the one argument
    // checked here, since the window itself is allowed to reach past the terrain.
    table->addFunction("setHeights", &Terrain::setHeights, nullptr, ExternCheck::object(3, "image"));
    table->addFunction("getHeights", &Terrain::getHeights, nullptr,
                       ExternCheck::object(5, "image"));
    table->addFunction("setHole", &Terrain::setHole, nullptr, x, y);
    table->addFunction("getHole", &object_terrain_get_hole);
    table->addFunction("setHoles", &Terrain::setHoles, nullptr, ExternCheck::object(3, "image"));
    table->addFunction("getHoles", &Terrain::getHoles, nullptr, ExternCheck::object(5, "image"));
    table->addFunction("getNormal", &object_terrain_get_normal);
    table->addFunction("getNormals", &Terrain::getNormals, nullptr,
                       ExternCheck::object(5, "image"));
}

// The terrain materials, by number; a detail mode is one of the three constants.
void terrainMaterialRows(ExternClass<Terrain> *table) {
    using M = ObjectTerrainMaterial;
    auto finite = ExternCheck::finite();
    // Shared by the rows that address an existing material. addMaterial and getNumMaterials go
    // without it, so a script can start from a terrain with no materials, where the spec refuses
    // each number.
    auto num = ExternCheck::index(1, "material number", &Terrain::getNumMaterials);
    materialRow<&M::addMaterial>(table, "addMaterial");
    materialRow<&M::removeMaterial>(table, "removeMaterial", num);
    materialRow<&M::getNumMaterials>(table, "getNumMaterials");
    materialRow<&M::setMaterialName>(table, "setMaterialName", num);
    materialRow<&M::getMaterialName>(table, "getMaterialName", num);
    // Two checks in one row: the material must exist and the detail must be below NUM_DETAILS. The
    // constants registered before the class are the names scripts use for these values.
    materialRow<&M::setMaterialDetail>(table, "setMaterialDetail", num,
                                       ExternCheck::index(2, "detail", M::NUM_DETAILS));
    materialRow<&M::getMaterialDetail>(table, "getMaterialDetail", num);
    materialRow<&M::setMaterialTransform>(table, "setMaterialTransform", num, finite);
    materialRow<&M::getMaterialTransform>(table, "getMaterialTransform", num);
    materialRow<&M::setMaterialOverlapValue>(table, "setMaterialOverlapValue", num, finite);
    materialRow<&M::getMaterialOverlapValue>(table, "getMaterialOverlapValue", num);
    materialRow<&M::setMaterialOverlapThreshold>(table, "setMaterialOverlapThreshold", num,
                                                 finite);
    materialRow<&M::getMaterialOverlapThreshold>(table, "getMaterialOverlapThreshold", num);
    materialRow<&M::setMaterialDiffuseTextureName>(table, "setMaterialDiffuseTextureName", num);
    materialRow<&M::getMaterialDiffuseTextureName>(table, "getMaterialDiffuseTextureName", num);
    materialRow<&M::setMaterialDiffuseScale>(table, "setMaterialDiffuseScale", num, finite);
    materialRow<&M::getMaterialDiffuseScale>(table, "getMaterialDiffuseScale", num);
    materialRow<&M::setMaterialNormalTextureName>(table, "setMaterialNormalTextureName", num);
    materialRow<&M::getMaterialNormalTextureName>(table, "getMaterialNormalTextureName", num);
    materialRow<&M::setMaterialNormalScale>(table, "setMaterialNormalScale", num, finite);
    materialRow<&M::getMaterialNormalScale>(table, "getMaterialNormalScale", num);
}

// The terrain surfaces, by column and row of the grid; a surface's list of materials holds
// material numbers, and its entries are numbered by their position in it.
void terrainSurfaceRows(ExternClass<Terrain> *table) {
    using M = ObjectTerrainMaterial;
    // A surface is addressed by two numbers, each with its own limit. On a grid of 4 by 2
    // surfaces, (3, 1) passes, while (1, 3) is refused because of its second number.
    auto x = ExternCheck::index(1, "surface x", &Terrain::getSurfacesX);
    auto y = ExternCheck::index(2, "surface y", &Terrain::getSurfacesY);
    auto image = ExternCheck::object(3, "image");
    // The last two numbers are the positions of the arguments handed to getNumSurfaceMaterials, so
    // the limit is the list length of the surface at x, y. If that surface has 3 materials,
    // positions 0 to 2 pass. The x and y specs come before it for this reason.
    auto position = ExternCheck::index(3, "material position", &Terrain::getNumSurfaceMaterials,
                                       1, 2);
    table->addFunction("setSurfaceEnabled", &Terrain::setSurfaceEnabled, nullptr, x, y);
    table->addFunction("isSurfaceEnabled", &Terrain::isSurfaceEnabled, nullptr, x, y);
    // The flag is checked as an index with limit 2, so a script may pass 0 or 1 and nothing else.
    materialRow<&M::setSurfaceTriplanar>(table, "setSurfaceTriplanar", x, y,
                                         ExternCheck::index(3, "triplanar", 2));
    materialRow<&M::isSurfaceTriplanar>(table, "isSurfaceTriplanar", x, y);
    materialRow<&M::setSurfaceCastShadow>(table, "setSurfaceCastShadow", x, y);
    materialRow<&M::isSurfaceCastShadow>(table, "isSurfaceCastShadow", x, y);
    table->addFunction("setSurfaceFlatnessThreshold", &Terrain::setSurfaceFlatnessThreshold,
                       nullptr, x, y);
    table->addFunction("getSurfaceFlatnessThreshold", &Terrain::getSurfaceFlatnessThreshold,
                       nullptr, x, y);
    materialRow<&M::setSurfaceDiffuseTextureName>(table, "setSurfaceDiffuseTextureName", x, y);
    materialRow<&M::getSurfaceDiffuseTextureName>(table, "getSurfaceDiffuseTextureName", x, y);
    materialRow<&M::setSurfaceDiffuseTextureImage>(table, "setSurfaceDiffuseTextureImage", x, y,
                                                   image);
    materialRow<&M::getSurfaceDiffuseTextureImage>(table, "getSurfaceDiffuseTextureImage", x, y,
                                                   image);
    materialRow<&M::setSurfaceNormalTextureName>(table, "setSurfaceNormalTextureName", x, y);
    materialRow<&M::getSurfaceNormalTextureName>(table, "getSurfaceNormalTextureName", x, y);
    materialRow<&M::setSurfaceNormalTextureImage>(table, "setSurfaceNormalTextureImage", x, y,
                                                  image);
    materialRow<&M::getSurfaceNormalTextureImage>(table, "getSurfaceNormalTextureImage", x, y,
                                                  image);
    materialRow<&M::setSurfaceMaskTextureName>(table, "setSurfaceMaskTextureName", x, y);
    materialRow<&M::getSurfaceMaskTextureName>(table, "getSurfaceMaskTextureName", x, y);
    materialRow<&M::setSurfaceMaskTextureImage>(table, "setSurfaceMaskTextureImage", x, y,
                                                image);
    materialRow<&M::getSurfaceMaskTextureImage>(table, "getSurfaceMaskTextureImage", x, y,
                                                image);
    materialRow<&M::clearSurfaceMaterials>(table, "clearSurfaceMaterials", x, y);
    // Takes a material number, limited by the materials of the whole terrain, while removal and
    // lookup take a position in the surface's list. With 6 materials and a list of 4 and 1, number
    // 5 may be added, and position 0 of the list holds material 4.
    materialRow<&M::addSurfaceMaterial>(
        table, "addSurfaceMaterial", x, y,
        ExternCheck::index(3, "material number", &Terrain::getNumMaterials));
    materialRow<&M::removeSurfaceMaterial>(table, "removeSurfaceMaterial", x, y, position);
    materialRow<&M::getNumSurfaceMaterials>(table, "getNumSurfaceMaterials", x, y);
    materialRow<&M::getSurfaceMaterial>(table, "getSurfaceMaterial", x, y, position);
    table->addFunction("getSurfaceBoundMin", &Terrain::getSurfaceBoundMin, nullptr, x, y);
    table->addFunction("getSurfaceBoundMax", &Terrain::getSurfaceBoundMax, nullptr, x, y);
    table->addFunction("getSurfaceBoundCenter", &Terrain::getSurfaceBoundCenter, nullptr, x, y);
    table->addFunction("getSurfaceBoundRadius", &Terrain::getSurfaceBoundRadius, nullptr, x, y);
}

// The last rows before the clone set and read texture names for the terrain as a whole. They take
// no material or surface number and therefore no specs, which is the branch of materialRow without
// checks.
void objectTerrainRows(ExternClass<Terrain> *table) {
    using M = ObjectTerrainMaterial;
    defaultAndNameConstructorRows(table);
    terrainParameterRows(table);
    terrainSampleRows(table);
    terrainMaterialRows(table);
    terrainSurfaceRows(table);
    materialRow<&M::setDiffuseTextureName>(table, "setDiffuseTextureName");
    materialRow<&M::getDiffuseTextureName>(table, "getDiffuseTextureName");
    materialRow<&M::setNormalTextureName>(table, "setNormalTextureName");
    materialRow<&M::getNormalTextureName>(table, "getNormalTextureName");
    materialRow<&M::setMaskTextureName>(table, "setMaskTextureName");
    materialRow<&M::getMaskTextureName>(table, "getMaskTextureName");
    table->addFunction("clone", &nodeCloneAs<Terrain>);
}

} // namespace

// Runs before add_scenery_classes, with Object's table as the base of each class it adds. A new
// class or constant block placed in the middle would move those after it in the order that saved
// states record.
void ObjectInterpreter::add_mesh_classes(Interpreter *interpreter, ExternClassBase *object) {
    addNodeClass(interpreter, object, "ObjectDummy", &objectDummyRows);
    addNodeClass(interpreter, object, "ObjectMesh", &objectMeshRows);
    addNodeClass(interpreter, object, "ObjectMeshCluster", &objectMeshClusterRows);
    addNodeClass(interpreter, object, "ObjectMeshClutter", &objectMeshClutterRows);
    addNodeClass(interpreter, object, "ObjectMeshSkinned", &objectMeshSkinnedRows);
    // The mode constants are registered before the class that uses them, and the terrain constants
    // below likewise. Both blocks count as entries in the registration order, so they stay where
    // they are.
    addExternConstants(interpreter, meshDynamicConstants);
    addNodeClass(interpreter, object, "ObjectMeshDynamic", &objectMeshDynamicRows);
    addExternConstants(interpreter, terrainConstants);
    addNodeClass(interpreter, object, "ObjectTerrain", &objectTerrainRows);
}
