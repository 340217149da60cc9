// The engine's frame: update, render and swap, the device-lost handler, input gating and
// screenshots.

#include "engine/Engine.h"

#include "corelib/CPUExt.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Dir.h"
#include "corelib/Interrupt.h"
#include "corelib/Memory.h"
#include "corelib/Timer.h"
#include "platform/App.h"
#include "engine/Console.h"
#include "engine/EnginePlugins.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "engine/Profiler.h"
#include "engine/Splash.h"
#include "pathfind/PathFind.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsConsoleVariables.h"
#include "physics/collision/Joint.h"
#include "players/ControlsApp.h"
#include "engine/seams/RenderSeams.h"
#include "editor/Editor.h"
#include "engine/World.h"
#include "world/MaterialManager.h"
#include "world/WorldManager.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "render/core/Render.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"

#include <atomic>

// The render host reads the mode for the visualizer's depth test.
ConsoleVariable<int> show_visualizer("show_visualizer",
                                     "show visualizer geometry\n"
                                     "0 is not to show visualizer\n"
                                     "1 is to show visualizer with depth test\n"
                                     "2 is to show visualizer without depth test\n",
                                     1, 0, 0, 2);

namespace {

// The value indexes EXTENSIONS directly in freeScreenshotName, so the numbers listed here, the
// upper limit and the order of that array have to stay in step.
ConsoleVariable<int> video_extension("video_extension",
                                     "screenshots extension\n"
                                     "0 is tga\n"
                                     "1 is dds\n"
                                     "2 is png\n"
                                     "3 is jpg",
                                     1, 0, 0, 3);
ConsoleVariableBool show_fps("show_fps",
                             "show FPS counter\n"
                             "0 is not to show FPS counter\n"
                             "1 is to show FPS counter",
                             1, 1);
ConsoleVariableBool show_messages("show_messages",
                                  "show system messages\n"
                                  "0 is not to show messages\n"
                                  "1 is to show messages",
                                  1, 0);
// do_update enables the profiler for any mode but 0 and its graphs for any mode but 1. The general
// values of report_statistics appear in every enabled mode; modes 2 to 5 each add a group of their
// own after them.
ConsoleVariable<int> show_profiler("show_profiler",
                                   "show profiler\n"
                                   "0 is not to show profiler\n"
                                   "1 is to show generic profiler\n"
                                   "2 is to show render profiler\n"
                                   "3 is to show physics profiler\n"
                                   "4 is to show world profiler\n"
                                   "5 is to show sound and pathfinding profiler\n",
                                   1, 0, 0, 5);

// freeScreenshotName tests a number against all of these and then picks one entry by
// video_extension, so a new format needs an entry here and a wider range there.
const char *const EXTENSIONS[] = {".tga", ".dds", ".png", ".jpg"};

// The colours of the frame's sections and of its timed statistics in the profiler's graphs.
const vec4 PROFILER_TOTAL(1.0f, 1.0f, 0.0f, 1.0f);
const vec4 PROFILER_UPDATE(0.0f, 1.0f, 0.0f, 1.0f);
const vec4 PROFILER_RENDER(1.0f, 0.0f, 0.0f, 1.0f);
const vec4 PROFILER_INTERFACE(1.0f, 0.0f, 1.0f, 1.0f);
const vec4 PROFILER_PHYSICS(0.0f, 1.0f, 1.0f, 1.0f);
const vec4 PROFILER_PRESENT(0.0f, 0.0f, 1.0f, 1.0f);

// The frame number restarts at 0 after this value.
constexpr int FRAME_MAX_FRAME = 0x3fffffff;

// Screenshots without a name are numbered from 0 to this value.
constexpr int MAX_SCREENSHOTS = 65535;

constexpr float SCREENSHOT_QUALITY = 0.85f;

// Settings of other subsystems that the frame reads when they exist: 0 until then.
int consoleInt(const char *name) {
    // The name is looked up on every call, so a variable registered later is picked up without
    // further wiring. The isVariable test keeps getInt from being asked for an unknown name.
    Console *console = engine_globals.console;
    return console && console->isVariable(name) ? console->getInt(name) : 0;
}

int isSplashShown() {
    return engine_globals.splash && engine_globals.splash->isEnabled();
}

// Input reaches the engine only while no splash is shown; keys equal to the console's key
// never reach the controls or the GUI.
int isKeyForEngine(unsigned int key) {
    // While no console_key variable is registered, consoleInt gives 0, so the only key held back
    // then is code 0.
    return !isSplashShown() && int(key) != consoleInt("console_key");
}

int physicsInBackground() {
    // The same test is made three times in a frame: do_update starts the background step, render
    // does the step in place when the test fails, and swap waits for it. The three rely on getting
    // the same answer within one frame.
    return engine_globals.physics->hasWorker() && getPhysicsThreaded() != 0;
}

int pathfindInBackground() {
    // Only the value 1 counts here, where physics accepts any non-zero setting. An unregistered
    // variable reads as 0 and leaves path finding to render.
    return engine_globals.pathfind->hasWorker() && consoleInt("pathfind_threaded") == 1;
}

// The App is given plain functions without an object, so each of these finds its target through
// engine_globals when it is called.
void onDestroy() {
    engine_globals.engine->destroy();
}

void onUpdate() {
    engine_globals.engine->do_update();
}

void onRender() {
    engine_globals.engine->render();
}

void onSwap() {
    engine_globals.engine->swap();
}

void onButtonPress(int button) {
    if (!isSplashShown())
        engine_globals.controls->buttonPress(button);
}

void onButtonRelease(int button) {
    if (!isSplashShown())
        engine_globals.controls->buttonRelease(button);
}

// The controls ask the GUI which keys it uses; typed characters go to the GUI.
void onKeyPress(unsigned int key) {
    if (isKeyForEngine(key))
        engine_globals.controls->keyPress(key);
}

void onKeyRelease(unsigned int key) {
    if (isKeyForEngine(key))
        engine_globals.controls->keyRelease(key);
}

void onKeyPressUnicode(unsigned int key) {
    if (isKeyForEngine(key))
        engine_globals.gui->keyPress(key);
}

} // namespace

