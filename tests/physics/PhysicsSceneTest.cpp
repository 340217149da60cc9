// The physics scene: the island build's cases (single and touching bodies, static bodies,
// joints that keep bodies apart, massless and disabled ones, update nodes), the solver lists of
// joints (the rounds, the shuffled pass, the frozen-pair drop), the shuffled order against a
// numpy model of the generator, and the snapshots with their binary form.

#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"

#include "corelib/Buffer.h"
#include "world/NodeDummy.h"

#include <cstring>
#include <sstream>

namespace {

class PhysicsSceneTest : public SceneTest {
protected:
    RecordingJoint *join(Body *a, Body *b, const char *name) {
        auto *joint = static_cast<RecordingJoint *>(Joint::createJoint(RecordingJoint::TYPE));
        joint->setName(name);
        joint->setBody0(a);
        joint->setBody1(b);
        return joint;
    }
    std::vector<Body *> islandBodies(int island) {
        Body **list = scene().getIslandBodies(island);
        return std::vector<Body *>(list, list + scene().getNumIslandBodies(island));
    }
    // The events of one kind, in order.
    static std::vector<std::string> eventsOf(const std::string &prefix) {
        std::vector<std::string> kept;
        for (const std::string &e : physicsEvents()) {
            if (e.compare(0, prefix.size(), prefix) == 0)
                kept.push_back(e);
        }
        return kept;
    }

    RecordingJointKind kind;
};

/******************************************************************************\
 *
 * Islands
 *
\******************************************************************************/

// A rigid body alone makes an island of itself without pairs; a static body makes none of its
// own but pairs with a rigid shape that reaches it; two touching rigid bodies share an island,
// in the order they were made whatever their ids, with their pair made once from the one made
// first; islands follow the order the objects were made in.
TEST_F(PhysicsSceneTest, IslandsAndPairs) {
    BodyRigid *alone = addSphere(0.5f, translate(20.0f, 0.0f, 0.0f));
    BodyDummy *wall = addBody<BodyDummy>(new ShapeBox(vec3(1.0f)), translate(-20.0f, 0.0f, 0.0f));
    BodyRigid *leaning = addSphere(0.5f, translate(-20.0f, 0.0f, 0.9f));
    BodyRigid *high = addBox(vec3(1.0f), translate(0.0f, 0.0f, 0.9f), 1.0f, 700);
    BodyRigid *low = addBox(vec3(1.0f), mat4_identity, 1.0f, 300);
    build();
    ASSERT_EQ(scene().getNumIslands(), 3);
    const std::vector<std::vector<Body *>> expected = {{alone}, {leaning}, {high, low}};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(islandBodies(i), expected[i]) << "island " << i;
    for (int i = 0; i < 3; i++) {
        const std::vector<Body *> bodies = islandBodies(i);
        const ShapePair *pairs = scene().getIslandPairs(i);
        if (bodies[0] == alone) {
            EXPECT_EQ(scene().getNumIslandPairs(i), 0);
        } else if (bodies[0] == leaning) {
            ASSERT_EQ(scene().getNumIslandPairs(i), 1);
            EXPECT_EQ(pairs[0].shape, leaning->getShape(0));
            EXPECT_EQ(pairs[0].other, wall->getShape(0));
            EXPECT_EQ(pairs[0].object, wall->getObject());
        } else {
            ASSERT_EQ(scene().getNumIslandPairs(i), 1);
            EXPECT_EQ(pairs[0].shape, high->getShape(0));
            EXPECT_EQ(pairs[0].other, low->getShape(0));
        }
    }
    EXPECT_EQ(scene().getNumBodies(), 4);
}

// A joint with collision off between two touching bodies makes no pair of them, and draws them
// into one island; broken, it is reset and the pair comes back. A joint between two rigid
// bodies without mass is neither simulated nor reset.
TEST_F(PhysicsSceneTest, JointsKeepTheirBodiesApart) {
    BodyRigid *a = addBox(vec3(1.0f), mat4_identity, 1.0f, 10);
    BodyRigid *b = addBox(vec3(1.0f), translate(0.0f, 0.0f, 0.9f), 1.0f, 20);
    BodyRigid *c = addSphere(0.5f, translate(0.0f, 10.0f, 0.0f));
    RecordingJoint *apart = join(a, b, "apart");
    RecordingJoint *reaching = join(a, c, "reaching");
    build();
    ASSERT_EQ(scene().getNumIslands(), 1);
    EXPECT_EQ(scene().getNumIslandBodies(0), 3);
    EXPECT_EQ(scene().getNumIslandPairs(0), 0);
    EXPECT_EQ(scene().getNumIslandJoints(0), 2);
    apart->setBroken(1);
    reaching->setCollision(1);
    physicsEvents().clear();
    build();
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"reset apart"});
    ASSERT_EQ(scene().getNumIslands(), 1);
    EXPECT_EQ(scene().getNumIslandPairs(0), 1);
    EXPECT_EQ(scene().getNumIslandJoints(0), 1);

    BodyRigid *still0 = addSphere(0.5f, translate(0.0f, -10.0f, 0.0f));
    BodyRigid *still1 = addSphere(0.5f, translate(0.0f, -20.0f, 0.0f));
    for (BodyRigid *body : {still0, still1}) {
        body->setShapeBased(0);
        body->setMass(0.0f);
    }
    join(still0, still1, "massless");
    physicsEvents().clear();
    build();
    EXPECT_EQ(eventsOf("reset"), std::vector<std::string>{"reset apart"});
    EXPECT_EQ(scene().getNumIslands(), 3) << "the massless joint links nothing";
    EXPECT_EQ(scene().getNumIslandJoints(), 1);
}

