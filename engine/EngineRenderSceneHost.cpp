/*
 * Translates the render's questions about nodes, objects, decals and lights into calls on the
 * world classes, so that the caller works with plain pointers and surface numbers. World queries
 * fill a list of nodes, getType tells what a node is, and getObject, getLight or getLightProb then
 * converts it for the methods of that kind. These conversions are static casts without a check, so
 * the type has to be known first. No state is kept here: answers come from the object passed in or
 * from engine_globals.world, and without a world the queries give an empty list.
 */
#include "engine/EngineRenderSceneHost.h"

#include "engine/World.h"
#include "math/Occluder.h"
#include "objects/Object.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "world/Light.h"
#include "world/LightOmni.h"
#include "world/LightProb.h"
#include "world/LightProj.h"
#include "world/LightSpot.h"
#include "world/LightWorld.h"
#include "world/NodeReference.h"
#include "world/WorldOccluder.h"
#include "world/WorldOccluderMesh.h"
#include "world/WorldOccluderTerrain.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpacer.h"

namespace {

// The cast is unchecked: the sector methods rely on the caller passing a node that really is a
// WorldSector.
const WorldSector *sector_of(const Node *node) {
    return static_cast<const WorldSector *>(node);
}

// The extent and projection each kind of light keeps.
void get_light_shape(const Light *light, RenderLightSource &source) {
    // Only the fields that a kind has are written; the rest keep what the caller put there, which
    // is why getLightSource resets the source first. The type decides the cast, so a case must
    // name the class that reports this type.
    switch (light->getType()) {
    case Node::LIGHT_SPOT:
        // One radius serves all three axes: 5 becomes (5, 5, 5).
        source.radius = vec3(static_cast<const LightSpot *>(light)->getRadius());
        break;
    case Node::LIGHT_OMNI: {
        const auto *omni = static_cast<const LightOmni *>(light);
        // An omni light's radius is taken over as it is, without being spread over the axes, and
        // this is the one case that fills the shadow mask.
        source.radius = omni->getRadius();
        source.shadow_mask = omni->getShadowMask();
        break;
    }
    case Node::LIGHT_PROJ: {
        const auto *proj = static_cast<const LightProj *>(light);
        source.radius = vec3(proj->getRadius());
        source.projection = proj->getProjection();
        break;
    }
    case Node::LIGHT_WORLD: {
        const auto *world = static_cast<const LightWorld *>(light);
        source.projection = world->getProjection();
        source.modelview = world->getModelview();
        source.shadow_range = world->getShadowRange();
        source.num_splits = world->getNumShadowSplits();
        // All MAX_SHADOW_SPLITS slots are copied, also those past num_splits, so a reader has to
        // stop at num_splits. With 2 splits in use, entries 0 and 1 count.
        for (int i = 0; i < LightWorld::MAX_SHADOW_SPLITS; i++) {
            source.split_projections[i] = world->getSplitProjections()[i];
            source.split_modelviews[i] = world->getSplitModelviews()[i];
        }
        break;
    }
    // A kind without a case of its own keeps the extent and projection that the source already
    // had.
    default:
        break;
    }
}

// Unchecked like sector_of: the ObjectDecal passed in must in fact be an ObjectDecalPiece. A null
// pointer stays null through the cast.
const ObjectDecalPiece *piece_of(const ObjectDecal *decal) {
    return static_cast<const ObjectDecalPiece *>(decal);
}

ObjectDecalPiece *piece_of(ObjectDecal *decal) {
    return static_cast<ObjectDecalPiece *>(decal);
}

// Appends without clearing, so the callers empty the list first. The elements are converted one by
// one because Vector<Node *> and Vector<Object *> are unrelated types. Every node in the list must
// be an Object, as nothing is tested here.
void append_objects(const Vector<Node *> &nodes, Vector<Object *> &objects) {
    for (Node *node : nodes)
        objects.append(static_cast<Object *>(node));
}

} // namespace

void EngineRenderSceneHost::getIntersectionNodes(const BoundFrustum &bf, int type,
                                                 Vector<Node *> &nodes) {
    // Cleared before the world is tested, so that without a world the caller gets an empty list
    // and not the result of its last query. The other queries keep the same order.
    nodes.clear();
    if (engine_globals.world != nullptr)
        engine_globals.world->getIntersectionNodes(bf, type, nodes);
}

