// Game: frame time and scale, the frame counter, the frame-rate limit on an injected clock, the
// world file's game element, the saved state with its random generator and noise, and a player
// deleted while the game holds it.

#include "engine/Engine.h"
#include "engine/Game.h"
#include "engine/seams/SeamCalls.h"
#include "engine/World.h"
#include "math/MathConstants.h"
#include "players/PlayerDummy.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A clock that advances by a fixed step at every reading, and counts the readings.
struct StepClock {
    static inline double now = 0.0;
    static inline double step = 0.001;
    static inline int readings = 0;
    static double read() {
        readings++;
        now += step;
        return now;
    }
};

class GameTest : public testing::Test {
protected:
    void SetUp() override {
        engine_globals = {};
        engine_globals.ifps = 0.05f;
        engine_globals.ftime = 0.04f;
        StepClock::now = 0.0;
        StepClock::readings = 0;
    }
    void TearDown() override { engine_globals = {}; }

    Game game{&StepClock::read};
};

TEST_F(GameTest, FrameTimeIsFixedOrMeasuredTimesTheScale) {
    struct Case {
        int enabled;
        float ifps;
        float scale;
        float expected_ifps;
        float expected_ftime;
    } cases[] = {
        {1, 0.02f, 0.5f, 0.01f, 0.01f},   // fixed frame time: both are scaled ifps
        {1, -1.0f, 1.0f, 0.05f, 0.04f},   // measured: the engine's filtered and raw times
        {1, 0.000001f, 2.0f, 0.1f, 0.08f}, // not above the threshold: measured
        {1, -1.0f, 0.0f, 0.0f, 0.0f},     // a stopped clock
        {0, 0.02f, 1.0f, 0.0f, 0.0f},     // disabled
    };
    for (const Case &c : cases) {
        game.setEnabled(c.enabled);
        game.setIFps(c.ifps);
        game.setScale(c.scale);
        EXPECT_FLOAT_EQ(game.getIFps(), c.expected_ifps) << c.ifps << " " << c.scale;
        EXPECT_FLOAT_EQ(game.getFTime(), c.expected_ftime) << c.ifps << " " << c.scale;
    }
    game.setScale(100.0f);
    EXPECT_EQ(game.getScale(), 32.0f);
    game.setScale(-1.0f);
    EXPECT_EQ(game.getScale(), 0.0f);
}

TEST_F(GameTest, UpdateCountsFramesAndAdvancesTime) {
    EXPECT_EQ(game.getFrame(), -1);
    game.update();
    game.update();
    EXPECT_EQ(game.getFrame(), 1);
    EXPECT_FLOAT_EQ(game.getTime(), 0.1f);
    game.setScale(0.0f);
    game.update();
    EXPECT_EQ(game.getFrame(), 2);
    EXPECT_FLOAT_EQ(game.getTime(), 0.1f);
    game.setFrame(0x3fffffff);
    game.update();
    EXPECT_EQ(game.getFrame(), 0);
    game.setEnabled(0);
    game.update();
    EXPECT_EQ(game.getFrame(), 0);
}

// A player that counts what the game asks of it.
class CountingPlayer : public PlayerDummy {
public:
    void updateControls(float ifps) override {
        updates++;
        last_ifps = ifps;
    }
    void flushTransform() override { flushes++; }
    int updates = 0;
    int flushes = 0;
    float last_ifps = -1.0f;
};

TEST_F(GameTest, UpdateDrivesThePlayer) {
    CountingPlayer player;
    mat4 view = mat4_identity;
    view.m03 = 2.0f;
    player.setModelview(view);
    game.setPlayer(&player);
    EXPECT_EQ(player.getOldModelview().m03, 2.0f);
    engine_globals.frame++;
    game.update();
    EXPECT_EQ(player.updates, 1);
    EXPECT_EQ(player.flushes, 1);
    EXPECT_EQ(player.last_ifps, game.getIFps());
}

// The game does not own its player: a player deleted while the game holds it (a script's
// delete) leaves the game without one, which the next update and state see; a player given up
// before it goes, or another game's, changes nothing.
TEST_F(GameTest, ADeletedPlayerLeavesTheGameWithoutOne) {
    Game other(&StepClock::read);
    auto *gone = new CountingPlayer();
    auto *kept = new CountingPlayer();
    auto *given_up = new CountingPlayer();
    game.setPlayer(given_up);
    game.setPlayer(gone);
    other.setPlayer(kept);
    delete given_up;
    EXPECT_EQ(game.getPlayer(), gone);
    delete gone;
    EXPECT_EQ(game.getPlayer(), nullptr);
    EXPECT_EQ(other.getPlayer(), kept);
    engine_globals.frame++;
    game.update();
    other.update();
    EXPECT_EQ(kept->updates, 1);
    Buffer saved;
    ASSERT_EQ(game.saveState(&saved), 1);
    EXPECT_EQ(saved.getSize(), 1 + 4 * 5 + 1);
    // The same address made again is not taken for the game's player.
    auto *again = new CountingPlayer();
    EXPECT_EQ(game.getPlayer(), nullptr);
    game.setPlayer(again);
    game.clear();
    delete again;
    delete kept;
    EXPECT_EQ(other.getPlayer(), nullptr);
}