void Engine::install_callbacks() {
    // Control goes round in a circle: main calls the App's runUpdate, runRender and runSwap, and
    // the App comes back through these functions to do_update, render and swap. An application
    // with a loop of its own enters by the same App calls.
    App::setDestroyFunc(onDestroy);
    App::setUpdateFunc(onUpdate);
    App::setRenderFunc(onRender);
    App::setSwapFunc(onSwap);
    App::setButtonPressFunc(onButtonPress);
    App::setButtonReleaseFunc(onButtonRelease);
    App::setKeyPressFunc(onKeyPress);
    App::setKeyReleaseFunc(onKeyRelease);
    App::setKeyPressUnicodeFunc(onKeyPressUnicode);
}

// Ctrl+C and SIGTERM end the loop as the "quit" command does, once the frame is whole, so the
// shutdown that follows runs in full; a second one ends the process (Interrupt).
int Engine::main() {
    App *app = engine_globals.app;
    Interrupt::catchSignals();
    int done;
    // isDone is looked at only between frames, so a quit raised in the middle of one still lets
    // its update, render and swap finish.
    while ((done = app->isDone()) == 0) {
        app->runUpdate();
        app->runRender();
        app->runSwap();
        if (Interrupt::isRequested())
            quit();
    }
    Interrupt::releaseSignals();
    return done;
}

void Engine::destroy() {
    App *app = engine_globals.app;
    // The release is bracketed by stopFps and startFps, as the grab in save_screenshot is, to keep
    // such long work out of the measured frame time.
    app->stopFps();
    engine_globals.gui->destroy(1);
    engine_globals.render->releaseResources();
    engine_globals.render_manager->deviceLost();
    engine_globals.material_manager->destroyShaders();
    engine_globals.plugins->destroy();
    app->startFps();
    // The other half of the work is in render, which sees this flag at the next frame it draws and
    // clears it afterwards.
    restore_pending = 1;
}

