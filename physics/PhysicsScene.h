/* PhysicsScene: what one physics step works on, held inside the physics object: the islands
 * around the player, the shape pairs of the broad phase, the contact solver's records of the
 * step, and the saved snapshots of simulated bodies and joints.
 *
 * Island build (create_islands): the collider objects inside the sphere and the update nodes
 * that are objects, in the order the nodes were made, each seed an island from its body unless the
 * body is already in one or is a dummy or rail body. The fill takes a body's joints (enabled, not
 * broken, not frozen, and not between two rigid bodies without mass; others are reset) with
 * their bodies, and a rigid body's shapes look for touching collider objects: a touching rigid
 * body joins the island, and pairs are made once per rigid pair (from the body made first), with
 * other kinds of body (which never pull their bodies in) and with objects without a body, whose
 * surfaces the narrow phase then tests. Disabled bodies have their contacts cleared and stay
 * out. Each island's bodies are sorted by type and the order they were made in, its pairs and
 * joints by the order their shapes and joints were made (never by the ids, which are drawn at
 * random: a scene made the same way twice steps the same way twice), and joint_list repeats each
 * joint by its iteration count (at most MAX_JOINT_ITERATIONS).
 *
 * An island is a record of half-open ranges over the scene's lists of bodies, joints, repeated
 * joints, pairs, records and active contacts, so that the end of the frame, the profiler, the
 * snapshots and the next step's swept bounds read what the last step simulated. A body or joint
 * that is deleted leaves its island's range at once (the last of the range takes its place); the
 * lists themselves keep their length until the next build.
 *
 * Snapshots (saveScene, restoreScene, removeScene) hold the scene state of the bodies and joints
 * of the last build, each entry's bytes back to back; ids are never reused, not even after
 * clear. The binary state that follows the physics settings holds the next id and the
 * snapshots (PhysicsSceneFile.cpp).
 *
 * Rules of use:
 * - Main thread, or the thread running the physics update while it runs. collide_island and
 *   the per-island steps of the solver may run for different islands at once: each island
 *   touches only its own ranges, pairs and bodies.
 * - The narrow phase reads the collider tables filled by the constructor.
 */

#pragma once

#include "corelib/Buffer.h"
#include "corelib/Map.h"
#include "corelib/Vector.h"
#include "physics/ContactSolver.h"

class Body;
class BoundSphere;
class Joint;
class Node;
class Object;
class Physics;
class Shape;
class Stream;

// A shape of a rigid body and what it may touch: another body's shape (its object is the one
// owning that body), or the surfaces of an object when other is null.
struct ShapePair {
    Shape *shape;
    Shape *other;
    Object *object;
};

// The saved scene state of the bodies and joints of one build: each entry's bytes lie in the
// buffer in entry order, the bodies' first.
struct PhysicsSceneSnapshot {
    struct BodyEntry {
        int id;
        Body *body;
        int size;
    };
    struct JointEntry {
        int id;
        Joint *joint;
        int size;
    };

    int frame = 0;
    Vector<BodyEntry> bodies;
    Vector<JointEntry> joints;
    Buffer buffer;
};

class PhysicsScene {
public:
    // The iterations a joint counts for in the joint list and the joint rounds.
    static constexpr int MAX_JOINT_ITERATIONS = 1024;

    explicit PhysicsScene(Physics *physics);
    virtual ~PhysicsScene();
    PhysicsScene(const PhysicsScene &) = delete;
    PhysicsScene &operator=(const PhysicsScene &) = delete;

    // Empties the islands and their lists and deletes every snapshot (the snapshot numbering
    // goes on).
    void clear();

    void addUpdateNode(Node *node) { update_nodes.append(node); }
    void addUpdateNodes(const Vector<Node *> &nodes) { update_nodes.append(nodes); }
    void clearUpdateNodes() { update_nodes.clear(); }
    int getNumUpdateNodes() const { return update_nodes.size(); }
    Node *getUpdateNode(int num) const { return update_nodes[num]; }

    // The islands of one step around the sphere; advances the visit stamp.
    void create_islands(const BoundSphere &sphere);
    int getStamp() const { return stamp; }

    // The narrow phase of one island: each pair's contacts go to the rigid body of its shape.
    void collide_island(int island, float ifps);
    // The solver's records of every island, filled by the island bodies.
    void prepare_contacts();
    // An island's active contacts (those the solver will solve), ordered by time, then depth
    // from the deepest.
    void select_contacts(int island);
    // An island's joints of which a body is awake, in the order they were made, and their
    // repeated list.
    void select_joints(int island);
    // The island bodies keep the solver's results.
    void finish_island(int island);

