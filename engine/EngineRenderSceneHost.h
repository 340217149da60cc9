/* EngineRenderSceneHost: the visibility pass's view of the world, over the engine's world and
 * the real node classes.
 *
 * Every world query goes to the world the engine has loaded; without one nothing is found. The
 * node questions cast to the class the node type names: the scene asks them only of nodes of
 * those types; the object queries search the world's object trees, which hold objects only. A
 * decal piece's shader is looked up in its material for every pass asked (the material caches
 * the answer) and kept in the piece for its draw. Decal records are the material's records of
 * no object type, whatever object the piece lies on: the pieces draw their own vertex layout,
 * not their object's.
 *
 * Rules of use: the engine installs one (RenderSceneHost::set) with the render host and removes
 * it after the render object is gone.
 */

#pragma once

#include "render/core/RenderSceneHost.h"

/* Lets code that knows just the RenderSceneHost interface ask about nodes, surfaces, decals and
   lights. A usual path starts with a world query that fills a vector with Node pointers, goes
   through getType to getObject, getLight or getLightProb, and ends in questions that take that
   pointer plus a surface, pass or item number. The class declares no data of its own, so answers
   come from the arguments and the loaded world, and one instance can serve a whole run. Calls that
   take a node, object, light or decal without const may change the engine's own instance, which
   later callers then see. */
class EngineRenderSceneHost : public RenderSceneHost {
public:
    /* Results arrive as plain Node pointers in the caller's vector. The vector takes no ownership,
       so a pointer kept in it goes stale once its node is deleted. */
    void getIntersectionNodes(const BoundFrustum &bf, int type, Vector<Node *> &nodes) override;
    void getVisibleNodes(const BoundFrustum &bf, const Occluder *occluder, const mat4 &modelview,
                         Vector<Node *> &nodes) override;
    void getLightWorlds(const BoundSphere &bs, Vector<Light *> &lights) override;
    /* Two overloads differ in the shape alone: a sphere here, a frustum below. Both hand back base
       Node pointers, so getLightProb is still needed before the light probe questions. */
    void getIntersectionLightProbs(const BoundSphere &bs, Vector<Node *> &nodes) override;
    void getIntersectionLightProbs(const BoundFrustum &bf, Vector<Node *> &nodes) override;
    void getUpdateNodesInBox(const BoundBox &bb, Vector<Node *> &nodes) override;

    /* This and the next two go down from Node to a derived class and rely on the caller having
       looked at getType first. The result for a node of another class is nothing to build on. */
    Object *getObject(Node *node) const override;
    Light *getLight(Node *node) const override;
    LightProb *getLightProb(Node *node) const override;
    /* The overloads go back up to Node and are chosen by the static type of the argument. A bare
       nullptr fits several of them and does not compile; a null needs a typed pointer. */
    Node *getNode(Object *object) const override;
    Node *getNode(Light *light) const override;
    Node *getNode(LightProb *prob) const override;
    /* Unlike its neighbours this one gives a const Node, so a sector reached this way can be
       questioned but not passed to saveSectorPortals or other calls that change a node. */
    const Node *getNode(const WorldSector *sector) const override;

    int getType(const Node *node) const override;
    int isEnabled(const Node *node) const override;
    BoundSphere getWorldBoundSphere(const Node *node) const override;
    /* Without World in the name the bounds are not the ones of getWorldBoundSphere, so the two
       must not be mixed in one test. */
    BoundSphere getBoundSphere(const Node *node) const override;
    BoundBox getBoundBox(const Node *node) const override;
    /* Returns a reference, so an implementation must refer to a matrix that outlives the call; a
       local one would dangle. Copy the matrix if the node may move or go while it is in use. */
    const mat4 &getWorldTransform(const Node *node) const override;
    float getMaxDistance(const Node *node) const override;
    void getHierarchy(Node *node, Vector<Node *> &nodes) const override;
    Node *getParent(const Node *node) const override;
    Node *getReference(Node *node) const override;
    void setVisible(Node *node) override;

    float getOccluderDistance(const Node *node) const override;
    /* The occluder comes by reference and is the target of the drawing, so a caller can pass the
       same one for several nodes. */
    void renderOccluder(Node *node, const mat4 &projection, const mat4 &modelview,
                        Occluder &occluder) override;

