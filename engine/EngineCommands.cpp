// The console commands of the engine object, and the video mode that video_restart applies.

#include "engine/Engine.h"

#include "corelib/Config.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/FramePause.h"
#include "corelib/Memory.h"
#include "platform/App.h"
#include "engine/Console.h"
#include "engine/EngineInterpreter.h"
#include "engine/MouseSettings.h"
#include "engine/StateFile.h"
#include "pathfind/PathFind.h"
#include "gui/Gui.h"
#include "engine/seams/RenderSeams.h"
#include "engine/World.h"
#include "image/Image.h"
#include "render/core/Render.h"

#include <cstring>

namespace {

// Holds the video settings as console variables and carries out the engine's console commands for
// video modes, saved states, config, script diagnostics and memory dumps. video_restart turns the
// variables into a size and window flags, asks the App for that mode, then stores the size,
// multisampling and fullscreen state it got back into the variables. The state commands share one
// path builder, which checks the name before a state file is opened, and StateFile calls back into
// the World to write or read the contents. Command arguments start at argv[1], and a missing one
// is replaced by a default.
ConsoleVariable<int> video_mode("video_mode",
                                "video mode\n"
                                "-1 is video_width x video_height\n"
                                "0 is 640x360\n"
                                "1 is 960x540\n"
                                "2 is 1024x576\n"
                                "3 is 1280x720\n"
                                "4 is 1366x768\n"
                                "5 is 1600x900\n"
                                "6 is 1920x1080\n"
                                "7 is 2560x1440\n"
                                "8 is 640x400\n"
                                "9 is 960x600\n"
                                "10 is 1024x640\n"
                                "11 is 1280x800\n"
                                "12 is 1440x900\n"
                                "13 is 1680x1050\n"
                                "14 is 1920x1200\n"
                                "15 is 2560x1600\n"
                                "16 is 640x480\n"
                                "17 is 800x600\n"
                                "18 is 1024x768\n"
                                "19 is 1280x960\n"
                                "20 is 1280x1024\n"
                                "21 is 1600x1200\n"
                                "22 is 2048x1536",
                                1, 3, -1, 22);
// The value is used directly as an index into MULTISAMPLE_FLAGS, so the range 0 to 4 has to match
// that table's five entries.
ConsoleVariable<int> video_multisample("video_multisample",
                                       "video multisample mode\n"
                                       "0 is no AA\n"
                                       "1 is 2x AA\n"
                                       "2 is 4x AA\n"
                                       "3 is 8x AA\n"
                                       "4 is 16x AA",
                                       1, 0, 0, 4);
ConsoleVariableBool video_renderable("video_renderable",
                                     "video renderable toggle\n"
                                     "0 is non-renderable window\n"
                                     "1 is renderable window",
                                     1, 0);
ConsoleVariableBool video_resizable("video_resizable",
                                    "video resizable toggle\n"
                                    "0 is non-resizable mode\n"
                                    "1 is resizable mode",
                                    1, 0);
// One variable holds three exclusive states: 1 and 2 each select a window flag of their own in
// requestedFlags, and 0 adds neither.
ConsoleVariable<int> video_fullscreen("video_fullscreen",
                                      "video fullscreen toggle\n"
                                      "0 is windowed mode\n"
                                      "1 is fillscreen mode\n"
                                      "2 is fillwindow mode",
                                      1, 0, 0, 2);
ConsoleVariableBool video_vsync("video_vsync",
                                "vertical sync toggle\n"
                                "0 is not to wait vertical sync\n"
                                "1 is to wait vertical sync",
                                1, 0);
// Width and height are read by requestedSize only while video_mode is -1. Zero means that the size
// is not given, and FALLBACK_SIZE fills it in.
ConsoleVariable<int> video_width("video_width", "window width", 1, 0, 0, 10000);
ConsoleVariable<int> video_height("video_height", "window height", 1, 0, 0, 10000);
ConsoleVariable<int> video_refresh("video_refresh", "video refresh rate", 1, 0, 0, 200);
ConsoleVariable<float> video_gamma("video_gamma", "gamma-correction value", 1, 1.0f, 0.5f, 3.5f);

struct VideoSize {
    int width;
    int height;
};

// The position in this table is the video_mode number, so entries must keep the order of the help
// text. There are 23 entries, 0 to 22, which is where the variable's upper bound comes from. A new
// mode needs an entry here, a line in the help text and a higher bound.
const VideoSize VIDEO_MODES[] = {
    {640, 360},   {960, 540},   {1024, 576},  {1280, 720},  {1366, 768},  {1600, 900},
    {1920, 1080}, {2560, 1440}, {640, 400},   {960, 600},   {1024, 640},  {1280, 800},
    {1440, 900},  {1680, 1050}, {1920, 1200}, {2560, 1600}, {640, 480},   {800, 600},
    {1024, 768},  {1280, 960},  {1280, 1024}, {1600, 1200}, {2048, 1536},
};
constexpr int NUM_VIDEO_MODES = sizeof(VIDEO_MODES) / sizeof(VIDEO_MODES[0]);

// The window flag of each video_multisample value.
const int MULTISAMPLE_FLAGS[] = {0, App::VIDEO_MULTISAMPLE_2, App::VIDEO_MULTISAMPLE_4,
                                 App::VIDEO_MULTISAMPLE_8, App::VIDEO_MULTISAMPLE_16};

// Serves two purposes: it fills in a missing custom width or height, and it is the last size
// video_restart tries.
constexpr VideoSize FALLBACK_SIZE = {1280, 720};

// The picture beside a saved state.
constexpr int STATE_PICTURE_SIZE = 512;
constexpr float STATE_PICTURE_QUALITY = 0.85f;

VideoSize requestedSize() {
    // The index is not checked here: the lookup relies on the variable's own range, whose top is
    // the last table entry. Only -1 goes on to the custom size.
    if (*video_mode.get() >= 0)
        return VIDEO_MODES[*video_mode.get()];
    int width = *video_width.get();
    int height = *video_height.get();
    // Each dimension falls back on its own, so a width of 0 with a height of 900 asks for 1280 x
    // 900, not for the whole fallback size.
    return {width < 1 ? FALLBACK_SIZE.width : width, height < 1 ? FALLBACK_SIZE.height : height};
}

int requestedFlags() {
    int flags = App::VIDEO_DEFAULT;
    if (*video_resizable.get())
        flags |= App::VIDEO_RESIZABLE;
    if (*video_fullscreen.get() == 1)
        flags |= App::VIDEO_FULLSCREEN;
    if (*video_fullscreen.get() == 2)
        flags |= App::VIDEO_FULLWINDOW;
    if (*video_renderable.get())
        flags |= App::VIDEO_RENDERABLE;
    // Value 0 adds no bits because its table entry is 0; value 2 adds the 4x flag.
    flags |= MULTISAMPLE_FLAGS[*video_multisample.get()];
    if (*video_vsync.get())
        flags |= App::VIDEO_VSYNC;
    return flags;
}

// What the window got goes back into the variables.
void storeVideoMode(App *app) {
    // A window size that is in no table entry leaves the variable at -1, the custom mode. A window
    // of 1280 x 720 ends with 3.
    video_mode.set(-1);
    for (int i = NUM_VIDEO_MODES - 1; i >= 0; i--) {
        if (VIDEO_MODES[i].width == app->getWidth() && VIDEO_MODES[i].height == app->getHeight()) {
            video_mode.set(i);
            break;
        }
    }
    int flags = app->getFlags();
    // The search runs from the highest sample count down and ends at 0 without testing a flag:
    // entry 0 is no bits at all, so the bit test could not succeed for it.
    for (int i = 4; i >= 0; i--) {
        if (i == 0 || (flags & MULTISAMPLE_FLAGS[i])) {
            video_multisample.set(i);
            break;
        }
    }
    video_fullscreen.set((flags & App::VIDEO_FULLSCREEN) ? 1 : (flags & App::VIDEO_FULLWINDOW) ? 2 : 0);
}

// argc counts the command name too, so argument 1 exists only from argc 2 on. The result points
// into argv or is the given default; nothing is copied. With argc 1, argument 1 of state_save
// comes out as "quicksave".
const char *argument(int argc, char **argv, int num, const char *otherwise) {
    return argc > num ? argv[num] : otherwise;
}

} // namespace

