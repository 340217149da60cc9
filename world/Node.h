/* Node: the base of everything that lives in a world.
 *
 * Every node has an identifier, a type (the ids below, fixed at construction), eight flag bits,
 * a name, a free-form data text, a script value, a property instance, a place in a parent and
 * child hierarchy, a local and a world transform kept consistent along that hierarchy, a frame
 * stamp that lets the per-frame update and flush passes touch it once a frame, its entry in the
 * spatial index (SpatialItem) and its membership in a world sector and in world triggers.
 *
 * Each concrete node class registers one creator for its type id in the node factory
 * (Factory<Node>, corelib/Factory.h), so that world files and saved states make nodes by type
 * name or id. A node is written three ways: its "node" element (loadWorld, saveWorld), its
 * binary state (saveState, restoreState) and, once every node of a state is back, its links to
 * children and possessor (the hierarchy records). A concrete type writes its own fields first
 * and then calls the base form, and reads them in the same order.
 *
 * Identifiers are random in 0 .. 2^31-1 and unique among live nodes; the registry of live nodes
 * (by identifier and by address) is process-wide. Transforms follow one invariant: world =
 * parent's child transform x local (the affine product), or world = local for a root, and the
 * inverse world is the general inverse of world. Every change of a world transform calls
 * transform_changed, then the children follow, then the spatial item refreshes its bounds.
 *
 * Rules of use:
 * - Nodes are created, deleted and rearranged on the main thread only; the registry takes no
 *   lock. The per-frame update of one hierarchy may run on a worker thread: getBoundBox and
 *   getBoundSphere keep their result per thread.
 * - getBoundBox and getBoundSphere of the base return storage that the next call overwrites:
 *   copy the result before calling either again.
 * - A hierarchy never holds a cycle: making a node a child of itself or of one of its
 *   descendants is refused with a logged error and changes nothing, as is a move that would make
 *   a chain from a root to a leaf longer than MAX_DEPTH nodes (the passes down the hierarchy
 *   recurse).
 * - Deleting a node does not delete its children: they become roots with the transforms they
 *   last had, and their owner deletes them. Scripts that still hold a deleted node read it as
 *   null.
 * - The plain forms of setParent, addChild and removeChild keep the moved node's local
 *   transform, the World forms keep its world transform.
 * - Records read from files and saved states are outside input: every count and size is checked
 *   against the bytes that arrive, and a link that names a missing node, a node of another type
 *   or an ancestor (a cycle) fails the restore with a logged error.
 * - Types 27..46 are objects. The body links (getObjectBody, update_enabled) read the body
 *   through ObjectBase; a node of an object type that does not derive from it has no body.
 */

#pragma once

#include "corelib/Instance.h"
#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"

class BodyBase;
class BodyRigidBase;
class Material;
class ObjectBase;
class Property;
class SpatialItem;
class StateReader;
class Stream;
class Variable;
class WorldSectorBase;
class WorldTriggerBase;
class Xml;

