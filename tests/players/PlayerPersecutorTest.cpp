// PlayerPersecutor: following within the distances, turns in bounded steps against numpy,
// fixed mode turning with the target, degenerate offsets, dead targets, the collision passes on
// contact tables, element, state and hierarchy against Python struct.

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "players/PlayerPersecutor.h"
#include "tests/players/PlayerFixture.h"
#include "tests/world/NodeFakes.h"
#include "world/NodeDummy.h"

#include <memory>
#include <sstream>

namespace {

// A persecutor whose world query answers from a table and is counted: one query per collision
// pass, so one per turn step when nothing is hit.
class TablePersecutor : public PlayerPersecutor {
public:
    Vector<ShapeContact> table;
    int queries = 0;

protected:
    int find_contacts(Vector<ShapeContact> &found) override {
        queries++;
        found.clear();
        for (const ShapeContact &contact : table)
            found.append(contact);
        return found.size() != 0;
    }
};

vec3 columnOf(const Node &node, int column) {
    return node.getWorldTransform().getColumn3(column);
}

class PlayerPersecutorTest : public PlayerFixture {
protected:
    PlayerPersecutorTest() {
        persecutor.setControls(&controls);
        target.setWorldTransform(translate(vec3(0.0f, 0.0f, 1.0f)));
    }

    // The camera placed at a point, then following the target.
    void place(const vec3 &at) {
        persecutor.setWorldTransform(translate(at));
        persecutor.setTarget(&target);
    }

