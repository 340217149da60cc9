// The engine in this process: what start-up, one frame, a lost device, input and shutdown ask
// of each subsystem, in order, as the subsystems' stand-ins record it, and the frame's work of
// the subsystems that are built. The null back ends are real: once the engine has started,
// tracing subclasses of its render object, GUI and manager, and of its sound system and sound
// manager, take the places of the engine's own, a handle registered with the render manager
// notes the loss of the device, and a playing ambient source's sample notes what the sound
// system asks of it, so that their calls join the trace.

#include "corelib/SystemInfo.h"
#include "Velorin/Engine.h"
#include "engine/EngineThreads.h"
#include "engine/Game.h"
#include "engine/Profiler.h"
#include "engine/Splash.h"
#include "editor/Editor.h"
#include "editor/EditorHost.h"
#include "engine/seams/SeamCalls.h"
#include "gui/Widget.h"
#include "image/Image.h"
#include "objects/ObjectVolumeBox.h"
#include "physics/Physics.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "players/ControlsApp.h"
#include "players/PlayerDummy.h"
#include "render/core/Material.h"
#include "render/core/NULLAppWindow.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLGui.h"
#include "render/core/NULLLayer.h"
#include "render/core/NULLRender.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderPtr.h"
#include "sound/AmbientSource.h"
#include "sound/NULLSound.h"
#include "sound/NULLSoundManager.h"
#include "tests/host/HostFolder.h"
#include "tests/host/NullEngineStart.h"
#include "world/PropertyManager.h"
#include "world/WorldManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FrameTracingRender : public NULLRender {
public:
    ~FrameTracingRender() override { SeamCalls::record("Render::~Render"); }
    void beginFrame() override {
        SeamCalls::record("Render::beginFrame");
        NULLRender::beginFrame();
    }
    void endFrame() override {
        SeamCalls::record("Render::endFrame");
        NULLRender::endFrame();
    }
    void update() override {
        SeamCalls::record("Render::update");
        NULLRender::update();
    }
    void renderWorld() override {
        SeamCalls::record("Render::renderWorld");
        NULLRender::renderWorld();
    }
    void releaseResources() override {
        SeamCalls::record("Render::releaseResources");
        NULLRender::releaseResources();
    }
};

class FrameTracingGui : public NULLGui {
public:
    using NULLGui::NULLGui;
    ~FrameTracingGui() override { SeamCalls::record("Gui::~Gui"); }
    void update(float ifps) override {
        SeamCalls::record("Gui::update");
        NULLGui::update(ifps);
    }
    void beginFrame(int width, int height) override {
        SeamCalls::record("Gui::beginFrame");
        NULLGui::beginFrame(width, height);
    }
    void render() override {
        SeamCalls::record("Gui::render");
        NULLGui::render();
    }
    void destroy(int release) override {
        SeamCalls::record("Gui::destroy");
        NULLGui::destroy(release);
    }
};

class FrameTracingManager : public NULLRenderManager {
public:
    ~FrameTracingManager() override { SeamCalls::record("RenderManager::~RenderManager"); }
};

// The cache's step of the frame measures every loaded sample; the ambient sources' step asks
// the sample of a playing source its length.
class FrameTracingSample : public SampleStatic {
public:
    float getLength() const override {
        SeamCalls::record("SampleStatic::getLength");
        return 1.0f;
    }
    size_t getMemoryUsage() const override {
        SeamCalls::record("SampleStatic::getMemoryUsage");
        return 0;
    }
};

class FrameTracingSoundRenderer : public NULLSoundRenderer {
public:
    using NULLSoundRenderer::NULLSoundRenderer;
    void renderWorld(int force) override {
        SeamCalls::record("Sound::renderWorld");
        NULLSoundRenderer::renderWorld(force);
    }
};

class FrameTracingSound : public NULLSound {
public:
    FrameTracingSound() {
        delete renderer;
        renderer = new FrameTracingSoundRenderer(this);
    }
    ~FrameTracingSound() override { SeamCalls::record("Sound::~Sound"); }
};

class FrameTracingSoundManager : public NULLSoundManager {
public:
    ~FrameTracingSoundManager() override { SeamCalls::record("SoundManager::~SoundManager"); }
    SampleStatic *createSampleStatic(const char *) override { return new FrameTracingSample(); }
};

class FrameTracingHandle : public RenderPtrBase {
public:
    FrameTracingHandle() { add_render_ptr(); }
    ~FrameTracingHandle() override { remove_render_ptr(); }
    void lost() override { SeamCalls::record("RenderPtr::lost"); }
};