    /* The sector lists share one pattern: ask the count, then fetch items by number. A count of 3
       allows the numbers 0, 1 and 2. */
    int getNumSectorNodes(const Node *sector) const override;
    Node *getSectorNode(const Node *sector, int num) const override;
    int getNumSectorPortals(const Node *sector) const override;
    /* No length travels with points, so the caller must supply an array with room for the portal's
       corners. The transform is written beside them and belongs to the same portal. */
    void getSectorPortal(const Node *sector, int num, vec3 *points,
                         mat4 &transform) const override;
    int getNumSectorLights(const Node *sector) const override;
    Node *getSectorLight(const Node *sector, int num) const override;
    int getNumSectorSurfaces(const Node *sector) const override;
    /* Object and surface are both outputs and belong together: the surface number means nothing
       without the object it was returned with. */
    void getSectorSurface(const Node *sector, int num, Object *&object,
                          int &surface) const override;
    /* Forms a pair with restoreSectorPortals on the same sector. Both take the node without const
       because they work on state that is kept beyond the call. */
    void saveSectorPortals(Node *sector) override;
    void restoreSectorPortals(Node *sector) override;

    int isLoaded(const Object *object) const override;
    int getNumSurfaces(const Object *object) const override;
    void updateSurfacesVisibility(Object *object, const vec3 &camera) override;
    /* Does for one surface what the call above does for the whole object; the camera is needed in
       both. */
    void updateSurfaceVisibility(Object *object, const vec3 &camera, int surface) override;
    void setRenderDistance(Object *object, float distance) override;
    float getRenderDistance(const Object *object) const override;
    void getIntersectionSurfaces(const Object *object, const BoundFrustum &bf,
                                 Vector<int> &surfaces) const override;

    int isSurfaceEnabled(const Object *object, int surface) const override;
    int hasSurfaceSector(const Object *object, int surface) const override;
    int usesDistances(const Object *object) const override;
    int isSurfaceVisible(const Object *object, int surface) const override;
    int getSurfaceViewportMask(const Object *object, int surface) const override;
    Material *getSurfaceMaterial(const Object *object, int surface) const override;
    BoundBox getSurfaceBoundBox(const Object *object, int surface) const override;
    BoundSphere getSurfaceBoundSphere(const Object *object, int surface) const override;
    BoundBox getSurfaceWorldBoundBox(const Object *object, int surface) const override;
    BoundSphere getSurfaceWorldBoundSphere(const Object *object, int surface) const override;
    /* The object is not const here, unlike in getSurfaceMaterial, so the call may change it and
       cannot replace the plain getter in code that holds a const object. */
    Material *getSurfaceMaterialInherit(Object *object, int surface) override;
    /* Fills the caller's record from one surface; the object itself stays const. */
    void setSurface(RenderSurface &record, Object *object, int surface) const override;

    float getSurfaceDistance(const Object *object, const vec3 &camera,
                             int surface) const override;
    float getSurfaceBoxDistance(const Object *object, const vec3 &camera,
                                int surface) const override;
    int getTransparentOrder(Object *object, const vec3 &camera, int surface) override;

    int isQuery(const Object *object) const override;
    int isQueryRenderable(const Object *object) const override;
    void renderQuery(Object *object) override;
    int hasVelocity(const Object *object) const override;
    RenderSurface *renderSurface(Object *object, int pass, RenderSurface *surface) override;
    RenderSurface *renderVelocity(Object *object, int pass, RenderSurface *surface) override;
    /* Overload for a pass drawn for one light. Keep both forms declared here: declaring one hides
       the base class's others for calls made through this type. */
    RenderSurface *renderSurface(Object *object, int pass, Light *light,
                                 RenderSurface *surface) override;
    RenderSurface *renderShadowSurface(Object *object, int pass, RenderSurface *surface) override;
    RenderSurface *renderShadowSurface(Object *object, int pass, Light *light,
                                       RenderSurface *surface) override;
    ObjectDecal *renderDecal(ObjectDecal *decal, int pass) override;
    int getTransparentGroup(const Object *object, const vec3 &camera, int surface) const override;
    RenderSurface *updateSurfaces(Object *object, RenderSurface *surface) override;

