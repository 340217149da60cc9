// Physics in the engine: the engine's physics host over its world, game, editor and plugins, a
// world that clears the physics settings with itself and answers whether physics writes back,
// and a script's handle to a body that the engine deletes.

#include "engine/EngineInterpreter.h"
#include "engine/EnginePhysicsHost.h"
#include "math/Transform.h"
#include "physics/BodyDummy.h"
#include "players/PlayerDummy.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/WorldEngine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// The engine's host installed for the test, with the world its globals hold.
class EnginePhysicsTest : public testing::Test {
protected:
    EnginePhysicsTest() { PhysicsHost::set(&host); }
    ~EnginePhysicsTest() override { PhysicsHost::set(nullptr); }

    EnginePhysicsHost host;
    LogRecorder log;
    WorldEngine engine;
};

// The camera is the game's player's; without a player there is none. The frame time is the
// game's, the world's distance and state are the world's.
TEST_F(EnginePhysicsTest, TheHostAnswersFromTheEngine) {
    vec3 camera(7.0f);
    EXPECT_EQ(host.getCameraPosition(camera), 0);
    EXPECT_EQ(camera, vec3(7.0f));
    PlayerDummy player;
    player.setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
    engine.game.setPlayer(&player);
    EXPECT_EQ(host.getCameraPosition(camera), 1);
    EXPECT_EQ(camera, vec3(1.0f, 2.0f, 3.0f));
    engine.game.setPlayer(nullptr);

    engine_globals.ftime = 0.25f;
    engine.game.setScale(2.0f);
    EXPECT_EQ(host.getFrameTime(), 0.5f);
    engine.world->setDistance(40.0f);
    EXPECT_EQ(host.getWorldDistance(), 40.0f);
    EXPECT_EQ(host.isWorldLoaded(), 0);
    EXPECT_EQ(host.isEditorLoaded(), 0);
}

// Clearing the world resets the physics settings; the world asks physics whether it writes
// transforms back.
TEST_F(EnginePhysicsTest, TheWorldClearsPhysicsAndAsksItsBusyFlag) {
    engine.physics.setNumIterations(5);
    engine.physics.setFrame(9);
    engine.world->clear();
    EXPECT_EQ(engine.physics.getNumIterations(), 1);
    EXPECT_EQ(engine.physics.getFrame(), 0);
    EXPECT_EQ(engine.world->isPhysicsFlushing(), engine.physics.isBusy());
    EXPECT_EQ(engine.world->isPhysicsFlushing(), 0);
}

void saveBody(Stream *stream, Body *body) {
    Body::saveBodyPointer(*stream, body);
}

Body *restoreBody(Stream *stream) {
    return Body::restoreBodyPointer(*stream);
}

// A script holds a body and has a call queued that offers it; the engine deletes the body: the
// call is gone, and the script's handle is the binding's "object is NULL".
TEST_F(EnginePhysicsTest, AScriptsHandleToADeletedBodyIsNull) {
    auto *type = new ExternClass<Body>(nullptr, nullptr, &saveBody, &restoreBody);
    type->addFunction("getName", &Body::getName);
    EngineInterpreter::addExternClass("Body", type);
    std::string path = testing::TempDir() + "body_handle_" + std::to_string(getpid()) + ".cpp";
    std::ofstream(path) << "Body kept;\nint calls;\n"
                           "int take(Body body) { kept = body; return 1; }\n"
                           "void called(Body body) { calls++; }\n"
                           "int count() { return calls; }\n"
                           "int use() { kept.getName(); return 1; }\n";
    {
        EngineInterpreter script;
        ASSERT_EQ(script.load(path.c_str(), nullptr), 1) << log.errors;
        auto *body = new BodyDummy();
        body->setName("held");
        Variable ret;
        script.getInterpreter()->runFunction(ret, "take", 1, "Body", body);
        ASSERT_EQ(ret.getInt(), 1) << log.errors;
        script.addCallback(body, "called", "Body", body);
        delete body;
        script.runCallbacks();
        EXPECT_EQ(script.runFunction("count", 0), 0) << "the queued call went with the body";
        EXPECT_EQ(log.errors, "");
        EXPECT_EQ(script.runFunction("use", 0), 0);
        EXPECT_TRUE(log.has("object is NULL")) << log.errors;
    }
    std::filesystem::remove(path);
    delete EngineInterpreter::removeExternClass("Body");
}

} // namespace
