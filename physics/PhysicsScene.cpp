#include "physics/PhysicsScene.h"

#include "corelib/VectorStack.h"
#include "math/BoundSphere.h"
#include "math/QuickSort.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/BodyParticles.h"
#include "physics/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/collision/Joint.h"
#include "physics/collision/ShapeCollider.h"
#include "physics/collision/SurfaceTriangles.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <algorithm>
#include <utility>

namespace {

// The body of a collider object, when it is one of the physics bodies.
Body *sceneBodyOf(const Node *node) {
    BodyBase *body = ObjectBase::bodyOf(node);
    return body != nullptr ? body->getPhysicsBody() : nullptr;
}

int sceneBoxesMeet(const BoundBox &a, const BoundBox &b) {
    const vec3 &a0 = a.getMin(), &a1 = a.getMax(), &b0 = b.getMin(), &b1 = b.getMax();
    return !(a1.x < b0.x || b1.x < a0.x || a1.y < b0.y || b1.y < a0.y || a1.z < b0.z ||
             b1.z < a0.z);
}

// The three-way comparison that quickSort takes: 1 when a comes first.
template <class Key>
int sceneOrder(const Key &a, const Key &b) {
    return a < b ? 1 : (b < a ? -1 : 0);
}

int sceneIterations(const Joint *joint) {
    return std::min(joint->getNumIterations(), PhysicsScene::MAX_JOINT_ITERATIONS);
}

// A joint of body that keeps the two bodies from colliding: enabled, not broken, collision
// off, and between exactly these two rigid parts.
int sceneJoinedApart(Body *body, Body *other) {
    BodyRigid *a = dynamic_cast<BodyRigid *>(body->getBodyRigid());
    BodyRigid *b = dynamic_cast<BodyRigid *>(other->getBodyRigid());
    if (a == nullptr || b == nullptr)
        return 0;
    for (int i = 0; i < body->getNumJoints(); i++) {
        const Joint *joint = body->getJoint(i);
        if (!joint->isEnabled() || joint->getCollision() || joint->isBroken())
            continue;
        BodyRigid *r0 = joint->getBodyRigid0(), *r1 = joint->getBodyRigid1();
        if ((r0 == a && r1 == b) || (r0 == b && r1 == a))
            return 1;
    }
    return 0;
}

// A rope or a cloth: its particles probe and push the rigid bodies near them during its step.
int sceneIsParticles(const Body *body) {
    return body->getType() == Body::BODY_ROPE || body->getType() == Body::BODY_CLOTH;
}

/* Where a particle body's spheres can touch during a step of ifps seconds: its bounds grown by
 * the particle radius and, with room to spare, by the way its fastest particle can go in the
 * step (its speed and the gravity's gain).
 */
BoundBox sceneParticleReach(const Body *body, float ifps, float gravity) {
    const BoundBox &bb = body->getWorldBoundBox();
    const BodyParticles *particles = dynamic_cast<const BodyParticles *>(body);
    if (!bb.isValid() || particles == nullptr)
        return bb;
    float speed = 0.0f;
    for (int i = 0; i < particles->getNumParticles(); i++)
        speed = std::max(speed, length(particles->getParticleVelocity(i)));
    const float r = particles->getRadius() + 2.0f * (speed + gravity * ifps) * ifps;
    return BoundBox(bb.getMin() - vec3(r), bb.getMax() + vec3(r));
}

} // namespace

PhysicsScene::PhysicsScene(Physics *physics) : physics(physics) {
    update_nodes.reserve(128);
    objects.reserve(1024);
    seeds.reserve(1024);
    found.reserve(1024);
    query.reserve(1024);
    pending.reserve(1024);
    islands.reserve(1024);
    bodies.reserve(1024);
    joints.reserve(1024);
    joint_list.reserve(1024);
    pairs.reserve(1024);
    records.reserve(2048);
    contacts.reserve(2048);
    init_colliders();
}

PhysicsScene::~PhysicsScene() {
    clear();
    clear_colliders();
}

void PhysicsScene::clear() {
    islands.clear();
    bodies.clear();
    joints.clear();
    joint_list.clear();
    pairs.clear();
    records.clear();
    contacts.clear();
    for (auto it = scenes.begin(); it != scenes.end(); ++it)
        delete it->data;
    scenes.clear();
}

/******************************************************************************\
 *
 * Islands
 *
\******************************************************************************/