class Node : public Instance<Node> {
public:
    // Node type ids, by family.
    enum {
        NODE_DUMMY = 0,
        NODE_PIVOT,
        NODE_LAYER,
        NODE_SECTOR,
        NODE_TRIGGER,
        NODE_REFERENCE,
        WORLD_SECTOR,
        WORLD_PORTAL,
        WORLD_SPACER,
        WORLD_TRIGGER,
        WORLD_CLUSTER,
        WORLD_CLUTTER,
        WORLD_SWITCHER,
        WORLD_OCCLUDER,
        WORLD_OCCLUDER_MESH,
        WORLD_OCCLUDER_TERRAIN,
        WORLD_TRANSFORM,
        WORLD_TRANSFORM_BONE,
        WORLD_EXPRESSION,
        LIGHT_PROB,
        LIGHT_SPOT,
        LIGHT_OMNI,
        LIGHT_PROJ,
        LIGHT_WORLD,
        DECAL_OMNI,
        DECAL_PROJ,
        DECAL_ORTHO,
        OBJECT_DUMMY,
        OBJECT_MESH,
        OBJECT_MESH_CLUSTER,
        OBJECT_MESH_CLUTTER,
        OBJECT_MESH_SKINNED,
        OBJECT_MESH_DYNAMIC,
        OBJECT_TERRAIN,
        OBJECT_GRASS,
        OBJECT_PARTICLES,
        OBJECT_BILLBOARD,
        OBJECT_BILLBOARDS,
        OBJECT_VOLUME_BOX,
        OBJECT_VOLUME_SPHERE,
        OBJECT_VOLUME_OMNI,
        OBJECT_VOLUME_PROJ,
        OBJECT_GUI,
        OBJECT_GUI_MESH,
        OBJECT_WATER,
        OBJECT_WATER_MESH,
        OBJECT_SKY,
        PLAYER_DUMMY,
        PLAYER_SPECTATOR,
        PLAYER_PERSECUTOR,
        PLAYER_ACTOR,
        PHYSICAL_WIND,
        PHYSICAL_FORCE,
        PHYSICAL_WATER,
        PHYSICAL_TRIGGER,
        NAVIGATION_SECTOR,
        NAVIGATION_MESH,
        OBSTACLE_BOX,
        OBSTACLE_SPHERE,
        OBSTACLE_CAPSULE,
        SOUND_SOURCE,
        SOUND_REVERB,
        NUM_NODES,
    };
    // The size of the node factory's table (Factory<Node>).
    static constexpr int NUM_TYPES = NUM_NODES;

    // The longest chain of nodes from a root down to a leaf.
    static constexpr int MAX_DEPTH = 1024;

    explicit Node(int type);
    virtual ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Identity and the registry of live nodes (getID and setID of the Instance base).
    int getType() const { return type; }
    const char *getTypeName() const { return getTypeName(type); }
    // The name of a type id, null outside 0 .. NUM_NODES - 1.
    static const char *getTypeName(int type);
    static Node *getNode(int id);
    static int isNode(const Node *node);
    static int isNodeID(int id);
    static int getNumNodes();
    // Clears the vector and appends every live node, in the order of their addresses.
    static void getNodes(Vector<Node *> &nodes);

    // Flags. isEnabled is 1 only when the node and every ancestor have the enabled bit.
    void setEnabled(int enabled);
    int isEnabled() const;
    void setHandled(int handled) { set_flag(FLAG_HANDLED, handled); }
    int isHandled() const { return get_flag(FLAG_HANDLED); }
    void setImmovable(int immovable) { set_flag(FLAG_IMMOVABLE, immovable); }
    int isImmovable() const { return get_flag(FLAG_IMMOVABLE); }
    void setCollider(int collider);
    int isCollider() const { return get_flag(FLAG_COLLIDER); }
    void setClutter(int clutter);
    int isClutter() const { return get_flag(FLAG_CLUTTER); }
    void setSpatial(int spatial);
    int isSpatial() const { return get_flag(FLAG_SPATIAL); }
    void setQuery(int query) { set_flag(FLAG_QUERY, query); }
    int isQuery() const { return get_flag(FLAG_QUERY); }
    void setLatest(int latest) { set_flag(FLAG_LATEST, latest); }
    int isLatest() const { return get_flag(FLAG_LATEST); }
    void setFolded(int folded) { this->folded = folded != 0; }
    int isFolded() const { return folded; }

    // The renderer and the lights mark a node for two flushes; zero marks nothing.
    void setVisible(int visible);
    int isVisible() const;
    void setShadow(int shadow);
    int isShadow() const;