    ControlsDummy controls;
    NodeDummy target;
    TablePersecutor persecutor;
};

TEST_F(PlayerPersecutorTest, ANewPersecutorStaysWhereItIsPut) {
    PlayerPersecutor fresh;
    EXPECT_EQ(fresh.getType(), Node::PLAYER_PERSECUTOR);
    EXPECT_EQ(fresh.getMinDistance(), 1.0f);
    EXPECT_EQ(fresh.getMaxDistance(), 4.0f);
    EXPECT_EQ(static_cast<const Node &>(fresh).getMaxDistance(), 4.0f);
    EXPECT_EQ(fresh.getMinThetaAngle(), 0.0f);
    EXPECT_EQ(fresh.getMaxThetaAngle(), 89.9f);
    EXPECT_EQ(fresh.getTurning(), 90.0f);
    EXPECT_EQ(fresh.getDistance(), 4.0f);
    EXPECT_EQ(fresh.getCollision(), 1);
    EXPECT_EQ(fresh.getCollisionMask(), 1);
    EXPECT_EQ(fresh.getCollisionRadius(), 0.5f);
    EXPECT_EQ(fresh.getBoundBox().getMax(), vec3(0.5f));
    EXPECT_EQ(fresh.getViewDirection(), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(fresh.getPhiAngle(), 0.0f);
    std::unique_ptr<Node> made(Node::createNode(Node::PLAYER_PERSECUTOR));
    EXPECT_NE(dynamic_cast<PlayerPersecutor *>(made.get()), nullptr);
    fresh.setMinDistance(-2.0f);
    fresh.setMaxDistance(NAN);
    fresh.setTurning(-1.0f);
    fresh.setMinThetaAngle(-120.0f);
    EXPECT_EQ(fresh.getMinDistance(), 0.0f);
    EXPECT_EQ(fresh.getMaxDistance(), 0.0f);
    EXPECT_EQ(fresh.getTurning(), 0.0f);
    EXPECT_EQ(fresh.getMinThetaAngle(), -89.9f);
    // Without a target, moving the node changes nothing of the camera; the flush puts it back.
    fresh.flushTransform();
    fresh.setWorldTransform(translate(vec3(5.0f, 6.0f, 7.0f)));
    fresh.updateControls(0.1f);
    EXPECT_EQ(fresh.getPosition(), vec3_zero);
    fresh.flushTransform();
    EXPECT_EQ(columnOf(fresh, 3), vec3_zero);
}

// A target farther than the maximum drags the camera to exactly that distance, a nearer one
// pushes it to the minimum, with the lower bound tested first when the two cross.
TEST_F(PlayerPersecutorTest, DistancesClampToTheLimits) {
    struct Case {
        const char *name;
        float min, max;
        vec3 target;
        float distance;
    } cases[] = {
        {"far", 1.0f, 4.0f, vec3(10.0f, 0.0f, 0.0f), 4.0f},
        {"near", 1.0f, 4.0f, vec3(0.25f, 0.0f, 0.0f), 1.0f},
        {"within", 1.0f, 4.0f, vec3(0.0f, 3.0f, 0.0f), 3.0f},
        {"crossed, near", 3.0f, 2.0f, vec3(1.0f, 0.0f, 0.0f), 3.0f},
        {"crossed, far", 3.0f, 2.0f, vec3(9.0f, 0.0f, 0.0f), 2.0f},
    };
    for (const Case &c : cases) {
        TablePersecutor camera;
        camera.setMinDistance(c.min);
        camera.setMaxDistance(c.max);
        NodeDummy node;
        node.setWorldTransform(translate(c.target));
        // Setting the target follows it once (a second follow with crossed limits would swing
        // to the other bound).
        camera.setTarget(&node);
        camera.flushTransform();
        EXPECT_EQ(camera.getDistance(), c.distance) << c.name;
        EXPECT_NEAR(length(c.target - camera.getPosition()), c.distance, 1e-5f) << c.name;
        EXPECT_LT(length(camera.getViewDirection() - normalize(c.target)), 1e-6f) << c.name;
        EXPECT_LT(length(columnOf(camera, 3) - camera.getPosition()), 1e-6f) << c.name;
        // The camera looks along its local -z.
        EXPECT_LT(length(-columnOf(camera, 2) - camera.getViewDirection()), 1e-5f) << c.name;
    }
    // The camera moves with the target.
    {
        place(vec3(-3.0f, 0.0f, 1.0f));
        target.setWorldTransform(translate(vec3(20.0f, 0.0f, 1.0f)));
        persecutor.updateControls(0.0f);
        EXPECT_NEAR(persecutor.getPosition().x, 16.0f, 1e-5f);
        persecutor.setDistance(0.5f);
        EXPECT_EQ(persecutor.getDistance(), 1.0f);
        EXPECT_NEAR(persecutor.getPosition().x, 19.0f, 1e-5f);
    }
}

// A 10-degree mouse turn at distance 4 with radius 0.5 takes three steps of at most
// 0.5 * atan(0.125); the view ends where numpy's rotation puts it. A radius of 0 ends its turn
// in 256 steps, the last taking what remains.
TEST_F(PlayerPersecutorTest, TurnsRunInBoundedSteps) {
    std::string script = "import numpy as np\n"
                         "limit = 0.5 * np.degrees(np.arctan(0.5 / 4))\n"
                         "steps = int(np.ceil(10 / limit))\n"
                         "a = np.radians(-10)\n"
                         "d = np.array([np.cos(a), np.sin(a), 0])\n"
                         "print(steps, '%.9g' % limit, *['%.9g' % x for x in d])\n";
    std::istringstream in(pythonLines(script).at(0));
    int steps = 0;
    float limit = 0;
    vec3 expected;
    in >> steps >> limit >> expected.x >> expected.y >> expected.z;
    EXPECT_EQ(steps, 3);
    EXPECT_NEAR(limit, 3.5625f, 1e-3f);
    struct Case {
        float radius;
        int queries;
    } cases[] = {{0.5f, 3}, {0.0f, 256}};
    for (const Case &c : cases) {
        TablePersecutor camera;
        camera.setControls(&controls);
        camera.setCollisionRadius(c.radius);
        NodeDummy node;
        node.setWorldTransform(translate(vec3(4.0f, 0.0f, 0.0f)));
        camera.setTarget(&node);
        camera.updateControls(0.0f);
        EXPECT_EQ(camera.queries, 1) << c.radius;
        controls.setMouseDX(10.0f);
        camera.updateControls(0.0f);
        controls.setMouseDX(0.0f);
        EXPECT_EQ(camera.queries, 1 + c.queries) << c.radius;
        vec3 offset = camera.getPosition() - vec3(4.0f, 0.0f, 0.0f);
        EXPECT_LT(length(offset * -0.25f - expected), 1e-5f) << c.radius;
        EXPECT_NEAR(camera.getPhiAngle(), 10.0f, 1e-3f) << c.radius;
    }
    // With the default limits the camera never looks up at the target.
    place(vec3(-3.0f, 0.0f, 1.0f));
    controls.setMouseDY(-30.0f);
    persecutor.updateControls(0.0f);
    EXPECT_NEAR(persecutor.getThetaAngle(), 0.0f, 1e-4f);
    controls.setMouseDY(20.0f);
    persecutor.updateControls(0.0f);
    EXPECT_NEAR(persecutor.getThetaAngle(), 20.0f, 1e-3f);
    controls.setMouseDY(NAN);
    persecutor.updateControls(NAN);
    EXPECT_NEAR(persecutor.getThetaAngle(), 20.0f, 1e-3f);
    controls.setMouseDY(0.0f);
    // The turn states turn by turning * ifps.
    controls.setState(Controls::CONTROLS_STATE_TURN_LEFT, 1);
    float phi = persecutor.getPhiAngle();
    persecutor.updateControls(0.1f);
    EXPECT_NEAR(persecutor.getPhiAngle(), phi - 9.0f, 1e-3f);
    controls.setState(Controls::CONTROLS_STATE_TURN_LEFT, 0);
}

// In fixed mode a 30-degree turn of the target about up turns the camera's heading by 30
// degrees at the next update, also for a target scaled unevenly; without it the heading stays.
TEST_F(PlayerPersecutorTest, FixedModeTurnsWithTheTarget) {
    for (int run = 0; run < 4; run++) {
        int fixed = run & 1;
        mat4 stretch = run & 2 ? scale(vec3(2.0f, 0.5f, 1.0f)) : mat4_identity;
        TablePersecutor camera;
        camera.setControls(&controls);
        NodeDummy node;
        node.setWorldTransform(stretch);
        camera.setWorldTransform(translate(vec3(-3.0f, -2.0f, 0.0f)));
        camera.setFixed(fixed);
        camera.setTarget(&node);
        camera.updateControls(0.0f);
        // Taking the target keeps the view that looks at it.
        vec3 before = camera.getViewDirection();
        EXPECT_LT(length(before - normalize(vec3(3.0f, 2.0f, 0.0f))), 1e-5f) << run;
        node.setWorldTransform(rotateZ(30.0f) * stretch);
        camera.updateControls(0.0f);
        vec3 after = camera.getViewDirection();
        float turned = std::atan2(cross(before, after).z, dot(before, after)) * 57.295776f;
        EXPECT_NEAR(turned, fixed ? 30.0f : 0.0f, 1e-3f) << run;
        EXPECT_NEAR(camera.getDistance(), std::sqrt(13.0f), 1e-5f) << run;
        if (fixed)
            EXPECT_NEAR(camera.getPhiAngle(), 0.0f, 1e-3f) << run;
        // setPhiAngle turns the view about up (phi grows turning towards -y), and in fixed
        // mode the heading kept relative to the target with it: the next update keeps that
        // view in both modes. (This case once expected the fixed-mode heading to turn the
        // other way, so that the next update swung the view 20 degrees past where the call
        // had put it, to +20.)
        camera.setPhiAngle(camera.getPhiAngle() + 20.0f);
        vec3 set = camera.getViewDirection();
        turned = std::atan2(cross(after, set).z, dot(after, set)) * 57.295776f;
        EXPECT_NEAR(turned, -20.0f, 1e-3f) << run;
        if (fixed)
            EXPECT_NEAR(camera.getPhiAngle(), 0.0f, 1e-3f) << run;
        camera.updateControls(0.0f);
        vec3 kept = camera.getViewDirection();
        turned = std::atan2(cross(after, kept).z, dot(after, kept)) * 57.295776f;
        EXPECT_NEAR(turned, -20.0f, 1e-3f) << run;
    }
}

// A target straight along up leaves no heading: the view takes orthoBasis's second tangent. The
// offset is tested across up, so with another up a target along world z is followed.
TEST_F(PlayerPersecutorTest, DegenerateOffsetsAndDeadTargets) {
    place(vec3(0.0f, 0.0f, -5.0f));
    persecutor.updateControls(0.0f);
    EXPECT_EQ(persecutor.getViewDirection(), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(persecutor.getPosition().x));
    EXPECT_TRUE(isFiniteMatrix(persecutor.getWorldTransform()));

    TablePersecutor sideways;
    sideways.setUp(vec3(1.0f, 0.0f, 0.0f));
    NodeDummy above;
    above.setWorldTransform(translate(vec3(0.0f, 0.0f, 10.0f)));
    sideways.setTarget(&above);
    sideways.updateControls(0.0f);
    EXPECT_LT(length(sideways.getViewDirection() - vec3(0.0f, 0.0f, 1.0f)), 1e-6f);
    EXPECT_NEAR(sideways.getPosition().z, 6.0f, 1e-5f);

    // Almost straight along up the view has no side to pitch about: it stays finite.
    NodeDummy high;
    high.setWorldTransform(translate(vec3(2e-6f, 0.0f, 50.0f)));
    sideways.setUp(vec3(0.0f, 0.0f, 1.0f));
    sideways.setControls(&controls);
    sideways.setTarget(&high);
    controls.setMouseDY(5.0f);
    sideways.updateControls(0.0f);
    sideways.setThetaAngle(10.0f);
    controls.setMouseDY(0.0f);
    EXPECT_TRUE(std::isfinite(length(sideways.getViewDirection())));
    EXPECT_TRUE(std::isfinite(sideways.getPosition().z));

    // A deleted target is dropped at the next update and never read.
    auto *doomed = new NodeDummy();
    persecutor.setTarget(doomed);
    delete doomed;
    EXPECT_EQ(persecutor.getPhiAngle(), 0.0f);
    persecutor.updateControls(0.1f);
    EXPECT_EQ(persecutor.getTarget(), nullptr);
    persecutor.setPhiAngle(10.0f);
    persecutor.setViewDirection(vec3(0.0f, 0.0f, 1.0f));
    persecutor.setViewDirection(vec3(NAN));
    EXPECT_EQ(persecutor.getViewDirection(), vec3(1.0f, 0.0f, 0.0f));
}

// The camera's velocity (heard by the listener) is that of the target's rigid body, or zero.
TEST_F(PlayerPersecutorTest, TheVelocityIsThatOfTheTargetsBody) {
    FakeBody body;
    FakeObject carried(&body), plain(&body, 0);
    for (Node *node : {static_cast<Node *>(&carried), static_cast<Node *>(&plain)}) {
        persecutor.setVelocity(vec3(9.0f));
        persecutor.setTarget(node);
        persecutor.updateControls(0.1f);
        EXPECT_EQ(persecutor.getVelocity(), node == &carried ? body.linear : vec3_zero);
    }
}

// Each pass moves the sphere by depth / n along the contacts' normals and follows again; a
// contact that stays takes all four passes.
TEST_F(PlayerPersecutorTest, CollisionPassesPushTheCamera) {
    place(vec3(-3.0f, 0.0f, 1.0f));
    persecutor.updateControls(0.0f);
    ShapeContact floor = {};
    floor.normal = vec3(0.0f, 0.0f, 1.0f);
    floor.depth = 0.1f;
    persecutor.table.append(floor);
    persecutor.queries = 0;
    persecutor.updateControls(0.0f);
    EXPECT_EQ(persecutor.queries, 4);
    EXPECT_EQ(persecutor.getNumContacts(), 1);
    EXPECT_EQ(persecutor.getContact(0).depth, 0.1f);
    EXPECT_GT(persecutor.getPosition().z, 1.0f);
    EXPECT_NEAR(length(persecutor.getPosition() - vec3(0.0f, 0.0f, 1.0f)),
                persecutor.getDistance(), 1e-5f);
    persecutor.setCollision(0);
    persecutor.queries = 0;
    persecutor.updateControls(0.0f);
    EXPECT_EQ(persecutor.queries, 0);
    EXPECT_EQ(persecutor.getNumContacts(), 0);
}

// All ten keys are written and read back to the same canonical text; a clone has the same
// settings and target.
TEST_F(PlayerPersecutorTest, TheElementAndTheClone) {
    persecutor.setFixed(1);
    persecutor.setCollision(0);
    persecutor.setCollisionMask(6);
    persecutor.setCollisionRadius(0.75f);
    persecutor.setAnchor(vec3(0.0f, 0.0f, 1.5f));
    persecutor.setMinDistance(2.0f);
    persecutor.setMaxDistance(6.0f);
    persecutor.setMinThetaAngle(-30.0f);
    persecutor.setMaxThetaAngle(60.0f);
    persecutor.setTurning(45.0f);
    Xml xml("node");
    element(persecutor, xml);
    for (const char *key : {"fixed", "collision", "collision_mask", "collision_radius", "anchor",
                            "min_distance", "max_distance", "min_theta_angle", "max_theta_angle",
                            "turning"})
        EXPECT_EQ(xml.isChild(key), 1) << key;
    std::string first = canonicalElement(persecutor);
    persecutor.setTarget(&target);
    std::unique_ptr<Node> clone(persecutor.clone());
    auto *copy = dynamic_cast<PlayerPersecutor *>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTarget(), &target);
    EXPECT_EQ(copy->isFixed(), 1);
    EXPECT_EQ(copy->getMaxDistance(), 6.0f);
    EXPECT_EQ(copy->getAnchor(), vec3(0.0f, 0.0f, 1.5f));
    EXPECT_EQ(copy->getBoundSphere().getRadius(), 0.75f);
    copy->setID(persecutor.getID() ^ 1);
    persecutor.setID(persecutor.getID() ^ 2);
    PlayerPersecutor loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1) << log.errors;
    loaded.setID(persecutor.getID() ^ 2);
    EXPECT_EQ(canonicalElement(loaded), first);
    for (const char *key : {"turning", "anchor"}) {
        Xml bad("node");
        element(persecutor, bad);
        bad.getChild(key)->setData("1e99 nan");
        log.clear();
        EXPECT_EQ(loaded.loadWorld(&bad), 0) << key;
        EXPECT_NE(log.errors.find(std::string("PlayerPersecutor::loadWorld(): bad ") + key + "\n"),
                  std::string::npos);
        EXPECT_EQ(loaded.getTurning(), 45.0f);
    }
}

