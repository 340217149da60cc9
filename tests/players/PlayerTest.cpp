// Player and PlayerDummy: defaults, clamps and the projection against GLM, the view matrices
// of transform changes, the frame stamp shared by update and flush, the element (canonical
// through xmllint), the saved state against Python's struct, failed restores, deleted controls.

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "players/PlayerDummy.h"
#include "tests/players/PlayerFixture.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// A player kind that counts the calls of the two virtual operations.
class CountingPlayer : public PlayerDummy {
public:
    void updateControls(float) override { updates++; }
    void flushTransform() override { flushes++; }
    int updates = 0;
    int flushes = 0;
};

// Player as it is, with no kind: its clone is null.
class BarePlayer : public Player {
public:
    BarePlayer() : Player(PLAYER_DUMMY) {}
};

float largestDifference(const mat4 &m, const glm::mat4 &g) {
    float largest = 0.0f;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            largest = std::fmax(largest, std::fabs(m.mat[c * 4 + r] - g[c][r]));
    return largest;
}

using PlayerTest = PlayerFixture;

TEST_F(PlayerTest, ANewPlayer) {
    PlayerDummy player;
    EXPECT_EQ(player.getType(), Node::PLAYER_DUMMY);
    EXPECT_STREQ(player.getTypeName(), "PlayerDummy");
    EXPECT_EQ(player.getFov(), 60.0f);
    EXPECT_EQ(player.getZNear(), 0.1f);
    EXPECT_EQ(player.getZFar(), 10000.0f);
    EXPECT_LT(largestDifference(player.getProjection(),
                                glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 10000.0f)),
              1e-6f);
    for (int mask : {player.getViewportMask(), player.getReflectionMask(),
                     player.getSourceMask(), player.getReverbMask()})
        EXPECT_EQ(mask, -1);
    EXPECT_EQ(player.isControlled(), 1);
    EXPECT_EQ(player.getControls(), &app);
    EXPECT_EQ(player.getUp(), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_STREQ(player.getPostMaterials(), "");
    std::unique_ptr<Node> made(Node::createNode("PlayerDummy"));
    ASSERT_NE(dynamic_cast<PlayerDummy *>(made.get()), nullptr);
}

// Setters clamp; each rebuilds the projection, which stays finite where a field of view or a
// depth range of 0 would make it infinite or NaN (the stored values are the ones set).
TEST_F(PlayerTest, SettersClampAndRebuildTheProjection) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fov, znear, zfar;
        float stored_fov, stored_znear, stored_zfar;
        // What GLM is given: the mended field of view and far plane.
        float glm_fov, glm_zfar;
    } cases[] = {
        {-5.0f, 0.1f, 100.0f, 0.0f, 0.1f, 100.0f, 1e-4f, 100.0f},
        {200.0f, 0.1f, 100.0f, 180.0f, 0.1f, 100.0f, 180.0f, 100.0f},
        {45.0f, -1.0f, 100.0f, 45.0f, 0.0f, 100.0f, 45.0f, 100.0f},
        {45.0f, 1.0f, 0.0f, 45.0f, 1.0f, 0.0f, 45.0f, 0.0f},
        {nan, 1.0f, 50.0f, 0.0f, 1.0f, 50.0f, 1e-4f, 50.0f},
        {45.0f, 5.0f, 5.0f, 45.0f, 5.0f, 5.0f, 45.0f, 5.000005f},
    };
    for (const Case &c : cases) {
        PlayerDummy player;
        player.setFov(c.fov);
        player.setZNear(c.znear);
        player.setZFar(c.zfar);
        EXPECT_EQ(player.getFov(), c.stored_fov) << c.fov;
        EXPECT_EQ(player.getZNear(), c.stored_znear) << c.znear;
        EXPECT_EQ(player.getZFar(), c.stored_zfar) << c.zfar;
        const mat4 &projection = player.getProjection();
        EXPECT_TRUE(isFiniteMatrix(projection)) << c.fov << " " << c.znear << " " << c.zfar;
        if (c.glm_zfar != c.stored_znear) {
            glm::mat4 expected = glm::perspective(glm::radians(c.glm_fov), 1.0f, c.stored_znear,
                                                  c.glm_zfar);
            // Relative to the largest element, which grows as the field of view shrinks.
            float scale = std::fmax(1.0f, std::fabs(expected[0][0]));
            EXPECT_LT(largestDifference(projection, expected) / scale, 1e-6f) << c.fov;
        }
    }
}

TEST_F(PlayerTest, ACustomProjectionLastsUntilASetterRebuildsIt) {
    PlayerDummy player;
    mat4 custom = mat4_identity;
    custom.m00 = 3.0f;
    player.setProjection(custom);
    EXPECT_EQ(player.getProjection(), custom);
    player.setZFar(500.0f);
    EXPECT_LT(largestDifference(player.getProjection(),
                                glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 500.0f)),
              1e-6f);
}