void Engine::do_update() {
    // While the splash is shown the frame number and times stand still and no script runs. render
    // returns in the same way, and swap then only deals with a waiting quit.
    if (isSplashShown())
        return;
    App *app = engine_globals.app;
    // swap subtracts this from the clock and multiplies by 1e-6 to give the game seconds, so the
    // timer counts microseconds: a difference of 16000 is passed on as 0.016.
    update_time = double(Timer::getTime());
    // The file-system thread stamps its files with the frame number while this advances it.
    std::atomic_ref<int> frame(engine_globals.frame);
    // A separate load and store, not an atomic increment, is enough as long as this is the only
    // writer; the atomic access is for the readers in other threads.
    int next = frame.load(std::memory_order_relaxed) + 1;
    // From 0x3ffffffe the number goes to 0x3fffffff, and the update after that stores 0, so it
    // never turns negative.
    frame.store(next > FRAME_MAX_FRAME ? 0 : next, std::memory_order_relaxed);
    // The times are copied before anything below is updated, so everything that reads them from
    // engine_globals during this frame works with the same values.
    engine_globals.fps = app->getFps();
    engine_globals.ifps = app->getIFps();
    engine_globals.ftime = app->getFTime();

    engine_globals.visualizer->setEnabled(*show_visualizer.get() != 0);
    Profiler *profiler = engine_globals.profiler;
    profiler->setEnabled(*show_profiler.get() != 0);
    profiler->setGraphs(*show_profiler.get() != 1);

    // This section stays open when do_update returns. The last profiler->end() in swap closes it,
    // so the Update, Render and Interface sections opened in between must each be closed before
    // that.
    profiler->begin("Total: ", &PROFILER_TOTAL);
    engine_globals.console->update();
    engine_globals.render->beginFrame();
    engine_globals.plugins->update();

    profiler->begin("Update: ", &PROFILER_UPDATE);
    engine_globals.world_manager->update();
    engine_globals.sound_manager->update();
    engine_globals.render_manager->update();
    engine_globals.controls->update();
    engine_globals.game->update();
    engine_globals.render->update();
    engine_globals.editor->update();
    // This has to follow game->update(), whose frame time and clock it reads, and precede the
    // script's update, so that expressions run from there see this frame's time.
    engine_globals.expression->update();

    EngineInterpreter *script = engine_globals.interpreter;
    int updated = script->runFunction("update", 1) != 0;
    // The call stands to the left of the &&, so callbacks and waits run even when an earlier step
    // gave 0. With the operands swapped, one failing update would also stop every callback and
    // wait of the frame. The error below is logged once, whichever of the three failed.
    updated = script->runCallbacks() != 0 && updated;
    updated = script->runWaits() != 0 && updated;
    if (!updated)
        Log::error("Engine::do_update(): system update function return 0\n");
    updateError();

    // The GUI, the ambient sounds and the world come after the system script, so what the script
    // changed in this frame already counts for them.
    engine_globals.gui->update(engine_globals.ifps);
    engine_globals.sound->updateAmbientSources(engine_globals.ftime);
    engine_globals.world->update();
    engine_globals.editor->render();
    // The script's render function belongs to the update phase: it runs after the world has been
    // updated and before Engine::render draws anything.
    if (script->runFunction("render", 0) == 0)
        Log::error("Engine::do_update(): system render function return 0\n");
    profiler->end();
    engine_globals.plugins->render();

    // The workers are started last, when scripts, world and plug-ins have finished their part of
    // the update. They then run alongside the drawing in render, until swap waits for them.
    if (physicsInBackground())
        engine_globals.physics->runAsync();
    if (pathfindInBackground())
        engine_globals.pathfind->runAsync();
}

