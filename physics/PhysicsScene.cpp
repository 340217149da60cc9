#include "physics/PhysicsScene.h"

#include "corelib/Log.h"
#include "render/resources/StateStream.h"

PhysicsScene::PhysicsScene() {
    update_nodes.reserve(128);
    islands.reserve(1024);
    bodies.reserve(1024);
    joints.reserve(1024);
}

PhysicsScene::~PhysicsScene() = default;

void PhysicsScene::clear() {
    islands.clear();
    bodies.clear();
    joints.clear();
}

void PhysicsScene::create_islands(const BoundSphere &) {
    stamp++;
    islands.clear();
    bodies.clear();
    joints.clear();
}

int PhysicsScene::getNumIslandJoints() const {
    int num = 0;
    for (const IslandRecord &record : islands)
        num += record.ranges[JOINTS + 1] - record.ranges[JOINTS];
    return num;
}

int PhysicsScene::getNumIslandContacts() const {
    int num = 0;
    for (const IslandRecord &record : islands)
        num += record.ranges[CONTACTS + 1] - record.ranges[CONTACTS];
    return num;
}

/* The first island whose range holds the item loses it: the range's last item takes its place
 * and the range ends one earlier. The list keeps its length, so the old last place still names
 * the item until the next build.
 */
template <class Type>
void PhysicsScene::remove_from_range(Vector<IslandRecord> &islands, Vector<Type *> &list,
                                     int range, Type *item) {
    for (IslandRecord &record : islands) {
        int &end = record.ranges[range + 1];
        for (int i = record.ranges[range]; i < end; i++) {
            if (list[i] != item)
                continue;
            list[i] = list[--end];
            return;
        }
    }
}

void PhysicsScene::removeBody(Body *body) {
    remove_from_range(islands, bodies, BODIES, body);
}

void PhysicsScene::removeJoint(Joint *joint) {
    remove_from_range(islands, joints, JOINTS, joint);
}

int PhysicsScene::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(next_scene_id);
    out.i32(0);
    return out.ok ? 1 : 0;
}

int PhysicsScene::restoreState(Stream &stream) {
    StateReader in(stream);
    int next_id = 0, num = -1;
    in.i32(next_id);
    in.i32(num);
    if (!in.ok) {
        Log::error("PhysicsScene::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (num != 0) {
        Log::error("PhysicsScene::restoreState(): bad number of scenes %d\n", num);
        return 0;
    }
    next_scene_id = next_id;
    return 1;
}