/* A grab asked before the first frame is taken at that frame's swap, after the loop has
 * checked whether to run: a quit that follows it waits for the swap, so that
 * "video_grab && quit" as the initial command saves the picture.
 */
void Engine::quit() {
    if (grab_pending)
        quit_pending = 1;
    else
        engine_globals.app->quit();
}

/* When the requested mode fails, a mode without a refresh rate and then the plain 1280 x 720
 * window are tried; a window that gets no mode at all is fatal.
 */
void Engine::video_restart(int argc, char **argv) {
    // All arguments are checked before anything changes, so one unknown word leaves both the mode
    // and the gamma as they were.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "mode") != 0 && strcmp(argv[i], "gamma") != 0) {
            Log::warning("Available arguments are: mode, gamma\n");
            return;
        }
    }
    App *app = engine_globals.app;
    if (argc < 2 || strcmp(argv[1], "mode") == 0) {
        VideoSize size = requestedSize();
        int flags = requestedFlags();
        // The frame counter is stopped for the whole change, retries and error dialog included,
        // and started again only after the variables are stored.
        app->stopFps();
        if (!app->setVideoMode(size.width, size.height, flags, *video_refresh.get())) {
            Log::error("Engine::video_restart(): can't set %s video mode\n",
                       app->getVideoModeName());
            dialogError("Can't set video mode");
            int done = 0;
            // Trying again without a refresh rate makes sense only if one was asked for; with 0 it
            // would repeat the call that just failed. The variable is cleared too, so the next
            // restart does not ask for the same rate again. For example, 1920 x 1080 at 75 is
            // followed by 1920 x 1080 at 0 with the same flags, and then by the fallback window.
            if (*video_refresh.get() != 0) {
                video_refresh.set(0);
                done = app->setVideoMode(size.width, size.height, flags, 0);
            }
            // done is still 0 if the second attempt failed or was skipped. This last attempt also
            // drops the requested flags, so fullscreen or multisampling cannot be what makes it
            // fail.
            if (!done &&
                !app->setVideoMode(FALLBACK_SIZE.width, FALLBACK_SIZE.height, App::VIDEO_DEFAULT, 0))
                Log::fatal("Engine::video_restart(): can't set %s video mode\n",
                           app->getVideoModeName());
        }
        // Runs after a fallback as well, so a request for mode 6 that ended in the 1280 x 720
        // window is stored as mode 3.
        storeVideoMode(app);
        app->startFps();
    }
    // Without arguments this follows the mode change, so the gamma is applied to the mode just
    // set. A gamma failure is only logged and leaves the mode in place.
    if (argc < 2 || strcmp(argv[1], "gamma") == 0) {
        video_gamma.set(*video_gamma.get());
        if (!app->setGamma(*video_gamma.get()))
            Log::error("Engine::video_restart(): can't set gamma value\n");
    }
}