void PhysicsScene::create_islands(const BoundSphere &sphere) {
    stamp++;
    found.clear();
    islands.clear();
    bodies.clear();
    joints.clear();
    joint_list.clear();
    pairs.clear();
    records.clear();
    contacts.clear();

    WorldQueries(WorldSpatial::get()).getCollisionObjects(sphere, objects);
    for (Node *node : update_nodes) {
        if (Node::isNode(node) && node->isObject())
            objects.append(node);
    }
    // The candidates become their bodies, kept with their nodes' making for the order.
    seeds.clear();
    for (Node *node : objects) {
        if (Body *body = sceneBodyOf(node))
            seeds.append({node->getCreationOrder(), body});
    }
    quickSort(seeds.get(), seeds.size(),
              [](const Seed &a, const Seed &b) { return sceneOrder(a.order, b.order); });

    // Ropes and cloths seed first: each takes every rigid body it reaches into its island, so
    // that no other island's job moves what its particles read and push.
    for (int particles_pass = 1; particles_pass >= 0; particles_pass--) {
        for (const Seed &seed : seeds) {
            Body *body = seed.body;
            if (body->getStamp() == stamp || body->getType() == Body::BODY_DUMMY ||
                body->getType() == Body::BODY_RAIL || sceneIsParticles(body) != particles_pass)
                continue;
            IslandRecord record = {};
            record.ranges[BODIES] = bodies.size();
            record.ranges[JOINTS] = joints.size();
            record.ranges[PAIRS] = pairs.size();
            add_island_body(body);
            record.ranges[BODIES + 1] = bodies.size();
            record.ranges[JOINTS + 1] = joints.size();
            record.ranges[PAIRS + 1] = pairs.size();
            islands.append(record);
        }
    }

    int repeated = 0;
    for (IslandRecord &record : islands) {
        sort_island(record);
        for (int i = record.ranges[JOINTS]; i < record.ranges[JOINTS + 1]; i++)
            repeated += sceneIterations(joints[i]);
    }
    joint_list.reserve(joint_list.size() + repeated);
    for (int i = 0; i < islands.size(); i++)
        list_joints(i);
}

/* The fill takes the body and everything it reaches: its rigid shapes' touching rigid bodies
 * and its joints' bodies. It works through a list of pending bodies rather than by recursion,
 * so a pile of any size reaches no depth; the order it visits them in does not matter, as every
 * list of the island is sorted afterwards.
 */
void PhysicsScene::add_island_body(Body *first) {
    pending.clear();
    visit_body(first);
    while (pending.size() > 0) {
        Body *body = pending[pending.size() - 1];
        pending.remove(pending.size() - 1, 1);
        if (body->getType() == Body::BODY_RIGID) {
            for (int i = 0; i < body->getNumShapes(); i++)
                find_pairs(body, body->getShape(i));
        } else if (body->getType() == Body::BODY_FRACTURE) {
            visit_body(dynamic_cast<Body *>(body->getBodyRigid()));
        } else if (sceneIsParticles(body)) {
            reach_rigids(body);
        }
        for (int i = 0; i < body->getNumJoints(); i++)
            add_island_joint(body->getJoint(i));
    }
}

// A body met for the first time in this build: a disabled one loses its contacts and stays out,
// any other joins the island and waits for its fill.
void PhysicsScene::visit_body(Body *body) {
    if (body == nullptr || body->getStamp() == stamp)
        return;
    body->setStamp(stamp);
    if (!body->isEnabled()) {
        body->setIsland(-1);
        body->clear_contacts();
        return;
    }
    body->setIsland(islands.size());
    bodies.append(body);
    pending.append(body);
}

// A joint that does not take part is reset; one between two rigid bodies without mass is
// neither simulated nor reset.
void PhysicsScene::add_island_joint(Joint *joint) {
    if (joint->getStamp() == stamp)
        return;
    joint->setStamp(stamp);
    if (!joint->isEnabled() || joint->isBroken() || joint->isFrozen()) {
        joint->reset();
        return;
    }
    BodyRigid *r0 = joint->getBodyRigid0(), *r1 = joint->getBodyRigid1();
    if (r0 != nullptr && r1 != nullptr && r0->getMass() == 0.0f && r1->getMass() == 0.0f)
        return;
    joints.append(joint);
    visit_body(joint->getBody0());
    visit_body(joint->getBody1());
}

// Every enabled rigid body (a whole fracture body through its intact one) within the particle
// body's reach joins its island.
void PhysicsScene::reach_rigids(Body *body) {
    const BoundBox reach =
        sceneParticleReach(body, physics->getIFps(), length(physics->getGravity()));
    if (!reach.isValid() || !WorldQueries(WorldSpatial::get()).getCollisionObjects(reach, query))
        return;
    for (Node *node : query) {
        Body *other = sceneBodyOf(node);
        if (other != nullptr && other->getType() == Body::BODY_FRACTURE)
            other = dynamic_cast<Body *>(other->getBodyRigid());
        if (other != nullptr && other->getType() == Body::BODY_RIGID &&
            sceneBoxesMeet(reach, other->getWorldBoundBox()))
            visit_body(other);
    }
}

