/* Object: the base of the scene objects (node types 27 to 46).
 *
 * An object is a node with surfaces. Each surface has three records kept in parallel arrays of
 * one length: its options (seven option bits, five masks, a material and a property, each
 * either a library one or a private copy the surface owns, the sector that holds the surface
 * and the decal pieces projected onto it), its distances (enabled and folded bytes, the parent
 * surface, how many levels up the distances are measured, the visible and fade distances and
 * the shadow splits it may cast into) and its world bounds. The object may carry a physical
 * body, which it owns; Object::setBody and Body::setObject keep the two links consistent.
 *
 * The object type says how many surfaces it has (get_num_surfaces) and calls update_surfaces
 * whenever that set changes; a rebuild gives every surface its defaults again, deleting private
 * copies and decal pieces and taking the surfaces out of their sectors first. Every change of a
 * parent level or a distance refreshes the summary flags and the object's cached minimum and
 * maximum distances, which let the renderer skip per-surface work.
 *
 * Files and states (ObjectFile.cpp, ObjectState.cpp): an object type writes its own keys and
 * fields first and then calls these forms, which write the surfaces, the body and then the node.
 * Surface elements match the object's surfaces by position when their names come in order,
 * else by name as a pattern.
 *
 * Rules of use:
 * - Per-surface accessors take the surface index last and do not check it: 0 to
 *   getNumSurfaces() - 1. Files and saved states are checked before they reach them.
 * - Materials and properties are found by name through the engine around the nodes
 *   (NodeWorld); a private copy belongs to its surface and dies with it.
 * - Main thread only; the decal lists change elsewhere only under the decal lock.
 */

#pragma once

#include "corelib/ShortVector.h"
#include "corelib/SpinLock.h"
#include "math/BoundBox.h"
#include "math/Intersection.h"
#include "physics/Body.h"
#include "world/ObjectBase.h"

class BoundFrustum;
class Light;
class Material;
class ObjectDecal;
struct RenderSurface;
class WorldSectorBase;

// What the per-surface distance test reads of a view: the camera position, the reciprocal of the
// render's distance scale and whether the render draws alpha fades. current takes the last two
// from the engine's render (1 and off without one).
struct ObjectCamera {
    vec3 position;
    float idistance_scale = 1.0f;
    int alpha_fade = 0;

    static ObjectCamera current(const vec3 &position);
};

class Object : public ObjectBase {
public:
    // The option bits of a surface.
    enum {
        OPTION_DECAL = 1 << 0,
        OPTION_CAST_SHADOW = 1 << 1,
        OPTION_RECEIVE_SHADOW = 1 << 2,
        OPTION_CAST_WORLD_SHADOW = 1 << 3,
        OPTION_RECEIVE_WORLD_SHADOW = 1 << 4,
        OPTION_INTERSECTION = 1 << 5,
        OPTION_COLLISION = 1 << 6,
        OPTIONS_DEFAULT = (1 << 7) - 1,
    };
    static constexpr int MAX_SHADOW_SPLIT = 4;

    explicit Object(int type);
    ~Object() override;

    using Node::getBoundBox;
    using Node::getBoundSphere;
    using Node::getParent;
    using Node::getPropertyName;
    using Node::isFolded;
    using Node::setEnabled;
    using Node::setFolded;
    using Node::setParent;
    using Node::setProperty;
    using ObjectBase::getProperty;
    using ObjectBase::isEnabled;

    // Surfaces: the length of the arrays, and what the type says.
    int getNumSurfaces() const override { return surface_options.size(); }
    // Exact name match; -1 for a null name or none.
    virtual int findSurface(const char *name) const;
    virtual const char *getSurfaceName(int surface) const = 0;
    virtual const BoundBox &getBoundBox(int surface) const = 0;
    virtual const BoundSphere &getBoundSphere(int surface) const = 0;

