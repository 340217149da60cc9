/* PhysicsScene: what one physics step works on, held inside the physics object.
 *
 * An island is a set of bodies and joints that touch or are joined and are stepped together; the
 * scene keeps the islands of the last build as ranges over its lists of bodies and joints, so
 * that the end of the frame, the profiler and the next step's bounds pass read what the last
 * step simulated. A body or joint that is deleted leaves its island's range at once (the last of
 * the range takes its place); the lists themselves keep their length until the next build. The
 * update nodes are simulated even outside the player's sphere; the list is emptied after each
 * update that stepped. The binary state that follows the physics settings holds the id the next
 * snapshot of the simulated bodies takes and the snapshots.
 *
 * The island build itself, the pairs, the contact records and the snapshots come with the step
 * driver: until then a build only empties the islands, so no body is stepped, and a state holds
 * no snapshot (one that holds any is refused).
 *
 * Rules of use: main thread, or the thread running the physics update while it runs.
 */

#pragma once

#include "corelib/Vector.h"

class Body;
class BoundSphere;
class Joint;
class Node;
class Stream;

class PhysicsScene {
public:
    PhysicsScene();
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

    int getNumIslands() const { return islands.size(); }
    // The length of the body list of the last build (deleted bodies included).
    int getNumBodies() const { return bodies.size(); }
    // Calls visit with each body of each island, island after island.
    template <class Visit>
    void forEachIslandBody(Visit visit) const {
        for (const IslandRecord &record : islands) {
            for (int i = record.ranges[BODIES]; i < record.ranges[BODIES + 1]; i++)
                visit(bodies[i]);
        }
    }
    int getNumIslandJoints() const;
    int getNumIslandContacts() const;

    void removeBody(Body *body);
    void removeJoint(Joint *joint);

    // The snapshots: the next id, then the snapshots. 1, or 0 after a logged error; a refused
    // state changes nothing.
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

    template <class Type>
    static void remove_from_range(Vector<IslandRecord> &islands, Vector<Type *> &list,
                                  int range, Type *item);

    int stamp = 0;
    Vector<Node *> update_nodes;
    Vector<IslandRecord> islands;
    Vector<Body *> bodies;
    Vector<Joint *> joints;
    int next_scene_id = 0;
};
