// The thirteen world classes of the world module: WorldSector ... WorldExpression, each with its
// constructors and rows in their registration order. Every clone goes through the node's own
// virtual clone and is typed as its class. Sizes, distances, radii, times and frame values a
// script gives must be finite (they become bounds and spline frames), indices name an element,
// images an object. The rows bound through wrappers take node arrays (trigger sets, cluster
// instances), attach trigger callbacks or run expression functions.

#include "bindings/world/NodeClassTable.h"
#include "bindings/world/ScriptArrays.h"
#include "bindings/world/WorldExpressionCall.h"
#include "bindings/world/WorldInterpreter.h"
#include "objects/WorldClutter.h"
#include "world/WorldCluster.h"
#include "world/WorldExpression.h"
#include "world/WorldOccluder.h"
#include "world/WorldOccluderMesh.h"
#include "world/WorldOccluderTerrain.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpacer.h"
#include "world/WorldSwitcher.h"
#include "world/WorldTransform.h"
#include "world/WorldTransformBone.h"
#include "world/WorldTrigger.h"

namespace {

// The trigger's target or exclude set becomes the nodes of the array, each once.
template <void (WorldTrigger::*set)(const Vector<Node *> &)>
void world_trigger_set_nodes(WorldTrigger *trigger, int nodes) {
    // The script's array arrives as an int and readObjects() turns it into node pointers. The list
    // lives only for this call, so the setter must take over its contents and not keep the
    // reference it is given.
    NodeList list;
    readObjects(nodes, list);
    (trigger->*set)(list);
}

// The array becomes the trigger's target or exclude set, in the set's order.
template <const Vector<Node *> &(WorldTrigger::*get)() const>
void world_trigger_get_nodes(WorldTrigger *trigger, int nodes) {
    // The getter returns a reference to the trigger's own vector, which is read in place, so no
    // list is built here. The array is filled through the argument and nothing is returned to the
    // script.
    fillObjects<Node>(nodes, (trigger->*get)());
}

// The cluster's instances become those of the enabled references of the array.
void world_cluster_create_nodes(WorldCluster *cluster, int nodes) {
    // As with the trigger sets, the list is temporary: createNodes() has to finish with it before
    // this function returns.
    NodeList list;
    readObjects(nodes, list);
    cluster->createNodes(list);
}

// Every floating argument of the row.
const ExternCheckSpec<> FINITE = ExternCheck::finite();

void worldSectorRows(ExternClass<WorldSector> *table) {
    sizeConstructorRows(table);
    // FINITE is written once however many floating values the setter takes. A new setter with a
    // floating parameter needs it too, since a row gets no such check unless it is named here.
    table->addFunction("setSize", &WorldSector::setSize, nullptr, FINITE);
    table->addFunction("getSize", &WorldSector::getSize);
    table->addFunction("getNumNodes", &WorldSector::getNumNodes);
    // The check holds a pointer to getNumNodes(), not a number, so the count is asked of the
    // sector at each call and follows later changes. Argument 1 is the first one the script
    // writes. With 3 nodes, 0 to 2 pass and 3 is refused.
    table->addFunction("getNode", &WorldSector::getNode, nullptr,
                       ExternCheck::index(1, "node", &WorldSector::getNumNodes));
    table->addFunction("getNumWorldPortals", &WorldSector::getNumWorldPortals);
    // Portals have a count of their own, so this row must not borrow the node check: a sector with
    // 8 nodes and 2 portals would then let getWorldPortal(5) through.
    table->addFunction("getWorldPortal", &WorldSector::getWorldPortal, nullptr,
                       ExternCheck::index(1, "portal", &WorldSector::getNumWorldPortals));
    table->addFunction("clone", &nodeCloneAs<WorldSector>);
}

void worldPortalRows(ExternClass<WorldPortal> *table) {
    // A portal is built from two floats, so its constructor is spelled out here in place of the
    // shared size rows. A constructor takes the same defaults and checks as a function, and FINITE
    // covers both floats.
    table->addConstructor<float, float>(nullptr, FINITE);
    table->addFunction("setSize", &WorldPortal::setSize, nullptr, FINITE);
    table->addFunction("getWidth", &WorldPortal::getWidth);
    table->addFunction("getHeight", &WorldPortal::getHeight);
    table->addFunction("getNumWorldSectors", &WorldPortal::getNumWorldSectors);
    // The reverse of WorldSector's portal row: here the portal is asked for its sectors, and the
    // index is held against the portal's own sector count.
    table->addFunction("getWorldSector", &WorldPortal::getWorldSector, nullptr,
                       ExternCheck::index(1, "sector", &WorldPortal::getNumWorldSectors));
    table->addFunction("clone", &nodeCloneAs<WorldPortal>);
}

void worldSpacerRows(ExternClass<WorldSpacer> *table) {
    sizeConstructorRows(table);
    table->addFunction("setSpacerMask", &WorldSpacer::setSpacerMask);
    table->addFunction("getSpacerMask", &WorldSpacer::getSpacerMask);
    table->addFunction("setEllipse", &WorldSpacer::setEllipse);
    table->addFunction("isEllipse", &WorldSpacer::isEllipse);
    table->addFunction("setSize", &WorldSpacer::setSize, nullptr, FINITE);
    table->addFunction("getSize", &WorldSpacer::getSize);
    // The attenuation gets the same check as the size, because NaN compares false with everything
    // and would slip through an ordinary range test further in.
    table->addFunction("setAttenuation", &WorldSpacer::setAttenuation, nullptr, FINITE);
    table->addFunction("getAttenuation", &WorldSpacer::getAttenuation);
    table->addFunction("clone", &nodeCloneAs<WorldSpacer>);
}

// The occluder's own heights, typed as the script's Image class; the script may read it but the
// occluder keeps it (the row is marked kept).
Image *world_occluder_terrain_get_heights_image(WorldOccluderTerrain *occluder) {
    // The const_cast is there because the script class is bound to a non-const Image. No copy is
    // made, so a write through this pointer would change the occluder's own image.
    return const_cast<Image *>(occluder->getHeightsImage());
}

void worldTriggerRows(ExternClass<WorldTrigger> *table) {
    sizeConstructorRows(table);
    table->addFunction("setTouch", &WorldTrigger::setTouch);
    table->addFunction("isTouch", &WorldTrigger::isTouch);
    table->addFunction("setSize", &WorldTrigger::setSize, nullptr, FINITE);
    table->addFunction("getSize", &WorldTrigger::getSize);
    // The wrapper is instantiated once per set, with the setter as template argument. Both sets
    // have the same type, so swapping the two setters would still compile and would exchange
    // targets and excludes without any message.
    table->addFunction("setTargetNodes", &world_trigger_set_nodes<&WorldTrigger::setTargetNodes>,
                       "[]");
    // The getter needs "[]" as well, because the script passes in the array that is to be filled.
    table->addFunction("getTargetNodes", &world_trigger_get_nodes<&WorldTrigger::getTargetNodes>,
                       "[]");
    table->addFunction("setExcludeNodes", &world_trigger_set_nodes<&WorldTrigger::setExcludeNodes>,
                       "[]");
    table->addFunction("getExcludeNodes", &world_trigger_get_nodes<&WorldTrigger::getExcludeNodes>,
                       "[]");
    table->addFunction("getNumNodes", &WorldTrigger::getNumNodes);
    // Only the index range is checked, against the count at the time of the call. An index a
    // script remembered from an earlier call may by now be out of range or name another node.
    table->addFunction("getNode", &WorldTrigger::getNode, nullptr,
                       ExternCheck::index(1, "node", &WorldTrigger::getNumNodes));
    table->addFunction("setEnterCallbackName", &WorldTrigger::setEnterCallbackName);
    table->addFunction("getEnterCallbackName", &WorldTrigger::getEnterCallbackName);
    table->addFunction("setLeaveCallbackName", &WorldTrigger::setLeaveCallbackName);
    table->addFunction("getLeaveCallbackName", &WorldTrigger::getLeaveCallbackName);
    // This goes through WorldInterpreter::setEnterCallback(), so the new callback is made for the
    // enter kind, which run_callbacks() and saveState() handle apart from the leave kind. A null
    // name hands the trigger null in place of a callback.
    table->addFunction("setEnterCallback",
                       &trigger_set_callback<WorldTrigger, &WorldInterpreter::setEnterCallback>,
                       ",0,0");
    // The member named here decides the kind: with setEnterCallback in its place the row would
    // still compile, and a leave callback would be set as the enter callback. Both data values may
    // be left out and are then 0.
    table->addFunction("setLeaveCallback",
                       &trigger_set_callback<WorldTrigger, &WorldInterpreter::setLeaveCallback>,
                       ",0,0");
    table->addFunction("clone", &nodeCloneAs<WorldTrigger>);
}

void worldClusterRows(ExternClass<WorldCluster> *table) {
    // References and nodes are counted separately, so there is one check for each and every
    // indexed row must carry the matching one. With 2 references and 50 nodes, getNodeName(10)
    // passes and getReferenceName(10) is refused.
    const auto reference = ExternCheck::index(1, "reference", &WorldCluster::getNumReferences);
    const auto node = ExternCheck::index(1, "node", &WorldCluster::getNumNodes);
    defaultConstructorRows(table);
    table->addFunction("getNumReferences", &WorldCluster::getNumReferences);
    table->addFunction("getReferenceName", &WorldCluster::getReferenceName, nullptr, reference);
    table->addFunction("setVisibleDistance", &WorldCluster::setVisibleDistance, nullptr, FINITE);
    table->addFunction("getVisibleDistance", &WorldCluster::getVisibleDistance);
    table->addFunction("setFadeDistance", &WorldCluster::setFadeDistance, nullptr, FINITE);
    table->addFunction("getFadeDistance", &WorldCluster::getFadeDistance);
    table->addFunction("setShadowRadius", &WorldCluster::setShadowRadius, nullptr, FINITE);
    table->addFunction("getShadowRadius", &WorldCluster::getShadowRadius);
    table->addFunction("getNumNodes", &WorldCluster::getNumNodes);
    table->addFunction("getNodeName", &WorldCluster::getNodeName, nullptr, node);
    // The index here names a node of the cluster, even in getNodeReference(), whose name might
    // suggest the reference check.
    table->addFunction("getNodeTransform", &WorldCluster::getNodeTransform, nullptr, node);
    table->addFunction("getNodeReference", &WorldCluster::getNodeReference, nullptr, node);
    // Bound through the wrapper because the member takes a list of node pointers, while the script
    // hands over an array.
    table->addFunction("createNodes", &world_cluster_create_nodes, "[]");
    table->addFunction("clearNodes", &WorldCluster::clearNodes);
    table->addFunction("clone", &nodeCloneAs<WorldCluster>);
}

void worldClutterReferenceRows(ExternClass<WorldClutter> *table) {
    // The check is built once and shared by the rows below. It stores no clutter and no count, so
    // reusing it is fine: after removeReference() takes one of 3 references away, the next call
    // accepts only 0 and 1.
    const auto reference = ExternCheck::index(1, "reference", &WorldClutter::getNumReferences);
    table->addFunction("addReference", &WorldClutter::addReference);
    table->addFunction("removeReference", &WorldClutter::removeReference, nullptr, reference);
    table->addFunction("getNumReferences", &WorldClutter::getNumReferences);
    table->addFunction("setReferenceName", &WorldClutter::setReferenceName, nullptr, reference);
    table->addFunction("getReferenceName", &WorldClutter::getReferenceName, nullptr, reference);
    // Two checks apply to one row: the first looks at the index in argument 1, the second at the
    // floating values. Either one alone would leave the other argument unchecked.
    table->addFunction("setReferenceProbability", &WorldClutter::setReferenceProbability, nullptr,
                       reference, FINITE);
    table->addFunction("getReferenceProbability", &WorldClutter::getReferenceProbability, nullptr,
                       reference);
}

void worldClutterParameterRows(ExternClass<WorldClutter> *table) {
    table->addFunction("setOrientation", &WorldClutter::setOrientation);
    table->addFunction("getOrientation", &WorldClutter::getOrientation);
    table->addFunction("setIntersection", &WorldClutter::setIntersection);
    table->addFunction("getIntersection", &WorldClutter::getIntersection);
    // From here on FINITE stands on the distances, sizes, step, density, threshold and angle. It
    // refuses only infinities and NaN; a negative or very large value passes this check and is
    // left to WorldClutter.
    table->addFunction("setVisibleDistance", &WorldClutter::setVisibleDistance, nullptr, FINITE);
    table->addFunction("getVisibleDistance", &WorldClutter::getVisibleDistance);
    table->addFunction("setFadeDistance", &WorldClutter::setFadeDistance, nullptr, FINITE);
    table->addFunction("getFadeDistance", &WorldClutter::getFadeDistance);
    table->addFunction("setSpawnRate", &WorldClutter::setSpawnRate);
    table->addFunction("getSpawnRate", &WorldClutter::getSpawnRate);
    table->addFunction("setSeed", &WorldClutter::setSeed);
    table->addFunction("getSeed", &WorldClutter::getSeed);
    table->addFunction("setSizeX", &WorldClutter::setSizeX, nullptr, FINITE);
    table->addFunction("getSizeX", &WorldClutter::getSizeX);
    table->addFunction("setSizeY", &WorldClutter::setSizeY, nullptr, FINITE);
    table->addFunction("getSizeY", &WorldClutter::getSizeY);
    table->addFunction("setStep", &WorldClutter::setStep, nullptr, FINITE);
    table->addFunction("getStep", &WorldClutter::getStep);
    table->addFunction("setDensity", &WorldClutter::setDensity, nullptr, FINITE);
    table->addFunction("getDensity", &WorldClutter::getDensity);
    table->addFunction("setThreshold", &WorldClutter::setThreshold, nullptr, FINITE);
    table->addFunction("getThreshold", &WorldClutter::getThreshold);
    table->addFunction("setAngle", &WorldClutter::setAngle, nullptr, FINITE);
    table->addFunction("getAngle", &WorldClutter::getAngle);
}

void worldClutterSpreadRows(ExternClass<WorldClutter> *table) {
    // Each of the four settings in this group has one setter and two getters, since what it sets
    // is read back as a mean and a spread. FINITE covers all floating arguments of the setter, so
    // neither part can be NaN.
    table->addFunction("setMinScale", &WorldClutter::setMinScale, nullptr, FINITE);
    table->addFunction("getMinScaleMean", &WorldClutter::getMinScaleMean);
    table->addFunction("getMinScaleSpread", &WorldClutter::getMinScaleSpread);
    table->addFunction("setMaxScale", &WorldClutter::setMaxScale, nullptr, FINITE);
    table->addFunction("getMaxScaleMean", &WorldClutter::getMaxScaleMean);
    table->addFunction("getMaxScaleSpread", &WorldClutter::getMaxScaleSpread);
    table->addFunction("setOffset", &WorldClutter::setOffset, nullptr, FINITE);
    table->addFunction("getOffsetMean", &WorldClutter::getOffsetMean);
    table->addFunction("getOffsetSpread", &WorldClutter::getOffsetSpread);
    table->addFunction("setRotation", &WorldClutter::setRotation, nullptr, FINITE);
    table->addFunction("getRotationMean", &WorldClutter::getRotationMean);
    table->addFunction("getRotationSpread", &WorldClutter::getRotationSpread);
}

void worldClutterMaskRows(ExternClass<WorldClutter> *table) {
    // The check turns down a call whose image argument is no object, so the member is not handed a
    // null image.
    table->addFunction("setMaskImage", &WorldClutter::setMaskImage, nullptr,
                       ExternCheck::object(1, "image"));
    // The getter has an image argument too, which is why it carries the same check as the setter.
    table->addFunction("getMaskImage", &WorldClutter::getMaskImage, nullptr,
                       ExternCheck::object(1, "image"));
    table->addFunction("setMaskImageName", &WorldClutter::setMaskImageName);
    table->addFunction("getMaskImageName", &WorldClutter::getMaskImageName);
    table->addFunction("setMaskFlipX", &WorldClutter::setMaskFlipX);
    table->addFunction("getMaskFlipX", &WorldClutter::getMaskFlipX);
    table->addFunction("setMaskFlipY", &WorldClutter::setMaskFlipY);
    table->addFunction("getMaskFlipY", &WorldClutter::getMaskFlipY);
}

void worldClutterRows(ExternClass<WorldClutter> *table) {
    defaultConstructorRows(table);
    // The rows are split into groups by subject, but they all go into the same table. The order of
    // these calls is the registration order, so a row added to one group comes before all rows of
    // the groups after it.
    worldClutterReferenceRows(table);
    worldClutterParameterRows(table);
    worldClutterSpreadRows(table);
    worldClutterMaskRows(table);
    table->addFunction("clone", &nodeCloneAs<WorldClutter>);
}

void worldSwitcherRows(ExternClass<WorldSwitcher> *table) {
    sizeConstructorRows(table);
    table->addFunction("setPoint", &WorldSwitcher::setPoint);
    table->addFunction("isPoint", &WorldSwitcher::isPoint);
    table->addFunction("setSize", &WorldSwitcher::setSize, nullptr, FINITE);
    table->addFunction("getSize", &WorldSwitcher::getSize);
    table->addFunction("setMinDistance", &WorldSwitcher::setMinDistance, nullptr, FINITE);
    // The distance getters are Node's own members, while the setters belong to WorldSwitcher. A
    // member pointer of the base class works on the derived one, so a script calls both in the
    // same way.
    table->addFunction("getMinDistance", &Node::getMinDistance);
    table->addFunction("setMaxDistance", &WorldSwitcher::setMaxDistance, nullptr, FINITE);
    table->addFunction("getMaxDistance", &Node::getMaxDistance);
    table->addFunction("clone", &nodeCloneAs<WorldSwitcher>);
}

void worldOccluderRows(ExternClass<WorldOccluder> *table) {
    sizeConstructorRows(table);
    table->addFunction("setBackFace", &WorldOccluder::setBackFace);
    table->addFunction("isBackFace", &WorldOccluder::isBackFace);
    table->addFunction("setSize", &WorldOccluder::setSize, nullptr, FINITE);
    table->addFunction("getSize", &WorldOccluder::getSize);
    // The distance is checked separately from the size because it is set by its own row; the size
    // constructors and setSize() don't touch this argument.
    table->addFunction("setDistance", &WorldOccluder::setDistance, nullptr, FINITE);
    table->addFunction("getDistance", &WorldOccluder::getDistance);
    table->addFunction("clone", &nodeCloneAs<WorldOccluder>);
}

void worldOccluderMeshRows(ExternClass<WorldOccluderMesh> *table) {
    // These rows let a script make the occluder either with nothing or straight from a name. An
    // occluder made without one can still be given a mesh later through load().
    defaultAndNameConstructorRows(table);
    table->addFunction("load", &WorldOccluderMesh::load);
    table->addFunction("save", &WorldOccluderMesh::save);
    table->addFunction("setDistance", &WorldOccluderMesh::setDistance, nullptr, FINITE);
    table->addFunction("getDistance", &WorldOccluderMesh::getDistance);
    table->addFunction("clone", &nodeCloneAs<WorldOccluderMesh>);
}

void worldOccluderTerrainRows(ExternClass<WorldOccluderTerrain> *table) {
    sizeConstructorRows(table);
    table->addFunction("setSize", &WorldOccluderTerrain::setSize, nullptr, FINITE);
    table->addFunction("getSize", &WorldOccluderTerrain::getSize);
    table->addFunction("setRadius", &WorldOccluderTerrain::setRadius, nullptr, FINITE);
    table->addFunction("getRadius", &WorldOccluderTerrain::getRadius);
    table->addFunction("setDistance", &WorldOccluderTerrain::setDistance, nullptr, FINITE);
    table->addFunction("getDistance", &WorldOccluderTerrain::getDistance);
    // The clone row stands before the image rows here, whereas in the other classes it comes last.
    // Moving it to the end would change the registration order.
    table->addFunction("clone", &nodeCloneAs<WorldOccluderTerrain>);
    table->addFunction("setHeightsImageName", &WorldOccluderTerrain::setHeightsImageName);
    table->addFunction("getHeightsImageName", &WorldOccluderTerrain::getHeightsImageName);
    // The wrapper returns a pointer that the occluder still owns. Without the kept mark nothing in
    // this row would tell the binding that the script must not take the image over.
    table->addFunction("getHeightsImage", &world_occluder_terrain_get_heights_image, nullptr,
                       ExternCheck::kept());
}

void worldTransformPlayRows(ExternClass<WorldTransform> *table) {
    table->addFunction("setSplineName", &WorldTransform::setSplineName);
    table->addFunction("getSplineName", &WorldTransform::getSplineName);
    table->addFunction("load", &WorldTransform::load);
    table->addFunction("save", &WorldTransform::save);
    table->addFunction("setRadius", &WorldTransform::setRadius, nullptr, FINITE);
    table->addFunction("getRadius", &WorldTransform::getRadius);
    table->addFunction("setOrientation", &WorldTransform::setOrientation);
    table->addFunction("getOrientation", &WorldTransform::getOrientation);
    table->addFunction("setLoop", &WorldTransform::setLoop);
    table->addFunction("getLoop", &WorldTransform::getLoop);
    // Time and speed are checked because a NaN would spread: once added to or multiplied with
    // another time, the result is NaN as well.
    table->addFunction("setTime", &WorldTransform::setTime, nullptr, FINITE);
    table->addFunction("getTime", &WorldTransform::getTime);
    table->addFunction("setSpeed", &WorldTransform::setSpeed, nullptr, FINITE);
    table->addFunction("getSpeed", &WorldTransform::getSpeed);
    table->addFunction("play", &WorldTransform::play);
    table->addFunction("stop", &WorldTransform::stop);
    table->addFunction("isPlaying", &WorldTransform::isPlaying);
    table->addFunction("isStopped", &WorldTransform::isStopped);
    // This row takes a frame value and carries FINITE, not the index check of the frame rows
    // further down. It is no index into the stored frames, so it isn't held against
    // getNumFrames().
    table->addFunction("setFrame", &WorldTransform::setFrame, nullptr, FINITE);
    table->addFunction("getFrame", &WorldTransform::getFrame);
}

// The spline's values at a time: Node's rows of the same names take no argument.
void worldTransformSplineRows(ExternClass<WorldTransform> *table) {
    using W = WorldTransform;
    // The name is overloaded in WorldTransform, so its plain address would be ambiguous; the cast
    // picks the overload with a float. In a script the argument makes the same choice:
    // getPosition() is Node's row and getPosition(2.5) this one.
    table->addFunction("getPosition", static_cast<vec3 (W::*)(float) const>(&W::getPosition),
                       nullptr, FINITE);
    // The cast spells out the whole signature. If the return type, the float or the const changes
    // in WorldTransform, this line stops compiling and does not quietly bind another overload.
    table->addFunction("getRotation", static_cast<quat (W::*)(float) const>(&W::getRotation),
                       nullptr, FINITE);
    table->addFunction("getScale", static_cast<vec3 (W::*)(float) const>(&W::getScale), nullptr,
                       FINITE);
    table->addFunction("getTransform", static_cast<mat4 (W::*)(float) const>(&W::getTransform),
                       nullptr, FINITE);
    table->addFunction("getLinearVelocity",
                       static_cast<vec3 (W::*)(float) const>(&W::getLinearVelocity), nullptr,
                       FINITE);
    table->addFunction("getAngularVelocity",
                       static_cast<vec3 (W::*)(float) const>(&W::getAngularVelocity), nullptr,
                       FINITE);
}

void worldTransformFrameRows(ExternClass<WorldTransform> *table) {
    // The count is read from the transform at each call, so frames added or removed by a script
    // are taken into account at once. On a transform without frames every index is refused, 0
    // included.
    const auto frame = ExternCheck::index(1, "frame", &WorldTransform::getNumFrames);
    table->addFunction("addFrame", &WorldTransform::addFrame);
    table->addFunction("removeFrame", &WorldTransform::removeFrame, nullptr, frame);
    // The argument is a new count and not an index, so the index check would be wrong: growing
    // from 3 frames to 10 must be allowed. The count check is given the bytes of one SplineFrame
    // plus one float per frame, and this sum has to follow any change in what is stored for a
    // frame.
    table->addFunction("setNumFrames", &WorldTransform::setNumFrames, nullptr,
                       ExternCheck::count(1, "frame", sizeof(SplineFrame) + sizeof(float)));
    table->addFunction("getNumFrames", &WorldTransform::getNumFrames);
    // The index check must name argument 1, where the frame number stands; FINITE then looks after
    // the value. The getters take the index alone and need only the first check.
    table->addFunction("setFrameTime", &WorldTransform::setFrameTime, nullptr, frame, FINITE);
    table->addFunction("getFrameTime", &WorldTransform::getFrameTime, nullptr, frame);
    table->addFunction("setFramePosition", &WorldTransform::setFramePosition, nullptr, frame,
                       FINITE);
    table->addFunction("getFramePosition", &WorldTransform::getFramePosition, nullptr, frame);
    table->addFunction("setFrameRotation", &WorldTransform::setFrameRotation, nullptr, frame,
                       FINITE);
    table->addFunction("getFrameRotation", &WorldTransform::getFrameRotation, nullptr, frame);
    table->addFunction("setFrameScale", &WorldTransform::setFrameScale, nullptr, frame, FINITE);
    table->addFunction("getFrameScale", &WorldTransform::getFrameScale, nullptr, frame);
    // A single NaN in the transform would end up in the frame and from there in the values
    // computed from it, so it is stopped at the row.
    table->addFunction("setFrameTransform", &WorldTransform::setFrameTransform, nullptr, frame,
                       FINITE);
    table->addFunction("getFrameTransform", &WorldTransform::getFrameTransform, nullptr, frame);
    // The two closest rows take a value to search for and no frame index. A NaN would make every
    // distance comparison false, so no frame could be found closest to it.
    table->addFunction("getClosestFrame", &WorldTransform::getClosestFrame, nullptr, FINITE);
    table->addFunction("getClosestTime", &WorldTransform::getClosestTime, nullptr, FINITE);
}

void worldTransformRows(ExternClass<WorldTransform> *table) {
    // A transform can be made empty or from a name. The three groups that follow keep the playing,
    // spline and frame rows apart but fill one table in this order.
    defaultAndNameConstructorRows(table);
    worldTransformPlayRows(table);
    worldTransformSplineRows(table);
    worldTransformFrameRows(table);
    table->addFunction("clone", &nodeCloneAs<WorldTransform>);
}

// The bone name may be left out: it is then null.
void worldTransformBoneRows(ExternClass<WorldTransformBone> *table) {
    // The shared constructor rows aren't used because of this default: "0" is the text of the
    // default argument, so a bone made without arguments gets the same null name as one made with
    // 0.
    table->addConstructor<const char *>("0");
    table->addFunction("setRadius", &WorldTransformBone::setRadius, nullptr, FINITE);
    table->addFunction("getRadius", &WorldTransformBone::getRadius);
    table->addFunction("setBoneName", &WorldTransformBone::setBoneName);
    table->addFunction("getBoneName", &WorldTransformBone::getBoneName);
    table->addFunction("clone", &nodeCloneAs<WorldTransformBone>);
}

void worldExpressionRows(ExternClass<WorldExpression> *table) {
    sizeConstructorRows(table);
    table->addFunction("setSize", &WorldExpression::setSize, nullptr, FINITE);
    table->addFunction("getSize", &WorldExpression::getSize);
    table->addFunction("setExpression", &WorldExpression::setExpression);
    table->addFunction("getExpression", &WorldExpression::getExpression);
    table->addFunction("isCompiled", &WorldExpression::isCompiled);
    // Five rows share one name and differ in the number of arguments, from none to four. The empty
    // brackets name the instance without arguments, and call(a, b) reaches the one with two.
    table->addFunction("call", &world_expression_call<>);
    table->addFunction("call", &world_expression_call<Variable>);
    table->addFunction("call", &world_expression_call<Variable, Variable>);
    table->addFunction("call", &world_expression_call<Variable, Variable, Variable>);
    // This is the longest row, so a call with five arguments matches none of them; allowing it
    // takes one more row with one more Variable. The arguments are Variables, so the rows need not
    // be repeated for different value types.
    table->addFunction("call", &world_expression_call<Variable, Variable, Variable, Variable>);
    table->addFunction("clone", &nodeCloneAs<WorldExpression>);
}

} // namespace