// The occluder is optional: null selects the world's overload that works without one. The
// modelview is needed either way.
void EngineRenderSceneHost::getVisibleNodes(const BoundFrustum &bf, const Occluder *occluder,
                                            const mat4 &modelview, Vector<Node *> &nodes) {
    nodes.clear();
    World *world = engine_globals.world;
    if (world == nullptr)
        return;
    if (occluder != nullptr)
        world->getVisibleNodes(bf, *occluder, modelview, nodes);
    else
        world->getVisibleNodes(bf, modelview, nodes);
}

void EngineRenderSceneHost::getLightWorlds(const BoundSphere &bs, Vector<Light *> &lights) {
    lights.clear();
    if (engine_globals.world == nullptr)
        return;
    // The query delivers nodes, so a local list takes them and each is then cast to Light. The
    // cast relies on the world answering this query with light nodes only.
    Vector<Node *> nodes;
    engine_globals.world->getIntersectionLightWorlds(bs, nodes);
    for (Node *node : nodes)
        lights.append(static_cast<Light *>(node));
}

// The world's call is an adding one; the clear in front of it makes the list hold this box's nodes
// alone.
void EngineRenderSceneHost::getUpdateNodesInBox(const BoundBox &bb, Vector<Node *> &nodes) {
    nodes.clear();
    if (engine_globals.world != nullptr)
        engine_globals.world->addUpdateNodesInBox(bb, nodes);
}

void EngineRenderSceneHost::getIntersectionLightProbs(const BoundSphere &bs,
                                                      Vector<Node *> &nodes) {
    nodes.clear();
    if (engine_globals.world != nullptr)
        engine_globals.world->getIntersectionLightProbs(bs, nodes);
}

void EngineRenderSceneHost::getIntersectionLightProbs(const BoundFrustum &bf,
                                                      Vector<Node *> &nodes) {
    nodes.clear();
    if (engine_globals.world != nullptr)
        engine_globals.world->getIntersectionLightProbs(bf, nodes);
}

// Holds only for a node whose type is known to be an object. A wrong type is not reported as null,
// it gives an invalid pointer.
Object *EngineRenderSceneHost::getObject(Node *node) const {
    return static_cast<Object *>(node);
}

Light *EngineRenderSceneHost::getLight(Node *node) const {
    return static_cast<Light *>(node);
}

LightProb *EngineRenderSceneHost::getLightProb(Node *node) const {
    return static_cast<LightProb *>(node);
}

// The way back from getObject. It needs no cast, since an Object is a Node, and null stays null.
Node *EngineRenderSceneHost::getNode(Object *object) const {
    return object;
}

Node *EngineRenderSceneHost::getNode(Light *light) const {
    return light;
}

Node *EngineRenderSceneHost::getNode(LightProb *prob) const {
    return prob;
}

const Node *EngineRenderSceneHost::getNode(const WorldSector *sector) const {
    return sector;
}

int EngineRenderSceneHost::getType(const Node *node) const {
    return node->getType();
}

int EngineRenderSceneHost::isEnabled(const Node *node) const {
    return node->isEnabled();
}

// Bounds in world space. getBoundSphere and getBoundBox give the node's own ones, and the two must
// not be mixed in one test.
BoundSphere EngineRenderSceneHost::getWorldBoundSphere(const Node *node) const {
    return node->getWorldBoundSphere();
}

BoundSphere EngineRenderSceneHost::getBoundSphere(const Node *node) const {
    return node->getBoundSphere();
}

BoundBox EngineRenderSceneHost::getBoundBox(const Node *node) const {
    return node->getBoundBox();
}

const mat4 &EngineRenderSceneHost::getWorldTransform(const Node *node) const {
    return node->getWorldTransform();
}

float EngineRenderSceneHost::getMaxDistance(const Node *node) const {
    return node->getMaxDistance();
}

// The list is emptied first, so results of several nodes have to be gathered by the caller in a
// list of its own.
void EngineRenderSceneHost::getHierarchy(Node *node, Vector<Node *> &nodes) const {
    nodes.clear();
    node->getHierarchy(nodes);
}

Node *EngineRenderSceneHost::getParent(const Node *node) const {
    return node->getParent();
}

