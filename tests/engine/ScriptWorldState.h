/* ScriptWorldState: the fixture of the tests of a world script's objects in the world's saved
 * state. A world NAME of the given script and world file in a folder of the test's own, the
 * world's subsystems and a null render manager published for the test, and the world's state
 * saved and restored through a buffer; the world is cleared and the folder removed after the
 * test.
 */

#pragma once

#include "corelib/Buffer.h"
#include "engine/World.h"
#include "render/core/NULLRenderManager.h"
#include "tests/bindings/StateRecords.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/WorldEngine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class ScriptWorldState : public testing::Test {
protected:
    ScriptWorldState(const std::string &name, const std::string &script, const char *world)
        : folder(testing::TempDir() + "world_" + name + "_" + std::to_string(getpid()) + "/"),
          name(name), script(script), world(world) {}

    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + name + ".cpp") << script;
        std::ofstream(folder + name + ".world") << world;
        engine_globals.render_manager = &render_manager;
    }
    void TearDown() override {
        engine.world->clear();
        engine_globals.render_manager = nullptr;
        std::filesystem::remove_all(folder);
    }

    void load() {
        ASSERT_EQ(engine.world->loadWorld((folder + name).c_str(), nullptr), 1) << log.errors;
    }
    std::string save() {
        Buffer buffer;
        EXPECT_EQ(engine.world->saveState(&buffer, "state"), 1) << log.errors;
        return bytesOf(buffer);
    }
    int restore(const std::string &bytes) {
        Buffer buffer;
        buffer.write(bytes.data(), 1, bytes.size());
        buffer.seekSet(0);
        return engine.world->restoreState(&buffer, "state");
    }

    const std::string folder;
    const std::string name;
    std::string script;
    const char *world;
    NULLRenderManager render_manager;
    WorldEngine engine;
    LogRecorder log;
};