// A disabled body met by the fill loses its contacts and stays out, and its joint is reset; an
// object whose body is disabled still opens an island, empty; deleted update nodes and nodes
// that are no objects are passed over, an object outside the sphere is taken in as one.
TEST_F(PhysicsSceneTest, DisabledBodiesAndUpdateNodes) {
    // The disabled body's object is made first, under the larger id: it opens the first island,
    // which stays empty.
    BodyRigid *off = addSphere(0.5f, translate(5.0f, 0.0f, 0.0f));
    BodyRigid *a = addSphere(0.5f, mat4_identity);
    ASSERT_EQ(off->getObject()->setID(1001), 1);
    ASSERT_EQ(a->getObject()->setID(1000), 1);
    join(a, off, "to the disabled");
    Vector<ShapeContact> touch;
    touch.append(
        {0, -1, 0.0f, 0.0f, vec3(0.0f), UNIT_Z, off->getShape(0), a->getShape(0), a->getObject()});
    off->add_contacts(touch);
    ASSERT_EQ(off->getNumContacts(), 1);
    off->setEnabled(0);
    build();
    EXPECT_EQ(scene().getNumIslands(), 2);
    EXPECT_EQ(scene().getNumBodies(), 1);
    EXPECT_EQ(off->getNumContacts(), 0);
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"reset to the disabled"});
    EXPECT_EQ(scene().getIsland(off), -1);
    EXPECT_EQ(scene().getNumIslandBodies(0), 0);
    EXPECT_EQ(scene().getIsland(a), 1);

    physics->setDistance(1.0f);
    BodyRigid *far = addSphere(0.5f, translate(50.0f, 0.0f, 0.0f));
    auto *gone = new ObjectDummy();
    NodeDummy plain;
    physics->addUpdateNode(gone);
    physics->addUpdateNode(&plain);
    physics->addUpdateNode(far->getObject());
    delete gone;
    spatial.update();
    scene().create_islands(BoundSphere(vec3(0.0f), physics->getDistance()));
    int found = 0;
    for (int i = 0; i < scene().getNumIslands(); i++)
        found += islandBodies(i) == std::vector<Body *>{far};
    EXPECT_EQ(found, 1);
}

/******************************************************************************\
 *
 * Solver lists of joints
 *
\******************************************************************************/

// With two iterations on the scene, each iteration solves a joint of three iterations three
// times in the joint rounds, the largest error first in every round, and three times more in
// the shuffled pass, in the shuffled order of the repeated list.
TEST_F(PhysicsSceneTest, JointRoundsAndTheShuffledPass) {
    physics->setNumIterations(2);
    physics->setGravity(vec3(0.0f));
    BodyRigid *a = addSphere(0.5f, mat4_identity);
    BodyRigid *b = addSphere(0.5f, translate(5.0f, 0.0f, 0.0f));
    BodyRigid *c = addSphere(0.5f, translate(10.0f, 0.0f, 0.0f));
    RecordingJoint *thrice = join(a, b, "thrice");
    RecordingJoint *once = join(b, c, "once");
    thrice->setNumIterations(3);
    thrice->setError(1.0f);
    once->setError(5.0f);
    frame();
    ASSERT_EQ(scene().getNumIslands(), 1);
    Joint **list = scene().getIslandJointList(0);
    const int num = scene().getNumIslandJointList(0);
    ASSERT_EQ(num, 4);
    std::vector<std::string> expected;
    for (int it = 0; it < 2; it++) {
        for (const char *name : {"once", "thrice", "thrice", "thrice"})
            expected.push_back(std::string("solve_iteration ") + name);
        Vector<int> order;
        physics->shuffle_order(order, num, it);
        for (int k : order)
            expected.push_back(std::string("solve_iteration ") + list[k]->getName());
    }
    EXPECT_EQ(eventsOf("solve_iteration"), expected);
    std::vector<std::string> begin = eventsOf("solve_begin"), prepare = eventsOf("solve_prepare");
    EXPECT_EQ(begin.size(), 2u);
    EXPECT_EQ(prepare.size(), 2u);
    EXPECT_EQ(eventsOf("solve_end").size(), 2u);
}

