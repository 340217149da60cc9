// The render passes' room of data/core_render, with the engine's core material
// library, in this process on the null back ends: the world loads through the console as a
// run of the host loads it, and a camera looking at it renders frames that draw its
// surfaces and its decal, with nothing reported to the log beyond messages, with the default
// settings and with each effect switched on; the statistics counters of each configuration's
// last frame are kept in a golden table.

#include "Velorin/Engine.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "players/PlayerDummy.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "tests/host/HostFolder.h"
#include "tests/host/NullEngineStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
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
    PlayerDummy camera;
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

// The statistics counters of a frame, in the order of the golden table.
struct CoreWorldCounters {
    int lights;
    int shadows;
    int reflections;
    int procedurals;
    int shaders;
    int materials;
    int surfaces;
    int decals;
    int triangles;
    int dips;

    bool operator==(const CoreWorldCounters &) const = default;
};

void PrintTo(const CoreWorldCounters &c, std::ostream *out) {
    *out << "{" << c.lights << ", " << c.shadows << ", " << c.reflections << ", " << c.procedurals
         << ", " << c.shaders << ", " << c.materials << ", " << c.surfaces << ", " << c.decals
         << ", " << c.triangles << ", " << c.dips << "}";
}

CoreWorldCounters coreWorldCounters(const Render *render) {
    return {render->getNumLights(),      render->getNumShadows(), render->getNumReflections(),
            render->getNumProcedurals(), render->getNumShaders(), render->getNumMaterials(),
            render->getNumSurfaces(),    render->getNumDecals(),  render->getNumTriangles(),
            render->getNumDips()};
}

// The lens effects of HDR, which no console variable reaches: four cross shafts, the bokeh of
// the depth of field, the sun's shafts and the lens flare, each in white.
void coreWorldLensEffects(Render *render, int enable) {
    render->setHDRCrossShafts(4);
    render->setHDRCrossLength(1.0f);
    for (auto set : {&Render::setHDRCrossColor, &Render::setHDRBokehColor,
                     &Render::setHDRShaftColor, &Render::setHDRLensColor})
        (render->*set)(vec4(1.0f));
    for (auto set : {&Render::setHDRCrossScale, &Render::setHDRBokehScale,
                     &Render::setHDRShaftScale, &Render::setHDRLensScale})
        (render->*set)(1.0f);
    render->setHDRCrossEnabled(enable);
    render->setHDRBokehEnabled(enable);
    render->setHDRShaftEnabled(enable);
    render->setHDRLensEnabled(enable);
}

void coreWorldFade(Render *render, int enable) {
    render->setFadeColor(vec4(0.0f, 0.0f, 0.0f, enable ? 0.5f : 0.0f));
}

// One configuration of the run: the console lines that switch it on and back off (each
// ending in "&& "), render settings beside them, its frames and the counters of its last frame.
struct CoreWorldRun {
    const char *on;
    const char *off;
    void (*settings)(Render *render, int enable);
    int frames;
    CoreWorldCounters last;
};