    // Hooks that the object types refine.
    virtual int getSurfaceResource(int surface) const;
    virtual int getNumTriangles(int surface) const;
    virtual int getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface);
    virtual int hasSurfaceDistances() const { return 1; }
    virtual int hasRenderPrepare() const { return 0; }
    virtual int isLoaded() const { return 1; }
    virtual int hasShadows() const { return 0; }
    virtual int hasVelocity() const { return 0; }
    virtual int hasQuery() const { return 0; }

    // Summary flags and cached distances.
    int usesParentLevels() const { return uses_parent_levels; }
    int usesDistances() const { return uses_distances; }
    int usesFades() const { return uses_fades; }
    float getMinDistance() const override { return min_distance; }
    float getMaxDistance() const override { return max_distance; }

    // Per-surface distance test: sets the visible and fading bytes of every enabled surface (of
    // the one surface, enabled or not) from the camera's distance to the object or to the bounds
    // its parent levels name. The camera form reads the engine's render.
    void update_surfaces_visibility(const vec3 &camera);
    void update_surfaces_visibility(const ObjectCamera &camera);
    void update_surface_visibility(const vec3 &camera, int surface);
    void update_surface_visibility(const ObjectCamera &camera, int surface);
    int isVisible(int surface) const { return surface_distances[surface].visible; }
    int isFading(int surface) const { return surface_distances[surface].fading; }
    // Opacity of the surface at a distance inside its fade bands, 0 to 1.
    float getFadeFactor(float distance, int surface) const;
    // From the point to the surface's world bound sphere (negative inside) or box (0 inside).
    virtual float getSurfaceSphereDistance(const vec3 &point, int surface) const;
    virtual float getSurfaceBoxDistance(const vec3 &point, int surface) const;

    // World bounds of the surfaces and sector membership. The object as a whole lies in at most
    // one sector; when it lies in none, each surface may. The sphere form tests containment by
    // the centres of the local bound spheres.
    void update_transform() override;
    void update_surfaces_bounds();
    void update_sectors();
    void update_sectors_sphere();
    const BoundBox &getSurfaceWorldBoundBox(int surface) const {
        return surface_bounds[surface].bound_box;
    }
    const BoundSphere &getSurfaceWorldBoundSphere(int surface) const {
        return surface_bounds[surface].bound_sphere;
    }
    WorldSectorBase *getSurfaceSector(int surface) const;

    // Every enabled surface, in index order, whose local bound box the segment or the volume
    // meets, all in object space; 1 when any.
    int getIntersectionSurfaces(const vec3 &p0, const vec3 &p1,
                                Vector<int> &surfaces) const override;
    virtual int getIntersectionSurfaces(const BoundFrustum &bf, Vector<int> &surfaces) const;
    virtual int getIntersectionSurfaces(const BoundSphere &bs, Vector<int> &surfaces) const;
    virtual int getIntersectionSurfaces(const BoundBox &bb, Vector<int> &surfaces) const;
    // Exact segment hits with one surface in object space, 0 in the base: the hit nearest to p0
    // with its unit interpolated normal, texture coordinates and triangle; the same with the
    // triangle's plane; whether the segment hits at all.
    virtual int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                vec4 &texcoord, int &triangle, int surface) const;
    virtual int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                                int &triangle, int surface) const;
    virtual int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const;
    // The nearest hit over the enabled surfaces whose intersection flag is set and whose mask
    // shares a bit with mask. Without one, point is p1, plane zero and triangle and surface -1.
    int getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 &point, vec4 &plane,
                        int &triangle, int &surface) const;
    int getSurfaceIntersection(const vec3 &p0, const vec3 &p1, ObjectIntersection *hit,
                               int surface) const override;
    // 1 makes the light passes and the shadow collection skip the surface.
    virtual int isOutsideLight(Light *, int) const { return 0; }

    // Render hooks. Each draws the run of records that begins at the one given for the pass and
    // returns the first record it did not draw, null at the end of the list; the base draws
    // nothing. The sphere forms limit the draw to a world-space sphere, the light forms to the
    // light's world bound sphere. renderPrepare runs once per run of records that need it.
    virtual RenderSurface *render(int pass, RenderSurface *surface);
    virtual RenderSurface *render(int pass, const BoundSphere &bs, RenderSurface *surface);
    virtual RenderSurface *render(int pass, Light *light, RenderSurface *surface);
    virtual RenderSurface *renderShadow(int pass, RenderSurface *surface);
    virtual RenderSurface *renderShadow(int pass, const BoundSphere &bs, RenderSurface *surface);
    virtual RenderSurface *renderShadow(int pass, Light *light, RenderSurface *surface);
    virtual RenderSurface *renderVelocity(int pass, RenderSurface *surface);
    virtual RenderSurface *renderPrepare(RenderSurface *surface);
    // The occlusion-query draw: the local bound box as 12 triangles of the render's dynamic
    // mesh, its corners under the renderer's modelview times the world transform; one draw and
    // its triangles go to the frame's counters. Nothing without a render or a dynamic mesh.
    virtual void renderBoundBox();
    // Per-view work on a transparent surface; the answer offsets its order in the sort.
    virtual int update_transparent_surface(const vec3 &, int) { return 0; }
    // The third key of the transparent sort.
    virtual int getSequence(const vec3 &, int) const { return 0; }
    // The scaled camera distance the renderer measured this frame, copied into the records.
    void setRenderDistance(float distance) { render_distance = distance; }
    float getRenderDistance() const { return render_distance; }

    // Per-surface options.
    virtual void setEnabled(int enable, int surface);
    int isEnabled(int surface) const override { return surface_distances[surface].enabled; }
    void setFolded(int folded, int surface) { surface_distances[surface].folded = folded; }
    int isFolded(int surface) const { return surface_distances[surface].folded; }
    void setParent(int parent, int surface) { surface_distances[surface].parent = parent; }
    int getParent(int surface) const { return surface_distances[surface].parent; }

    void setDecal(int enable, int surface) { set_option(OPTION_DECAL, enable, surface); }
    int getDecal(int surface) const { return get_option(OPTION_DECAL, surface); }
    void setCastShadow(int enable, int surface) { set_option(OPTION_CAST_SHADOW, enable, surface); }
    int getCastShadow(int surface) const { return get_option(OPTION_CAST_SHADOW, surface); }
    void setReceiveShadow(int enable, int surface) {
        set_option(OPTION_RECEIVE_SHADOW, enable, surface);
    }
    int getReceiveShadow(int surface) const { return get_option(OPTION_RECEIVE_SHADOW, surface); }
    void setCastWorldShadow(int enable, int surface) {
        set_option(OPTION_CAST_WORLD_SHADOW, enable, surface);
    }
    int getCastWorldShadow(int surface) const {
        return get_option(OPTION_CAST_WORLD_SHADOW, surface);
    }
    void setReceiveWorldShadow(int enable, int surface) {
        set_option(OPTION_RECEIVE_WORLD_SHADOW, enable, surface);
    }
    int getReceiveWorldShadow(int surface) const {
        return get_option(OPTION_RECEIVE_WORLD_SHADOW, surface);
    }
    void setIntersection(int enable, int surface) {
        set_option(OPTION_INTERSECTION, enable, surface);
    }
    int getIntersection(int surface) const override {
        return get_option(OPTION_INTERSECTION, surface);
    }
    void setCollision(int enable, int surface) { set_option(OPTION_COLLISION, enable, surface); }
    int getCollision(int surface) const { return get_option(OPTION_COLLISION, surface); }

    void setLightMask(int mask, int surface) { surface_options[surface].light_mask = mask; }
    int getLightMask(int surface) const { return surface_options[surface].light_mask; }
    void setDecalMask(int mask, int surface) { surface_options[surface].decal_mask = mask; }
    int getDecalMask(int surface) const { return surface_options[surface].decal_mask; }
    void setViewportMask(int mask, int surface) { surface_options[surface].viewport_mask = mask; }
    int getViewportMask(int surface) const { return surface_options[surface].viewport_mask; }
    void setIntersectionMask(int mask, int surface) {
        surface_options[surface].intersection_mask = mask;
    }
    int getIntersectionMask(int surface) const override {
        return surface_options[surface].intersection_mask;
    }
    void setCollisionMask(int mask, int surface) { surface_options[surface].collision_mask = mask; }
    int getCollisionMask(int surface) const { return surface_options[surface].collision_mask; }

    // Distances: negative levels and fades become 0, shadow splits are held to 0..4; each
    // setter refreshes the summary flags and cached distances.
    void setMinParent(int parent, int surface);
    int getMinParent(int surface) const { return surface_distances[surface].min_parent; }
    void setMaxParent(int parent, int surface);
    int getMaxParent(int surface) const { return surface_distances[surface].max_parent; }
    void setMinVisibleDistance(float distance, int surface);
    float getMinVisibleDistance(int surface) const {
        return surface_distances[surface].min_visible_distance;
    }
    void setMaxVisibleDistance(float distance, int surface);
    float getMaxVisibleDistance(int surface) const {
        return surface_distances[surface].max_visible_distance;
    }
    void setMinFadeDistance(float distance, int surface);
    float getMinFadeDistance(int surface) const {
        return surface_distances[surface].min_fade_distance;
    }
    void setMaxFadeDistance(float distance, int surface);
    float getMaxFadeDistance(int surface) const {
        return surface_distances[surface].max_fade_distance;
    }
    // The world bound sphere of the place a level count names: each level moves from a surface
    // to its parent surface (the object after the last one) and from a node to its parent node,
    // stopping at the root.
    const BoundSphere &getParentBoundSphere(int levels, int surface) const;
    void setMaxShadowSplit(int split, int surface);
    int getMaxShadowSplit(int surface) const { return surface_distances[surface].max_shadow_split; }

    // Materials: by name for one surface (an unknown name is logged and leaves none), by name
    // for every surface whose name matches the pattern (an unknown name is logged and changes
    // nothing). A private copy is deleted when the surface's material is replaced.
    Material *setMaterial(const char *name, int surface);
    void setMaterial(const char *name, const char *pattern);
    Material *getMaterial(int surface) const override { return surface_options[surface].material; }
    // Makes the surface's material private on first call; null for a surface without one.
    Material *getMaterialInherit(int surface);
    int isMaterialInherited(int surface) const { return surface_options[surface].material_private; }
    const char *getMaterialName(int surface) const;

    // Properties: the same five operations.
    Property *setProperty(const char *name, int surface);
    void setProperty(const char *name, const char *pattern);
    Property *getProperty(int surface) const override { return surface_options[surface].property; }
    Property *getPropertyInherit(int surface);
    // Every surface whose property is the property or a direct child of it gets none.
    void clearSurfaceProperties(const Property *property) override;
    void clearSurfaceMaterials(const Material *material) override;
    void releaseSurfaceSector(int surface, const WorldSectorBase *sector) override;
    int isPropertyInherited(int surface) const { return surface_options[surface].property_private; }
    const char *getPropertyName(int surface) const;

    // Decal pieces of a surface, owned by its list. getObjectDecal brings the piece up to date
    // first; removeObjectDecal takes out the first entry equal to the piece, keeping the order;
    // removeObjectDecals deletes the pieces of one surface or of all; invalidateObjectDecals
    // makes every piece rebuild its geometry.
    int getNumObjectDecals(int surface) const { return surface_options[surface].decals.size(); }
    ObjectDecal *getObjectDecal(int num, int surface) const;
    void addObjectDecal(ObjectDecal *decal, int surface);
    void removeObjectDecal(ObjectDecal *decal, int surface);
    void removeObjectDecals(int surface);
    void removeObjectDecals();
    void invalidateObjectDecals();
    SpinLock &getDecalLock() { return decal_lock; }

    // Body link.
    void setBody(Body *body, int update);
    Body *getBody() const override { return body; }
    BodyRigidBase *getBodyRigid() const override;
    // Takes the body's transform as the node's world transform without pushing it back.
    void flushBodyTransform();
    void transform_changed() override;

    // Sweeps over every live object after a library changed.
    static void removeMaterial(const Material *material);
    static void removeProperty(const Property *property);
    // Clears the reflection textures that the passes leave in the surfaces' materials.
    static void clearMaterialTextures();

    // Files and states: 1, or 0 after a logged error.
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    int saveHierarchy(Stream &stream) const override;
    int restoreHierarchy(Stream &stream) override;