// A joint whose two bodies are frozen is dropped when the solver is prepared: it begins the
// step but is neither prepared, iterated nor ended; an awake body keeps it.
TEST_F(PhysicsSceneTest, AFrozenPairDropsItsJoint) {
    physics->setGravity(vec3(0.0f));
    BodyRigid *a = addSphere(0.5f, mat4_identity);
    BodyRigid *b = addSphere(0.5f, translate(5.0f, 0.0f, 0.0f));
    join(a, b, "j");
    a->setFrozen(1);
    b->setFrozen(1);
    frame();
    EXPECT_EQ(physicsEvents(), std::vector<std::string>{"solve_begin j"});
    EXPECT_EQ(scene().getNumIslandJoints(0), 0);
    EXPECT_EQ(scene().getNumIslandJointList(0), 0);
    physicsEvents().clear();
    b->setFrozen(0);
    frame();
    EXPECT_EQ(physicsEvents(),
              (std::vector<std::string>{"solve_begin j", "solve_prepare j", "solve_iteration j",
                                        "solve_iteration j", "solve_end j"}));
}

// A joint's iterations count at most 1024 in the repeated list and the rounds.
TEST_F(PhysicsSceneTest, AJointIteratesAtMostTheLimit) {
    BodyRigid *a = addSphere(0.5f, mat4_identity);
    BodyRigid *b = addSphere(0.5f, translate(5.0f, 0.0f, 0.0f));
    join(a, b, "j")->setNumIterations(1 << 30);
    build();
    EXPECT_EQ(scene().getNumIslandJointList(0), PhysicsScene::MAX_JOINT_ITERATIONS);
}

/******************************************************************************\
 *
 * Shuffled order
 *
\******************************************************************************/

// The order of every frame from 0 to 1000, each with its own length up to 3072 (and the lengths
// 0, 1, 2 and 3072), equals a numpy model of the generator and the seed formula, through a
// checksum of the whole order and its first entries.
TEST_F(PhysicsSceneTest, ShuffledOrdersFollowTheGenerator) {
    std::ostringstream input;
    struct Case {
        int frame, n, salt;
    };
    std::vector<Case> cases;
    for (int frame = 0; frame <= 1000; frame++)
        cases.push_back({frame, frame * 1237 % 3073, frame % 4});
    for (int n : {0, 1, 2, 3072})
        cases.push_back({2147483000, n, 1});
    for (const Case &c : cases)
        input << c.frame << ' ' << c.n << ' ' << c.salt << '\n';
    std::istringstream lines(runPhysicsScript("shuffle_order", input.str()));
    Vector<int> order;
    for (const Case &c : cases) {
        physics->setFrame(c.frame);
        physics->shuffle_order(order, c.n, c.salt);
        unsigned long long sum = 0, expected_sum = 0;
        for (int i = 0; i < order.size(); i++)
            sum = (sum + (unsigned long long)(i + 1) * unsigned(order[i])) % 4294967296ull;
        int first[3] = {-1, -1, -1}, expected_first[3];
        for (int i = 0; i < 3 && i < order.size(); i++)
            first[i] = order[i];
        lines >> expected_sum >> expected_first[0] >> expected_first[1] >> expected_first[2];
        ASSERT_TRUE(lines) << c.frame;
        EXPECT_EQ(order.size(), c.n);
        EXPECT_EQ(sum, expected_sum) << "frame " << c.frame << " n " << c.n;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(first[i], expected_first[i]) << "frame " << c.frame << " n " << c.n;
        if (testing::Test::HasFailure())
            return;
    }
}

/******************************************************************************\
 *
 * Snapshots
 *
\******************************************************************************/

// Ids count from 0 and go on after clear; unknown ids are logged; a snapshot taken before any
// step holds nothing and restoring it only sets the frame.
TEST_F(PhysicsSceneTest, SnapshotIds) {
    physics->setFrame(7);
    EXPECT_EQ(physics->saveScene(), 0);
    EXPECT_EQ(physics->saveScene(), 1);
    EXPECT_EQ(physics->saveScene(), 2);
    physics->clear();
    EXPECT_EQ(scene().getNumScenes(), 0);
    EXPECT_EQ(physics->saveScene(), 3);
    physics->setFrame(40);
    log.clear();
    EXPECT_EQ(physics->removeScene(99), 0);
    EXPECT_EQ(physics->restoreScene(98), 0);
    EXPECT_EQ(log.errors, "PhysicsScene::removeScene(): can't find 99 scene id\n"
                          "PhysicsScene::restoreScene(): can't find 98 scene id\n");
    EXPECT_EQ(physics->restoreScene(3), 1);
    EXPECT_EQ(physics->getFrame(), 0);
    EXPECT_EQ(physics->removeScene(3), 1);
    EXPECT_EQ(scene().isScene(3), 0);
}