// Every configuration starts from the defaults, with the renderer restarted and its frame
// textures and queries made anew (render_reload). The mirror ball renders two faces of its
// cube a frame, so the counters follow a cycle of three frames: the 300-frame run ends at
// another place in it than the short runs, and the short run of the defaults is the row the
// effects add to. The room's own camera (its world script's) draws the frame that loads it,
// before the test's camera takes over: the cycle starts one frame earlier than the test's. The torch, the room's one forward light, redraws the surfaces it reaches and
// renders its map for them; every visible light lights the stain's pieces again. Glow, scattering, volumetric shadows, refraction and the auxiliary buffer
// are on by default.
//   occlusion: its sample, occlusion and blur passes, 4 for the ambient, 5 for the light
//              occlusion, 8 for both (they share the sample)
//   depth of field: sample and two blurs (the near blur is off by default)
//   light probes: the room's probe holds the camera, so each of the three views a frame draws
//                 all 48 tiles of the probe pass, one quad each
//   HDR: sample, two averages of five passes, adaptation, bright pass, three bloom levels of
//        two blurs, composite and normalisation; the lens effects add four cross shafts and
//        the flare with its two blurs (the sun is behind the camera: no shafts)
//   fade: one triangle over the screen
// clang-format off
const CoreWorldRun CORE_WORLD_RUNS[] = {
    // switched on                      switched off again                   settings
    //     frames  lights shadows reflections procedurals shaders materials surfaces decals triangles dips
    {"",                                 "",                                  nullptr,
        300, {10, 3, 2, 0, 74, 61, 46, 10, 23, 74}},
    {"",                                 "",                                  nullptr,
        6,   {10, 3, 2, 0, 74, 61, 46, 10, 23, 74}},
    {"render_occlusion 1 && ",           "render_occlusion 0 && ",            nullptr,
        6,   {10, 3, 2, 0, 78, 65, 46, 10, 27, 78}},
    {"render_occlusion 2 && ",           "render_occlusion 0 && ",            nullptr,
        6,   {10, 3, 2, 0, 79, 66, 46, 10, 28, 79}},
    {"render_occlusion 3 && ",           "render_occlusion 0 && ",            nullptr,
        6,   {10, 3, 2, 0, 82, 69, 46, 10, 31, 82}},
    {"render_light_prob 1 && ",          "render_light_prob 0 && ",           nullptr,
        6,   {10, 3, 2, 0, 77, 64, 46, 10, 311, 218}},
    {"render_translucent 1 && ",         "render_translucent 0 && ",          nullptr,
        6,   {10, 3, 2, 0, 74, 61, 46, 10, 23, 74}},
    {"render_motion_blur 1 && ",         "render_motion_blur 0 && ",          nullptr,
        6,   {10, 3, 2, 0, 74, 61, 46, 10, 23, 74}},
    {"render_dof 1 && ",                 "render_dof 0 && ",                  nullptr,
        6,   {10, 3, 2, 0, 77, 64, 46, 10, 26, 77}},
    {"render_hdr 1 && ",                 "render_hdr 0 && ",                  nullptr,
        6,   {10, 3, 2, 0, 95, 82, 46, 10, 44, 95}},
    {"render_hdr 2 && ",                 "render_hdr 0 && ",                  nullptr,
        6,   {10, 3, 2, 0, 95, 82, 46, 10, 44, 95}},
    {"render_hdr 2 && render_dof 1 && ", "render_hdr 0 && render_dof 0 && ",  coreWorldLensEffects,
        6,   {10, 3, 2, 0, 105, 92, 46, 10, 54, 105}},
    {"render_deferred 2 && ",            "render_deferred 1 && ",             nullptr,
        6,   {10, 3, 2, 0, 67, 54, 32, 10, 28, 66}},
    {"",                                 "",                                  coreWorldFade,
        6,   {10, 3, 2, 0, 75, 62, 46, 10, 24, 75}},
};
// clang-format on

// What "render_list" prints of the frame pools now, each object after its pool's label.
std::vector<std::string> coreWorldPools(const HostFolder &folder) {
    size_t first = folder.logEntries().size();
    engine_globals.render->list();
    std::vector<std::string> entries = folder.logEntries();
    std::vector<std::string> objects;
    std::string label;
    for (size_t i = first; i < entries.size(); i++) {
        if (entries[i].back() == ':')
            label = entries[i];
        else
            objects.push_back(label + entries[i]);
    }
    return objects;
}

// The pools made no object between two listings: the objects of the later one are all in the
// earlier one, in the same order (a pool appends what it makes and drops what it has not
// handed out for 256 frames).
bool coreWorldNothingMade(const std::vector<std::string> &before,
                          const std::vector<std::string> &after) {
    auto at = before.begin();
    for (const std::string &object : after) {
        at = std::find(at, before.end(), object);
        if (at == before.end())
            return false;
        ++at;
    }
    return true;
}

// A fallback of an effect switches it off and restarts the renderer through the console.
bool coreWorldFallback(const std::string &entry) {
    const std::string end = " 0 && render_restart";
    return entry.size() >= end.size() &&
           entry.compare(entry.size() - end.size(), end.size(), end) == 0;
}

// The room renders 300 frames with the default settings, and a few with each effect switched
// on: nothing but messages in the log, no effect falls back, the counters of the last frame
// are the golden ones, and no pool makes an object after the second frame of a configuration.
TEST_F(EngineCoreWorldTest, EveryEffectRendersTheGoldenFrameWithoutAProblem) {
    Render *render = engine_globals.render;
    const char *off = "";
    for (const CoreWorldRun &run : CORE_WORLD_RUNS) {
        SCOPED_TRACE(std::string(run.on) + std::to_string(run.frames) + " frames");
        engine->runConsole((std::string(off) + run.on + "render_restart && render_reload").c_str());
        if (run.settings)
            run.settings(render, 1);
        frames(2);
        std::vector<std::string> pools = coreWorldPools(folder);
        for (int done = 2; done < run.frames; done += 150) {
            frames(std::min(150, run.frames - done));
            EXPECT_TRUE(coreWorldNothingMade(pools, coreWorldPools(folder)));
        }
        EXPECT_EQ(coreWorldCounters(render), run.last);
        if (run.settings)
            run.settings(render, 0);
        off = run.off;
    }
    std::vector<std::string> entries = folder.logEntries();
    EXPECT_EQ(coreWorldProblems(entries), std::vector<std::string>{});
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), coreWorldFallback), 0);
}

} // namespace
