// A plugin for the host tests of the sample world: once the world is loaded it gives the game
// a fixed camera looking into the room, so that a run of the host draws it. VELORIN_CAMERA_EYE
// and VELORIN_CAMERA_TARGET ("x y z") and VELORIN_CAMERA_FOV (vertical degrees) place it
// elsewhere, for the tests of other scenes. It logs the render's
// statistics of frames 10, 20, 30 and 31 ("camera: frame N: ..."), has frames 30 and 31
// grabbed as frame30.png and frame31.png, and with CAMERA_QUIT_AFTER other than 0 quits the
// engine in the update of that frame (with 0 the run goes on until something else quits it).
// It logs "camera: console A" when the console opens or closes, so that a test types into the
// console only once a frame has opened it.
// Built with EDITOR_CAMERA it also makes the editor's player a second camera, placed by
// VELORIN_EDITOR_EYE, VELORIN_EDITOR_TARGET and VELORIN_CAMERA_FOV, from frame 35 to 55, and has
// frames 50 and 70 grabbed as editor.png and back.png.

#include "corelib/Log.h"
#include "Velorin/Engine.h"
#include "engine/Game.h"
#include "engine/Plugin.h"
#include "engine/World.h"
#include "editor/Editor.h"
#include "engine/Console.h"
#include "players/PlayerDummy.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The variable's three numbers, or the fallback when it is unset or holds fewer.
vec3 cameraVector(const char *name, const vec3 &fallback) {
    const char *text = getenv(name);
    vec3 ret;
    if (text == nullptr || sscanf(text, "%f %f %f", &ret.x, &ret.y, &ret.z) != 3)
        return fallback;
    return ret;
}

float cameraFov() {
    const char *text = getenv("VELORIN_CAMERA_FOV");
    float fov = 0.0f;
    if (text == nullptr || sscanf(text, "%f", &fov) != 1)
        return 60.0f;
    return fov;
}

class CameraPlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override {
        place(camera, "VELORIN_CAMERA_EYE", "VELORIN_CAMERA_TARGET");
#ifdef EDITOR_CAMERA
        place(editor_camera, "VELORIN_EDITOR_EYE", "VELORIN_EDITOR_TARGET");
#endif
        return 1;
    }
    int shutdown() override {
        if (engine_globals.game->getPlayer() == &camera)
            engine_globals.game->setPlayer(nullptr);
        if (engine_globals.editor->getPlayer() == &editor_camera)
            engine_globals.editor->setPlayer(nullptr);
        return 1;
    }
    void destroy() override {}
    // The console runs what is queued here at the start of the next frame, whose swap grabs it.
    void update() override {
        frame++;
        // After the world script, which may have set a camera of its own.
        if (engine_globals.game->getPlayer() != &camera && engine_globals.world->isLoaded())
            engine_globals.game->setPlayer(&camera);
        if (frame == 29 || frame == 30)
            Velorin::Engine::get()->runConsole(frame == 29 ? "video_grab frame30.png"
                                                           : "video_grab frame31.png");
#ifdef EDITOR_CAMERA
        if (frame == 35 || frame == 55)
            engine_globals.editor->setPlayer(frame == 35 ? &editor_camera : nullptr);
        if (frame == 49 || frame == 69)
            Velorin::Engine::get()->runConsole(frame == 49 ? "video_grab editor.png"
                                                           : "video_grab back.png");
#endif
        if (frame == CAMERA_QUIT_AFTER)
            App::get()->quit();
        int open = engine_globals.console->getActivity();
        if (open != console)
            Log::message("camera: console %d\n", open);
        console = open;
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {
        if (frame > 31 || (frame % 10 != 0 && frame != 31))
            return;
        const Render *render = engine_globals.render;
        Log::message("camera: frame %d: dips %d surfaces %d lights %d shadows %d triangles %d\n",
                     frame, render->getNumDips(), render->getNumSurfaces(), render->getNumLights(),
                     render->getNumShadows(), render->getNumTriangles());
    }

private:
    static void place(PlayerDummy &player, const char *eye, const char *target) {
        player.setProjection(perspective(cameraFov(), 1.0f, 0.1f, 200.0f));
        player.setModelview(lookAt(cameraVector(eye, vec3(0.0f, -9.0f, 4.0f)),
                                   cameraVector(target, vec3(0.0f, 1.0f, 1.0f)),
                                   vec3(0.0f, 0.0f, 1.0f)));
    }

    PlayerDummy camera;
    PlayerDummy editor_camera;
    int frame = 0;
    int console = 0;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new CameraPlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