// A box volume whose one surface draws with a material of the test's own.
class ReflectingBox : public ObjectVolumeBox {
public:
    explicit ReflectingBox(Material *material) { surface_options[0].material = material; }
};

// The engine's render object, GUI and render manager give way to tracing ones. The engine's
// own GUI is handed back, not deleted: the console's widget lives on it until shutdown. The
// splash and the profiler, whose widgets belong to the GUI, are made again on the new one.
std::unique_ptr<Gui> traceBackEnd() {
    delete engine_globals.render;
    engine_globals.render = new FrameTracingRender();
    delete engine_globals.splash;
    delete engine_globals.profiler;
    std::unique_ptr<Gui> engine_gui(engine_globals.gui);
    engine_globals.gui = new FrameTracingGui("core/gui/");
    engine_globals.splash = new Splash(engine_globals.gui);
    engine_globals.profiler = new Profiler(engine_globals.gui, "core/gui/font.ttf", 13);
    delete engine_globals.render_manager;
    engine_globals.render_manager = new FrameTracingManager();
    return engine_gui;
}

// The sound system and its manager give way to tracing ones, while the sound thread, which
// steps the sound system, waits; an ambient source plays a tracing sample.
std::unique_ptr<AmbientSource> traceSound() {
    {
        SpinLockGuard guard(engine_globals.threads->sound_lock);
        delete engine_globals.sound;
        engine_globals.sound = new FrameTracingSound();
    }
    delete engine_globals.sound_manager;
    engine_globals.sound_manager = new FrameTracingSoundManager();
    auto ambient = std::make_unique<AmbientSource>("traced.wav", 0);
    ambient->setLoop(1);
    ambient->play();
    return ambient;
}

/* The editor's script as the frame runs it: a stand-in interpreter whose functions note their
 * names, so that the trace shows where the editor's update, render and shutdown come.
 */
class FrameTracingEditorHost : public EditorHost {
public:
    EngineInterpreter *createInterpreter() override {
        return reinterpret_cast<EngineInterpreter *>(&script);
    }
    int loadScript(EngineInterpreter *, const char *, const char *) override { return 1; }
    int runFunction(EngineInterpreter *, const char *name, int) override {
        SeamCalls::record(String::format("Editor::%s", name).get());
        return 1;
    }

private:
    int script = 0;
};

std::vector<std::string> taken(Vector<String> &trace) {
    std::vector<std::string> calls;
    for (const String &call : trace)
        calls.push_back(call.get());
    trace.clear();
    return calls;
}

const std::vector<std::string> START_UP = {
    "World::World",
};

// The cache's step is its samples' measurement, the ambient sources' step their lengths.
const std::vector<std::string> UPDATE = {
    "Render::beginFrame", "SampleStatic::getMemoryUsage", "Render::update", "Editor::update",
    "Gui::update",        "SampleStatic::getLength",      "World::update",  "Editor::render",
};

const std::vector<std::string> RENDER = {
    "Sound::renderWorld", "Render::renderWorld", "Gui::beginFrame", "Gui::render",
};

const std::vector<std::string> SWAP = {"Render::endFrame"};

const std::vector<std::string> SHUTDOWN = {
    "Editor::shutdown",
    "World::clear",
    "Render::beginFrame",
    "Render::endFrame",
    "World::~World",
    "World::clear",
    "Render::~Render",
    "Sound::~Sound",
    "SoundManager::~SoundManager",
    "Gui::~Gui",
    "RenderManager::~RenderManager",
};

