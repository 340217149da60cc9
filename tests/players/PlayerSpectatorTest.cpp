// PlayerSpectator: its motion against numpy's closed forms, sub-steps and bounded frame times,
// angles for random up vectors against scipy's Rotation, its transform against GLM's lookAt,
// the collision response on contact tables, degenerate views, element and state.

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "players/PlayerSpectator.h"
#include "tests/players/PlayerFixture.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>

namespace {

// A spectator whose world query answers from a table and is counted: one query per collision
// pass.
class TableSpectator : public PlayerSpectator {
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

ShapeContact contact(const vec3 &normal, float depth) {
    ShapeContact ret = {};
    ret.normal = normal;
    ret.depth = depth;
    return ret;
}

class PlayerSpectatorTest : public PlayerFixture {
protected:
    PlayerSpectatorTest() { spectator.setControls(&controls); }

    ControlsDummy controls;
    TableSpectator spectator;
};

TEST_F(PlayerSpectatorTest, ANewSpectator) {
    PlayerSpectator fresh;
    EXPECT_EQ(fresh.getType(), Node::PLAYER_SPECTATOR);
    EXPECT_EQ(fresh.getViewDirection(), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(fresh.getPosition(), vec3_zero);
    EXPECT_EQ(fresh.getMinThetaAngle(), -89.9f);
    EXPECT_EQ(fresh.getMaxThetaAngle(), 89.9f);
    EXPECT_EQ(fresh.getCollision(), 1);
    EXPECT_EQ(fresh.getCollisionMask(), 1);
    EXPECT_EQ(fresh.getCollisionRadius(), 0.5f);
    EXPECT_EQ(fresh.getBoundSphere().getRadius(), 0.5f);
    EXPECT_EQ(fresh.getBoundBox().getMax(), vec3(0.5f, 0.5f, 0.5f));
    std::unique_ptr<Node> made(Node::createNode(Node::PLAYER_SPECTATOR));
    EXPECT_NE(dynamic_cast<PlayerSpectator *>(made.get()), nullptr);
    // Setters clamp.
    fresh.setMinVelocity(-1.0f);
    fresh.setDamping(NAN);
    fresh.setMinThetaAngle(-120.0f);
    fresh.setMaxThetaAngle(45.0f);
    EXPECT_EQ(fresh.getMinVelocity(), 0.0f);
    EXPECT_EQ(fresh.getDamping(), 0.0f);
    EXPECT_EQ(fresh.getMinThetaAngle(), -89.9f);
    EXPECT_EQ(fresh.getMaxThetaAngle(), 45.0f);
}

// The speed under forward (with and without run) and after letting go, frame by frame, against
// the closed forms: the velocity gains target * acceleration * dt, decays by exp(-damping * dt)
// once above the target or without input, is cut back to the target when it grows past it, and
// is 0 below 1e-6.
TEST_F(PlayerSpectatorTest, SpeedsFollowTheClosedForms) {
    struct Phase {
        int forward, run, frames;
        float ifps;
    } phases[] = {{1, 0, 40, 1.0f / 60.0f}, {1, 1, 40, 0.05f}, {0, 0, 30, 0.1f}, {0, 0, 1, 30.0f}};
    // An acceleration that reaches the target between two sub-steps, not exactly on one.
    spectator.setCollision(0);
    spectator.setAcceleration(3.7f);
    std::vector<float> speeds;
    std::string plan;
    for (const Phase &phase : phases) {
        controls.setState(Controls::CONTROLS_STATE_FORWARD, phase.forward);
        controls.setState(Controls::CONTROLS_STATE_RUN, phase.run);
        for (int frame = 0; frame < phase.frames; frame++) {
            spectator.updateControls(phase.ifps);
            speeds.push_back(length(spectator.getVelocity()));
        }
        char line[96];
        std::snprintf(line, sizeof(line), "(%d, %d, %d, %.9g), ", phase.forward, phase.run,
                      phase.frames, phase.ifps);
        plan += line;
    }
    std::string script = "import numpy as np\n"
                         "f = np.float32\n"
                         "v = 0.0\n"
                         "for forward, run, frames, ifps in [" + plan + "]:\n"
                         "    target = (4.0 if run else 2.0) if forward else 0.0\n"
                         "    for frame in range(frames):\n"
                         "        left = min(ifps, 1.0)\n"
                         "        steps = 0\n"
                         "        while True:\n"
                         "            dt = min(left, float(f(1.0) / f(60.0)))\n"
                         "            old = v\n"
                         "            v += target * 3.7 * dt\n"
                         "            if target < 1e-6 or v > target:\n"
                         "                v *= np.exp(-8.0 * dt)\n"
                         "            if v > old and v > target:\n"
                         "                v = target\n"
                         "            if v < 1e-6:\n"
                         "                v = 0.0\n"
                         "            left -= dt\n"
                         "            steps += 1\n"
                         "            if left <= 1e-6 or steps >= 60:\n"
                         "                break\n"
                         "        print('%.9g' % v)\n";
    std::vector<std::string> expected = pythonLines(script);
    ASSERT_EQ(expected.size(), speeds.size());
    for (size_t i = 0; i < speeds.size(); i++) {
        float model = std::stof(expected[i]);
        EXPECT_NEAR(speeds[i], model, 1e-5f * std::fmax(1.0f, model)) << i;
    }
    // Up to the target without passing it, then held just under it by the damping.
    float walk = *std::max_element(speeds.begin(), speeds.begin() + 40);
    float run = *std::max_element(speeds.begin() + 40, speeds.begin() + 80);
    EXPECT_LE(walk, 2.0f + 1e-5f);
    EXPECT_GT(walk, 1.9f);
    EXPECT_LE(run, 4.0f + 1e-5f);
    EXPECT_GT(run, 3.8f);
    EXPECT_EQ(speeds.back(), 0.0f);
    // The spectator flew along +x only.
    EXPECT_EQ(spectator.getPosition().y, 0.0f);
    EXPECT_EQ(spectator.getPosition().z, 0.0f);
}

// Each sub-step runs one collision pass (here finding nothing): 1/60 s steps and the rest, at
// most 60; a frame time that is not finite or negative counts as 0 (one empty step).
TEST_F(PlayerSpectatorTest, FrameTimesRunBoundedSubSteps) {
    struct Case {
        float ifps;
        int steps;
    } cases[] = {{0.05f, 3},
                 {1.0f / 60.0f, 1},
                 {0.0f, 1},
                 {-1.0f, 1},
                 {NAN, 1},
                 {std::numeric_limits<float>::infinity(), 1},
                 {1e9f, 60}};
    controls.setState(Controls::CONTROLS_STATE_FORWARD, 1);
    for (const Case &c : cases) {
        spectator.queries = 0;
        spectator.updateControls(c.ifps);
        EXPECT_EQ(spectator.queries, c.steps) << c.ifps;
        EXPECT_TRUE(std::isfinite(spectator.getPosition().x)) << c.ifps;
    }
    spectator.setCollision(0);
    spectator.table.append(contact(vec3(0.0f, 0.0f, 1.0f), 0.1f));
    spectator.queries = 0;
    spectator.updateControls(0.05f);
    EXPECT_EQ(spectator.queries, 0);
    EXPECT_EQ(spectator.getNumContacts(), 0);
}

// Turning: the mouse pitch stops at the limit; a yaw set by setPhiAngle stays through an update
// without input; with no controls (or not controlled) the spectator coasts to a stop.
TEST_F(PlayerSpectatorTest, TurningAndStandingStill) {
    controls.setMouseDY(1000.0f);
    spectator.updateControls(0.0f);
    EXPECT_EQ(spectator.getThetaAngle(), 89.9f);
    controls.setMouseDY(0.0f);
    controls.setState(Controls::CONTROLS_STATE_TURN_UP, 1);
    spectator.updateControls(0.5f);
    EXPECT_NEAR(spectator.getThetaAngle(), 89.9f - 45.0f, 1e-4f);
    controls.setState(Controls::CONTROLS_STATE_TURN_UP, 0);
    spectator.setPhiAngle(spectator.getPhiAngle() + 30.0f);
    vec3 turned = spectator.getViewDirection();
    spectator.updateControls(0.1f);
    EXPECT_LT(length(spectator.getViewDirection() - turned), 1e-6f);

    controls.setState(Controls::CONTROLS_STATE_FORWARD, 1);
    spectator.updateControls(0.5f);
    ASSERT_GT(length(spectator.getVelocity()), 1.0f);
    spectator.setControlled(0);
    for (int second = 0; second < 5; second++)
        spectator.updateControls(1.0f);
    EXPECT_EQ(length(spectator.getVelocity()), 0.0f);
}

// A deleted controls object is forgotten: the spectator no longer reads it.
TEST_F(PlayerSpectatorTest, DeletedControlsAreForgotten) {
    auto *held = new ControlsDummy();
    spectator.setControls(held);
    held->setState(Controls::CONTROLS_STATE_FORWARD, 1);
    delete held;
    EXPECT_EQ(spectator.getControls(), nullptr);
    spectator.updateControls(0.5f);
    EXPECT_EQ(spectator.getPosition(), vec3_zero);
}

// The view for random up vectors: the mouse turns a fresh spectator to (phi, theta), and the
// direction is (Q(up, -phi) Q(t, -theta)) b by scipy's Rotation, with t and b the tangents of
// orthoBasis; setViewDirection of that direction gives the angles back.
TEST_F(PlayerSpectatorTest, AnglesMatchScipyForRandomUpVectors) {
    std::string script =
        "import numpy as np\n"
        "from scipy.spatial.transform import Rotation as R\n"
        "rng = np.random.default_rng(7)\n"
        "def basis(a):\n"
        "    if abs(a[2]) > 0.7:\n"
        "        k = 1 / np.sqrt(a[1] ** 2 + a[2] ** 2)\n"
        "        t = np.array([0, -a[2] * k, a[1] * k])\n"
        "    else:\n"
        "        k = 1 / np.sqrt(a[0] ** 2 + a[1] ** 2)\n"
        "        t = np.array([-a[1] * k, a[0] * k, 0])\n"
        "    return t, np.cross(a, t)\n"
        "for i in range(40):\n"
        "    up = rng.normal(size=3)\n"
        "    up /= np.linalg.norm(up)\n"
        "    phi = rng.uniform(-170, 170)\n"
        "    theta = rng.uniform(-85, 85)\n"
        "    t, b = basis(up)\n"
        "    q = R.from_rotvec(np.radians(-phi) * up) * R.from_rotvec(np.radians(-theta) * t)\n"
        "    d = q.apply(b)\n"
        "    print(*['%.9g' % x for x in (*up, phi, theta, *d)])\n";
    for (const std::string &line : pythonLines(script)) {
        std::istringstream in(line);
        vec3 up, expected;
        float phi, theta;
        in >> up.x >> up.y >> up.z >> phi >> theta >> expected.x >> expected.y >> expected.z;
        TableSpectator turned;
        turned.setControls(&controls);
        turned.setCollision(0);
        turned.setUp(up);
        controls.setMouseDX(phi);
        controls.setMouseDY(theta);
        turned.updateControls(0.0f);
        EXPECT_LT(length(turned.getViewDirection() - expected), 1e-5f) << line;
        turned.setViewDirection(expected);
        EXPECT_NEAR(turned.getPhiAngle(), phi, 1e-3f) << line;
        EXPECT_NEAR(turned.getThetaAngle(), theta, 1e-3f) << line;
    }
}

// flushTransform places the camera with setTo: the view is GLM's lookAt; moving the node from
// outside reads the position and direction back.
TEST_F(PlayerSpectatorTest, TheTransformIsLookAt) {
    vec3 direction = normalize(vec3(0.3f, -0.8f, -0.2f));
    spectator.setWorldTransform(translate(vec3(4.0f, -2.0f, 1.5f)));
    EXPECT_EQ(spectator.getPosition(), vec3(4.0f, -2.0f, 1.5f));
    spectator.setViewDirection(direction);
    glm::mat4 expected = glm::lookAt(glm::vec3(4.0f, -2.0f, 1.5f),
                                     glm::vec3(4.0f + direction.x, -2.0f + direction.y,
                                               1.5f + direction.z),
                                     glm::vec3(0.0f, 0.0f, 1.0f));
    const mat4 &view = spectator.getModelview();
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            EXPECT_NEAR(view.mat[c * 4 + r], expected[c][r], 1e-6f) << c << r;
    PlayerSpectator moved;
    moved.setWorldTransform(setTo(vec3(1.0f, 2.0f, 3.0f), vec3(1.0f, 3.0f, 3.0f),
                                  vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_LT(length(moved.getPosition() - vec3(1.0f, 2.0f, 3.0f)), 1e-6f);
    EXPECT_LT(length(moved.getViewDirection() - vec3(0.0f, 1.0f, 0.0f)), 1e-6f);
    EXPECT_NEAR(moved.getPhiAngle(), -90.0f, 1e-4f);
    EXPECT_NEAR(moved.getThetaAngle(), 0.0f, 1e-4f);
}

// A view of no length, or along up, becomes the direction of its clamped angles: the transform
// stays invertible.
TEST_F(PlayerSpectatorTest, DegenerateViewsAreReplaced) {
    struct Case {
        vec3 given;
        float theta;
    } cases[] = {{vec3_zero, 0.0f}, {vec3(0.0f, 0.0f, 5.0f), -89.9f}, {vec3(0.0f, 0.0f, -1.0f), 89.9f}};
    for (const Case &c : cases) {
        spectator.setViewDirection(c.given);
        EXPECT_NEAR(spectator.getThetaAngle(), c.theta, 1e-4f);
        EXPECT_GT(length(cross(spectator.getUp(), spectator.getViewDirection())), 1e-3f);
        EXPECT_TRUE(isFiniteMatrix(spectator.getModelview()));
        EXPECT_TRUE(isFiniteMatrix(spectator.getIModelview()));
    }
}

// One pass over a contact table: each of the n contacts pushes by depth / n along its normal and
// removes the velocity's part along it (in table order); a query that keeps answering is asked
// four times a sub-step.
TEST_F(PlayerSpectatorTest, TheCollisionResponse) {
    const float s = 0.6f, c = 0.8f;
    struct Case {
        const char *name;
        std::vector<ShapeContact> contacts;
        vec3 velocity, position, pushed_velocity;
    } cases[] = {
        {"floor", {contact(vec3(0.0f, 0.0f, 1.0f), 0.2f)}, vec3(1.0f, 0.0f, -2.0f),
         vec3(0.0f, 0.0f, 0.2f), vec3(1.0f, 0.0f, 0.0f)},
        {"corner",
         {contact(vec3(0.0f, 0.0f, 1.0f), 0.2f), contact(vec3(1.0f, 0.0f, 0.0f), 0.4f)},
         vec3(-1.0f, 2.0f, -2.0f), vec3(0.2f, 0.0f, 0.1f), vec3(0.0f, 2.0f, 0.0f)},
        // Two slopes: the second normal sees what the first left of the velocity.
        {"wedge",
         {contact(vec3(0.0f, s, c), 0.1f), contact(vec3(0.0f, -s, c), 0.1f)},
         vec3(0.0f, 0.0f, -1.0f), vec3(0.0f, 0.0f, 0.08f), vec3_zero},
    };
    for (Case &test : cases) {
        Vector<ShapeContact> table;
        for (const ShapeContact &entry : test.contacts)
            table.append(entry);
        vec3 position, velocity = test.velocity;
        PlayerSpectator::respond(table, position, velocity);
        EXPECT_LT(length(position - test.position), 1e-6f) << test.name;
        if (std::string(test.name) != "wedge") {
            EXPECT_LT(length(velocity - test.pushed_velocity), 1e-6f) << test.name;
            continue;
        }
        // v - n1 (v.n1), then minus n2 times the dot with what is left.
        vec3 n1(0.0f, s, c), n2(0.0f, -s, c), v = test.velocity;
        v -= n1 * dot(v, n1);
        v -= n2 * dot(v, n2);
        EXPECT_LT(length(velocity - v), 1e-6f) << test.name;
        EXPECT_NEAR(dot(velocity, n2), 0.0f, 1e-6f);
    }
    spectator.table.append(contact(vec3(0.0f, 0.0f, 1.0f), 0.25f));
    spectator.updateControls(1.0f / 60.0f);
    EXPECT_EQ(spectator.queries, 4);
    EXPECT_NEAR(spectator.getPosition().z, 1.0f, 1e-6f);
    EXPECT_EQ(spectator.getNumContacts(), 1);
    EXPECT_EQ(spectator.getContact(0).depth, 0.25f);
}

// All ten keys are written; the element reads back to the same canonical text and a clone has
// the same settings.
TEST_F(PlayerSpectatorTest, TheElementAndTheClone) {
    spectator.setCollision(0);
    spectator.setCollisionMask(6);
    spectator.setCollisionRadius(1.25f);
    spectator.setMinVelocity(3.0f);
    spectator.setMaxVelocity(7.5f);
    spectator.setMinThetaAngle(-45.0f);
    spectator.setMaxThetaAngle(60.0f);
    spectator.setAcceleration(2.0f);
    spectator.setDamping(1.5f);
    spectator.setTurning(30.0f);
    spectator.setWorldTransform(setTo(vec3(1.0f, 2.0f, 3.0f), vec3(2.0f, 2.0f, 3.0f),
                                      vec3(0.0f, 0.0f, 1.0f)));
    Xml xml("node");
    element(spectator, xml);
    for (const char *key : {"collision", "collision_mask", "collision_radius", "min_velocity",
                            "max_velocity", "min_theta_angle", "max_theta_angle", "acceleration",
                            "damping", "turning"})
        EXPECT_EQ(xml.isChild(key), 1) << key;
    std::string first = canonicalElement(spectator);
    std::unique_ptr<Node> clone(spectator.clone());
    auto *copy = dynamic_cast<PlayerSpectator *>(clone.get());
    ASSERT_NE(copy, nullptr);
    copy->setID(spectator.getID() ^ 1);
    EXPECT_EQ(copy->getBoundSphere().getRadius(), 1.25f);
    spectator.setID(spectator.getID() ^ 2);
    PlayerSpectator loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1) << log.errors;
    EXPECT_EQ(canonicalElement(loaded), first);
    EXPECT_EQ(loaded.getMaxVelocity(), 7.5f);
    EXPECT_LT(length(loaded.getPosition() - vec3(1.0f, 2.0f, 3.0f)), 1e-6f);
    xml.getChild("damping")->setData("1e99");
    log.clear();
    EXPECT_EQ(loaded.loadWorld(&xml), 0);
    EXPECT_EQ(log.errors, "PlayerSpectator::loadWorld(): bad damping\n");
}

// The state: collision (uint8), the mask (int32), the radius and the seven limits (float32),
// then the player's. A cut state fails and changes nothing.
TEST_F(PlayerSpectatorTest, TheStateMatchesPythonStruct) {
    spectator.setCollisionMask(9);
    spectator.setCollisionRadius(0.75f);
    spectator.setMaxThetaAngle(80.0f);
    spectator.setTurning(45.0f);
    spectator.setWorldTransform(translate(vec3(0.0f, 5.0f, 0.0f)));
    std::string player = savedBytes([&](Stream &s) { return spectator.Player::saveState(s); });
    std::string expected = structBytes("<Bi8f", "1, 9, 0.75, 2, 4, -89.9, 80, 4, 8, 45") + player;
    std::string saved = savedBytes([&](Stream &s) { return spectator.saveState(s); });
    EXPECT_EQ(saved, expected);

    TableSpectator target;
    target.setWorldTransform(translate(vec3(7.0f, 0.0f, 0.0f)));
    std::string before = savedBytes([&](Stream &s) { return target.saveState(s); });
    for (size_t size = 0; size < saved.size(); size++) {
        EXPECT_EQ(target.restoreState(*bytesStream(saved.substr(0, size))), 0) << size;
        EXPECT_EQ(savedBytes([&](Stream &s) { return target.saveState(s); }), before) << size;
    }
    spectator.setID(spectator.getID() ^ 1);
    ASSERT_EQ(target.restoreState(*bytesStream(saved)), 1) << log.errors;
    EXPECT_EQ(target.getCollisionRadius(), 0.75f);
    EXPECT_EQ(target.getBoundSphere().getRadius(), 0.75f);
    EXPECT_LT(length(target.getPosition() - vec3(0.0f, 5.0f, 0.0f)), 1e-6f);
    EXPECT_EQ(savedBytes([&](Stream &s) { return target.saveState(s); }), saved);
}

} // namespace
