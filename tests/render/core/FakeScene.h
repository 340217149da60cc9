/* A fake world for RenderScene: plain records for nodes, object surfaces, decal pieces, lights
 * and sectors, and a RenderSceneHost that answers from them and records what the scene does to
 * them (occluders drawn, distances stored, pieces destroyed, surface updates called).
 *
 * Rules of use:
 * - The records live in the FakeWorld; the scene sees them as opaque Node, Object, Light and
 *   ObjectDecal pointers that the host casts back.
 * - The world's visible nodes are its top-level nodes, in order, whose world box meets the
 *   world-space frustum (every top-level node while cull is 0); the occluder query returns
 *   every top-level node of the type.
 */

#pragma once

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/RenderSceneHost.h"
#include "world/Node.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

// One decal piece. Its address doubles as the ObjectDecal pointer the scene holds, so it must stay
// in place while the scene may use it. Destroying a piece only raises its destroyed count; it
// remains in its surface's list and is still returned by getObjectDecal.
struct FakeDecal {
    int viewport_mask = -1;
    Material *material = nullptr;
    BoundSphere sphere;
    int expired = 0;
    int destroyed = 0;
    int object_id = 0;
    float init_time = 0.0f;
    // The pass the cached shader belongs to. A request for pass 3 on a new piece differs from 255,
    // so the material is asked and 3 is stored; a second request for 3 returns the stored shader.
    // A first request for 255 itself would match and return the null shader without asking.
    int pass = 255;
    Shader *shader = nullptr;
    FakeDecal *previous = nullptr;
    FakeDecal *next = nullptr;
};

// One surface of an object, addressed by its index in the node's surfaces. The owned inherited
// material makes it movable but not copyable, so surfaces are added with emplace_back or resize
// rather than by copying a prepared one.
struct FakeSurface {
    int enabled = 1;
    // The flag hasSurfaceSector answers with. It is not derived from any sector's sector_surfaces,
    // so a test that lists a surface there sets this as well if both answers are to agree.
    int sector = 0;
    int visible = 1;
    int fading = 0;
    // All bits are set, so the surface shares a bit with any nonzero mask.
    int viewport_mask = -1;
    Material *material = nullptr;
    BoundBox box = BoundBox(vec3(-1.0f), vec3(1.0f));
    std::vector<FakeDecal *> decals;
    int transparent_order = 0;
    int transparent_group = 0;
    // Both distances are returned as stored, whatever camera position the scene passes; moving the
    // camera or the object does not change them, so a test that needs an order sets them directly.
    float box_distance = 0.0f;
    float distance = 0.0f;
    // Visible and fade distances, and the bound sphere its minimum parent level names.
    vec4 distances = vec4(0.0f, 1e9f, 1.0f, 1.0f);
    BoundSphere parent_sphere;
    // The surface's private child of its material, made on the first request.
    std::unique_ptr<Material> inherited;
};

// A sector opening: four corner points and a transform, handed out separately by getSectorPortal
// without applying one to the other.
struct FakePortal {
    vec3 points[4];
    mat4 transform = mat4_identity;
};

// One record serves every kind of node, and type tells which groups of fields matter. The atomic
// counters make it neither copyable nor movable, which suits its use: the address is the node's
// identity for the scene, for parents and for sector lists.
struct FakeNode {
    int type = Node::OBJECT_DUMMY;
    int enabled = 1;
    // In the node's own space. The world box is derived from it, so the default box on a node
    // placed at (10, 0, 0) covers x 9..11 in the world.
    BoundBox box = BoundBox(vec3(-1.0f), vec3(1.0f));
    mat4 transform = mat4_identity;
    float max_distance = 1e9f;

    // Objects.
    std::vector<FakeSurface> surfaces;
    int uses_distances = 0;
    int empty_particles = 0;
    int loaded = 1;
    // setSurface narrows this to int8_t, so values stay within -128..127.
    int prepare = 0;
    // Stays at -1 until setRenderDistance is called. setSurface copies the current value, so a
    // draw record filled before that call carries -1.
    float render_distance = -1.0f;
    // Atomic, so concurrent calls of setVisible lose no count.
    std::atomic<int> visible{0};
    // Raised by both the whole-object and the single-surface visibility update, so the total does
    // not tell which of the two was called.
    std::atomic<int> distance_updates{0};
    // A plain counter, unlike the two above: updateSurfaces must not run on one object from two
    // threads at once.
    int surface_updates = 0;

