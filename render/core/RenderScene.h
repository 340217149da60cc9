/* RenderScene: what one view of the world has to draw, and the order to draw it in.
 *
 * intersection fills the lists for a view: it draws the world's occluders into the occlusion
 * buffer, asks the world for the visible nodes, walks sectors through their portals, splits the
 * lights that reach the view into deferred and forward lights, and tests the surfaces of the
 * visible objects on the CPU workers in 8 parts, each part appending to its own surface and
 * decal lists without locks. merge_parts then splits the surface records into opaque and
 * transparent pointer lists and gathers the decal pieces into the first decal list.
 * intersectionNode fills them for one node and its descendants without culling.
 *
 * The sorts (RenderSceneSort.cpp) order any list of their element type with one iterative
 * quicksort over keys computed once per element, held in module-wide buffers that the frame
 * driver reserves (reserveKeys) and frees (freeKeys).
 *
 * Every question about a node goes to RenderSceneHost, as the render core cannot call the
 * world or the objects itself.
 *
 * Rules of use:
 * - Main thread only; the object step runs its parts on the workers and returns when all are
 *   done. The sorts share their key buffers and run one at a time.
 * - The lists describe the last pass until the next one; packSurfaces, after sorting, makes the
 *   pointer lists point into one packed array in their order.
 * - An object or a light reached twice in one pass (through the world query and a sector, or
 *   through two sectors) is collected once: an object's surfaces are listed once and its decal
 *   pieces met once, and a light is drawn once.
 */

#pragma once

#include "corelib/CPUShader.h"
#include "corelib/Vector.h"
#include "math/BoundFrustum.h"
#include "math/Mat4.h"

class Light;
class LightProb;
class Material;
class Node;
class Object;
class ObjectDecal;
class Occluder;
class RenderRenderer;
class RenderSceneHost;
struct RenderSurface;

class RenderScene {
public:
    enum { NUM_PARTS = 8 };

    RenderScene();
    ~RenderScene();
    RenderScene(const RenderScene &) = delete;
    RenderScene &operator=(const RenderScene &) = delete;

    // frustum is in camera space; it gains and loses portal planes during the pass.
    void intersection(BoundFrustum &frustum, const Occluder *occluder,
                      const Vector<Node *> &excluded);
    void intersectionNode(Node *node);

    static void updateSurfaces(Vector<RenderSurface *> &list, const vec3 &camera);
    static RenderSurface *linkSurfaces(Vector<RenderSurface *> &list, int pass);
    static ObjectDecal *linkDecals(Vector<ObjectDecal *> &list, int pass);
    void packSurfaces();

    // Runs of spot lights of one light mask from num on, at most 4.
    int getNumSpotLights(int num) const { return count_spot_lights(lights, num); }
    int getNumDeferredSpotLights(int num) const { return count_spot_lights(deferredLights, num); }
    int getNumForwardSpotLights(int num) const { return count_spot_lights(forwardLights, num); }

    // The nodes the last intersection left out.
    const Vector<Node *> &getExcludedNodes() const { return excluded_nodes; }
    // The visible decal pieces.
    Vector<ObjectDecal *> &getDecals() { return part_decals[0]; }

    static void sortLights(Vector<Light *> &lights);
    static void sortLightProbs(Vector<LightProb *> &probs);
    static void sortSurfaces(Vector<RenderSurface *> &list, int pass);
    static void sortTransparentSurfaces(Vector<RenderSurface *> &list, const vec3 &camera);
    static void sortDecals(Vector<ObjectDecal *> &list, int pass);
    static void reserveKeys();
    static void freeKeys();

    Vector<Light *> lights;
    Vector<Light *> deferredLights;
    Vector<Light *> forwardLights;
    Vector<Object *> objects;
    Vector<RenderSurface *> opaqueSurfaces;
    Vector<RenderSurface *> transparentSurfaces;
    Vector<Node *> sectors;
    Light *worldLight = nullptr;

private:
    struct View {
        RenderRenderer *renderer = nullptr;
        float idistance_scale = 1.0f;
        mat4 modelview;
        mat4 imodelview;
        vec3 camera;
        int viewport_mask = -1;
    };

    void clear();
    void take_view();
    int is_excluded(const Node *node) const;
    float camera_distance(const BoundSphere &bs) const;
    void render_occluders(const BoundFrustum &world_frustum);
    void add_sector(Node *node);
    void intersection_node(BoundFrustum &frustum, const Occluder *occluder, Node *node);
    void add_object(Node *node);
    void add_light(Node *node);
    void walk_sector(BoundFrustum &frustum, const Occluder *occluder, Node *sector);
    void walk_sector_node(BoundFrustum &frustum, const Occluder *occluder, Node *node);
    void add_sector_surfaces(BoundFrustum &frustum, const Occluder *occluder, Node *sector);
    void intersection_job(int part, int num, BoundFrustum *frustum, const Occluder *occluder);
    void intersection_objects(int part, const BoundFrustum &frustum, const Occluder *occluder,
                              int first, int count);
    void add_object_surfaces(int part, const BoundFrustum &frustum, const Occluder *occluder,
                             Object *object);
    int is_drawable(const Object *object, int surface) const;
    int is_drawable_material(const Material *material) const;
    void add_surface(int part, const BoundFrustum &frustum, Object *object, int surface);
    void add_surface_decals(Vector<ObjectDecal *> &decals, const BoundFrustum &frustum,
                            Object *object, int surface);
    void set_world_light(const BoundFrustum &world_frustum);
    void collect_node(Node *node);
    void collect_node_lights();
    void merge_parts();
    void remove_expired(Vector<ObjectDecal *> &decals);
    static int count_spot_lights(const Vector<Light *> &list, int num);
    int mark_seen(const Node *node);
    void clear_seen();

    RenderSceneHost *host = nullptr;
    Vector<Node *> nodes;
    Vector<RenderSurface> part_surfaces[NUM_PARTS];
    Vector<ObjectDecal *> part_decals[NUM_PARTS];
    Vector<RenderSurface> packed_surfaces;
    Vector<Node *> excluded_nodes;
    // The objects and lights met in this pass, so that none is collected twice: an open hash
    // table of node pointers, at most half full, kept from pass to pass.
    Vector<const Node *> seen_nodes;
    int num_seen = 0;
    View view;

    using Job = CPUShaderObject2<RenderScene, decltype(&RenderScene::intersection_job),
                                 BoundFrustum *, const Occluder *>;
    Job *job;
};