// However often the node moves in a frame, old_modelview is the view from before the first
// move; the next frame's first move refreshes it.
TEST_F(PlayerTest, TheOldViewIsThePreviousFrames) {
    PlayerDummy player;
    player.setWorldTransform(translate(vec3(1.0f, 0.0f, 0.0f)));
    nextFrame();
    mat4 first = player.getModelview();
    player.setWorldTransform(translate(vec3(2.0f, 0.0f, 0.0f)));
    player.setWorldTransform(translate(vec3(3.0f, 0.0f, 0.0f)));
    EXPECT_EQ(player.getOldModelview(), first);
    EXPECT_EQ(player.getModelview(), translate(vec3(-3.0f, 0.0f, 0.0f)));
    EXPECT_EQ(player.getIModelview(), translate(vec3(3.0f, 0.0f, 0.0f)));
    nextFrame();
    player.setWorldTransform(translate(vec3(4.0f, 0.0f, 0.0f)));
    EXPECT_EQ(player.getOldModelview(), translate(vec3(-3.0f, 0.0f, 0.0f)));
    // setModelview leaves the node where it is.
    player.setModelview(translate(vec3(0.0f, 0.0f, -5.0f)));
    EXPECT_EQ(player.getIModelview(), translate(vec3(0.0f, 0.0f, 5.0f)));
    EXPECT_EQ(player.getWorldTransform(), translate(vec3(4.0f, 0.0f, 0.0f)));
}

// update and flush share the node's one stamp: in a frame only the first reached works.
TEST_F(PlayerTest, UpdateAndFlushRunOnceAFrame) {
    CountingPlayer player;
    player.update(0.1f);
    player.update(0.1f);
    player.flush(0.1f);
    EXPECT_EQ(player.updates, 1);
    EXPECT_EQ(player.flushes, 0);
    nextFrame();
    player.flush(0.1f);
    player.update(0.1f);
    EXPECT_EQ(player.updates, 1);
    EXPECT_EQ(player.flushes, 1);
}