void Engine::render() {
    if (isSplashShown())
        return;
    App *app = engine_globals.app;
    // The size is asked for anew in each frame, so a resized window is followed by the next one
    // drawn.
    engine_globals.render->getState()->setViewport(0, 0, app->getWidth(), app->getHeight());
    Profiler *profiler = engine_globals.profiler;
    profiler->begin("Render: ", &PROFILER_RENDER);
    // Both are read before the restore branch changes them, so the user's mouse state can be put
    // back once the world is drawn.
    int grab = app->getMouseGrab();
    int show = app->getMouseShow();
    if (restore_pending) {
        app->stopFps();
        app->setMouseGrab(0);
        app->setMouseShow(1);
    }
    engine_globals.sound->renderWorld(0);
    engine_globals.render->renderWorld();
    if (restore_pending) {
        engine_globals.render_manager->purge();
        app->setMouseGrab(grab);
        app->setMouseShow(show);
        app->startFps();
        // Cleared only after the world has been drawn, so the stopped clock and the freed mouse
        // last for one drawn frame after destroy and no longer.
        restore_pending = 0;
    }
    profiler->end();
    // Without a worker, or with threading switched off, the step is done here on the calling
    // thread. Either way it is finished before swap calls flush.
    if (!physicsInBackground())
        engine_globals.physics->update();
    if (!pathfindInBackground())
        engine_globals.pathfind->update();

    // This call stands between the Render and the Interface section, so the time plug-ins spend on
    // their GUI is counted in neither of them, only in the total.
    engine_globals.plugins->gui();
    profiler->begin("Interface: ", &PROFILER_INTERFACE);
    Gui *gui = engine_globals.gui;
    gui->beginFrame(app->getWidth(), app->getHeight());
    if (*show_messages.get())
        draw_messages();
    // With its mouse disabled the GUI is told of position 0, 0 and no buttons instead of being
    // left with the last state, so a button that was held does not stay pressed for it.
    if (gui->isMouseEnabled())
        gui->setMouse(app->getMouseX(), app->getMouseY(), app->getMouseButton(),
                      !app->getMouseShow());
    else
        gui->setMouse(0, 0, 0, 0);
    gui->render();
    gui->endFrame();
    profiler->end();
}

// The messages fade by the frame time; drawing them is the GUI's, which has no text yet.
void Engine::draw_messages() {
    updateMessages(engine_globals.ifps);
}

void Engine::swap() {
    // do_update opened no profiler section and render drew nothing for such a frame, so there is
    // nothing here to close, wait for or present.
    if (isSplashShown()) {
        drop_grab_for_quit();
        return;
    }
    // The picture is taken before endFrame, while the drawn frame can still be read, and before
    // finish_quit, so that a quit waiting for the picture cannot overtake it.
    if (grab_pending)
        save_screenshot();
    finish_quit();
    engine_globals.plugins->swap();
    // The wait must come before flush, which would otherwise meet a step still running on the
    // worker. flush itself runs in both modes.
    if (physicsInBackground())
        engine_globals.physics->wait();
    engine_globals.physics->flush();
    if (pathfindInBackground())
        engine_globals.pathfind->wait();
    engine_globals.render->endFrame();
    frame_work_time = engine_globals.profiler->end();
    engine_globals.game->swap((double(Timer::getTime()) - update_time) * 1e-6);
    // The main thread stays here until isBusy gives 0, so the next update cannot begin before
    // that.
    while (CPUExt::isBusy())
        Timer::usleep(0);
    if (engine_globals.profiler->isEnabled())
        report_statistics();
}