    // Families by type.
    int isWorld() const { return type >= WORLD_SECTOR && type <= WORLD_EXPRESSION; }
    int isLight() const { return type >= LIGHT_PROB && type <= LIGHT_WORLD; }
    int isDecal() const { return type >= DECAL_OMNI && type <= DECAL_ORTHO; }
    int isObject() const { return type >= OBJECT_DUMMY && type <= OBJECT_SKY; }
    int isPlayer() const { return type >= PLAYER_DUMMY && type <= PLAYER_ACTOR; }
    int isPhysical() const { return type >= PHYSICAL_WIND && type <= PHYSICAL_TRIGGER; }
    int isSound() const { return type >= SOUND_SOURCE && type <= SOUND_REVERB; }

    // Texts: a null or empty text frees the string; the getters give "" when none is stored.
    void setName(const char *name);
    const char *getName() const { return name.get(); }
    void setData(const char *data);
    const char *getData() const { return data.get(); }

    // A copy of a script value; an object value keeps its reference while the node holds it.
    // Without one the node answers an int 0.
    void setVariable(const Variable &variable);
    const Variable &getVariable() const;
    int hasVariable() const { return variable != nullptr; }

    // The node's property: a new unnamed instance of the library property of that name. An
    // unknown name is logged and leaves the node without a property; null just clears.
    void setProperty(const char *name);
    Property *getProperty() const { return property; }
    // The name of the nearest property of the instance's chain that has one; null without one.
    const char *getPropertyName() const;
    // Every live node whose instance is the property or inherits from it directly loses it.
    static void clearProperties(const Property *property);

    Node *getPossessor() const { return possessor; }

    // Hierarchy.
    Node *getParent() const { return parent; }
    int getNumChilds() const { return childs.size(); }
    // Null outside 0 .. getNumChilds() - 1.
    Node *getChild(int num) const;
    // The index of the first child of that name, -1 when none or the name is null.
    int findChild(const char *name) const;
    // 1 for a child or any descendant.
    int isChild(const Node *node) const;
    void setParent(Node *node);
    void setWorldParent(Node *node);
    void addChild(Node *node);
    void addWorldChild(Node *node);
    void removeChild(Node *node);
    void removeWorldChild(Node *node);
    // Appends the node and then, depth first in child order, every descendant.
    void getHierarchy(Vector<Node *> &nodes);
    // Deletes the node and every node below it.
    static void deleteHierarchy(Node *root);
    // The nodes of a hierarchy kept inside another node's record (a copy the record's node
    // owns): their count, then for each, in getHierarchy order, its type, its record and its
    // index. The links come back with the hierarchy block, so until then the restored nodes
    // stand apart (the first is the root) and a caller that gives up deletes each of them.
    // Failures are logged under caller ("Class::function") and give 0; a failed restore
    // deletes what it made and appends nothing.
    static int saveHierarchyNodes(Stream &stream, Node *root, const char *caller);
    static int restoreHierarchyNodes(Stream &stream, const char *caller, Vector<Node *> &nodes);

    // Transforms: the local one, and the node's own world and inverse world transforms.
    void setTransform(const mat4 &transform);
    const mat4 &getTransform() const { return local; }
    void setWorldTransform(const mat4 &transform);
    const mat4 &getWorldTransform() const { return world; }
    const mat4 &getIWorldTransform() const { return iworld; }

    // The world bounds that the node's spatial item cached at its last refresh.
    const BoundBox &getWorldBoundBox() const;
    const BoundSphere &getWorldBoundSphere() const;
    SpatialItem *getSpatialItem() const { return spatial; }
    // Refreshes the spatial item (enabled, collider and clutter state and the world bounds).
    void update_spatial();

    // Membership: the world sector and the world triggers the node lies in.
    WorldSectorBase *getWorldSector() const { return world_sector; }
    int getNumWorldTriggers() const { return world_triggers.size(); }
    WorldTriggerBase *getWorldTrigger(int num) const;

    // The body of the first object with one, from the node up through its ancestors; the
    // rigid-body form answers what the object's rigid-body accessor gives.
    BodyBase *getObjectBody() const;
    BodyRigidBase *getObjectBodyRigid() const;

