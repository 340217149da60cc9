/* RoomEngine: the host's engine started in this program on the video app named, drawing the
 * render room (data/core_render) or its reduced form (tests/data/core_render_reduced) from the
 * room's own camera at the window's size, its frames read back through the render's grab. Used
 * by the programs that run inside Wine, where the Direct3D back ends bind their libraries: the
 * Direct3D windows go to the harness's X server, OpenGL draws on EGL's surfaceless platform
 * (no window that waits for a focus Wine's desktop keeps), as the host tests run it.
 *
 * The effects the reduced room leaves out are switched off before the world loads: HDR, glow,
 * screen-space occlusion, motion blur, depth of field, deferred lighting and the deferred pass,
 * occlusion queries (their programs are OpenGL's alone); the world's meshes are made as it
 * loads.
 *
 * Rules of use:
 * - The folder (ending in '/') is the engine's own: made afresh, removed at the end.
 * - One at a time, main thread only; the engine shuts down when the object goes, and the
 *   render's number switches are then as they were before it started.
 * - picture draws frames and reads the last back before it is presented: 8-bit RGB, top row
 *   first.
 */

#pragma once

#include "engine/World.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "tests/support/EngineRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

inline const std::string ROOM_REDUCED_SETTINGS =
    "render_hdr 0 && render_glow 0 && render_occlusion 0 && render_motion_blur 0 && "
    "render_dof 0 && render_deferred 0 && render_skip_deferred 1 && render_use_queries 0 && "
    "render_manager_create_meshes 1 && render_restart";

inline const std::string ROOM_REDUCED_WORLD = "core_render_reduced/reduced";
inline const std::string ROOM_WORLD = "core_render/core_render";

class RoomEngine {
public:
    RoomEngine(const std::string &folder, const std::string &video_app, const std::string &world,
               int width, int height, const std::string &settings = ROOM_REDUCED_SETTINGS)
        : folder(folder) {
        copyData();
        const char *display = getenv("DISPLAY");
        saved_display = display ? display : "";
        if (video_app == "opengl")
            unsetenv("DISPLAY");
        engine = startEngine(folder, video_app, width, height, 0);
        if (engine == nullptr)
            return;
        std::string load = "world_load " + world;
        engine->runConsole((settings.empty() ? load : settings + " && " + load).c_str());
        frames(1);
    }
    ~RoomEngine() {
        if (engine != nullptr)
            Velorin::Engine::shutdown();
        working_folder.reset();
        if (!saved_display.empty())
            setenv("DISPLAY", saved_display.c_str(), 1);
        std::filesystem::remove_all(folder);
    }
    RoomEngine(const RoomEngine &) = delete;
    RoomEngine &operator=(const RoomEngine &) = delete;

    bool loaded() const { return engine != nullptr && engine_globals.world->isLoaded(); }

    void frames(int count) { runFrames(engine, count); }

    // The frames before the last settle the per-frame caches; the last is read back.
    Image picture(int count) {
        frames(count - 1);
        return grabFrame(engine);
    }

    const std::string folder;

private:
    void copyData() const {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "home");
        std::filesystem::create_directories(folder + "data");
        const std::string source = VELORIN_SOURCE_DIR;
        const auto options = std::filesystem::copy_options::recursive;
        for (const char *name : {"core", "core_render"})
            std::filesystem::copy(source + "/data/" + name, folder + "data/" + name, options);
        std::filesystem::copy(source + "/tests/data/core_render_reduced",
                              folder + "data/core_render_reduced", options);
        std::ofstream(folder + "velorin.cfg")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n";
    }

    RenderSwitches switches;
    std::optional<WorkingFolder> working_folder{std::in_place};
    Velorin::Engine *engine = nullptr;
    std::string saved_display;
};