    // Lights.
    int viewport_mask = -1;
    vec3 color = vec3(1.0f);
    int deferred = 0;
    float deferred_distance = 1e9f;
    int light_mask = 1;
    int scattering = 0;
    float camera_distance = -1.0f;
    vec3 prob_radius = vec3(1.0f);
    vec4 shader_color = vec4(1.0f);
    vec3 shading = vec3(1.0f, 1.0f, 16.0f);

    // Spacers: (size, attenuation).
    int spacer_mask = 1;
    int ellipse = 0;
    vec4 spacer_size = vec4(1.0f);

    // Occluders.
    float occluder_distance = 1e9f;
    // Calls of renderOccluder. Nothing is written into the Occluder itself, so occluder drawing
    // leaves no depth behind in this world.
    int occluder_draws = 0;

    // Sectors, hierarchies and references.
    std::vector<FakeNode *> nodes;
    std::vector<FakePortal> portals;
    std::vector<FakeNode *> lights;
    // Pairs of an object and the index of its surface.
    std::vector<std::pair<FakeNode *, int>> sector_surfaces;
    // Plain links that own nothing. Filling children does not set the child's parent; getParent
    // and getHierarchy read separate fields, so a test sets both when it needs both directions.
    std::vector<FakeNode *> children;
    FakeNode *parent = nullptr;
    FakeNode *reference = nullptr;
    // Takes part in the occlusion queries (its query flag and a query geometry).
    int query = 0;
    // Portal paths saved and restored.
    int saved_portals = 0;
    int restored_portals = 0;

    // Computed at each call, so a change to box or transform shows in the next query with nothing
    // to refresh.
    BoundBox worldBox() const { return BoundBox(box, transform); }
    // Built around the world box, not by transforming a local sphere.
    BoundSphere worldSphere() const { return BoundSphere(worldBox()); }
};

class FakeWorld : public RenderSceneHost {
public:
    // The returned reference and the pointer kept in top stay valid as more nodes are added,
    // because a deque growing at its end does not move its elements. The order of calls is the
    // order in which the queries return nodes.
    FakeNode &add(int type, const vec3 &position = vec3(0.0f)) {
        FakeNode &node = make(type, position);
        top.push_back(&node);
        return node;
    }
    // A node outside the world's top level (held by a sector or a hierarchy).
    FakeNode &make(int type, const vec3 &position = vec3(0.0f)) {
        FakeNode &node = records.emplace_back();
        node.type = type;
        node.transform = translate(position);
        return node;
    }
    // The surface must already exist, since the index is not checked. The piece is appended, so
    // its position in the surface's list is the index getObjectDecal takes.
    FakeDecal &decal(FakeNode &object, int surface, Material *material) {
        FakeDecal &piece = decals.emplace_back();
        piece.material = material;
        piece.sphere = BoundSphere(vec3(0.0f), 0.5f);
        object.surfaces[surface].decals.push_back(&piece);
        return piece;
    }

    static Node *node(FakeNode &n) { return reinterpret_cast<Node *>(&n); }
    // Undoes the pointer casts, dropping const so that one function serves both const and mutable
    // callers. The pointer must come from a FakeNode, whichever scene type it is now labelled
    // with, and must not be null.
    static FakeNode &of(const void *p) {
        return *reinterpret_cast<FakeNode *>(const_cast<void *>(p));
    }
    static FakeDecal &decalOf(const ObjectDecal *p) {
        return *reinterpret_cast<FakeDecal *>(const_cast<ObjectDecal *>(p));
    }

    // The frustum is ignored: top-level nodes of the type come back even when they lie outside it,
    // so any finer rejection is left to the caller.
    void getIntersectionNodes(const BoundFrustum &, int type, Vector<Node *> &nodes) override {
        nodes.clear();
        for (FakeNode *n : top) {
            if (n->type == type)
                nodes.append(node(*n));
        }
    }
    void getVisibleNodes(const BoundFrustum &frustum, const Occluder *occluder,
                         const mat4 &modelview, Vector<Node *> &nodes) override {
        // Remembers whether the latest call was given an occluder: 1 or 0, and -1 while no call
        // has been made. The occluder does not affect which nodes are returned.
        with_occluder = occluder != nullptr;
        // Node boxes are compared in world space, so the frustum is first carried there with the
        // modelview.
        BoundFrustum world(frustum, modelview);
        nodes.clear();
        for (FakeNode *n : top) {
            if (!cull || world.insidePlanes(n->worldBox()))
                nodes.append(node(*n));
        }
    }
    // The sphere is ignored, as a world light reaches everywhere; nodes held only by sectors or
    // hierarchies are not found.
    void getLightWorlds(const BoundSphere &, Vector<Light *> &lights) override {
        lights.clear();
        for (FakeNode *n : top) {
            if (n->type == Node::LIGHT_WORLD)
                lights.append(reinterpret_cast<Light *>(n));
        }
    }
    // Returns nodes of any type, unlike getNodesInBox, which also matches the type.
    void getUpdateNodesInBox(const BoundBox &bb, Vector<Node *> &nodes) override {
        nodes.clear();
        for (FakeNode *n : top) {
            if (bb.inside(n->worldBox()))
                nodes.append(node(*n));
        }
    }

