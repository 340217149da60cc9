/* RenderSceneHost: what the visibility pass and the list sorts ask of the world and its nodes.
 *
 * The render core stands below the world and the scene objects, so RenderScene cannot call
 * them: it holds their nodes as opaque pointers and asks this interface every question about
 * them (the world's queries, a node's bounds and transform, a sector's portals and contents,
 * an object's surfaces and decal pieces, a light's colour and masks). The objects layer
 * implements it over the real classes and installs it; a test installs a fake world.
 *
 * The base answers as an empty world: every query returns no node, so the node questions are
 * never reached. It is what RenderSceneHost::get gives while none is installed.
 *
 * Rules of use:
 * - Install with set before the first pass and remove (set null) after the last; main thread.
 * - Per-surface questions take a valid surface index of the object; the scene asks nothing else.
 * - The object, surface and decal questions marked "worker" are asked from the CPU worker
 *   threads during the object step of a pass, each object by one thread only: they must read
 *   shared state only and write only the object asked about.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"
#include "math/Vec4.h"

class BoundFrustum;
class Light;
class LightProb;
class Material;
class Node;
class Object;
class ObjectDecal;
class Occluder;
class Shader;
class Texture;
class WorldSector;
struct RenderSurface;

// What the light passes read of a light. The faded terms are taken at the light's camera
// distance; the projection and the world light's views are those its type keeps.
struct RenderLightSource {
    // Colour times multiplier, all four components.
    vec4 color = vec4(0.0f);
    // Spot and projected lights: the radius three times; omni lights: their three radii.
    vec3 radius = vec3(1.0f);
    float attenuation = 1.0f;
    float diffuse_scale = 1.0f;
    float specular_scale = 1.0f;
    float specular_power = 1.0f;
    float faded_diffuse_scale = 1.0f;
    float faded_specular_scale = 1.0f;
    float faded_shadow_ambient = 0.0f;
    float camera_distance = 0.0f;
    float shadow_distance = 0.0f;
    float fade_distance = 0.0f;
    int shadow = 0;
    int shadow_size = 0;
    // Translucent shadows: the light's flag and its colour map size index.
    int translucent = 0;
    int translucent_size = 0;
    // Omni lights: the cube faces that draw shadows, bit f for face f.
    int shadow_mask = 0x3f;
    vec3 shadow_offset = vec3(0.0f);
    float shadow_ambient = 0.0f;
    float shadow_bias = 0.0f;
    float shadow_slope = 0.0f;
    float shadow_softness = 0.0f;
    float translucent_bias = 0.0f;
    mat4 projection = mat4_identity;
    // World lights: the light's view, its range and its splits.
    mat4 modelview = mat4_identity;
    float shadow_range = 0.0f;
    int num_splits = 0;
    mat4 split_projections[4];
    mat4 split_modelviews[4];
};

class RenderSceneHost {
public:
    RenderSceneHost() = default;
    virtual ~RenderSceneHost() = default;
    RenderSceneHost(const RenderSceneHost &) = delete;
    RenderSceneHost &operator=(const RenderSceneHost &) = delete;

    // World queries; each clears the list it fills. A null occluder asks without occlusion.
    virtual void getIntersectionNodes(const BoundFrustum &, int, Vector<Node *> &nodes) {
        nodes.clear();
    }
    virtual void getVisibleNodes(const BoundFrustum &, const Occluder *, const mat4 &,
                                 Vector<Node *> &nodes) {
        nodes.clear();
    }
    virtual void getLightWorlds(const BoundSphere &, Vector<Light *> &lights) { lights.clear(); }
    virtual void getUpdateNodesInBox(const BoundBox &, Vector<Node *> &nodes) { nodes.clear(); }
    // The light probes whose bounds meet the volume.
    virtual void getIntersectionLightProbs(const BoundSphere &, Vector<Node *> &nodes) {
        nodes.clear();
    }
    virtual void getIntersectionLightProbs(const BoundFrustum &, Vector<Node *> &nodes) {
        nodes.clear();
    }

    // The same node seen as what it is; the object or light forms are asked only of nodes of
    // those types.
    virtual Object *getObject(Node *) const { return nullptr; }
    virtual Light *getLight(Node *) const { return nullptr; }
    virtual LightProb *getLightProb(Node *) const { return nullptr; }
    virtual Node *getNode(Object *) const { return nullptr; }
    virtual Node *getNode(Light *) const { return nullptr; }
    virtual Node *getNode(LightProb *) const { return nullptr; }
    virtual const Node *getNode(const WorldSector *) const { return nullptr; }

    // Nodes (worker: the bounds, transform and setVisible of an object).
    virtual int getType(const Node *) const { return -1; }
    virtual int isEnabled(const Node *) const { return 0; }
    virtual BoundSphere getWorldBoundSphere(const Node *) const { return {}; }
    virtual BoundSphere getBoundSphere(const Node *) const { return {}; }
    virtual BoundBox getBoundBox(const Node *) const { return {}; }
    virtual const mat4 &getWorldTransform(const Node *) const;
    virtual float getMaxDistance(const Node *) const { return 0.0f; }
    virtual void getHierarchy(Node *, Vector<Node *> &nodes) const { nodes.clear(); }
    virtual Node *getParent(const Node *) const { return nullptr; }
    // The node a NodeReference holds, or null.
    virtual Node *getReference(Node *) const { return nullptr; }
    virtual void setVisible(Node *) {}

    // Occluder nodes: the distance up to which one is drawn, and its draw into the buffer.
    virtual float getOccluderDistance(const Node *) const { return 0.0f; }
    virtual void renderOccluder(Node *, const mat4 &, const mat4 &, Occluder &) {}

    // Sectors: their nodes, portals (four corners in the portal's space), lights and the
    // object surfaces they own.
    virtual int getNumSectorNodes(const Node *) const { return 0; }
    virtual Node *getSectorNode(const Node *, int) const { return nullptr; }
    virtual int getNumSectorPortals(const Node *) const { return 0; }
    virtual void getSectorPortal(const Node *, int, vec3 *, mat4 &) const {}
    virtual int getNumSectorLights(const Node *) const { return 0; }
    virtual Node *getSectorLight(const Node *, int) const { return nullptr; }
    virtual int getNumSectorSurfaces(const Node *) const { return 0; }
    virtual void getSectorSurface(const Node *, int, Object *&, int &) const {}
    // The portal path through which the view reached the sector, kept aside while a view of
    // its own (a reflection) walks the sectors again, and put back.
    virtual void saveSectorPortals(Node *) {}
    virtual void restoreSectorPortals(Node *) {}

    // Objects (worker).
    virtual int isEmptyParticles(const Object *) const { return 0; }
    virtual int isLoaded(const Object *) const { return 1; }
    virtual int getNumSurfaces(const Object *) const { return 0; }
    virtual void updateSurfacesVisibility(Object *, const vec3 &) {}
    virtual void updateSurfaceVisibility(Object *, const vec3 &, int) {}
    virtual void setRenderDistance(Object *, float) {}
    virtual float getRenderDistance(const Object *) const { return 0.0f; }
    // Surfaces whose local boxes meet the frustum, which is in the object's space.
    virtual void getIntersectionSurfaces(const Object *, const BoundFrustum &,
                                         Vector<int> &surfaces) const {
        surfaces.clear();
    }

    // Surfaces (worker).
    virtual int isSurfaceEnabled(const Object *, int) const { return 0; }
    virtual int hasSurfaceSector(const Object *, int) const { return 0; }
    virtual int usesDistances(const Object *) const { return 0; }
    // The in-distance flag of the last distance test.
    virtual int isSurfaceVisible(const Object *, int) const { return 0; }
    virtual int getSurfaceViewportMask(const Object *, int) const { return 0; }
    // The material the surface draws as (its data material), or null.
    virtual Material *getSurfaceMaterial(const Object *, int) const { return nullptr; }
    virtual BoundBox getSurfaceBoundBox(const Object *, int) const { return {}; }
    virtual BoundSphere getSurfaceBoundSphere(const Object *, int) const { return {}; }
    virtual BoundBox getSurfaceWorldBoundBox(const Object *, int) const { return {}; }
    virtual BoundSphere getSurfaceWorldBoundSphere(const Object *, int) const { return {}; }
    // The object's private material of the surface, made on first call (main thread).
    virtual Material *getSurfaceMaterialInherit(Object *, int) { return nullptr; }
    virtual void setSurface(RenderSurface &, Object *, int) const {}

    // What the per-frame update and the transparent sort ask of a surface.
    virtual float getSurfaceDistance(const Object *, const vec3 &, int) const { return 0.0f; }
    virtual float getSurfaceBoxDistance(const Object *, const vec3 &, int) const { return 0.0f; }
    virtual int getTransparentOrder(Object *, const vec3 &, int) { return 0; }
    virtual int getTransparentGroup(const Object *, const vec3 &, int) const { return 0; }
    // The object's update of its run of linked surfaces; the next surface of the chain.
    virtual RenderSurface *updateSurfaces(Object *, RenderSurface *surface);

    // What the frame passes ask of an object (main thread): whether it takes part in the
    // occlusion queries (its node's query flag) and has a query geometry, the draw of that
    // geometry, and whether it moved since the last frame.
    virtual int isQuery(const Object *) const { return 0; }
    virtual int isQueryRenderable(const Object *) const { return 0; }
    virtual void renderQuery(Object *) {}
    virtual int hasVelocity(const Object *) const { return 0; }
    /* The draws of the surface and decal passes (main thread). An object draws the run of
     * linked records that begins at the one given and returns the first it did not draw; a
     * piece draws itself (and may draw the pieces after it) and returns the next piece to draw.
     * The base draws nothing and moves one item on (a piece ends the chain).
     */
    virtual RenderSurface *renderSurface(Object *, int pass, RenderSurface *surface);
    virtual RenderSurface *renderVelocity(Object *, int pass, RenderSurface *surface);
    // The same draws limited to a light's reach (translucent shadow maps), and the shadow map
    // draws of the caster pass, with the omni or projected light or without (world lights).
    virtual RenderSurface *renderSurface(Object *, int pass, Light *light, RenderSurface *surface);
    virtual RenderSurface *renderShadowSurface(Object *, int pass, RenderSurface *surface);
    virtual RenderSurface *renderShadowSurface(Object *, int pass, Light *light,
                                               RenderSurface *surface);
    virtual ObjectDecal *renderDecal(ObjectDecal *, int) { return nullptr; }
    // Decal pieces (worker, but for destroyDecal). getObjectDecal brings the piece up to date.
    virtual int getNumObjectDecals(const Object *, int) const { return 0; }
    virtual ObjectDecal *getObjectDecal(Object *, int, int) const { return nullptr; }
    virtual int getDecalViewportMask(const ObjectDecal *) const { return 0; }
    virtual Material *getDecalMaterial(const ObjectDecal *) const { return nullptr; }
    virtual BoundSphere getDecalBoundSphere(const ObjectDecal *) const { return {}; }
    virtual int isDecalExpired(const ObjectDecal *) const { return 0; }
    virtual void destroyDecal(ObjectDecal *) {}
    // The piece's cached shader for the pass, cached anew when the pass differs.
    virtual Shader *getDecalShader(ObjectDecal *, int) { return nullptr; }
    virtual void setDecalPrevious(ObjectDecal *, ObjectDecal *) {}
    virtual void setDecalNext(ObjectDecal *, ObjectDecal *) {}
    virtual int getDecalObjectID(const ObjectDecal *) const { return 0; }
    virtual float getDecalInitTime(const ObjectDecal *) const { return 0.0f; }

    /* What the forward light passes ask of surfaces and decal pieces (main thread): a
     * surface's shadow reception (of local lights, of world lights) and the draws of a run lit
     * by a light, limited to a world sphere or to the light's reach. A piece's shader cache is
     * forgotten so that the next pass chooses it again.
     */
    virtual int getSurfaceReceiveShadow(const Object *, int) const { return 0; }
    virtual int getSurfaceReceiveWorldShadow(const Object *, int) const { return 0; }
    virtual RenderSurface *renderSphereSurface(Object *, int pass, const BoundSphere &,
                                               RenderSurface *surface);
    virtual void resetDecalShader(ObjectDecal *) {}

    // Lights. The colour is the rgb of the light's colour times its multiplier.
    virtual int getLightViewportMask(const Light *) const { return 0; }
    virtual vec3 getLightColor(const Light *) const { return vec3(0.0f); }
    virtual void setLightCameraDistance(Light *, float) {}
    virtual int isLightDeferred(const Light *) const { return 0; }
    virtual float getLightDeferredDistance(const Light *) const { return 0.0f; }
    virtual int getLightMask(const Light *) const { return 0; }
    virtual int getLightScattering(const Light *) const { return 0; }
    // Hands over a light's per-frame textures (translucent colour, shadow depth), each null
    // when it has none, and clears the light's references to them (main thread).
    virtual void takeLightTextures(Light *, Texture *&color, Texture *&depth) {
        color = nullptr;
        depth = nullptr;
    }
    // A light's per-frame textures, each null when it has none, left with the light.
    virtual void getLightTextures(const Light *, Texture *&color, Texture *&depth) const {
        color = nullptr;
        depth = nullptr;
    }
    // Attaches a light's per-frame textures (main thread); the caller gave back the old ones.
    virtual void setLightTextures(Light *, Texture *, Texture *) {}
    virtual void getLightSource(const Light *, RenderLightSource &source) const {
        source = RenderLightSource();
    }
    // The image the light projects (omni and projected lights), or null.
    virtual Texture *getLightImage(Light *) { return nullptr; }
    // The sector node the light lies in, or null.
    virtual const Node *getLightSector(const Light *) const { return nullptr; }
    // Fits a world light's splits to the renderer's current camera.
    virtual void updateLightShadowSplits(Light *) {}
    // The half extents of a light probe.
    virtual vec3 getLightProbRadius(const LightProb *) const { return vec3(0.0f); }
    // The environment a light probe holds in a direction of its space.
    virtual vec3 getLightProbColor(const LightProb *, const vec3 &) const { return vec3(0.0f); }
    virtual float getLightProbAttenuation(const LightProb *) const { return 1.0f; }
    // A light probe's nine coefficients (rgb; black in the base).
    virtual const vec4 *getLightProbCoefficients(const LightProb *) const;
    // Adds the probe's coefficients times its colour, multiplier and weight at the world point
    // to the nine accumulators; returns the weight.
    virtual float addLightProbContribution(const LightProb *, vec4 *, const vec3 &) const {
        return 0.0f;
    }

    // What the shader parameters of a draw ask. A light's colour times its multiplier in all
    // four components, and its (diffuse scale, specular scale, specular power).
    virtual vec4 getLightShaderColor(const Light *) const { return vec4(0.0f); }
    virtual vec3 getLightShading(const Light *) const { return vec3(0.0f); }
    // A surface's (minimum, maximum) visible and (minimum, maximum) fade distances, and the
    // world bound sphere of the place its minimum parent level names.
    virtual vec4 getSurfaceDistances(const Object *, int) const { return vec4(0.0f); }
    virtual BoundSphere getSurfaceParentBoundSphere(const Object *, int) const { return {}; }
    // The world's nodes of exactly the type whose bounds meet the box; spacers' masks, kinds
    // and (size, attenuation).
    virtual void getNodesInBox(const BoundBox &, int, Vector<Node *> &nodes) { nodes.clear(); }
    virtual int getSpacerMask(const Node *) const { return 0; }
    virtual int isSpacerEllipse(const Node *) const { return 0; }
    virtual vec4 getSpacerSize(const Node *) const { return vec4(0.0f); }

    /* What the shadow caster gathering asks (main thread): the objects that may cast into a
     * light's sphere, or into a world light's frustum within the distance of the camera; the
     * objects queued for this frame's update; a node marked as casting this frame; whether a
     * node lies in a world sector and whether an object's type casts shadows at all; the
     * surfaces whose local boxes meet the box, which is in the object's space; a surface's
     * SURFACE_* shadow flags, light mask and the number of world light splits it may cast into;
     * whether the object knows that the surface lies outside the light; a piece's light mask.
     */
    enum {
        SURFACE_CAST_SHADOW = 1 << 1,
        SURFACE_RECEIVE_SHADOW = 1 << 2,
        SURFACE_CAST_WORLD_SHADOW = 1 << 3,
        SURFACE_RECEIVE_WORLD_SHADOW = 1 << 4,
    };
    virtual void getIntersectionObjects(const BoundSphere &, Vector<Object *> &objects) {
        objects.clear();
    }
    virtual void getShadowObjects(const BoundFrustum &, const vec3 &, float,
                                  Vector<Object *> &objects) {
        objects.clear();
    }
    virtual void addUpdateNodes(const Vector<Object *> &) {}
    virtual void setShadow(Node *) {}
    virtual int hasWorldSector(const Node *) const { return 0; }
    virtual int isShadowCaster(const Object *) const { return 0; }
    virtual void getSurfacesInBox(const Object *, const BoundBox &, Vector<int> &surfaces) const {
        surfaces.clear();
    }
    virtual int getSurfaceShadowFlags(const Object *, int) const { return 0; }
    virtual int getSurfaceLightMask(const Object *, int) const { return 0; }
    virtual int getMaxShadowSplit(const Object *, int) const { return 0; }
    virtual int isLightSurfaceOutside(Object *, Light *, int) const { return 0; }
    virtual int getDecalLightMask(const ObjectDecal *) const { return 0; }

    // Null removes the installed host.
    static void set(RenderSceneHost *host);
    static RenderSceneHost *get();
};