/* The shape's candidates come from the world's index into the scratch list and are kept in
 * found for the build; a touching rigid body joins the island, and the pairs of two rigid
 * bodies are made once, from the one made first.
 */
void PhysicsScene::find_pairs(Body *body, Shape *shape) {
    if (!shape->isEnabled())
        return;
    if (!WorldQueries(WorldSpatial::get()).getCollisionObjects(shape->getBoundBox(), query))
        return;
    const int first = found.size();
    found.append(query);
    for (int i = first; i < found.size(); i++) {
        Node *node = found[i];
        Body *other = sceneBodyOf(node);
        // A whole fracture body collides through its intact rigid body.
        if (other != nullptr && other->getType() == Body::BODY_FRACTURE)
            other = dynamic_cast<Body *>(other->getBodyRigid());
        if (other == nullptr) {
            if (Object *object = dynamic_cast<Object *>(node))
                pairs.append({shape, nullptr, object});
            continue;
        }
        if (sceneIsParticles(other)) {
            // A rope or cloth the body reaches steps in its island (it keeps no shapes).
            if (body->getType() == Body::BODY_RIGID &&
                sceneBoxesMeet(
                    body->getWorldBoundBox(),
                    sceneParticleReach(other, physics->getIFps(), length(physics->getGravity()))))
                visit_body(other);
            continue;
        }
        Object *object = other->getObject();
        if (other == body || !other->isEnabled() ||
            !sceneBoxesMeet(body->getWorldBoundBox(), other->getWorldBoundBox()))
            continue;
        if (body->getNumJoints() > 0 && other->getNumJoints() > 0 && sceneJoinedApart(body, other))
            continue;
        if (other->getType() == Body::BODY_RIGID) {
            visit_body(other);
            if (other->getCreationOrder() < body->getCreationOrder())
                continue;
        }
        for (int k = 0; k < other->getNumShapes(); k++) {
            Shape *o = other->getShape(k);
            if (o->isEnabled() && (o->getCollisionMask() & shape->getCollisionMask()) != 0 &&
                (o->getExclusionMask() & shape->getExclusionMask()) == 0 &&
                sceneBoxesMeet(o->getBoundBox(), shape->getBoundBox()))
                pairs.append({shape, o, object});
        }
    }
}

void PhysicsScene::sort_island(IslandRecord &record) {
    quickSort(&bodies[record.ranges[BODIES]], record.ranges[BODIES + 1] - record.ranges[BODIES],
              [&](const Body *a, const Body *b) {
                  int order = sceneOrder(a->getType(), b->getType());
                  return order != 0 ? order
                                    : sceneOrder(a->getCreationOrder(), b->getCreationOrder());
              });
    // A pair's partner is a shape or, against surfaces, an object: two counters that may hold
    // the same number, so the shapes come first.
    auto partner = [](const ShapePair &p) {
        return p.other != nullptr ? std::pair(0, p.other->getCreationOrder())
                                  : std::pair(1, p.object->getCreationOrder());
    };
    quickSort(&pairs[record.ranges[PAIRS]], record.ranges[PAIRS + 1] - record.ranges[PAIRS],
              [&](const ShapePair &a, const ShapePair &b) {
                  int order = sceneOrder(a.shape->getCreationOrder(), b.shape->getCreationOrder());
                  return order != 0 ? order : sceneOrder(partner(a), partner(b));
              });
    sort_joints(record);
}

void PhysicsScene::sort_joints(const IslandRecord &record) {
    quickSort(&joints[record.ranges[JOINTS]], record.ranges[JOINTS + 1] - record.ranges[JOINTS],
              [](const Joint *a, const Joint *b) {
                  return sceneOrder(a->getCreationOrder(), b->getCreationOrder());
              });
}

// The island's joints, each as many times as it iterates, from the end of the list.
void PhysicsScene::list_joints(int island) {
    IslandRecord &record = islands[island];
    record.ranges[JOINT_LIST] = joint_list.size();
    for (int i = record.ranges[JOINTS]; i < record.ranges[JOINTS + 1]; i++) {
        for (int k = sceneIterations(joints[i]); k > 0; k--)
            joint_list.append(joints[i]);
    }
    record.ranges[JOINT_LIST + 1] = joint_list.size();
}

int PhysicsScene::getIsland(const Body *body) const {
    return body->getStamp() == stamp ? body->getIsland() : -1;
}

int PhysicsScene::getNumIslandJoints() const {
    int num = 0;
    for (int i = 0; i < islands.size(); i++)
        num += size(i, JOINTS);
    return num;
}

int PhysicsScene::getNumIslandContacts() const {
    int num = 0;
    for (int i = 0; i < islands.size(); i++)
        num += size(i, CONTACTS);
    return num;
}