// The system script's diagnostic texts: to the file named, or to the console.
void Engine::system_analyze(int argc, char **argv) {
    engine_globals.interpreter->getAnalyze(argument(argc, argv, 1, nullptr));
}

void Engine::system_disassemble(int argc, char **argv) {
    engine_globals.interpreter->getDisassemble(argument(argc, argv, 1, nullptr));
}

void Engine::system_memory_usage(int argc, char **argv) {
    engine_globals.interpreter->getMemoryUsage(argument(argc, argv, 1, nullptr));
}

/* A state is the loaded world's state in the file save path + "save/" + name + ".save", with a
 * picture of the screen beside it. Names come from the console: one that would leave the save
 * folder is refused.
 */
StringStack<256> Engine::state_path(const char *caller, const char *name) {
    if (!StateFile::isName(name)) {
        // The empty path is the sign of refusal: both callers test for it and stop before opening
        // a file. The caller's name is used for the log text alone, which is why restore_state
        // passes the name of the console command.
        Log::error("Engine::%s(): bad state name \"%s\"\n", caller, name);
        return StringStack<256>();
    }
    return save_path + "save/" + name + ".save";
}

void Engine::state_save(int argc, char **argv) {
    World *world = engine_globals.world;
    // Without a loaded world there is nothing to write, so the command ends with a warning before
    // the pause, the folder or an error dialog comes into play.
    if (!world->isLoaded()) {
        Log::warning("Engine::state_save(): world is not loaded\n");
        return;
    }
    // The pause lasts as long as this object, so it covers the save, the dialogs and the picture,
    // and every return below ends it.
    FramePause pause;
    // The folder must exist before the file in it can be created. The result is not looked at
    // here.
    Dir::mkdir((save_path + "save/").get());
    const char *name = argument(argc, argv, 1, "quicksave");
    StringStack<256> path = state_path("state_save", name);
    if (path.empty()) {
        dialogError("Can't save state");
        return;
    }
    StateFile file;
    // The lambda holds references to local variables of this function, so it may be used only
    // while file.save runs.
    auto save = [&](Stream *stream) { return world->saveState(stream, path.get()); };
    // Each failure logs its own message, shows the same dialog and returns, so the picture below
    // is written only for a state that was saved.
    switch (file.save(path.get(), save)) {
    case StateFile::DONE:
        break;
    case StateFile::CANT_CREATE:
        Log::error("Engine::state_save(): can't create \"%s\" file\n", path.get());
        dialogError("Can't save state");
        return;
    case StateFile::CANT_WRITE:
        Log::error("Engine::state_save(): can't save \"%s\" world state\n", world->getName());
        dialogError("Can't save state");
        return;
    default:
        Log::error("Engine::state_save(): can't open \"%s\" file\n", path.get());
        dialogError("Can't save state");
        return;
    }
    // The word is recognised only as the second argument, so a name has to come before it:
    // "state_save quicksave noscreenshot". Given alone, "noscreenshot" is taken as the name of the
    // state.
    if (argc < 3 || strcmp(argv[2], "noscreenshot") != 0)
        save_state_picture(name);
}