    int getNumObjectDecals(const Object *object, int surface) const override;
    /* The number counts within the given surface, so it must be paired with a count from
       getNumObjectDecals for the same surface. */
    ObjectDecal *getObjectDecal(Object *object, int num, int surface) const override;
    int getDecalViewportMask(const ObjectDecal *decal) const override;
    Material *getDecalMaterial(const ObjectDecal *decal) const override;
    BoundSphere getDecalBoundSphere(const ObjectDecal *decal) const override;
    int isDecalExpired(const ObjectDecal *decal) const override;
    /* The pointer must not be used after this call, so anything still needed from the piece has to
       be read first. */
    void destroyDecal(ObjectDecal *decal) override;
    /* Takes the piece without const because the lookup stores its result there. The draw relies on
       this call having come before it. */
    Shader *getDecalShader(ObjectDecal *decal, int pass) override;
    /* One setter for each direction of the chain. Linking b behind a takes two calls:
       setDecalNext(a, b) and setDecalPrevious(b, a). */
    void setDecalPrevious(ObjectDecal *decal, ObjectDecal *previous) override;
    void setDecalNext(ObjectDecal *decal, ObjectDecal *next) override;
    int getDecalObjectID(const ObjectDecal *decal) const override;
    float getDecalInitTime(const ObjectDecal *decal) const override;
    int getSurfaceReceiveShadow(const Object *object, int surface) const override;
    int getSurfaceReceiveWorldShadow(const Object *object, int surface) const override;
    RenderSurface *renderSphereSurface(Object *object, int pass, const BoundSphere &bs,
                                       RenderSurface *surface) override;
    void resetDecalShader(ObjectDecal *decal) override;

    int getLightViewportMask(const Light *light) const override;
    vec3 getLightColor(const Light *light) const override;
    void setLightCameraDistance(Light *light, float distance) override;
    int isLightDeferred(const Light *light) const override;
    float getLightDeferredDistance(const Light *light) const override;
    int getLightMask(const Light *light) const override;
    int getLightScattering(const Light *light) const override;
    /* Both pointers are outputs. The light is not const here, so this is no substitute for
       getLightTextures, which leaves the light as it is. */
    void takeLightTextures(Light *light, Texture *&color, Texture *&depth) override;
    void getLightTextures(const Light *light, Texture *&color, Texture *&depth) const override;
    void setLightTextures(Light *light, Texture *color, Texture *depth) override;
    void getLightSource(const Light *light, RenderLightSource &source) const override;
    Texture *getLightImage(Light *light) override;
    const Node *getLightSector(const Light *light) const override;
    void updateLightShadowSplits(Light *light) override;
    vec3 getLightProbRadius(const LightProb *prob) const override;
    vec3 getLightProbColor(const LightProb *prob, const vec3 &direction) const override;
    float getLightProbAttenuation(const LightProb *prob) const override;
    /* The pointer comes without a length, and the light probe is const, so the caller may read the
       values but not write them. */
    const vec4 *getLightProbCoefficients(const LightProb *prob) const override;
    /* Writes into the caller's accumulators and returns a separate number, so both results count.
       The accumulators must be set up before the first light probe is added. */
    float addLightProbContribution(const LightProb *prob, vec4 *accumulators,
                                   const vec3 &point) const override;

    vec4 getLightShaderColor(const Light *light) const override;
    vec3 getLightShading(const Light *light) const override;
    vec4 getSurfaceDistances(const Object *object, int surface) const override;
    BoundSphere getSurfaceParentBoundSphere(const Object *object, int surface) const override;
    void getNodesInBox(const BoundBox &bb, int type, Vector<Node *> &nodes) override;
    int getSpacerMask(const Node *node) const override;
    int isSpacerEllipse(const Node *node) const override;
    vec4 getSpacerSize(const Node *node) const override;

    void getIntersectionObjects(const BoundSphere &bs, Vector<Object *> &objects) override;
    void getShadowObjects(const BoundFrustum &bf, const vec3 &camera, float distance,
                          Vector<Object *> &objects) override;
    void addUpdateNodes(const Vector<Object *> &objects) override;
    void setShadow(Node *node) override;
    int hasWorldSector(const Node *node) const override;
    int isShadowCaster(const Object *object) const override;
    /* Delivers surface numbers, not pointers; they are valid just together with the object they
       were asked for. */
    void getSurfacesInBox(const Object *object, const BoundBox &bb,
                          Vector<int> &surfaces) const override;
    int getSurfaceShadowFlags(const Object *object, int surface) const override;
    int getSurfaceLightMask(const Object *object, int surface) const override;
    int getMaxShadowSplit(const Object *object, int surface) const override;
    int isLightSurfaceOutside(Object *object, Light *light, int surface) const override;
    int getDecalLightMask(const ObjectDecal *decal) const override;
};