/* The island whose range holds the item loses it: the range's last item takes its place and
 * the range ends one earlier. The list keeps its length, so the old last place still names the
 * item until the next build.
 */
template <class Type>
int PhysicsScene::remove_from_range(IslandRecord &record, Vector<Type *> &list, int range,
                                    Type *item) {
    int &end = record.ranges[range + 1];
    for (int i = record.ranges[range]; i < end; i++) {
        if (list[i] != item)
            continue;
        list[i] = list[--end];
        return 1;
    }
    return 0;
}

// A body listed by the last build knows its island, whose range alone is searched.
void PhysicsScene::removeBody(Body *body) {
    int island = getIsland(body);
    if (island >= 0 && island < islands.size())
        remove_from_range(islands[island], bodies, BODIES, body);
}

void PhysicsScene::removeJoint(Joint *joint) {
    for (IslandRecord &record : islands) {
        if (remove_from_range(record, joints, JOINTS, joint))
            return;
    }
}

/******************************************************************************\
 *
 * Narrow phase
 *
\******************************************************************************/

void PhysicsScene::collide_island(int island, float ifps) {
    const ShapePair *list = getIslandPairs(island);
    VectorStack<ShapeContact, 128> found_contacts;
    for (int i = 0; i < getNumIslandPairs(island); i++) {
        const ShapePair &pair = list[i];
        if (pair.other == nullptr) {
            collide_surfaces(pair, ifps);
            continue;
        }
        found_contacts.clear();
        collide_shapes(pair.shape, pair.object, pair.other, found_contacts, ifps);
        pair.shape->getBody()->add_contacts(found_contacts);
    }
}

void PhysicsScene::collide_surfaces(const ShapePair &pair, float ifps) {
    VectorStack<ShapeContact, 128> found_contacts;
    collide_shape_surfaces(pair.shape, pair.object, found_contacts, ifps);
    if (found_contacts.size() > 0)
        pair.shape->getBody()->add_contacts(found_contacts);
}

/******************************************************************************\
 *
 * Solver preparation and end
 *
\******************************************************************************/

void PhysicsScene::prepare_contacts() {
    records.clear();
    for (int island = 0; island < islands.size(); island++) {
        IslandRecord &record = islands[island];
        record.ranges[RECORDS] = record.ranges[CONTACTS] = records.size();
        for (int i = record.ranges[BODIES]; i < record.ranges[BODIES + 1]; i++)
            bodies[i]->prepare_contacts(records);
        record.ranges[RECORDS + 1] = record.ranges[CONTACTS + 1] = records.size();
    }
    contacts.resize(records.size());
    for (int i = 0; i < records.size(); i++)
        contacts[i] = &records[i];
}

void PhysicsScene::select_contacts(int island) {
    IslandRecord &record = islands[island];
    if (record.ranges[RECORDS] == record.ranges[RECORDS + 1])
        return;
    int kept = record.ranges[CONTACTS];
    for (int i = record.ranges[CONTACTS]; i < record.ranges[CONTACTS + 1]; i++) {
        if (contacts[i]->solve != nullptr)
            contacts[kept++] = contacts[i];
    }
    record.ranges[CONTACTS + 1] = kept;
    quickSort(&contacts[record.ranges[CONTACTS]], kept - record.ranges[CONTACTS],
              [](const SolverContact *a, const SolverContact *b) {
                  if (a->time != b->time)
                      return a->time < b->time ? 1 : -1;
                  return a->depth > b->depth ? 1 : (a->depth < b->depth ? -1 : 0);
              });
}

void PhysicsScene::select_joints(int island) {
    IslandRecord &record = islands[island];
    if (record.ranges[JOINTS] == record.ranges[JOINTS + 1])
        return;
    int kept = record.ranges[JOINTS];
    for (int i = record.ranges[JOINTS]; i < record.ranges[JOINTS + 1]; i++) {
        Joint *joint = joints[i];
        if (!joint->getBody0()->isFrozen() || !joint->getBody1()->isFrozen())
            joints[kept++] = joint;
    }
    record.ranges[JOINTS + 1] = kept;
    sort_joints(record);
    int at = record.ranges[JOINT_LIST];
    for (int i = record.ranges[JOINTS]; i < kept; i++) {
        for (int k = sceneIterations(joints[i]); k > 0; k--)
            joint_list[at++] = joints[i];
    }
    record.ranges[JOINT_LIST + 1] = at;
}

void PhysicsScene::finish_island(int island) {
    const IslandRecord &record = islands[island];
    for (int i = record.ranges[BODIES]; i < record.ranges[BODIES + 1]; i++)
        bodies[i]->store_contacts(records);
}