TEST(EngineFrame, StartUpFramesInputAndShutdownReachTheSubsystemsInOrder) {
    HostFolder folder;
    Vector<String> trace;
    SeamCalls::setTrace(&trace);
    Velorin::Engine *engine = startNullEngine(folder);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Velorin::Engine::get(), engine);
    EXPECT_EQ(taken(trace), START_UP);
    // The null back end made the window, its fixed-function layer, the GUI and the render.
    EXPECT_NE(dynamic_cast<NULLRenderManager *>(engine_globals.render_manager), nullptr);
    EXPECT_NE(dynamic_cast<NULLAppWindow *>(App::get()), nullptr);
    EXPECT_NE(dynamic_cast<NULLGui *>(engine_globals.gui), nullptr);
    EXPECT_NE(dynamic_cast<NULLRender *>(engine_globals.render), nullptr);
    EXPECT_NE(dynamic_cast<NULLFfp *>(Ffp::get()), nullptr);
    // The null sound back end made the sound system.
    EXPECT_NE(dynamic_cast<NULLSoundManager *>(engine_globals.sound_manager), nullptr);
    EXPECT_NE(dynamic_cast<NULLSound *>(engine_globals.sound), nullptr);
    EXPECT_NE(engine_globals.visualizer, nullptr);
    EXPECT_EQ(engine_globals.property_manager->getNumLibraries(), 0);
    // The console's widget (kind 27) is on the GUI.
    int consoles = 0;
    for (int i = 0; i < engine_globals.gui->getNumChilds(); i++)
        consoles += engine_globals.gui->getChild(i)->getType() == 27;
    EXPECT_EQ(consoles, 1);
    std::unique_ptr<Gui> engine_gui = traceBackEnd();
    std::unique_ptr<AmbientSource> ambient = traceSound();
    FrameTracingEditorHost editor_host;
    EditorHost::set(&editor_host);
    engine_globals.editor->editor_load();
    ASSERT_TRUE(engine_globals.editor->isLoaded());
    taken(trace);
    EXPECT_STREQ(engine->getHomePath(), (folder.path + "home/").c_str());
    EXPECT_STREQ(engine->getCachePath(), (folder.path + "data/").c_str());
    EXPECT_EQ(engine->getNumArgs(), 7);
    EXPECT_STREQ(engine->getArg(6), "core/velorin.cpp");
    EXPECT_STREQ(engine->getArg(7), "");
    EXPECT_STREQ(engine->getArg(-1), "");

    engine->update();
    EXPECT_EQ(taken(trace), UPDATE);
    engine->render();
    EXPECT_EQ(taken(trace), RENDER);
    App *app = App::get();
    EXPECT_EQ(NULLLayer::getWidth(), app->getWidth());
    EXPECT_EQ(NULLLayer::getHeight(), app->getHeight());
    engine->swap();
    EXPECT_EQ(taken(trace), SWAP);

    // A lost device releases the graphics objects; the next render reloads them. The frame
    // textures go, and a live object's material lets go of the reflections it drew with them.
    {
        FrameTracingHandle handle;
        Material material;
        ReflectingBox box(&material);
        material.setReflectionTexture2D(engine_globals.render->getTextureReflection2D(128));
        material.setReflectionTextureCube(engine_globals.render->getTextureReflectionCube(128));
        ASSERT_NE(material.getReflectionTexture2D(), nullptr);
        ASSERT_NE(material.getReflectionTextureCube(), nullptr);
        app->destroy();
        EXPECT_EQ(taken(trace),
                  (std::vector<std::string>{"Gui::destroy", "Render::releaseResources",
                                            "RenderPtr::lost"}));
        EXPECT_EQ(material.getReflectionTexture2D(), nullptr);
        EXPECT_EQ(material.getReflectionTextureCube(), nullptr);
    }
    engine->render();
    EXPECT_EQ(taken(trace), RENDER);
    engine->render();
    EXPECT_EQ(taken(trace), RENDER);

    // The window's buttons and keys reach the application controls (the null window holds no
    // key down, so a press drives nothing and the release clears what a script set), and
    // the frame's update turns the cursor's movement into their deltas.
    ControlsApp *controls = engine_globals.controls;
    controls->setStateButton(Controls::CONTROLS_STATE_FIRE, App::BUTTON_LEFT);
    controls->setStateKey(Controls::CONTROLS_STATE_FORWARD, 'a');
    app->buttonPress(App::BUTTON_LEFT);
    EXPECT_EQ(controls->getState(Controls::CONTROLS_STATE_FIRE), 1);
    app->buttonRelease(App::BUTTON_LEFT);
    EXPECT_EQ(controls->getState(Controls::CONTROLS_STATE_FIRE), 0);
    app->keyPressUnicode('a');
    controls->setState(Controls::CONTROLS_STATE_FORWARD, 1);
    app->keyPress('a');
    app->keyRelease('a');
    EXPECT_EQ(controls->getState(Controls::CONTROLS_STATE_FORWARD), 0);
    EXPECT_EQ(taken(trace), std::vector<std::string>{});
    controls->setMouseEnabled(1);
    engine->update();
    app->setMouse(app->getMouseX() + 10, app->getMouseY());
    engine->update();
    EXPECT_EQ(controls->getMouseDX(), 2.0f);
    controls->setMouseEnabled(0);
    taken(trace);

    // With the profiler shown, the frame times its four sections and the swap reports the
    // frame's statistics. The console runs the line in the next update, after the profiler was
    // switched for that frame.
    engine->runConsole("show_profiler 5");
    engine->update();
    engine->render();
    engine->swap();
    EXPECT_EQ(engine_globals.profiler->isEnabled(), 0);
    engine->update();
    engine->render();
    taken(trace);
    engine->swap();
    // The profiler's "Samples: " line measures the cache's samples.
    std::vector<std::string> profiled = SWAP;
    profiled.push_back("SampleStatic::getMemoryUsage");
    EXPECT_EQ(taken(trace), profiled);
    WidgetProfiler *counters = engine_globals.profiler->getWidget();
    EXPECT_EQ(counters->getNumCounters(), 14);
    EXPECT_GT(engine_globals.profiler->getValue("Total: "), 0.0f);
    EXPECT_EQ(engine_globals.gui->isChild(counters), 1);

    // The render profiler adds the render's eleven counts of the frame and its three rates; the
    // counters of the views shown before stay.
    engine->runConsole("show_profiler 2");
    engine->update();
    engine->render();
    engine->swap();
    engine->update();
    engine->render();
    taken(trace);
    engine->swap();
    EXPECT_EQ(counters->getNumCounters(), 14 + 14);

    // The world page adds its three counters: the live nodes, bodies and joints.
    engine->runConsole("show_profiler 4");
    for (int frame = 0; frame < 2; frame++) {
        engine->update();
        engine->render();
        engine->swap();
    }
    EXPECT_EQ(counters->getNumCounters(), 14 + 14 + 3);
    taken(trace);
    engine->runConsole("show_profiler 0");

    engine->runConsole("quit");
    EXPECT_EQ(engine->isDone(), 0);
    engine->update();
    EXPECT_NE(engine->isDone(), 0);
    taken(trace);
    ambient.reset();

    Velorin::Engine::shutdown();
    engine_gui.reset();
    SeamCalls::setTrace(nullptr);
    EXPECT_EQ(taken(trace), SHUTDOWN);
    EXPECT_EQ(engine_globals.visualizer, nullptr);
    EXPECT_EQ(engine_globals.render, nullptr);
}