// The statistics of the frame for the profiler.
void Engine::report_statistics() {
    Profiler *profiler = engine_globals.profiler;
    const float graph = 50.0f;
    // Turns bytes into the MB shown: 52428800 bytes become 50.
    const float mebibyte = 1.0f / 1048576.0f;
    // What is left of the frame after the measured work, in milliseconds: an ifps of 0.02 is 20
    // ms, and with 12 ms of work 8 remain. Work longer than ifps makes this negative, and it is
    // then shown as 0.
    float present = engine_globals.ifps * 1000.0f - frame_work_time;
    profiler->setValue("Physics: ", "ms", engine_globals.physics->getTotalTime() * 1000.0f,
                       graph, &PROFILER_PHYSICS);
    profiler->setValue("Present: ", "ms", present < 0.0f ? 0.0f : present, graph,
                       &PROFILER_PRESENT);
    // Going through unsigned keeps the figure from coming out negative: 3221225472 bytes are shown
    // as 3072 MB.
    profiler->setValue("Heap: ", "MB", float(unsigned(Memory::getHeapUsage())) * mebibyte, 0.0f);
    profiler->setValue("Memory: ", "MB", float(unsigned(Memory::getMemoryUsage())) * mebibyte,
                       0.0f);
    profiler->setValue("Allocations: ", nullptr, float(Memory::getNumFrameAllocations()), 0.0f);
    RenderManager *render_manager = engine_globals.render_manager;
    profiler->setValue("Meshes: ", "MB",
                       float(unsigned(render_manager->getMeshesMemory())) * mebibyte, 0.0f);
    profiler->setValue("Textures: ", "MB",
                       float(unsigned(render_manager->getTexturesMemory())) * mebibyte, 0.0f);
    profiler->setValue("Samples: ", "MB",
                       float(unsigned(engine_globals.sound_manager->getMemoryUsage())) * mebibyte,
                       0.0f);
    if (*show_profiler.get() == 2)
        report_render_statistics();
    if (*show_profiler.get() == 3)
        report_physics_statistics();
    if (*show_profiler.get() == 4) {
        profiler->setValue("WNodes: ", nullptr, float(Node::getNumNodes()), 0.0f);
        profiler->setValue("WBodies: ", nullptr, float(Body::getNumBodies()), 0.0f);
        profiler->setValue("WJoints: ", nullptr, float(Joint::getNumJoints()), 0.0f);
    }
    if (*show_profiler.get() == 5) {
        profiler->setValue("Sound: ", "ms", engine_globals.sound->getRenderTime() * 1000.0f, graph);
        profiler->setValue("PathFind: ", "ms", engine_globals.pathfind->getTime() * 1000.0f,
                           graph);
    }
}

namespace {

// A label with a pointer to a const getter of Render. report_render_statistics walks the table
// below in order, so another counter with an int result needs only a new row there.
struct EngineRenderStatistic {
    const char *label;
    int (Render::*get)() const;
};

const EngineRenderStatistic ENGINE_RENDER_STATISTICS[] = {
    {"RLights: ", &Render::getNumLights},         {"RShadows: ", &Render::getNumShadows},
    {"RReflections: ", &Render::getNumReflections}, {"RProcedurals: ", &Render::getNumProcedurals},
    {"RShaders: ", &Render::getNumShaders},       {"RMaterials: ", &Render::getNumMaterials},
    {"RTriangles: ", &Render::getNumTriangles},   {"RPrimitives: ", &Render::getNumPrimitives},
    {"RSurfaces: ", &Render::getNumSurfaces},     {"RDecals: ", &Render::getNumDecals},
    {"RDips: ", &Render::getNumDips},
};

} // namespace

// The physics profiler: the islands of the last step and the smoothed times of its phases.
void Engine::report_physics_statistics() {
    Profiler *profiler = engine_globals.profiler;
    // swap has already waited for the worker and flushed by the time this runs, so no background
    // step changes these numbers while they are read.
    const Physics *physics = engine_globals.physics;
    const float graph = 50.0f;
    profiler->setValue("PIslands: ", nullptr, float(physics->getNumIslands()), 0.0f);
    profiler->setValue("PBodies: ", nullptr, float(physics->getNumIslandBodies()), 0.0f);
    profiler->setValue("PJoints: ", nullptr, float(physics->getNumIslandJoints()), 0.0f);
    profiler->setValue("PContacts: ", nullptr, float(physics->getNumIslandContacts()), 0.0f);
    // The getters are called once, as the array is built. The loop then turns seconds into
    // milliseconds, so 0.0025 is shown as 2.5.
    const struct {
        const char *label;
        float seconds;
    } times[] = {
        {"PBroad: ", physics->getBroadTime()},
        {"PNarrow: ", physics->getNarrowTime()},
        {"PUpdate: ", physics->getUpdateTime()},
        {"PResponse: ", physics->getResponseTime()},
        {"PIntegrate: ", physics->getIntegrateTime()},
        {"PSimulation: ", physics->getSimulationTime()},
    };
    for (const auto &time : times)
        profiler->setValue(time.label, "ms", time.seconds * 1000.0f, graph);
}