// The node must be a NodeReference; the caller has to check the type before asking.
Node *EngineRenderSceneHost::getReference(Node *node) const {
    return static_cast<NodeReference *>(node)->getNode();
}

// Sets the mark with a fixed 1, so this call cannot be used to take it off again.
void EngineRenderSceneHost::setVisible(Node *node) {
    node->setVisible(1);
}

// The distance is read through the class that matches the node's type, as each of the occluder
// classes has its own getDistance. A node of another type gives 0, so a result of 0 does not prove
// that the node is an occluder.
float EngineRenderSceneHost::getOccluderDistance(const Node *node) const {
    switch (node->getType()) {
    case Node::WORLD_OCCLUDER:
        return static_cast<const WorldOccluder *>(node)->getDistance();
    case Node::WORLD_OCCLUDER_MESH:
        return static_cast<const WorldOccluderMesh *>(node)->getDistance();
    case Node::WORLD_OCCLUDER_TERRAIN:
        return static_cast<const WorldOccluderTerrain *>(node)->getDistance();
    }
    return 0.0f;
}

// The same types as in getOccluderDistance; a node of another type leaves the occluder untouched.
// Only the terrain occluder takes the projection, the other two work from the modelview alone.
void EngineRenderSceneHost::renderOccluder(Node *node, const mat4 &projection,
                                           const mat4 &modelview, Occluder &occluder) {
    switch (node->getType()) {
    case Node::WORLD_OCCLUDER:
        static_cast<WorldOccluder *>(node)->renderOccluder(modelview, &occluder);
        break;
    case Node::WORLD_OCCLUDER_MESH:
        static_cast<WorldOccluderMesh *>(node)->renderOccluder(modelview, &occluder);
        break;
    case Node::WORLD_OCCLUDER_TERRAIN:
        static_cast<WorldOccluderTerrain *>(node)->renderOccluder(projection, modelview,
                                                                  &occluder);
        break;
    }
}

int EngineRenderSceneHost::getNumSectorNodes(const Node *sector) const {
    return sector_of(sector)->getNumNodes();
}

// The number is passed on without a test here, so it has to stay below getNumSectorNodes. The same
// goes for the portals, lights and surfaces of a sector with their own counts.
Node *EngineRenderSceneHost::getSectorNode(const Node *sector, int num) const {
    return sector_of(sector)->getNode(num);
}

int EngineRenderSceneHost::getNumSectorPortals(const Node *sector) const {
    return sector_of(sector)->getNumWorldPortals();
}

// The array must have room for four points. They are copied as the portal keeps them and no
// transform is applied here; the portal's world transform is returned beside them for the caller
// to use.
void EngineRenderSceneHost::getSectorPortal(const Node *sector, int num, vec3 *points,
                                            mat4 &transform) const {
    const WorldPortal *portal = sector_of(sector)->getWorldPortal(num);
    for (int i = 0; i < 4; i++)
        points[i] = portal->getPoints()[i];
    transform = portal->getWorldTransform();
}

int EngineRenderSceneHost::getNumSectorLights(const Node *sector) const {
    return sector_of(sector)->getNumLights();
}

Node *EngineRenderSceneHost::getSectorLight(const Node *sector, int num) const {
    return sector_of(sector)->getLight(num);
}

int EngineRenderSceneHost::getNumSectorSurfaces(const Node *sector) const {
    return sector_of(sector)->getNumObjectSurfaces();
}

// One call gives both results: the object is the return value, and the surface number is written
// through the reference that is passed on.
void EngineRenderSceneHost::getSectorSurface(const Node *sector, int num, Object *&object,
                                             int &surface) const {
    object = static_cast<Object *>(sector_of(sector)->getObjectSurface(num, surface));
}

// Has to run before the matching restoreSectorPortals. The cast is written out because sector_of
// gives a const sector, and this call changes it.
void EngineRenderSceneHost::saveSectorPortals(Node *sector) {
    static_cast<WorldSector *>(sector)->savePortalPath();
}

void EngineRenderSceneHost::restoreSectorPortals(Node *sector) {
    static_cast<WorldSector *>(sector)->restorePortalPath();
}

int EngineRenderSceneHost::isLoaded(const Object *object) const {
    return object->isLoaded();
}

int EngineRenderSceneHost::getNumSurfaces(const Object *object) const {
    return object->getNumSurfaces();
}