    // These conversions only relabel the address and do not check the type, so a light node passed
    // to getObject still gives a non-null pointer. Callers choose by getType first.
    Object *getObject(Node *n) const override { return reinterpret_cast<Object *>(n); }
    Light *getLight(Node *n) const override { return reinterpret_cast<Light *>(n); }
    Node *getNode(Object *o) const override { return reinterpret_cast<Node *>(o); }
    Node *getNode(Light *l) const override { return reinterpret_cast<Node *>(l); }

    int getType(const Node *n) const override { return of(n).type; }
    int isEnabled(const Node *n) const override { return of(n).enabled; }
    BoundSphere getWorldBoundSphere(const Node *n) const override { return of(n).worldSphere(); }
    BoundSphere getBoundSphere(const Node *n) const override { return BoundSphere(of(n).box); }
    BoundBox getBoundBox(const Node *n) const override { return of(n).box; }
    const mat4 &getWorldTransform(const Node *n) const override { return of(n).transform; }
    float getMaxDistance(const Node *n) const override { return of(n).max_distance; }
    void getHierarchy(Node *n, Vector<Node *> &nodes) const override {
        nodes.clear();
        // The node itself comes first, then each child followed by its own descendants. For a root
        // with children A and C, where A holds B, the result is root, A, B, C.
        append_hierarchy(of(n), nodes);
    }
    Node *getParent(const Node *n) const override {
        FakeNode *parent = of(n).parent;
        return parent != nullptr ? node(*parent) : nullptr;
    }
    Node *getReference(Node *n) const override {
        FakeNode *reference = of(n).reference;
        return reference != nullptr ? node(*reference) : nullptr;
    }
    void setVisible(Node *n) override { of(n).visible++; }

    float getOccluderDistance(const Node *n) const override { return of(n).occluder_distance; }
    void renderOccluder(Node *n, const mat4 &, const mat4 &, Occluder &) override {
        of(n).occluder_draws++;
    }

    int getNumSectorNodes(const Node *n) const override { return int(of(n).nodes.size()); }
    Node *getSectorNode(const Node *n, int i) const override { return node(*of(n).nodes[i]); }
    int getNumSectorPortals(const Node *n) const override { return int(of(n).portals.size()); }
    // The caller's array must have room for four points.
    void getSectorPortal(const Node *n, int i, vec3 *points, mat4 &transform) const override {
        const FakePortal &portal = of(n).portals[i];
        for (int k = 0; k < 4; k++)
            points[k] = portal.points[k];
        transform = portal.transform;
    }
    int getNumSectorLights(const Node *n) const override { return int(of(n).lights.size()); }
    Node *getSectorLight(const Node *n, int i) const override { return node(*of(n).lights[i]); }
    int getNumSectorSurfaces(const Node *n) const override {
        return int(of(n).sector_surfaces.size());
    }
    void getSectorSurface(const Node *n, int i, Object *&object, int &surface) const override {
        object = reinterpret_cast<Object *>(of(n).sector_surfaces[i].first);
        surface = of(n).sector_surfaces[i].second;
    }

    int isQuery(const Object *o) const override { return of(o).query; }
    int isQueryRenderable(const Object *o) const override { return of(o).query; }
    void saveSectorPortals(Node *n) override { of(n).saved_portals++; }
    void restoreSectorPortals(Node *n) override { of(n).restored_portals++; }