    int getNumIslands() const { return islands.size(); }
    // The length of the body list of the last build (deleted bodies included).
    int getNumBodies() const { return bodies.size(); }
    // The island of a body in the last build, -1 for none.
    int getIsland(const Body *body) const;
    // The lists of one island; the pointers are good until the lists change.
    int getNumIslandBodies(int island) const { return size(island, BODIES); }
    Body **getIslandBodies(int island) { return bodies.get() + begin(island, BODIES); }
    int getNumIslandJoints(int island) const { return size(island, JOINTS); }
    Joint **getIslandJoints(int island) { return joints.get() + begin(island, JOINTS); }
    int getNumIslandJointList(int island) const { return size(island, JOINT_LIST); }
    Joint **getIslandJointList(int island) { return joint_list.get() + begin(island, JOINT_LIST); }
    int getNumIslandPairs(int island) const { return size(island, PAIRS); }
    const ShapePair *getIslandPairs(int island) const { return pairs.get() + begin(island, PAIRS); }
    int getNumIslandContacts(int island) const { return size(island, CONTACTS); }
    SolverContact **getIslandContacts(int island) {
        return contacts.get() + begin(island, CONTACTS);
    }
    // Calls visit with each body of each island, island after island.
    template <class Visit>
    void forEachIslandBody(Visit visit) const {
        for (const IslandRecord &record : islands) {
            for (int i = record.ranges[BODIES]; i < record.ranges[BODIES + 1]; i++)
                visit(bodies[i]);
        }
    }
    // Sums over the islands.
    int getNumIslandJoints() const;
    int getNumIslandContacts() const;

    void removeBody(Body *body);
    void removeJoint(Joint *joint);

    /* Snapshots. saveScene gives the new id, or -1 after a logged error (no id is used);
     * restoreScene restores the entries whose bodies and joints still live under their saved
     * ids, places the objects of the restored bodies extrapolated by time, and sets the physics
     * frame to the snapshot's; 0 after a logged error (the entries before it stay restored).
     * removeScene deletes one; 0 for an unknown id (logged).
     */
    int saveScene();
    int restoreScene(int id, float time);
    int removeScene(int id);
    int getNumScenes() const { return scenes.size(); }
    int isScene(int id) const { return scenes.find(id) != nullptr; }

    // The next id, then the snapshots. 1, or 0 after a logged error; a refused state changes
    // nothing.
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

private:
    // Half-open ranges over the lists: bodies, joints, repeated joints, pairs, records,
    // contacts.
    enum {
        BODIES = 0,
        JOINTS = 2,
        JOINT_LIST = 4,
        PAIRS = 6,
        RECORDS = 8,
        CONTACTS = 10,
        NUM_RANGES = 12,
    };
    struct IslandRecord {
        int ranges[NUM_RANGES];
    };

    int begin(int island, int range) const { return islands[island].ranges[range]; }
    int size(int island, int range) const {
        return islands[island].ranges[range + 1] - islands[island].ranges[range];
    }

    void add_island_body(Body *body);
    void visit_body(Body *body);
    void add_island_joint(Joint *joint);
    void find_pairs(Body *body, Shape *shape);
    void reach_rigids(Body *body);
    void sort_island(IslandRecord &record);
    void sort_joints(const IslandRecord &record);
    void list_joints(int island);
    void collide_surfaces(const ShapePair &pair, float ifps);

    // 1 when the record's range held the item.
    template <class Type>
    static int remove_from_range(IslandRecord &record, Vector<Type *> &list, int range,
                                 Type *item);

    Physics *physics;
    int stamp = 0;
    Vector<Node *> update_nodes;
    // An island seed: a candidate object's body and the order the object was made in.
    struct Seed {
        uint64_t order;
        Body *body;
    };
    Vector<Node *> objects;
    Vector<Seed> seeds;
    Vector<Node *> found;
    Vector<Node *> query;
    // The bodies whose fill is pending, a scratch list of the build.
    Vector<Body *> pending;
    Vector<IslandRecord> islands;
    Vector<Body *> bodies;
    Vector<Joint *> joints;
    Vector<Joint *> joint_list;
    Vector<ShapePair> pairs;
    Vector<SolverContact> records;
    Vector<SolverContact *> contacts;

    int next_scene_id = 0;
    Map<int, PhysicsSceneSnapshot *> scenes;
};