// isSurfaceVisible takes no camera and can only report what the object already holds, so an update
// for the current camera belongs before it. This one covers the whole object,
// updateSurfaceVisibility a single surface.
void EngineRenderSceneHost::updateSurfacesVisibility(Object *object, const vec3 &camera) {
    object->update_surfaces_visibility(camera);
}

void EngineRenderSceneHost::updateSurfaceVisibility(Object *object, const vec3 &camera,
                                                    int surface) {
    object->update_surface_visibility(camera, surface);
}

// Takes no surface number: the distance belongs to the object as a whole.
void EngineRenderSceneHost::setRenderDistance(Object *object, float distance) {
    object->setRenderDistance(distance);
}

float EngineRenderSceneHost::getRenderDistance(const Object *object) const {
    return object->getRenderDistance();
}

// The list receives surface numbers, which have a meaning only together with this object. Old
// entries are removed first.
void EngineRenderSceneHost::getIntersectionSurfaces(const Object *object, const BoundFrustum &bf,
                                                    Vector<int> &surfaces) const {
    surfaces.clear();
    object->getIntersectionSurfaces(bf, surfaces);
}

int EngineRenderSceneHost::isSurfaceEnabled(const Object *object, int surface) const {
    return object->isEnabled(surface);
}

// Turns the sector pointer into 1 or 0, so the caller learns that there is a sector but not which
// one.
int EngineRenderSceneHost::hasSurfaceSector(const Object *object, int surface) const {
    return object->getSurfaceSector(surface) != nullptr;
}

int EngineRenderSceneHost::usesDistances(const Object *object) const {
    return object->usesDistances();
}

int EngineRenderSceneHost::isSurfaceVisible(const Object *object, int surface) const {
    return object->isVisible(surface);
}

int EngineRenderSceneHost::getSurfaceViewportMask(const Object *object, int surface) const {
    return object->getViewportMask(surface);
}

// Gives the data material behind the assigned one, so the pointer may differ from the material
// that was set on the surface. A surface without a material gives null.
Material *EngineRenderSceneHost::getSurfaceMaterial(const Object *object, int surface) const {
    Material *material = object->getMaterial(surface);
    return material != nullptr ? material->getDataMaterial() : nullptr;
}

BoundBox EngineRenderSceneHost::getSurfaceBoundBox(const Object *object, int surface) const {
    return object->getBoundBox(surface);
}

BoundSphere EngineRenderSceneHost::getSurfaceBoundSphere(const Object *object, int surface) const {
    return object->getBoundSphere(surface);
}

// World-space box of one surface, for tests against a frustum or camera in the world.
// getSurfaceBoundBox gives the box as the object keeps it, without the world transform.
BoundBox EngineRenderSceneHost::getSurfaceWorldBoundBox(const Object *object,
                                                        int surface) const {
    return object->getSurfaceWorldBoundBox(surface);
}

BoundSphere EngineRenderSceneHost::getSurfaceWorldBoundSphere(const Object *object,
                                                              int surface) const {
    return object->getSurfaceWorldBoundSphere(surface);
}

// Needs an object that may be changed, unlike getSurfaceMaterial, and returns the material as the
// object gives it, without the step to its data material.
Material *EngineRenderSceneHost::getSurfaceMaterialInherit(Object *object, int surface) {
    return object->getMaterialInherit(surface);
}

void EngineRenderSceneHost::setSurface(RenderSurface &record, Object *object, int surface) const {
    record.set(object, surface);
}

// Measured against the surface's sphere, while getSurfaceBoxDistance uses its box. The two can
// differ for the same surface, so a sort should keep to one of them.
float EngineRenderSceneHost::getSurfaceDistance(const Object *object, const vec3 &camera,
                                                int surface) const {
    return object->getSurfaceSphereDistance(camera, surface);
}

float EngineRenderSceneHost::getSurfaceBoxDistance(const Object *object, const vec3 &camera,
                                                   int surface) const {
    return object->getSurfaceBoxDistance(camera, surface);
}

int EngineRenderSceneHost::isQuery(const Object *object) const {
    return object->isQuery();
}

// Answers from hasQuery(), not isQuery(): these are two separate questions, and one cannot stand
// in for the other.
int EngineRenderSceneHost::isQueryRenderable(const Object *object) const {
    return object->hasQuery();
}