// The name is not checked here; state_save calls this only after state_path has accepted the same
// name.
void Engine::save_state_picture(const char *name) {
    Image image;
    engine_globals.render->grabScreen(image);
    // The picture is always square, whatever the shape of the screen: a 1280 x 720 grab becomes
    // 512 x 512, so its proportions change.
    image.resize(STATE_PICTURE_SIZE, STATE_PICTURE_SIZE);
    image.save((save_path + "save/" + name + ".png").get(), STATE_PICTURE_QUALITY);
}

/* While the state is read the mouse is free for the dialogs; after a failure the mouse settings
 * come back, after a success the restored world decides them.
 */
void Engine::state_restore(int argc, char **argv) {
    FramePause pause;
    // Created before the restore begins, because the settings to return to after a failure are
    // those from before it.
    MouseSettings mouse;
    if (restore_state(argument(argc, argv, 1, "quicksave"))) {
        // Only the flag is set here. A failed restore leaves it untouched.
        restore_pending = 1;
        return;
    }
    // The dialog comes before the mouse settings are put back, so the mouse is still free while it
    // is shown.
    dialogError("Can't restore state");
    mouse.restore();
}

// Returns 1 only for a complete restore. Each failure logs its own reason and gives 0; the dialog
// is left to state_restore, so the user sees one dialog whichever reason it was.
int Engine::restore_state(const char *name) {
    StringStack<256> path = state_path("state_restore", name);
    if (path.empty())
        return 0;
    World *world = engine_globals.world;
    StateFile file;
    auto restore = [&](Stream *stream) { return world->restoreState(stream, path.get()); };
    switch (file.restore(path.get(), restore)) {
    case StateFile::DONE:
        return 1;
    case StateFile::CANT_OPEN:
        Log::error("Engine::state_restore(): can't open \"%s\" file\n", path.get());
        return 0;
    case StateFile::CRC_ERROR:
        Log::error("Engine::state_restore(): CRC error in \"%s\" file\n", path.get());
        return 0;
    case StateFile::BAD_VERSION:
        Log::error("Engine::state_restore(): bad version \"%s\" in \"%s\" file\n",
                   file.getVersion(), path.get());
        return 0;
    default:
        Log::error("Engine::state_restore(): can't restore world state from \"%s\" file\n",
                   path.get());
        return 0;
    }
}

void Engine::config_load(int argc, char **argv) {
    Config *config = engine_globals.config;
    StringStack<256> path(argument(argc, argv, 1, config->getPath()));
    // If the file cannot be loaded the command stops here, and the console does not take settings
    // from the config.
    if (!config->load(path.get())) {
        Log::error("Engine::config_load(): can't load \"%s\" config\n", path.get());
        return;
    }
    engine_globals.console->load_config();
}

void Engine::config_save(int argc, char **argv) {
    Config *config = engine_globals.config;
    StringStack<256> path(argument(argc, argv, 1, config->getPath()));
    // The console puts its settings into the config first; in the opposite order the file would be
    // written without them.
    engine_globals.console->save_config();
    if (!config->save(path.get()))
        Log::error("Engine::config_save(): can't save \"%s\" config\n", path.get());
}

void Engine::memory_info() {
    Memory::info();
}

void Engine::memory_dump() {
    Memory::dump();
}

void Engine::memory_save(int argc, char **argv) {
    App *app = engine_globals.app;
    app->stopFps();
    StringStack<256> base = app_path + argument(argc, argv, 1, "dump");
    // Each heap pool goes into a file of its own, numbered from 0. Without an argument, two pools
    // give dump_0.dump and dump_1.dump under the application path. A pool whose file cannot be
    // opened is skipped, and the remaining ones are still written.
    for (int i = 0; i < Memory::getNumHeapPools(); i++) {
        File file;
        if (!file.open(String::format("%s_%d.dump", base.get(), i).get(), "wb"))
            continue;
        file.write(Memory::getHeapPoolData(i), 1, Memory::getHeapPoolSize(i));
        file.close();
    }
    app->startFps();
}