TEST_F(PlayerTest, OnlyTheKindsClone) {
    BarePlayer bare;
    EXPECT_EQ(bare.clone(), nullptr);
    ControlsDummy controls;
    PlayerDummy player;
    player.setFov(30.0f);
    player.setZNear(0.5f);
    player.setZFar(80.0f);
    player.setViewportMask(5);
    player.setSourceMask(6);
    player.setUp(vec3(0.0f, 2.0f, 0.0f));
    player.setVelocity(vec3(1.0f, 2.0f, 3.0f));
    player.setPostMaterials("a,b");
    player.setControlled(0);
    player.setControls(&controls);
    player.setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
    std::unique_ptr<Node> clone(player.clone());
    auto *copy = dynamic_cast<PlayerDummy *>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getID(), player.getID());
    EXPECT_EQ(copy->getFov(), 30.0f);
    EXPECT_EQ(copy->getZFar(), 80.0f);
    EXPECT_EQ(copy->getViewportMask(), 5);
    EXPECT_EQ(copy->getSourceMask(), 6);
    EXPECT_EQ(copy->getUp(), vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(copy->getVelocity(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_STREQ(copy->getPostMaterials(), "a,b");
    EXPECT_EQ(copy->isControlled(), 0);
    EXPECT_EQ(copy->getControls(), &controls);
    EXPECT_EQ(copy->getTransform(), player.getTransform());
}

// A zero or non-finite up is refused by the setter, the element and the state.
TEST_F(PlayerTest, ABadUpIsRefused) {
    PlayerDummy player;
    for (vec3 bad : {vec3(0.0f, 0.0f, 0.0f), vec3(NAN, 0.0f, 1.0f),
                     vec3(0.0f, std::numeric_limits<float>::infinity(), 0.0f)}) {
        log.clear();
        player.setUp(bad);
        EXPECT_EQ(player.getUp(), vec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(log.errors, "Player::setUp(): bad up vector\n");
    }
    Xml xml("node");
    element(player, xml);
    xml.addChild("up")->setData("0 0 0");
    log.clear();
    EXPECT_EQ(player.loadWorld(&xml), 0);
    EXPECT_EQ(log.errors, "Player::loadWorld(): bad up\n");
}

// Keys are written only when they differ from the defaults; the element reads back to the same
// canonical text.
TEST_F(PlayerTest, TheElementHoldsWhatDiffersFromTheDefaults) {
    PlayerDummy player;
    Xml plain("node");
    element(player, plain);
    for (const char *key : {"viewport_mask", "reflection_mask", "source_mask", "reverb_mask", "fov",
                            "znear", "zfar", "up", "offset", "post_materials", "controlled"})
        EXPECT_EQ(plain.isChild(key), 0) << key;
    player.setControlled(0);
    Xml uncontrolled("node");
    element(player, uncontrolled);
    ASSERT_EQ(uncontrolled.isChild("controlled"), 1);
    EXPECT_EQ(uncontrolled.getChild("controlled")->getBoolData(), 0);

    player.setReflectionMask(3);
    player.setReverbMask(0);
    player.setFov(75.5f);
    player.setZNear(0.25f);
    player.setZFar(300.0f);
    player.setUp(vec3(0.0f, 1.0f, 0.0f));
    mat4 offset = translate(vec3(0.1f, 0.0f, 0.0f));
    player.setOffset(offset);
    player.setPostMaterials("post_a,post_b");
    player.setWorldTransform(translate(vec3(1.0f, -2.0f, 0.5f)));
    std::string first = canonicalElement(player);
    Xml xml("node");
    element(player, xml);
    int id = player.getID();
    player.setID(id ^ 1);
    PlayerDummy loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1) << log.errors;
    EXPECT_EQ(loaded.getID(), id);
    EXPECT_EQ(canonicalElement(loaded), first);
    EXPECT_EQ(loaded.getReverbMask(), 0);
    EXPECT_EQ(loaded.getOffset(), offset);
    EXPECT_LT(largestDifference(loaded.getProjection(),
                                glm::perspective(glm::radians(75.5f), 1.0f, 0.25f, 300.0f)),
              1e-6f);
}

// The state: the masks, fov, znear, zfar, the projection, the view and its inverse, up, the
// offset, the velocity, the post materials, controlled and the controls tag (with an id for a
// controls object other than the application's), then the node's state.
TEST_F(PlayerTest, TheStateMatchesPythonStruct) {
    ControlsDummy controls;
    PlayerDummy player;
    player.setViewportMask(1);
    player.setReflectionMask(2);
    player.setSourceMask(3);
    player.setReverbMask(4);
    player.setProjection(translate(vec3(7.0f, 8.0f, 9.0f)));
    player.setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
    player.setOffset(translate(vec3(0.5f, 0.0f, 0.0f)));
    player.setVelocity(vec3(-1.0f, 0.5f, 2.0f));
    player.setPostMaterials("blur");
    player.setControls(&controls);
    std::string node = savedBytes([&](Stream &s) { return player.Node::saveState(s); });
    auto matrix = [](const mat4 &m) {
        std::string text;
        for (float value : m.mat) {
            char number[32];
            std::snprintf(number, sizeof(number), "%.9g, ", value);
            text += number;
        }
        return text;
    };
    std::string values = "1, 2, 3, 4, 60, 0.1, 10000, " + matrix(player.getProjection()) +
                         matrix(translate(vec3(-1.0f, -2.0f, -3.0f))) +
                         matrix(translate(vec3(1.0f, 2.0f, 3.0f))) + "0, 0, 1, " +
                         matrix(player.getOffset()) + "-1, 0.5, 2, 5, b'blur\\0', 1, 1, " +
                         std::to_string(controls.getID());
    std::string expected = structBytes("<4i3f16f16f16f3f16f3fi5sBBi", values) + node;
    EXPECT_EQ(savedBytes([&](Stream &s) { return player.saveState(s); }), expected);

    // Tag 2 names the application controls, whatever object was saved; tag 0 none.
    player.setControls(&app);
    std::string app_state = savedBytes([&](Stream &s) { return player.saveState(s); });
    ControlsApp other;
    engine_globals.controls = &other;
    ASSERT_EQ(player.restoreState(*bytesStream(app_state)), 1) << log.errors;
    EXPECT_EQ(player.getControls(), &other);
    player.setControls(nullptr);
    std::string none_state = savedBytes([&](Stream &s) { return player.saveState(s); });
    player.setControls(&controls);
    ASSERT_EQ(player.restoreState(*bytesStream(none_state)), 1) << log.errors;
    EXPECT_EQ(player.getControls(), nullptr);
    ASSERT_EQ(player.restoreState(*bytesStream(expected)), 1) << log.errors;
    EXPECT_EQ(player.getControls(), &controls);
    EXPECT_EQ(savedBytes([&](Stream &s) { return player.saveState(s); }), expected);
}

// A state cut at any byte, or naming controls that are gone, fails and changes nothing.
TEST_F(PlayerTest, AFailedRestoreChangesNothing) {
    PlayerDummy source;
    source.setFov(20.0f);
    source.setPostMaterials("x");
    source.setWorldTransform(translate(vec3(4.0f, 0.0f, 0.0f)));
    std::string record;
    {
        ControlsDummy gone;
        source.setControls(&gone);
        record = savedBytes([&](Stream &s) { return source.saveState(s); });
    }
    EXPECT_EQ(source.getControls(), nullptr);
    PlayerDummy target;
    std::string before = savedBytes([&](Stream &s) { return target.saveState(s); });
    log.clear();
    EXPECT_EQ(target.restoreState(*bytesStream(record)), 0);
    EXPECT_NE(log.errors.find("Controls::getControls(): can't find"), std::string::npos);
    EXPECT_EQ(savedBytes([&](Stream &s) { return target.saveState(s); }), before);
    source.setControls(&app);
    record = savedBytes([&](Stream &s) { return source.saveState(s); });
    for (size_t size = 0; size < record.size(); size++) {
        EXPECT_EQ(target.restoreState(*bytesStream(record.substr(0, size))), 0) << size;
        EXPECT_EQ(savedBytes([&](Stream &s) { return target.saveState(s); }), before) << size;
    }
}

} // namespace