// What gets drawn for the query is the object's bound box, not its surfaces.
void EngineRenderSceneHost::renderQuery(Object *object) {
    object->renderBoundBox();
}

int EngineRenderSceneHost::hasVelocity(const Object *object) const {
    return object->hasVelocity();
}

// The record returned is the one the object answers with. Go on with it instead of assuming that
// it equals the record passed in. The other surface rendering methods pass their result back in
// the same way.
RenderSurface *EngineRenderSceneHost::renderSurface(Object *object, int pass,
                                                   RenderSurface *surface) {
    return object->render(pass, surface);
}

RenderSurface *EngineRenderSceneHost::renderVelocity(Object *object, int pass,
                                                    RenderSurface *surface) {
    return object->renderVelocity(pass, surface);
}

// The overload is chosen by the arguments, not by their values: a null light still ends up in the
// object's light version and is not the same as calling without a light.
RenderSurface *EngineRenderSceneHost::renderSurface(Object *object, int pass, Light *light,
                                                   RenderSurface *surface) {
    return object->render(pass, light, surface);
}

RenderSurface *EngineRenderSceneHost::renderShadowSurface(Object *object, int pass,
                                                         RenderSurface *surface) {
    return object->renderShadow(pass, surface);
}

RenderSurface *EngineRenderSceneHost::renderShadowSurface(Object *object, int pass, Light *light,
                                                         RenderSurface *surface) {
    return object->renderShadow(pass, light, surface);
}

ObjectDecal *EngineRenderSceneHost::renderDecal(ObjectDecal *decal, int pass) {
    return piece_of(decal)->render(pass);
}

// Asking for the order also updates the object, which is why it is not const here.
// getTransparentGroup only reads.
int EngineRenderSceneHost::getTransparentOrder(Object *object, const vec3 &camera, int surface) {
    return object->update_transparent_surface(camera, surface);
}

int EngineRenderSceneHost::getTransparentGroup(const Object *object, const vec3 &camera,
                                               int surface) const {
    return object->getSequence(camera, surface);
}

RenderSurface *EngineRenderSceneHost::updateSurfaces(Object *object, RenderSurface *surface) {
    return object->renderPrepare(surface);
}

int EngineRenderSceneHost::getNumObjectDecals(const Object *object, int surface) const {
    return object->getNumObjectDecals(surface);
}

// The decal number comes before the surface number. Both are plain ints, so swapped arguments
// compile without a warning.
ObjectDecal *EngineRenderSceneHost::getObjectDecal(Object *object, int num, int surface) const {
    return object->getObjectDecal(num, surface);
}

// The mask is the decal's own; it is not taken from the surface that the decal lies on.
int EngineRenderSceneHost::getDecalViewportMask(const ObjectDecal *decal) const {
    return piece_of(decal)->getViewportMask();
}

Material *EngineRenderSceneHost::getDecalMaterial(const ObjectDecal *decal) const {
    return decal->getMaterial();
}

BoundSphere EngineRenderSceneHost::getDecalBoundSphere(const ObjectDecal *decal) const {
    return piece_of(decal)->getBoundSphere();
}

int EngineRenderSceneHost::isDecalExpired(const ObjectDecal *decal) const {
    return piece_of(decal)->isExpired();
}

// Pointers to the decal are invalid afterwards, so whatever is still needed from it has to be read
// before. Deleting null does nothing.
void EngineRenderSceneHost::destroyDecal(ObjectDecal *decal) {
    delete decal;
}

// The shader is returned and also stored in the piece. A decal without a material or without an
// object gets null, and storing that null replaces a shader left by an earlier pass.
Shader *EngineRenderSceneHost::getDecalShader(ObjectDecal *decal, int pass) {
    ObjectDecalPiece *piece = piece_of(decal);
    Material *material = piece->getMaterial();
    Shader *shader = nullptr;
    // The object is tested only for being there. The lookup uses OBJECT_DUMMY whatever kind of
    // object the decal lies on.
    if (material != nullptr && piece->getObject() != nullptr)
        shader = material->getShader(pass, Material::OBJECT_DUMMY);
    piece->setShader(shader);
    return shader;
}