protected:
    struct SurfaceOptions {
        int options = OPTIONS_DEFAULT;
        int light_mask = 1;
        int decal_mask = 1;
        int viewport_mask = 1;
        int intersection_mask = 1;
        int collision_mask = 1;
        unsigned char material_private = 0;
        unsigned char property_private = 0;
        Material *material = nullptr;
        Property *property = nullptr;
        WorldSectorBase *sector = nullptr;
        ShortVector<ObjectDecal *> decals;
    };

    struct SurfaceDistances {
        signed char enabled = 1;
        signed char folded = 0;
        signed char visible = 1;
        signed char fading = 0;
        short parent = -1;
        short min_parent = 1;
        short max_parent = 1;
        float min_visible_distance = -1e9f;
        float max_visible_distance = 1e9f;
        float min_fade_distance = 0.0f;
        float max_fade_distance = 0.0f;
        signed char max_shadow_split = MAX_SHADOW_SPLIT;
    };

    struct SurfaceBounds {
        BoundBox bound_box;
        BoundSphere bound_sphere;
    };

    // The number of surfaces the type defines now.
    virtual int get_num_surfaces() const = 0;
    // Turns the segment scan's copy of the surfaces' local bound boxes on, or brings it up to
    // date. A type may call it only when every change of a surface box passes through its own
    // code, and must call it again after each such change: the scan then reads the copy in
    // place of getBoundBox. update_surfaces turns the copy off.
    void update_surface_boxes();
    void update_surfaces();
    void update_distances();
    // Copies the object's part into a clone its type has just made; returns the clone.
    Object *copy(Object *clone) const;

    ShortVector<SurfaceOptions> surface_options;
    ShortVector<SurfaceDistances> surface_distances;
    ShortVector<SurfaceBounds> surface_bounds;

