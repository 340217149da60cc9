// Physics in the engine: the engine's physics host over its world, game, editor and plugins, a
// world that clears the physics settings with itself and answers whether physics writes back,
// a script's handle to a body that the engine deletes, and trigger reports by name reaching the
// world script.

#include "engine/EngineInterpreter.h"
#include "engine/EnginePhysicsHost.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/PhysicalTrigger.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/collision/ShapeBox.h"
#include "players/PlayerDummy.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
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

const char *enginePhysicsBodyName(const Body *body) {
    return body != nullptr ? body->getName() : "null";
}

const char *enginePhysicsTriggerName(const PhysicalTrigger *trigger) {
    return trigger != nullptr ? trigger->getName() : "null";
}

struct EnginePhysicsEnter : PhysicalTriggerCallbackBase {
    void queue(Body *body) override { runs += std::string(" ") + body->getName(); }
    std::string runs;
};

/* Under a loaded world with a script: a trigger's enter by name reaches the script with (body,
 * trigger) in the next world update; a callback object wins over the name; a trigger deleted
 * with its call queued is handed to no script, and the script's handle to a deleted trigger is
 * the binding's "object is NULL".
 */
TEST_F(EnginePhysicsTest, TriggerNamesReachTheWorldScript) {
    auto *type = new ExternClass<PhysicalTrigger>();
    type->addFunction("getName", &PhysicalTrigger::getName);
    EngineInterpreter::addExternClass("PhysicalTrigger", type);
    EngineInterpreter::addExternFunction("enginePhysicsBodyName",
                                         makeExternFunction(&enginePhysicsBodyName));
    EngineInterpreter::addExternFunction("enginePhysicsTriggerName",
                                         makeExternFunction(&enginePhysicsTriggerName));
    const std::string folder =
        testing::TempDir() + "engine_physics_trigger_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "t.cpp")
        << "string trace = \"\";\nint init() { return 1; }\nint update() { return 1; }\n"
           "PhysicalTrigger kept;\n"
           "void onEnter(Body b, PhysicalTrigger t) {\n"
           "    trace += \" \" + enginePhysicsBodyName(b) + \" \" + enginePhysicsTriggerName(t);\n"
           "    kept = t;\n"
           "}\n"
           "int use() { kept.getName(); return 1; }\n";
    std::ofstream(folder + "t.world") << "<world version=\"1.17\"/>";
    ASSERT_EQ(engine.world->loadWorld((folder + "t").c_str(), nullptr), 1) << log.errors;
    auto trace = [this] {
        engine_globals.frame++;
        engine.world->update();
        Interpreter *interpreter = engine.world->getInterpreter()->getInterpreter();
        std::string text = interpreter->getVariable("trace").getString().get();
        Variable empty;
        empty.setString("");
        interpreter->setVariable("trace", empty);
        return text;
    };
    {
        ObjectDummy object;
        object.setCollider(1);
        auto *body = new BodyRigid(&object);
        body->setName("held");
        body->addShape(new ShapeBox(vec3(0.5f)));
        engine.world->updateSpatial();
        auto named = std::make_unique<PhysicalTrigger>(Shape::SHAPE_SPHERE, vec3(2.0f));
        named->setName("named");
        named->setEnterCallbackName("onEnter");
        named->updateContacts();
        EXPECT_EQ(trace(), " held named");
        EXPECT_EQ(trace(), "") << "once";
        named.reset();
        EXPECT_EQ(engine.world->getInterpreter()->runFunction("use", 0), 0);
        EXPECT_TRUE(log.has("object is NULL")) << log.errors;
        log.errors.clear();

        auto *enter = new EnginePhysicsEnter();
        auto both = std::make_unique<PhysicalTrigger>(Shape::SHAPE_BOX, vec3(2.0f));
        both->setEnterCallbackName("onEnter");
        both->setEnterCallback(enter);
        both->updateContacts();
        EXPECT_EQ(trace(), "");
        engine.physics.flush_callbacks();
        EXPECT_EQ(enter->runs, " held");

        auto doomed = std::make_unique<PhysicalTrigger>(Shape::SHAPE_BOX, vec3(2.0f));
        doomed->setEnterCallbackName("onEnter");
        doomed->updateContacts();
        doomed.reset();
        EXPECT_EQ(trace(), "") << "the deleted trigger's call went with it";
        EXPECT_EQ(log.errors, "");
    }
    engine.world->clear();
    std::filesystem::remove_all(folder);
    delete EngineInterpreter::removeExternFunction("enginePhysicsTriggerName");
    delete EngineInterpreter::removeExternFunction("enginePhysicsBodyName");
    delete EngineInterpreter::removeExternClass("PhysicalTrigger");
}

} // namespace