// Passes on one direction of the chain; setDecalNext passes on the other. To put A in front of B,
// give B the previous A and A the next B. Null marks an end.
void EngineRenderSceneHost::setDecalPrevious(ObjectDecal *decal, ObjectDecal *previous) {
    piece_of(decal)->setPrev(piece_of(previous));
}

void EngineRenderSceneHost::setDecalNext(ObjectDecal *decal, ObjectDecal *next) {
    piece_of(decal)->setNext(piece_of(next));
}

// Decals without an object share the result 0, so 0 must not be read as one particular object.
int EngineRenderSceneHost::getDecalObjectID(const ObjectDecal *decal) const {
    const Object *object = piece_of(decal)->getObject();
    return object != nullptr ? object->getID() : 0;
}

float EngineRenderSceneHost::getDecalInitTime(const ObjectDecal *decal) const {
    return piece_of(decal)->getInitTime();
}

int EngineRenderSceneHost::getSurfaceReceiveShadow(const Object *object, int surface) const {
    return object->getReceiveShadow(surface);
}

int EngineRenderSceneHost::getSurfaceReceiveWorldShadow(const Object *object,
                                                        int surface) const {
    return object->getReceiveWorldShadow(surface);
}

RenderSurface *EngineRenderSceneHost::renderSphereSurface(Object *object, int pass,
                                                          const BoundSphere &bs,
                                                          RenderSurface *surface) {
    return object->render(pass, bs, surface);
}

// Takes away the shader that getDecalShader stored in the piece.
void EngineRenderSceneHost::resetDecalShader(ObjectDecal *decal) {
    piece_of(decal)->setShader(nullptr);
}

int EngineRenderSceneHost::getLightViewportMask(const Light *light) const {
    return light->getViewportMask();
}

// The fourth colour component is dropped before scaling: colour (1, 0.5, 0, 1) with multiplier 2
// gives (2, 1, 0). Nothing is clamped, so values above 1 are normal.
vec3 EngineRenderSceneHost::getLightColor(const Light *light) const {
    return vec3(light->getColor()) * light->getMultiplier();
}

// getLightSource works out its faded values from the distance kept in the light, so this has to be
// called first for them to fit the current camera.
void EngineRenderSceneHost::setLightCameraDistance(Light *light, float distance) {
    light->setCameraDistance(distance);
}

int EngineRenderSceneHost::isLightDeferred(const Light *light) const {
    return light->isDeferred();
}

float EngineRenderSceneHost::getLightDeferredDistance(const Light *light) const {
    return light->getDeferredDistance();
}

int EngineRenderSceneHost::getLightMask(const Light *light) const {
    return light->getLightMask();
}

// Only for a light of type LIGHT_WORLD, as the cast to LightWorld is not checked.
int EngineRenderSceneHost::getLightScattering(const Light *light) const {
    return static_cast<const LightWorld *>(light)->getScattering();
}

// The light gives up both textures: the pointers are read first, because the setters then
// overwrite them with null. From here on the caller has to keep track of the textures.
// getLightTextures reads the same pair and leaves it in place.
void EngineRenderSceneHost::takeLightTextures(Light *light, Texture *&color, Texture *&depth) {
    color = light->getTranslucentTexture();
    depth = light->getShadowTexture();
    light->setTranslucentTexture(nullptr);
    light->setShadowTexture(nullptr);
}

void EngineRenderSceneHost::getLightTextures(const Light *light, Texture *&color,
                                             Texture *&depth) const {
    color = light->getTranslucentTexture();
    depth = light->getShadowTexture();
}

// Puts a pair into the light. Textures it already holds are not returned here, so fetch them with
// takeLightTextures before if they are still needed.
void EngineRenderSceneHost::setLightTextures(Light *light, Texture *color, Texture *depth) {
    light->setTranslucentTexture(color);
    light->setShadowTexture(depth);
}