    // Passes over every live node in address order, each node marked to run once more (a world
    // that has just been loaded).
    static void updateNodes(float ifps);
    static void flushNodes(float ifps);

    // The frame stamp: the engine frame of the node's last update or flush pass. The world marks
    // the nodes it will update with the next frame, which makes the passes run once more.
    int getFrame() const { return frame; }
    void setFrame(int frame) { this->frame = frame; }

    // Per-frame passes: each stamps the node with the engine frame and runs once per frame.
    virtual void update(float ifps);
    virtual void flush(float ifps);

    // Velocities of the rigid body found by getObjectBodyRigid, zero without one.
    virtual const vec3 &getLinearVelocity() const;
    virtual const vec3 &getAngularVelocity() const;
    virtual vec3 getWorldVelocity(const vec3 &point) const;

    // The bounds in the node's own frame: the base holds its children, or +-1e-6 without any.
    virtual const BoundBox &getBoundBox() const;
    virtual const BoundSphere &getBoundSphere() const;
    virtual float getMinDistance() const { return -1e9f; }
    virtual float getMaxDistance() const { return 1e9f; }

    virtual void renderHandler() {}
    virtual void renderVisualizer() {}
    // The material manager is about to delete a library material: a node that draws with it,
    // or with a private child of it, lets go of it. Objects release their surfaces' materials
    // through ObjectBase::clearSurfaceMaterials.
    virtual void releaseMaterial(const Material *) {}
    // A new node of the same type, with a fresh id, added to the same parent, over clones of
    // the children (see copy); the base has none to make.
    virtual Node *clone() const { return nullptr; }

    // Factory: a new node of a type id or of an exact type name; an unknown one is logged and
    // gives null. The caller owns the node.
    static Node *createNode(int type);
    static Node *createNode(const char *name);

    // The node's "node" element (attributes and the data, property and transform children;
    // nested nodes are the editor's): 1, or 0 after a logged error.
    virtual int loadWorld(const Xml *xml);
    virtual int saveWorld(Xml *xml) const;

    // The node's saved state: 1, or 0 after a logged error.
    virtual int saveState(Stream &stream) const;
    virtual int restoreState(Stream &stream);

    // The links of a saved state, restored once every node exists again: the children and the
    // possessor, by id and type. The block of all live nodes keeps each node's record with its
    // size, so that the record of a node that no longer exists is skipped.
    virtual int saveHierarchy(Stream &stream) const;
    virtual int restoreHierarchy(Stream &stream);
    static int saveNodesHierarchy(Stream &stream);
    static int restoreNodesHierarchy(Stream &stream);

    // A node named inside another record: a byte 1 and its id for a live node, else a byte 0.
    // Restoring gives null for a 0 byte, a short record or a node that is gone (logged).
    static int saveNodeLink(Stream &stream, const Node *node);
    static Node *restoreNodeLink(Stream &stream);

    // Hooks: the enabled state changed (children follow, the object's body hears of it); the
    // bounds moved (sector and triggers are looked up again); the world transform changed.
    virtual void update_enabled();
    virtual void update_transform();
    virtual void transform_changed() {}

    // The frame in which the children are placed, and its inverse.
    virtual const mat4 &getChildTransform() const { return world; }
    virtual const mat4 &getIChildTransform() const { return iworld; }
    virtual BoundBox calcWorldBoundBox() const;
    virtual BoundSphere calcWorldBoundSphere() const;

    // The object behind the node (ObjectBase::cast asks it): null for a class of another family.
    virtual ObjectBase *object_base() { return nullptr; }

protected:
    // The base part of every clone, called last: flags, folded bit, name and data, the same
    // parent, clones of the children, a copy of the property instance, the local transform.
    // The id, the script value, the possessor and the memberships stay the clone's own.
    void copy(Node *clone) const;

    // Whether the current engine frame has not yet run the update or flush pass.
    int need_update() const;
    int need_flush() const { return need_update(); }