// With a player, physics steps the game's frame time: in the render with physics_threaded 0, or
// as a job from the end of the update to the swap otherwise (with two processors or more).
TEST(EngineFrame, PhysicsStepsInTheRenderOrAsAJob) {
    HostFolder folder;
    Velorin::Engine *engine = startNullEngine(folder);
    ASSERT_NE(engine, nullptr);
    Physics *physics = engine_globals.physics;
    PlayerDummy player;
    engine_globals.game->setPlayer(&player);
    engine_globals.game->setIFps(0.1f);
    physics->setIFps(0.025f);
    engine->runConsole("physics_threaded 0");
    engine->update();
    EXPECT_EQ(physics->getFrame(), 0);
    engine->render();
    EXPECT_EQ(physics->getFrame(), 4);
    engine->swap();
    EXPECT_EQ(physics->hasWorker(), System::getCPUCount() >= 2);
    engine->runConsole("physics_threaded 1");
    engine->update();
    engine->render();
    engine->swap();
    EXPECT_EQ(physics->getFrame(), 8);
    engine_globals.game->setPlayer(nullptr);
    Velorin::Engine::shutdown();
    EXPECT_EQ(engine_globals.physics, nullptr);
}

// The engine's world manager: every frame update unloads what no handle resolved for more than
// 128 frames, and shutdown withdraws the manager.
TEST(EngineFrame, TheWorldManagerUnloadsIdleImagesOnceAFrame) {
    HostFolder folder;
    Image picture;
    ASSERT_EQ(picture.create2D(4, 2, Image::IMAGE_FORMAT_RGBA8), 1);
    ASSERT_EQ(picture.save((folder.path + "data/flat.tga").c_str()), 1);
    Velorin::Engine *engine = startNullEngine(folder);
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine_globals.world_manager, nullptr);
    {
        WorldStreamPtr<Image> image = engine_globals.world_manager->loadStreamImage("flat.tga");
        ASSERT_NE(image.get(), nullptr);
        EXPECT_EQ(image.get()->getWidth(), 4);
        for (int frame = 0; frame < 128; frame++)
            engine->update();
        EXPECT_EQ(image.isLoaded(), 1);
        engine->update();
        EXPECT_EQ(image.isLoaded(), 0);
    }
    Velorin::Engine::shutdown();
    EXPECT_EQ(engine_globals.world_manager, nullptr);
}

} // namespace