TEST_F(GameTest, SwapWaitsUntilTheMinimumFrameTimeHasPassed) {
    struct Case {
        float ftime;
        double spent;
        int readings; // the first reading, then one per turn until the time has passed
    } cases[] = {
        {1.0f / 30.0f, 0.01, 1 + 24}, // 0.0233 s left: 24 steps of 1 ms reach it
        {1.0f / 30.0f, 0.05, 1 + 1},  // work longer than the frame: one look, no wait
        {-1.0f, 0.0, 0},              // no limit: the clock is not read
        {0.000001f, 0.0, 0},
        {std::numeric_limits<float>::infinity(), 0.0, 0}, // not finite: no limit, no endless wait
        {std::numeric_limits<float>::quiet_NaN(), 0.0, 0},
    };
    for (const Case &c : cases) {
        StepClock::readings = 0;
        game.setFTime(c.ftime);
        game.swap(c.spent);
        EXPECT_EQ(StepClock::readings, c.readings) << c.ftime << " " << c.spent;
    }
    StepClock::readings = 0;
    game.setFTime(0.1f);
    game.setEnabled(0);
    game.swap(0.0);
    EXPECT_EQ(StepClock::readings, 0);
}

TEST_F(GameTest, TheWorldFileKeepsOnlyWhatDiffersFromTheDefaults) {
    LogRecorder log;
    Xml world("world");
    game.save(world.addChild("game"));
    EXPECT_EQ(world.getNumChilds(), 0);

    game.setEnabled(0);
    game.setScale(2.0f);
    game.save(world.addChild("game"));
    ASSERT_EQ(world.getNumChilds(), 1);
    Xml *element = world.getChild("game");
    EXPECT_EQ(element->getNumChilds(), 2);
    EXPECT_EQ(element->getChild("enabled")->getBoolData(), 0);
    EXPECT_FLOAT_EQ(element->getChild("scale")->getFloatData(), 2.0f);

    Game other(&StepClock::read);
    element->getChild("scale")->setFloatData(50.0f);
    other.load(element);
    EXPECT_EQ(other.isEnabled(), 0);
    EXPECT_EQ(other.getScale(), 32.0f);
    EXPECT_EQ(other.getIFps(), 0.0f);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

// The state written by saveState of a game whose generators were seeded from a state.
void seededState(Buffer &state, unsigned int random_seed, unsigned int noise_seed) {
    state.writeUChar(1);
    state.writeFloat(-1.0f);
    state.writeFloat(1.0f);
    state.writeFloat(0.0f);
    state.writeUInt(random_seed);
    state.writeUInt(noise_seed);
    state.writeUChar(0);
    state.seekSet(0);
}

TEST_F(GameTest, ARestoredStateContinuesTheRandomNumbersAndTheNoise) {
    Buffer seeded;
    seededState(seeded, 12345, 777);
    ASSERT_EQ(game.restoreState(&seeded), 1);
    game.getRandomInt(0, 100);
    game.setTime(3.5f);
    game.setScale(0.25f);
    Buffer saved;
    ASSERT_EQ(game.saveState(&saved), 1);
    EXPECT_EQ(saved.getSize(), 1 + 4 * 5 + 1);

    float noise = game.getNoise(vec3(1.3f, 2.7f, 0.4f), vec3(16.0f, 16.0f, 16.0f), 4);
    float noise2 = game.getNoise(vec2(1.3f, 2.7f), vec2(16.0f, 16.0f), 4);
    float noise1 = game.getNoise(1.3f, 16.0f, 4);
    int random = game.getRandom();
    int ranged = game.getRandomInt(0, 1000);

    Game restored(&StepClock::read);
    saved.seekSet(0);
    ASSERT_EQ(restored.restoreState(&saved), 1);
    EXPECT_EQ(restored.getNoise(vec3(1.3f, 2.7f, 0.4f), vec3(16.0f, 16.0f, 16.0f), 4), noise);
    EXPECT_EQ(restored.getNoise(vec2(1.3f, 2.7f), vec2(16.0f, 16.0f), 4), noise2);
    EXPECT_EQ(restored.getNoise(1.3f, 16.0f, 4), noise1);
    EXPECT_NE(Game(&StepClock::read).getNoise(1.3f, 16.0f, 4), noise1);
    EXPECT_EQ(restored.getRandom(), random);
    EXPECT_EQ(restored.getRandomInt(0, 1000), ranged);
    EXPECT_FLOAT_EQ(restored.getTime(), 3.5f);
    EXPECT_EQ(restored.getScale(), 0.25f);
}

// A scale reaches the game from the console, a world file and a saved state; a NaN among them
// would make every later frame time NaN. A world file holds no NaN: the engine's number reader
// gives the texts that stand beside the NaN cases (0 times a power of ten beyond any double)
// as 0, as Python reads them.
TEST_F(GameTest, NaNAndInfiniteScalesAreClampedOnEveryPath) {
    struct Case {
        float scale;
        const char *text;
        float stored;
    } cases[] = {{NAN, "0e99999", 0.0f},
                 {-NAN, "-0e99999", 0.0f},
                 {INFINITY, "1e99999", 32.0f},
                 {-INFINITY, "-1e99999", 0.0f}};
    struct Path {
        const char *name;
        std::function<void(Game &, const Case &)> set;
    } paths[] = {
        {"setter", [](Game &g, const Case &c) { g.setScale(c.scale); }},
        {"world file",
         [](Game &g, const Case &c) {
             Xml element("game");
             element.addChild("scale")->setData(c.text);
             ASSERT_FALSE(std::isnan(element.getChild("scale")->getFloatData())) << c.text;
             g.load(&element);
         }},
        {"saved state",
         [](Game &g, const Case &c) {
             Buffer state;
             seededState(state, 1, 2);
             state.seekSet(5);
             state.writeFloat(c.scale);
             state.seekSet(0);
             ASSERT_EQ(g.restoreState(&state), 1);
         }},
    };
    for (const Path &path : paths) {
        for (const Case &c : cases) {
            Game restored(&StepClock::read);
            path.set(restored, c);
            EXPECT_EQ(restored.getScale(), c.stored) << path.name << " " << c.text;
            EXPECT_EQ(restored.getIFps(), c.stored * 0.05f) << path.name << " " << c.text;
        }
    }
}

TEST_F(GameTest, TheGeneratorIsTheEnginesLinearCongruentialOne) {
    game.setSeed(0);
    EXPECT_EQ(game.getRandom(), 1013904223);
    EXPECT_EQ(unsigned(game.getRandom()), (1013904223u * 1664525u + 1013904223u) & 0x7fffffffu);
    int drawn = game.getRandom();
    EXPECT_EQ(game.getSeed(), unsigned(drawn));
    game.clear();
    EXPECT_EQ(game.getSeed(), 0u);
}

TEST_F(GameTest, AStateWhosePlayerIsGoneFailsToRestore) {
    LogRecorder log;
    Buffer saved;
    {
        PlayerDummy player;
        ASSERT_EQ(player.setID(0x1234), 1);
        game.setPlayer(&player);
        game.saveState(&saved);
        game.setPlayer(nullptr);
    }
    EXPECT_EQ(saved.getSize(), 1 + 4 * 5 + 1 + 4 + 1);
    saved.seekSet(0);
    Game restored(&StepClock::read);
    EXPECT_EQ(restored.restoreState(&saved), 0);
    EXPECT_EQ(restored.getPlayer(), nullptr);
    EXPECT_TRUE(log.has("Game::restoreState(): can't find 0x00001234 player node id\n"));
}

// The state names its player by id and type: a live player comes back; a node that has the
// id and the type but is no player is refused.
TEST_F(GameTest, AStateBringsBackOnlyALivePlayer) {
    LogRecorder log;
    PlayerDummy player;
    game.setPlayer(&player);
    Buffer saved;
    game.saveState(&saved);
    saved.seekSet(0);
    Game restored(&StepClock::read);
    EXPECT_EQ(restored.restoreState(&saved), 1);
    EXPECT_EQ(restored.getPlayer(), &player);

    int id = player.getID();
    game.setPlayer(nullptr);
    ASSERT_EQ(player.setID(id == 0 ? 1 : id - 1), 1);
    Node impostor(Node::PLAYER_DUMMY);
    ASSERT_EQ(impostor.setID(id), 1);
    saved.seekSet(0);
    Game fooled(&StepClock::read);
    EXPECT_EQ(fooled.restoreState(&saved), 0);
    EXPECT_EQ(fooled.getPlayer(), nullptr);
    EXPECT_TRUE(log.has("Game::restoreState(): can't find"));
}

} // namespace