// The state: fixed and collision (uint8), the mask (int32), the radius, the anchor and the five
// limits (float32), then the player's. A cut state fails and changes nothing.
TEST_F(PlayerPersecutorTest, TheStateMatchesPythonStruct) {
    persecutor.setFixed(1);
    persecutor.setCollisionMask(9);
    persecutor.setCollisionRadius(0.25f);
    persecutor.setAnchor(vec3(1.0f, 2.0f, 3.0f));
    persecutor.setMaxDistance(8.0f);
    persecutor.setTurning(30.0f);
    std::string player = savedBytes([&](Stream &s) { return persecutor.Player::saveState(s); });
    std::string expected =
        structBytes("<BBi4f5f", "1, 1, 9, 0.25, 1, 2, 3, 1, 8, 0, 89.9, 30") + player;
    std::string saved = savedBytes([&](Stream &s) { return persecutor.saveState(s); });
    EXPECT_EQ(saved, expected);

    TablePersecutor other;
    std::string before = savedBytes([&](Stream &s) { return other.saveState(s); });
    for (size_t size = 0; size < saved.size(); size++) {
        EXPECT_EQ(other.restoreState(*bytesStream(saved.substr(0, size))), 0) << size;
        EXPECT_EQ(savedBytes([&](Stream &s) { return other.saveState(s); }), before) << size;
    }
    // The state carries the node's id: the saved one must be free.
    persecutor.setID(persecutor.getID() ^ 1);
    ASSERT_EQ(other.restoreState(*bytesStream(saved)), 1) << log.errors;
    EXPECT_EQ(other.getBoundSphere().getRadius(), 0.25f);
    EXPECT_EQ(savedBytes([&](Stream &s) { return other.saveState(s); }), saved);
}