void WorldInterpreter::add_world_classes(Interpreter *interpreter, ExternClass<Node> *node) {
    // Each call pairs a script name with a row function, and the function's parameter alone
    // decides which C++ class is bound. When a class is added or moved, both have to be changed
    // together, as a mismatched pair still compiles.
    addNodeClass(interpreter, node, "WorldSector", &worldSectorRows);
    addNodeClass(interpreter, node, "WorldPortal", &worldPortalRows);
    addNodeClass(interpreter, node, "WorldSpacer", &worldSpacerRows);
    addNodeClass(interpreter, node, "WorldTrigger", &worldTriggerRows);
    addNodeClass(interpreter, node, "WorldCluster", &worldClusterRows);
    addNodeClass(interpreter, node, "WorldClutter", &worldClutterRows);
    addNodeClass(interpreter, node, "WorldSwitcher", &worldSwitcherRows);
    addNodeClass(interpreter, node, "WorldOccluder", &worldOccluderRows);
    addNodeClass(interpreter, node, "WorldOccluderMesh", &worldOccluderMeshRows);
    addNodeClass(interpreter, node, "WorldOccluderTerrain", &worldOccluderTerrainRows);
    addNodeClass(interpreter, node, "WorldTransform", &worldTransformRows);
    addNodeClass(interpreter, node, "WorldTransformBone", &worldTransformBoneRows);
    addNodeClass(interpreter, node, "WorldExpression", &worldExpressionRows);
}
