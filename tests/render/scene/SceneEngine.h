/* SceneEngine: the engine started in this process on OpenGL (Mesa's llvmpipe on EGL's
 * surfaceless platform: no window, no X server), drawing a world of its data folder at a small
 * size through a camera of the test's own, its frames read back as pictures.
 *
 * The folder (a temporary one of its own) holds the engine's core data, the render room's data
 * and the test scenes of tests/data/lights, as a run of the host finds them below its data path.
 * The effects that no picture test models are switched off before the world loads: HDR, glow,
 * screen-space occlusion, motion blur, depth of field; the world's meshes are made as it loads.
 *
 * Rules of use:
 * - One at a time, main thread only; the engine shuts down when the object goes.
 * - Console lines run at the start of the next frame, as the engine's console runs them.
 * - picture draws a frame and reads it back before the frame is presented: 8-bit RGB, top row
 *   first, nothing of the GUI on it.
 * - The render's number switches (its console variables) are as they were before the engine
 *   started once it has shut down, so that a test's switches do not carry into the next.
 */

#pragma once

#include "corelib/ConsoleVariable.h"
#include "Velorin/Engine.h"
#include "engine/Game.h"
#include "engine/World.h"
#include "image/Image.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "players/PlayerDummy.h"
#include "render/core/Render.h"
#include "tests/support/EngineRun.h"
#include "tests/support/LogFiles.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The settings under which the pictures hold the lights alone, before the world loads; its
// meshes are made as it loads, rather than streamed in over the frames.
inline const std::string SCENE_SETTINGS =
    "render_hdr 0 && render_glow 0 && render_occlusion 0 && render_motion_blur 0 && "
    "render_dof 0 && render_manager_create_meshes 1 && render_restart";

class SceneEngine {
public:
    // world: the world's name below the data folder, as world_load takes it; multisample: the
    // window's video_multisample (0 none, 1 to 4 for 2 to 16 samples).
    SceneEngine(const std::string &world, int width, int height, int multisample = 0)
        : folder(testing::TempDir() + "velorin_scene_" + testName() + "_" +
                 std::to_string(getpid()) + "/"),
          width(width), height(height) {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa keeps blocks of its own past eglTerminate; they are not the engine's to report.
        __lsan_disable();
#endif
        copyData();
        saved_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        unsetenv("DISPLAY");
        engine = startEngine(folder, "opengl", width, height, multisample);
        if (engine == nullptr)
            return;
        engine->runConsole((SCENE_SETTINGS + " && world_load " + world).c_str());
        frames(1);
        engine_globals.game->setPlayer(&camera);
    }
    ~SceneEngine() {
        if (engine != nullptr) {
            engine_globals.game->setPlayer(nullptr);
            Velorin::Engine::shutdown();
        }
        if (!saved_display.empty())
            setenv("DISPLAY", saved_display.c_str(), 1);
        std::filesystem::remove_all(folder);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    SceneEngine(const SceneEngine &) = delete;
    SceneEngine &operator=(const SceneEngine &) = delete;

    bool loaded() const { return engine != nullptr && engine_globals.world->isLoaded(); }

    // The camera at the eye looking at the target, z up, the vertical field of view in degrees.
    void look(const vec3 &eye, const vec3 &target, float fov) {
        camera.setProjection(perspective(fov, 1.0f, 0.1f, 200.0f));
        camera.setModelview(lookAt(eye, target, vec3(0.0f, 0.0f, 1.0f)));
        camera.setOldModelview(camera.getModelview());
    }

    void console(const std::string &line) { engine->runConsole(line.c_str()); }

    void frames(int count) { runFrames(engine, count); }

    // Two frames (the first runs the queued console lines and settles the per-frame caches), the
    // second read back.
    Image picture() {
        frames(1);
        return grabFrame(engine);
    }

    // Writes the picture as a binary PPM into the folder; its path.
    std::string save(const Image &image, const std::string &name) const {
        std::string path = folder + name + ".ppm";
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << image.getWidth() << " " << image.getHeight() << "\n255\n";
        out.write(reinterpret_cast<const char *>(image.getPixels()),
                  std::streamsize(image.getWidth()) * image.getHeight() * 3);
        return path;
    }

    // The log's entries as the host tests read them ("<class> <text>").
    std::vector<std::string> logEntries() const { return readLogEntries(folder + "log.html"); }

    // The log's entries other than messages, less the two warnings of a run without a window
    // system or a known GPU: a program that failed to compile, a parameter a material lacks.
    std::vector<std::string> problems() const {
        std::vector<std::string> problems;
        for (const std::string &entry : logEntries()) {
            if (entry[0] != 'm' && entry != "e GLRender::GLRender(): Unknown GPU" &&
                entry.find("can't open X display") == std::string::npos)
                problems.push_back(entry);
        }
        return problems;
    }

    const std::string folder;
    const int width;
    const int height;

private:
    static std::string testName() {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info != nullptr ? info->name() : "none";
        for (char &c : name) {
            if (c == '/')
                c = '_';
        }
        return name;
    }

    void copyData() const {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "home");
        std::filesystem::create_directories(folder + "data");
        const std::string source = std::string(VELORIN_SOURCE_DIR);
        const auto options = std::filesystem::copy_options::recursive;
        std::filesystem::copy(source + "/data/core", folder + "data/core", options);
        std::filesystem::copy(source + "/data/core_render", folder + "data/core_render", options);
        std::filesystem::copy(source + "/tests/data/lights", folder + "data/lights", options);
        std::ofstream(folder + "velorin.cfg")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n";
    }

    RenderSwitches switches;
    Velorin::Engine *engine = nullptr;
    PlayerDummy camera;
    std::string saved_display;
};