void EngineRenderSceneHost::getLightSource(const Light *light, RenderLightSource &source) const {
    // Starts from default values, because get_light_shape fills only the fields of the light's
    // kind. Without this a source reused for a second light would keep, for example, the splits of
    // a world light.
    source = RenderLightSource();
    // One reading of the distance feeds the faded values and camera_distance, so they belong
    // together.
    float d = light->getCameraDistance();
    source.color = light->getColor() * light->getMultiplier();
    source.attenuation = light->getAttenuation();
    source.diffuse_scale = light->getDiffuseScale();
    source.specular_scale = light->getSpecularScale();
    source.specular_power = light->getSpecularPower();
    source.faded_diffuse_scale = light->getFadedDiffuseScale(d);
    source.faded_specular_scale = light->getFadedSpecularScale(d);
    source.faded_shadow_ambient = light->getFadedShadowAmbient(d);
    source.camera_distance = d;
    source.shadow_distance = light->getShadowDistance();
    source.fade_distance = light->getFadeDistance();
    source.shadow = light->getShadow();
    source.shadow_size = light->getShadowSize();
    source.translucent = light->getTranslucent();
    source.translucent_size = light->getTranslucentSize();
    source.shadow_offset = light->getShadowOffset();
    source.shadow_ambient = light->getShadowAmbient();
    source.shadow_bias = light->getShadowBias();
    source.shadow_slope = light->getShadowSlope();
    source.shadow_softness = light->getShadowSoftness();
    source.translucent_bias = light->getTranslucentBias();
    // The kind's own fields come on top of the common ones and must follow the reset above.
    get_light_shape(light, source);
}

Texture *EngineRenderSceneHost::getLightImage(Light *light) {
    return light->getTexture();
}

// Here the cast is a checked one: a light without a sector gives null, and so does a sector node
// that is not a WorldSector.
const Node *EngineRenderSceneHost::getLightSector(const Light *light) const {
    return dynamic_cast<const WorldSector *>(light->getWorldSector());
}

// Only for a LIGHT_WORLD light. getLightSource copies the split count and matrices as they stand,
// so the update has to come before it.
void EngineRenderSceneHost::updateLightShadowSplits(Light *light) {
    static_cast<LightWorld *>(light)->update_splits();
}

vec3 EngineRenderSceneHost::getLightProbRadius(const LightProb *prob) const {
    return prob->getRadius();
}

vec3 EngineRenderSceneHost::getLightProbColor(const LightProb *prob, const vec3 &direction) const {
    return prob->getColor(direction);
}

float EngineRenderSceneHost::getLightProbAttenuation(const LightProb *prob) const {
    return prob->getAttenuation();
}

// The pointer leads into data that this class does not own, so do not free it or keep it longer
// than the probe.
const vec4 *EngineRenderSceneHost::getLightProbCoefficients(const LightProb *prob) const {
    return prob->getCoefficients();
}

// The accumulators are the caller's and the probe adds to them, so they need a start value before
// the first probe and must not be reset between probes that are summed.
float EngineRenderSceneHost::addLightProbContribution(const LightProb *prob, vec4 *accumulators,
                                                      const vec3 &point) const {
    return prob->addContribution(accumulators, point);
}

// All four components are scaled, unlike in getLightColor: (1, 0.5, 0, 1) with multiplier 2 gives
// (2, 1, 0, 2).
vec4 EngineRenderSceneHost::getLightShaderColor(const Light *light) const {
    return light->getColor() * light->getMultiplier();
}

// Packed as x diffuse scale, y specular scale, z specular power; the reader depends on this order.
vec3 EngineRenderSceneHost::getLightShading(const Light *light) const {
    return vec3(light->getDiffuseScale(), light->getSpecularScale(), light->getSpecularPower());
}

// Packed as minimum and maximum visible distance in x and y, then minimum and maximum fade
// distance in z and w. A surface visible from 0 to 100 with fades of 5 and 10 gives (0, 100, 5,
// 10).
vec4 EngineRenderSceneHost::getSurfaceDistances(const Object *object, int surface) const {
    return vec4(object->getMinVisibleDistance(surface), object->getMaxVisibleDistance(surface),
                object->getMinFadeDistance(surface), object->getMaxFadeDistance(surface));
}

// Works in two steps: getMinParent gives the parent level for the surface, and the sphere is then
// asked for at that level.
BoundSphere EngineRenderSceneHost::getSurfaceParentBoundSphere(const Object *object,
                                                               int surface) const {
    return object->getParentBoundSphere(object->getMinParent(surface), surface);
}

void EngineRenderSceneHost::getNodesInBox(const BoundBox &bb, int type, Vector<Node *> &nodes) {
    nodes.clear();
    if (engine_globals.world != nullptr)
        engine_globals.world->getIntersectionNodes(bb, type, nodes);
}