// The hierarchy: 1, the target's id and type, or 0; then the node's own record. A target that
// is missing or of another type fails with the log line.
TEST_F(PlayerPersecutorTest, TheHierarchyNamesTheTarget) {
    std::string own = savedBytes([&](Stream &s) { return persecutor.Node::saveHierarchy(s); });
    EXPECT_EQ(savedBytes([&](Stream &s) { return persecutor.saveHierarchy(s); }),
              structBytes("<B", "0") + own);
    persecutor.setTarget(&target);
    std::string saved = savedBytes([&](Stream &s) { return persecutor.saveHierarchy(s); });
    EXPECT_EQ(saved, structBytes("<BiB", "1, " + std::to_string(target.getID()) + ", " +
                                             std::to_string(Node::NODE_DUMMY)) +
                         own);
    TablePersecutor other;
    ASSERT_EQ(other.restoreHierarchy(*bytesStream(saved)), 1) << log.errors;
    EXPECT_EQ(other.getTarget(), &target);
    ASSERT_EQ(other.restoreHierarchy(*bytesStream(structBytes("<B", "0") + own)), 1);
    EXPECT_EQ(other.getTarget(), nullptr);

    std::string id = std::to_string(target.getID());
    struct Case {
        const char *name;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"other type",
         structBytes("<BiB", "1, " + id + ", " + std::to_string(Node::WORLD_SECTOR)) + own,
         "can't find"},
        {"missing", structBytes("<Bi", "1, 987654") + own, "can't find"},
        {"cut id", structBytes("<BH", "1, 7"), "unexpected end"},
        {"cut type", structBytes("<Bi", "1, " + id), "unexpected end"},
        {"empty", "", "unexpected end"},
    };
    for (const Case &c : cases) {
        log.clear();
        EXPECT_EQ(other.restoreHierarchy(*bytesStream(c.bytes)), 0) << c.name;
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << c.name << log.errors;
    }
    char line[96];
    snprintf(line, sizeof(line), "PlayerPersecutor::restoreHierarchy(): can't find 0x%08x node id\n",
             987654);
    log.clear();
    other.restoreHierarchy(*bytesStream(structBytes("<Bi", "1, 987654")));
    EXPECT_EQ(log.errors, line);
}

} // namespace