private:
    void set_option(int option, int enable, int surface);
    float reference_distance(const ObjectCamera &camera, float d0, int levels, int surface) const;
    void update_parent_visibility(const ObjectCamera &camera, float d0, int fades, int surface);
    void update_surface_sectors(int sphere);
    int surface_inside(const WorldSectorBase *sector, int sphere, int surface) const;
    void join_surface_sector(WorldSectorBase *sector, int surface);
    void leave_surface_sector(int surface);
    int get_option(int option, int surface) const {
        return (surface_options[surface].options & option) != 0;
    }
    // A surface's material or property: its pointer, its private byte and how names are found.
    template <class Item>
    struct ItemSlot;
    static const ItemSlot<Material> MATERIAL_SLOT;
    static const ItemSlot<Property> PROPERTY_SLOT;
    template <class Item>
    void release_item(const ItemSlot<Item> &slot, int surface);
    template <class Item>
    static Item *find_item(const ItemSlot<Item> &slot, const char *name);
    template <class Item>
    Item *set_item(const ItemSlot<Item> &slot, const char *name, int surface);
    template <class Item>
    void set_item(const ItemSlot<Item> &slot, const char *name, const char *pattern);
    template <class Item>
    Item *inherit_item(const ItemSlot<Item> &slot, int surface);
    void release_material(int surface);
    void release_property(int surface);
    // Deletes private copies and decal pieces and leaves the sectors, as a rebuild and the
    // destructor need.
    void release_surfaces();
    void drop_material(const Material *material, int surface);
    // The world-file reader's steps.
    int load_surfaces(const Xml *xml);
    int load_surface(const Xml *xml, int parent, int surface);
    int load_surface_children(const Xml *xml, int surface);
    int load_body(const Xml *xml);
    void replace_body(Body *body);
    int save_surface(Xml *xml, int surface) const;
    int restore_surface(Stream &stream, int surface);

    // The copy of update_surface_boxes, four surfaces a record, pads cleared, and the unions of
    // the records' boxes, four records a record.
    Vector<SegmentBoxLanes> surface_boxes;
    Vector<SegmentBoxLanes> surface_box_unions;
    unsigned char surface_boxes_on = 0;
    Body *body = nullptr;
    SpinLock decal_lock;
    unsigned char uses_parent_levels = 0;
    unsigned char uses_distances = 0;
    unsigned char uses_fades = 0;
    float min_distance = -1e9f;
    float max_distance = 1e9f;
    float render_distance = 0.0f;
};
