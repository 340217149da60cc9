// The render passes' room of data/core_render, with the engine's core material
// library, in this process on the null back ends: the world loads through the console as a
// run of the host loads it, and a camera looking at it renders frames that draw its
// surfaces and its decal, with nothing reported to the log beyond messages, with the default
// settings and with each effect switched on.

#include "engine/EngineInterface.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "engine/seams/WorldSeams.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "tests/host/HostFolder.h"
#include "tests/host/NullEngineStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The host's folder with the core library and the room under its data folder, as the engine
// finds them below its data path.
void coreWorldCopyData(const HostFolder &folder) {
    std::string source = std::string(VELORIN_SOURCE_DIR);
    std::filesystem::copy_file(source + "/data/core/render.mat",
                               folder.path + "data/core/render.mat");
    std::filesystem::copy(source + "/data/core_render", folder.path + "data/core_render");
}

// Every log entry from the world's loading on that is not a plain message (a first start
// reports the configuration file it does not find yet); a log without the loading says so.
std::vector<std::string> coreWorldProblems(const std::vector<std::string> &entries) {
    std::vector<std::string> problems;
    bool loading = false;
    for (const std::string &entry : entries) {
        loading = loading || entry.find("world_load") != std::string::npos;
        if (loading && entry[0] != 'm')
            problems.push_back(entry);
    }
    if (!loading)
        problems.push_back("no world_load in the log");
    return problems;
}

void coreWorldFrame(Velorin::Engine *engine) {
    engine->update();
    engine->render();
    engine->swap();
}

// The engine on the null back ends with the room loaded through the console, as a run of the
// host loads it, and a camera looking into the room; shut down when it goes.
class EngineCoreWorldTest : public testing::Test {
protected:
    void SetUp() override {
        coreWorldCopyData(folder);
        engine = startNullEngine(folder);
        ASSERT_NE(engine, nullptr);
        engine->runConsole("world_load core_render/core_render");
        coreWorldFrame(engine);
        ASSERT_EQ(engine_globals.world->isLoaded(), 1);
        camera.setProjection(perspective(60.0f, 1.0f, 0.1f, 200.0f));
        camera.setModelview(
            lookAt(vec3(0.0f, -9.0f, 4.0f), vec3(0.0f, 1.0f, 1.0f), vec3(0.0f, 0.0f, 1.0f)));
        camera.setOldModelview(camera.getModelview());
        engine_globals.game->setPlayer(&camera);
    }
    void TearDown() override {
        if (engine == nullptr)
            return;
        engine_globals.game->setPlayer(nullptr);
        Velorin::Engine::shutdown();
    }

    void frames(int count) {
        for (int frame = 0; frame < count; frame++)
            coreWorldFrame(engine);
    }

    HostFolder folder;
    Velorin::Engine *engine = nullptr;
    Player camera;
};

TEST_F(EngineCoreWorldTest, TheRoomLoadsAndRendersFramesWithoutAProblem) {
    frames(10);
    const Render *render = engine_globals.render;
    EXPECT_GT(render->getNumSurfaces(), 0);
    EXPECT_GT(render->getNumDecals(), 0);
    EXPECT_GT(render->getNumDips(), 0);
    std::vector<std::string> entries = folder.logEntries();
    EXPECT_TRUE(contains(entries, "m Loading \"core/render.mat\" 47 materials"));
    EXPECT_TRUE(contains(entries, "m Loading \"core_render/core_render.world\""));
    EXPECT_EQ(coreWorldProblems(entries), std::vector<std::string>{});
}

// Each effect switched on in turn, on top of the ones before, after a restart of the renderer
// as the settings ask; the room keeps rendering without a problem.
TEST_F(EngineCoreWorldTest, EveryEffectSwitchedOnRendersWithoutAProblem) {
    const char *const switches[] = {
        "render_occlusion 3", "render_light_prob 1", "render_translucent 1", "render_motion_blur 1",
        "render_dof 1",       "render_hdr 1",        "render_hdr 2",         "render_deferred 2",
    };
    for (const char *line : switches) {
        SCOPED_TRACE(line);
        engine->runConsole((std::string(line) + " && render_restart").c_str());
        frames(3);
        EXPECT_EQ(coreWorldProblems(folder.logEntries()), std::vector<std::string>{});
    }
}

} // namespace