    int isEmptyParticles(const Object *o) const override { return of(o).empty_particles; }
    int isLoaded(const Object *o) const override { return of(o).loaded; }
    int getNumSurfaces(const Object *o) const override { return int(of(o).surfaces.size()); }
    void updateSurfacesVisibility(Object *o, const vec3 &) override { of(o).distance_updates++; }
    void updateSurfaceVisibility(Object *o, const vec3 &, int) override {
        of(o).distance_updates++;
    }
    void setRenderDistance(Object *o, float d) override { of(o).render_distance = d; }
    float getRenderDistance(const Object *o) const override { return of(o).render_distance; }
    // The frustum is expected in the object's own space, because surface boxes are kept there and
    // the node's transform is not applied. The result holds surface indices in ascending order,
    // without disabled surfaces: with surface 1 of three disabled and all in view it is 0, 2.
    void getIntersectionSurfaces(const Object *o, const BoundFrustum &local,
                                 Vector<int> &surfaces) const override {
        surfaces.clear();
        const FakeNode &n = of(o);
        for (int s = 0; s < int(n.surfaces.size()); s++) {
            if (n.surfaces[s].enabled && local.inside(n.surfaces[s].box))
                surfaces.append(s);
        }
    }

    int isSurfaceEnabled(const Object *o, int s) const override {
        return of(o).surfaces[s].enabled;
    }
    int hasSurfaceSector(const Object *o, int s) const override {
        return of(o).surfaces[s].sector;
    }
    int usesDistances(const Object *o) const override { return of(o).uses_distances; }
    int isSurfaceVisible(const Object *o, int s) const override {
        return of(o).surfaces[s].visible;
    }
    int getSurfaceViewportMask(const Object *o, int s) const override {
        return of(o).surfaces[s].viewport_mask;
    }
    Material *getSurfaceMaterial(const Object *o, int s) const override {
        return of(o).surfaces[s].material;
    }
    BoundBox getSurfaceBoundBox(const Object *o, int s) const override {
        return of(o).surfaces[s].box;
    }
    BoundBox getSurfaceWorldBoundBox(const Object *o, int s) const override {
        return BoundBox(of(o).surfaces[s].box, of(o).transform);
    }
    BoundSphere getSurfaceWorldBoundSphere(const Object *o, int s) const override {
        return BoundSphere(getSurfaceWorldBoundBox(o, s));
    }
    // The child is made once and then shared, so repeated requests return the same pointer.
    // Replacing the surface's material afterwards does not replace the child; it keeps its first
    // parent until releaseInherited drops it.
    Material *getSurfaceMaterialInherit(Object *o, int s) override {
        FakeSurface &surface = of(o).surfaces[s];
        if (surface.material == nullptr)
            return nullptr;
        if (surface.inherited == nullptr)
            surface.inherited.reset(surface.material->inherit());
        return surface.inherited.get();
    }
    // The private children go before the materials they inherit from.
    void releaseInherited() {
        // Walks all records rather than top, so surfaces of nodes held only by a sector or
        // hierarchy are covered too. A later request would make a new child.
        for (FakeNode &n : records) {
            for (FakeSurface &surface : n.surfaces)
                surface.inherited.reset();
        }
    }
    void setSurface(RenderSurface &record, Object *o, int s) const override {
        const FakeNode &n = of(o);
        // Clears the whole record first, so a reused one keeps no stale values in fields that are
        // not set below.
        record = RenderSurface();
        record.type = int8_t(n.type);
        record.surface = int16_t(s);
        record.fading = int8_t(n.surfaces[s].fading);
        record.prepare = int8_t(n.prepare);
        record.object = o;
        // The surface's own material, not its private child, and possibly null.
        record.material = n.surfaces[s].material;
        record.distance = n.render_distance;
        // Points into the node rather than copying: later changes to the transform are seen
        // through the record, which must not outlive the world.
        record.transform = &n.transform;
    }

    float getSurfaceDistance(const Object *o, const vec3 &, int s) const override {
        return of(o).surfaces[s].distance;
    }
    float getSurfaceBoxDistance(const Object *o, const vec3 &, int s) const override {
        return of(o).surfaces[s].box_distance;
    }
    int getTransparentOrder(Object *o, const vec3 &, int s) override {
        return of(o).surfaces[s].transparent_order;
    }
    int getTransparentGroup(const Object *o, const vec3 &, int s) const override {
        return of(o).surfaces[s].transparent_group;
    }
    // Consumes the run of linked records of its own object, as an object's hook does.
    RenderSurface *updateSurfaces(Object *o, RenderSurface *surface) override {
        // Counts one per run, not per record. For linked records A, A, B, a call for A raises its
        // count by 1 and returns the record of B; a run that reaches the end of the list returns
        // null.
        of(o).surface_updates++;
        while (surface != nullptr && surface->object == o)
            surface = surface->next;
        return surface;
    }