    // Sector and trigger membership, tested with the node's bound box (update_transform) or
    // its bound sphere (lights, particles and volumes).
    void update_sector();
    void update_sector_sphere();
    void update_triggers();
    void update_triggers_sphere();

    // Set by the owner that holds this node from outside the hierarchy.
    Node *possessor = nullptr;
    // An owner of nodes outside its hierarchy (a reference's loaded nodes) marks them as its own.
    static void possess(Node *node, Node *owner) { node->possessor = owner; }
    // Whether all 16 values are finite: transforms from files and saved states must be.
    static int is_finite(const mat4 &m);

private:
    // The sector and trigger bases release nodes that still name them.
    friend class WorldSectorBase;
    friend class WorldTriggerBase;

    enum {
        FLAG_ENABLED = 1 << 0,
        FLAG_HANDLED = 1 << 1,
        FLAG_IMMOVABLE = 1 << 2,
        FLAG_COLLIDER = 1 << 3,
        FLAG_CLUTTER = 1 << 4,
        FLAG_SPATIAL = 1 << 5,
        FLAG_QUERY = 1 << 6,
        FLAG_LATEST = 1 << 7,
        FLAGS_DEFAULT = FLAG_ENABLED | FLAG_HANDLED | FLAG_COLLIDER | FLAG_SPATIAL,
    };

    int get_flag(int flag) const { return (flags & flag) != 0; }
    void set_flag(int flag, int value);

    int depth() const;
    int height() const;
    int can_adopt(const Node *child, const char *function) const;
    void unlink_child(Node *node);
    void place(int keep_world);
    template <class Place>
    void move(Place place);
    int pass_bounds_current() const;
    void attach(Node *node, int keep_world, const char *function);
    void detach(Node *node, int keep_world);
    void update_childs();
    void leave_sector();
    template <class Inside>
    void update_sector(Inside inside);
    template <class Inside>
    void update_triggers(Inside inside);
    int restore_state(Stream &stream);
    int restore_variable(StateReader &in, Stream &stream);
    int restore_property(StateReader &in, Stream &stream);
    int restore_transforms(StateReader &in);
    static int end_of_stream();
    static Node *find_linked(int id, int type);
    int restore_childs(StateReader &in);
    int restore_possessor(StateReader &in);
    void adopt_restored(Node *node);

    int frame = -1;
    signed char type;
    unsigned char flags = FLAGS_DEFAULT;
    unsigned char folded = 0;
    unsigned char visible = 0;
    unsigned char shadow = 0;
    // Set while the node's move places its children, and while it refreshes its spatial item.
    unsigned char placing = 0;
    unsigned char refreshing = 0;

    Node *parent = nullptr;
    Vector<Node *> childs;
    WorldSectorBase *world_sector = nullptr;
    ShortVector<WorldTriggerBase *> world_triggers;
    SpatialItem *spatial;

    mat4 local;
    mat4 world;
    mat4 iworld;

    // A move runs down the hierarchy as one pass: a child that its parent's move places joins
    // the parent's pass, any other move opens a pass of its own (0 outside a move). The bounds
    // that the base getBoundBox unites at the node's refresh are kept with their pass, so that
    // the parent's refresh in the same pass takes them instead of uniting the subtree again.
    unsigned long long move_pass = 0;
    mutable unsigned long long bounds_pass = 0;
    mutable BoundBox pass_bounds;
    mutable BoundSphere pass_sphere;

    String name;
    String data;
    Variable *variable = nullptr;
    Property *property = nullptr;
};

// Matrices in node elements and saved states: 16 floats in the matrix's memory order (column
// major). The readers return 1 when all 16 arrived, 0 (matrix unchanged) otherwise.
int xml_get_mat4(const Xml *xml, mat4 &m);
int xml_set_mat4(Xml *xml, const mat4 &m);
int stream_read_mat4(Stream &stream, mat4 &m);
int stream_write_mat4(Stream &stream, const mat4 &m);