// The node must be a WorldSpacer; this holds for isSpacerEllipse and getSpacerSize too.
int EngineRenderSceneHost::getSpacerMask(const Node *node) const {
    return static_cast<const WorldSpacer *>(node)->getSpacerMask();
}

int EngineRenderSceneHost::isSpacerEllipse(const Node *node) const {
    return static_cast<const WorldSpacer *>(node)->isEllipse();
}

// The size goes into x, y and z, the attenuation into w.
vec4 EngineRenderSceneHost::getSpacerSize(const Node *node) const {
    const auto *spacer = static_cast<const WorldSpacer *>(node);
    return vec4(spacer->getSize(), spacer->getAttenuation());
}

void EngineRenderSceneHost::getIntersectionObjects(const BoundSphere &bs,
                                                   Vector<Object *> &objects) {
    objects.clear();
    Vector<Node *> nodes;
    // The nodes are taken over only if the world reports a hit; otherwise the list stays empty.
    // getShadowObjects handles its query in the same way.
    if (engine_globals.world != nullptr && engine_globals.world->getIntersectionObjects(bs, nodes))
        append_objects(nodes, objects);
}

// The world's visible objects of the frustum, within the distance and the render's limits.
void EngineRenderSceneHost::getShadowObjects(const BoundFrustum &bf, const vec3 &camera,
                                             float distance, Vector<Object *> &objects) {
    objects.clear();
    Vector<Node *> nodes;
    if (engine_globals.world != nullptr &&
        engine_globals.world->getVisibleObjects(bf, camera, distance, nodes))
        append_objects(nodes, objects);
}

// Here the list is input and is left unchanged. Without a world the call has no effect.
void EngineRenderSceneHost::addUpdateNodes(const Vector<Object *> &objects) {
    if (engine_globals.world != nullptr)
        engine_globals.world->addRenderedNodes(objects);
}

// Like setVisible, this writes a fixed 1 and cannot clear the mark.
void EngineRenderSceneHost::setShadow(Node *node) {
    node->setShadow(1);
}

int EngineRenderSceneHost::hasWorldSector(const Node *node) const {
    return node->getWorldSector() != nullptr;
}

int EngineRenderSceneHost::isShadowCaster(const Object *object) const {
    return object->hasShadows();
}

// The box version of getIntersectionSurfaces, with the same rule: old entries go first, then
// surface numbers are filled in.
void EngineRenderSceneHost::getSurfacesInBox(const Object *object, const BoundBox &bb,
                                             Vector<int> &surfaces) const {
    surfaces.clear();
    object->getIntersectionSurfaces(bb, surfaces);
}

// Packs four answers into one number, so that a single call serves several tests. Any non-zero
// answer sets its flag: a surface that casts a shadow and receives a world shadow, but nothing
// else, gives SURFACE_CAST_SHADOW | SURFACE_RECEIVE_WORLD_SHADOW. Test single flags with &, not
// with ==.
int EngineRenderSceneHost::getSurfaceShadowFlags(const Object *object, int surface) const {
    return (object->getCastShadow(surface) ? SURFACE_CAST_SHADOW : 0) |
           (object->getReceiveShadow(surface) ? SURFACE_RECEIVE_SHADOW : 0) |
           (object->getCastWorldShadow(surface) ? SURFACE_CAST_WORLD_SHADOW : 0) |
           (object->getReceiveWorldShadow(surface) ? SURFACE_RECEIVE_WORLD_SHADOW : 0);
}

int EngineRenderSceneHost::getSurfaceLightMask(const Object *object, int surface) const {
    return object->getLightMask(surface);
}

int EngineRenderSceneHost::getMaxShadowSplit(const Object *object, int surface) const {
    return object->getMaxShadowSplit(surface);
}

// The sense is negative: non-zero means that the light does not reach the surface.
int EngineRenderSceneHost::isLightSurfaceOutside(Object *object, Light *light, int surface) const {
    return object->isOutsideLight(light, surface);
}

// Read from the decal itself, so it can differ from getSurfaceLightMask of the surface beneath.
int EngineRenderSceneHost::getDecalLightMask(const ObjectDecal *decal) const {
    return piece_of(decal)->getLightMask();
}