    int getNumObjectDecals(const Object *o, int s) const override {
        return int(of(o).surfaces[s].decals.size());
    }
    ObjectDecal *getObjectDecal(Object *o, int i, int s) const override {
        return reinterpret_cast<ObjectDecal *>(of(o).surfaces[s].decals[i]);
    }
    int getDecalViewportMask(const ObjectDecal *d) const override {
        return decalOf(d).viewport_mask;
    }
    Material *getDecalMaterial(const ObjectDecal *d) const override { return decalOf(d).material; }
    BoundSphere getDecalBoundSphere(const ObjectDecal *d) const override {
        return decalOf(d).sphere;
    }
    int isDecalExpired(const ObjectDecal *d) const override { return decalOf(d).expired; }
    void destroyDecal(ObjectDecal *d) override { decalOf(d).destroyed++; }
    Shader *getDecalShader(ObjectDecal *d, int pass) override {
        FakeDecal &piece = decalOf(d);
        // The material is asked only when the pass changes. A null result is cached as well, and a
        // material swapped in under the same pass is not noticed until another pass is requested.
        if (piece.pass != pass) {
            piece.pass = pass;
            piece.shader = piece.material != nullptr ? piece.material->getShader(pass, 27)
                                                     : nullptr;
        }
        return piece.shader;
    }
    void setDecalPrevious(ObjectDecal *d, ObjectDecal *p) override {
        // Null ends the chain and must be kept apart, because decalOf needs a real piece. Only
        // this side of the link is written; the neighbour's next is set by its own call.
        decalOf(d).previous = p != nullptr ? &decalOf(p) : nullptr;
    }
    void setDecalNext(ObjectDecal *d, ObjectDecal *n) override {
        decalOf(d).next = n != nullptr ? &decalOf(n) : nullptr;
    }
    int getDecalObjectID(const ObjectDecal *d) const override { return decalOf(d).object_id; }
    float getDecalInitTime(const ObjectDecal *d) const override { return decalOf(d).init_time; }

    int getLightViewportMask(const Light *l) const override { return of(l).viewport_mask; }
    vec3 getLightColor(const Light *l) const override { return of(l).color; }
    void setLightCameraDistance(Light *l, float d) override { of(l).camera_distance = d; }
    int isLightDeferred(const Light *l) const override { return of(l).deferred; }
    float getLightDeferredDistance(const Light *l) const override {
        return of(l).deferred_distance;
    }
    int getLightMask(const Light *l) const override { return of(l).light_mask; }
    int getLightScattering(const Light *l) const override { return of(l).scattering; }
    vec3 getLightProbRadius(const LightProb *p) const override { return of(p).prob_radius; }

    vec4 getLightShaderColor(const Light *l) const override { return of(l).shader_color; }
    vec3 getLightShading(const Light *l) const override { return of(l).shading; }
    vec4 getSurfaceDistances(const Object *o, int s) const override {
        return of(o).surfaces[s].distances;
    }
    BoundSphere getSurfaceParentBoundSphere(const Object *o, int s) const override {
        return of(o).surfaces[s].parent_sphere;
    }
    void getNodesInBox(const BoundBox &bb, int type, Vector<Node *> &nodes) override {
        nodes.clear();
        for (FakeNode *n : top) {
            if (n->type == type && bb.inside(n->worldBox()))
                nodes.append(node(*n));
        }
    }
    int getSpacerMask(const Node *n) const override { return of(n).spacer_mask; }
    int isSpacerEllipse(const Node *n) const override { return of(n).ellipse; }
    vec4 getSpacerSize(const Node *n) const override { return of(n).spacer_size; }

    // Owns every node, including those outside top. The scene's pointers, top and all links
    // between nodes refer to elements here, so none may be erased while those are in use.
    std::deque<FakeNode> records;
    std::deque<FakeDecal> decals;
    std::vector<FakeNode *> top;
    int with_occluder = -1;
    // Set to 0 to make getVisibleNodes return every top-level node. The box queries still test
    // positions.
    int cull = 1;

private:
    static mat4 translate(const vec3 &position) {
        mat4 m = mat4_identity;
        // The translation sits in the fourth column, so position (10, 0, 0) sets m03 to 10 and
        // moves the local origin to x = 10.
        m.m03 = position.x;
        m.m13 = position.y;
        m.m23 = position.z;
        return m;
    }
    // Recurses without a visited check, so children must form a tree: a cycle would never end, and
    // a node reachable twice would be listed twice.
    static void append_hierarchy(FakeNode &n, Vector<Node *> &nodes) {
        nodes.append(node(n));
        for (FakeNode *child : n.children)
            append_hierarchy(*child, nodes);
    }
};