// A restore brings back the bodies of the snapshot, frame and placement, skipping one deleted
// since; the snapshots travel in the physics state with their ids, frames and bytes.
TEST_F(PhysicsSceneTest, SnapshotsRestoreBodiesAndTravelInTheState) {
    addFloor();
    BodyRigid *a = addSphere(0.5f, translate(0.0f, 0.0f, 3.0f));
    BodyRigid *b = addBox(vec3(1.0f), translate(4.0f, 0.0f, 2.0f));
    BodyRigid *doomed = addSphere(0.5f, translate(-4.0f, 0.0f, 4.0f));
    frames(5);
    const int frame5 = physics->getFrame();
    const mat4 placed[2] = {a->getTransform(), b->getTransform()};
    const vec3 moving = a->getLinearVelocity();
    const int id = physics->saveScene();
    ASSERT_EQ(id, 0);
    frames(20);
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if ((*it)->getBody() == doomed) {
            objects.erase(it);
            break;
        }
    }
    ASSERT_EQ(physics->restoreScene(id), 1);
    EXPECT_EQ(physics->getFrame(), frame5);
    EXPECT_EQ(a->getTransform(), placed[0]);
    EXPECT_EQ(b->getTransform(), placed[1]);
    EXPECT_EQ(a->getLinearVelocity(), moving);
    EXPECT_EQ(a->getObject()->getWorldTransform(), mat4(placed[0]));

    Buffer state;
    ASSERT_EQ(physics->saveState(state), 1);
    std::string bytes(reinterpret_cast<const char *>(state.getData()), state.getSize());
    physics->clear();
    state.seekSet(0);
    ASSERT_EQ(physics->restoreState(state), 1);
    EXPECT_EQ(scene().isScene(id), 1);
    EXPECT_EQ(savedState(*physics), bytes);
    EXPECT_EQ(physics->saveScene(), 1);
}

// A state whose entry sizes do not add up to their buffer is refused and changes nothing; an
// entry whose body reads another length than it was given fails there.
TEST_F(PhysicsSceneTest, SnapshotStatesAreChecked) {
    BodyRigid *a = addSphere(0.5f, translate(0.0f, 0.0f, 3.0f));
    addSphere(0.5f, translate(4.0f, 0.0f, 3.0f));
    frames(2);
    ASSERT_EQ(physics->saveScene(), 0);
    Buffer state;
    ASSERT_EQ(scene().saveState(state), 1);
    std::string bytes(reinterpret_cast<const char *>(state.getData()), state.getSize());
    // next id, count, id, frame, two body entries (id, size), no joint, buffer size.
    const size_t first_size = 4 * 6, buffer_size = 4 * 10;
    auto restore = [&](const std::string &record) {
        Buffer in;
        in.write(record.data(), 1, record.size());
        in.seekSet(0);
        return scene().restoreState(in);
    };
    std::string uneven = bytes;
    int size = 0;
    std::memcpy(&size, &uneven[first_size], 4);
    size += 1;
    std::memcpy(&uneven[first_size], &size, 4);
    log.clear();
    EXPECT_EQ(restore(uneven), 0);
    EXPECT_EQ(log.errors, "PhysicsScene::restoreState(): bad sizes of 0 scene\n");
    for (size_t cut = 0; cut < bytes.size(); cut += 5)
        EXPECT_EQ(restore(bytes.substr(0, cut)), 0) << cut;
    Buffer same;
    ASSERT_EQ(scene().saveState(same), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(same.getData()), same.getSize()), bytes);

    // The first entry claims a byte of the second: the sizes still add up, but the first body
    // reads its own length and the restore stops there.
    std::string shifted = bytes;
    std::memcpy(&shifted[first_size], &size, 4);
    int second = 0;
    std::memcpy(&second, &shifted[first_size + 8], 4);
    second -= 1;
    std::memcpy(&shifted[first_size + 8], &second, 4);
    ASSERT_EQ(restore(shifted), 1);
    (void)buffer_size;
    log.clear();
    EXPECT_EQ(physics->restoreScene(0), 0);
    EXPECT_EQ(log.errors, std::string("PhysicsScene::restoreScene(): can't restore \"") +
                              a->getTypeName() + "\" body\n");
}

} // namespace