// The render profiler: what the render drew in this frame, and the rates it draws at.
void Engine::report_render_statistics() {
    Profiler *profiler = engine_globals.profiler;
    const Render *render = engine_globals.render;
    for (const EngineRenderStatistic &statistic : ENGINE_RENDER_STATISTICS)
        profiler->setValue(statistic.label, nullptr, (render->*statistic.get)(), 0);
    // The rates are this frame's counts times the frame rate, triangles in millions and the other
    // two in thousands: at 60 frames a second, 200000 triangles give 12 and 1500 surfaces give 90.
    float fps = engine_globals.fps;
    profiler->setValue("RMTris/sec: ", nullptr, float(render->getNumTriangles()) * fps * 1e-6f,
                       0.0f);
    profiler->setValue("RKSurf/sec: ", nullptr, float(render->getNumSurfaces()) * fps * 1e-3f,
                       0.0f);
    profiler->setValue("RKDips/sec: ", nullptr, float(render->getNumDips()) * fps * 1e-3f, 0.0f);
}

namespace {

/* An unnamed screenshot takes the first number whose file exists in none of the four formats,
 * so pictures of earlier runs are never overwritten whatever format they were saved in. Empty
 * when every number is taken.
 */
StringStack<256> freeScreenshotName(const StringStack<256> &folder) {
    // The search starts from 0 each time and takes the first gap, so a deleted number is used
    // again even when higher ones exist. With 00000.png and 00001.jpg on disk and video_extension
    // 2, the numbers 0 and 1 are taken and the result is 00002.png.
    for (int num = 0; num <= MAX_SCREENSHOTS; num++) {
        StringStack<256> base = folder + String::format("%05d", num);
        int taken = 0;
        for (const char *extension : EXTENSIONS)
            taken |= Dir::isFile((base + extension).get());
        if (!taken)
            return base + EXTENSIONS[*video_extension.get()];
    }
    return StringStack<256>();
}

} // namespace

void Engine::save_screenshot() {
    App *app = engine_globals.app;
    app->stopFps();
    Image image;
    engine_globals.render->grabScreen(image);
    // The parts are joined without a separator, so save_path has to end with one.
    StringStack<256> folder = save_path + "screenshots/";
    Dir::mkdir(folder.get());
    // A name given to video_grab is used as it stands: no extension is added, and no check is made
    // for a file of that name.
    StringStack<256> name = grab_name.empty() ? freeScreenshotName(folder) : folder + grab_name;
    // Cleared once name holds the full path; otherwise the next grab without a name would write to
    // this one again.
    grab_name.clear();
    if (name.empty()) {
        Log::error("Engine::save_screenshot(): every screenshot name in \"%s\" is taken\n",
                   folder.get());
    } else {
        Log::message("Saving %s\n", name.get());
        image.save(name.get(), SCREENSHOT_QUALITY);
    }
    app->startFps();
    // Reached whether or not a name was free, so a grab that failed is not tried again in every
    // frame and does not hold up a waiting quit.
    grab_pending = 0;
}

// A quit that waits for a grab ends the loop once the grab is taken.
void Engine::finish_quit() {
    if (!quit_pending)
        return;
    // Taken back before the App is told, so one request leads to one quit call however many swaps
    // follow.
    quit_pending = 0;
    engine_globals.app->quit();
}

// The splash presents frames of its own and grabs nothing: a quit waiting for a grab must not
// wait for the splash to close, so the grab is given up, and said so.
void Engine::drop_grab_for_quit() {
    // Without a waiting quit the grab stays pending, and the first swap after the splash has
    // closed takes it.
    if (!quit_pending)
        return;
    Log::error("Engine::save_screenshot(): can't grab the screen while the splash is shown\n");
    grab_pending = 0;
    grab_name.clear();
    finish_quit();
}

// Only notes the request; the next swap that is not hidden by the splash takes the picture. A
// second command before then replaces the name and still gives one picture. argv[0] is the command
// itself, so the optional name is argv[1].
void Engine::video_grab(int argc, char **argv) {
    grab_pending = 1;
    grab_name = argc > 1 ? argv[1] : "";
}

// The OK and Cancel buttons of the message dialog take it off the GUI.
void Engine::close_dialog() {
    // Either may be missing: the dialog when none has been made, the GUI when it does not exist.
    // The dialog is only detached here, and the pointer keeps its value.
    if (dialog && engine_globals.gui)
        engine_globals.gui->removeChild(dialog);
}
