// The engine's start-up and shutdown: the command line, the paths, the back ends and every
// subsystem in their order.

#include "engine/Engine.h"

#include "corelib/CPUExt.h"
#include "corelib/Config.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Dir.h"
#include "corelib/FileSystem.h"
#include "corelib/Memory.h"
#include "corelib/SystemInfo.h"
#include "platform/App.h"
#include "engine/Console.h"
#include "engine/EngineAnalyzer.h"
#include "engine/EnginePlugins.h"
#include "engine/EngineThreads.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetSpriteVideo.h"
#include "engine/EngineControlsHost.h"
#include "engine/EngineExpression.h"
#include "engine/ExportHooks.h"
#include "engine/EngineInterpreter.h"
#include "engine/EngineMaterialProgress.h"
#include "engine/EnginePhysicsHost.h"
#include "engine/EngineRenderHost.h"
#include "engine/EngineRenderSceneHost.h"
#include "engine/EngineEditorHost.h"
#include "engine/EngineFlashHost.h"
#include "engine/EngineSoundHost.h"
#include "engine/Game.h"
#include "engine/Profiler.h"
#include "engine/Splash.h"
#include "pathfind/PathFind.h"
#include "physics/Physics.h"
#include "players/ControlsApp.h"
#include "engine/seams/RenderSeams.h"
#include "engine/World.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetCallback.h"
#include "gui/WidgetDialog.h"
#include "editor/Editor.h"
#include "world/MaterialManager.h"
#include "world/PropertyManager.h"
#include "world/WorldManager.h"
#include "math/Simd.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/Visualizer.h"
#include "render/gl/GLWrapper.h"
#include "sound/NULLSoundManager.h"
#include "sound/al/ALSoundManager.h"
#include "sound/al/ALWrapper.h"
#include "sound/xa2/XA2SoundManager.h"
#include "sound/xa2/XA2Wrapper.h"
#include "sound/Sound.h"
#include "sound/VideoFile.h"

#include <unistd.h>

#include <cstring>

// Zeroed, so start and stop are null until something fills them. Engine::init and Engine::shutdown
// test them before the call, which lets the engine run without hooks.
ExportHooks export_hooks = {};

namespace {

// What the render object and its visibility pass ask of the engine, while they exist.
EngineRenderHost render_host;
// Given to PhysicsHost just before the Physics object is created and withdrawn after it is
// deleted, so its constructor and destructor can both ask it.
EnginePhysicsHost physics_host;
// Lives by the same rule around the ControlsApp object.
EngineControlsHost controls_host;
EngineRenderSceneHost render_scene_host;
// What the sound system asks of the engine, from the sound manager's creation to its deletion.
EngineSoundHost sound_host;
// What the editor asks of the engine to run its script, while the editor exists.
EngineEditorHost editor_host;
// What movies' engine objects reach: the interpreters and the console.
EngineFlashHost flash_host;
// What the material manager's shader passes show.
EngineMaterialProgress material_progress;

// Start-up.
ConsoleVariableString data_path("data_path", "path to data directory", 1, "./");
// "auto" names no back end: init_render_manager then goes straight to its chain. After a fallback
// the variable holds the name of the back end in use, not the one asked for.
ConsoleVariableString video_app("video_app", "video API", 1, "auto");
ConsoleVariableString sound_app("sound_app", "sound API", 1, "auto");
ConsoleVariableString extern_define("extern_define", "external script defines", 1, "");
// A comma-separated list: "a,b" adds two plugins. extern_package below is split in the same way.
ConsoleVariableString extern_plugin("extern_plugin", "external plugin", 1, "");
ConsoleVariableString extern_package("extern_package", "external package", 1, "");
// The default must stay the same text as DEFAULT_SYSTEM_SCRIPT, because load_system_script
// compares the two to decide whether a compiled cache is used.
ConsoleVariableString system_script("system_script", "system script file name", 1,
                                    "core/velorin.cpp");
ConsoleVariableString console_command("console_command", "initial console command", 1, "");
ConsoleVariableString gui_path("gui_path", "path to the system gui", 1, "core/gui/");

// Console and profiler fonts.
ConsoleVariableString console_font("console_font", "console font name", 1, "core/gui/console.ttf");
// The last three numbers are the default and the range: 16 at first, and a set of 40 ends at 32.
ConsoleVariable<int> console_size("console_size", "console font size", 1, 16, 4, 32);
ConsoleVariableString profiler_font("profiler_font", "profiler font name", 1, "core/gui/font.ttf");
ConsoleVariable<int> profiler_size("profiler_size", "profiler font size", 1, 13, 4, 32);

// Information filled in at start-up.
ConsoleVariableString binary_info("binary_info", "binary information string", 0, "");
ConsoleVariableString system_info("system_info", "system information string", 0, "");
ConsoleVariable<int> system_memory("system_memory", "system memory size in MBytes", 0, 0, 0,
                                   1048576);
ConsoleVariableString cpu_info("cpu_info", "CPU information string", 0, "");
ConsoleVariable<int> cpu_frequency("cpu_frequency", "CPU frequency in MHz", 0, 0, 0, 1048576);
ConsoleVariable<int> cpu_count("cpu_count", "count of CPU's", 0, 0, 0, 1024);
ConsoleVariableString gpu_info("gpu_info", "GPU information string", 0, "");
ConsoleVariable<int> gpu_memory("gpu_memory", "GPU memory size in MBytes", 0, 0, 0, 1048576);
ConsoleVariable<int> gpu_count("gpu_count", "count of GPU's", 0, 0, 0, 1024);

const char *const BANNER = "Velorin engine";
const char *const DEFAULT_SYSTEM_SCRIPT = "core/velorin.cpp";

// The options of the two passes over the command line, in the order they are tried.
const char *const FIRST_PASS[] = {"data_path", "engine_log", "engine_config", "extern_package",
                                  "project_name"};
// Each name must be that of a registered console variable, since setVariable looks it up by text;
// a name that is not registered is passed over silently. Variables defined in other source files
// can be listed too.
const char *const SECOND_PASS[] = {
    "data_path",       "video_app",     "sound_app",        "extern_define",
    "extern_plugin",   "extern_package", "system_script",   "editor_script",
    "console_command", "gui_path",      "video_mode",       "video_multisample",
    "video_resizable", "video_fullscreen", "video_vsync",   "video_width",
    "video_height",    "video_refresh", "video_gamma"};

/* Runs over the arguments from index 1: an argument that begins with "-" loses all its
 * leading dashes and is compared with the names; a match takes the next argument as its value
 * (skipped with it), a match at the end has no value and is ignored, anything else is skipped.
 */
template <int N, class Set>
void scanOptions(int argc, char **argv, const char *const (&names)[N], Set set) {
    for (int i = 1; i < argc; i++) {
        const char *option = argv[i];
        // An empty argument is skipped here as well, since its first character is the terminator.
        if (option[0] != '-')
            continue;
        // One dash or several mean the same: "--video_app" and "-video_app" both become
        // "video_app". A lone "-" becomes an empty text, which matches no name.
        while (*option == '-')
            option++;
        for (int j = 0; j < N; j++) {
            if (strcmp(option, names[j]) == 0) {
                // Moving i here consumes the value, so a value that itself begins with a dash is
                // not read as an option. With "-console_command -x" the callback gets "-x" and the
                // scan goes on behind it.
                if (i + 1 < argc)
                    set(j, argv[++i]);
                break;
            }
        }
    }
}

ConsoleVariableBase *findVariable(const char *name) {
    // Walks the linked list of registered variables and stops at the first one of that name; null
    // when there is none.
    for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
        if (strcmp(v->getName(), name) == 0)
            return v;
    }
    return nullptr;
}

// Sets a console variable from an option's text, as its kind reads it: texts trimmed,
// numbers clamped by the variable's set.
void setVariable(const char *name, const char *value) {
    // A null result needs no test of its own: dynamic_cast of a null pointer gives null, so none
    // of the branches is taken. The same happens to a variable of a kind not listed here.
    ConsoleVariableBase *variable = findVariable(name);
    if (auto *text = dynamic_cast<ConsoleVariableString *>(variable))
        text->set(String::trim(value).get());
    else if (auto *real = dynamic_cast<ConsoleVariable<float> *>(variable))
        real->set(String::atof(value));
    else if (auto *number = dynamic_cast<ConsoleVariable<int> *>(variable))
        number->set(String::atoi(value));
}

StringStack<256> withSlash(const char *path) {
    StringStack<256> result(path);
    // An empty path stays empty. Adding a slash to it would turn "the current folder" into the
    // root of the file system. "data" becomes "data/", and "data/" is left alone.
    if (!result.empty() && result[result.size() - 1] != '/')
        result += "/";
    return result;
}

// The full path of the running program; empty when the system does not tell.
StringStack<256> programPath() {
    char buffer[4096];
    // readlink writes no terminator, so one byte is held back for the one added below. A failure
    // gives -1 and takes the empty path.
    ssize_t size = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (size <= 0)
        return StringStack<256>();
    buffer[size] = '\0';
    return StringStack<256>(buffer);
}

// Takes the pointer by reference and nulls it after the delete, so later tests of the global see
// that the object is gone. While the destructor runs, the global still points to the object. A
// null pointer is accepted.
template <class Type>
void deleteGlobal(Type *&global) {
    delete global;
    global = nullptr;
}

} // namespace

void Engine::publish(App *app) {
    // Clears the whole table before filling it, so a pointer from an earlier engine cannot be
    // taken for a live one. The old objects are not deleted here. init relies on the app being
    // published already, or on it being null.
    engine_globals = {};
    engine_globals.engine = this;
    engine_globals.app = app;
    Log::setMessageList(&reports);
}

Engine::Engine(App *app, const char *app_name, const char *home_name, int argc, char **argv,
               const char *project, const char *password)
    : error_frame(0), reports(this) {
    // The test has to come before publish, which would overwrite the pointer it reads. shutdown
    // nulls that pointer, after which another engine may be created.
    if (engine_globals.engine)
        Log::fatal("Engine::Engine(): engine is already created\n");
    publish(app);
    init(app_name, home_name, argc, argv, project, password);
}

void Engine::setCommandLine(int argc, char **argv) {
    // The callback gets the index of the match, so the same array must serve the scan and the
    // lookup of the name.
    scanOptions(argc, argv, SECOND_PASS,
                [](int num, const char *value) { setVariable(SECOND_PASS[num], value); });
}

void Engine::init(const char *app_name, const char *home_name, int argc, char **argv,
                  const char *project, const char *password) {
    // Runs before any other step of init; its counterpart is called near the end of shutdown.
    if (export_hooks.start)
        export_hooks.start();
    started = 1;
    app_owned = 0;
    dialog = nullptr;
    restore_pending = 0;
    grab_pending = 0;
    quit_pending = 0;
    Memory::init();
    for (int i = 0; i < argc; i++)
        args.append(argv[i]);

    // Changes the working directory, so it comes before anything opens a relative path.
    init_app_path(app_name);
    home_path = withSlash(home_name ? String::replace(home_name, "\\", "/").get()
                                    : Dir::getHomePath());
    System::init();
    // Takes the processor count from System, which therefore has to be started first.
    if (!CPUExt::init(System::getCPUCount()))
        Log::fatal("Engine::init(): can't initialize CPUExt\n");

    // The defaults hold unless the first pass finds engine_log, engine_config or project_name; an
    // option on the command line thus wins over the project argument.
    StartupFiles files = {"log.html", "velorin.cfg", project ? project : ""};
    read_first_pass(argc, argv, files);
    // The result is not stored here, nor is that of EnginePlugins: later steps reach both through
    // engine_globals, where shutdown also deletes them.
    new EngineThreads();
    new EnginePlugins();
    engine_globals.filesystem = new FileSystem(password);
    FileSystem::set(engine_globals.filesystem);
    // Needs the file system above, to which it adds the packages, and sets save_path, which
    // init_config reads next. The two calls cannot change places.
    init_log(files);
    init_config(files.project, files.config);
    new Console(engine_globals.config);
    engine_globals.analyzer = new EngineAnalyzer();

    // Comes after the configuration and the console are created, so their start cannot replace
    // what the command line sets.
    setCommandLine(argc, argv);
    // A relative data path starts in the application's folder, an absolute one stands alone;
    // either names a folder, with or without its closing slash.
    data_path = String::pathname(
        (String::absname(app_path.get(), withSlash(::data_path.get()->get()).get()) + "data/")
            .get());
    // Without a project the script cache lies beside the data. With one it goes into the project's
    // own folder, so projects sharing the data do not share a cache.
    cache_path = files.project.empty() ? data_path : save_path;
    // The plugins are just added here; they are started by plugins->init() further down, when the
    // subsystems exist.
    StringArray plugins = String::split(extern_plugin.get()->get(), ",");
    for (int i = 0; i < plugins.size(); i++)
        engine_globals.plugins->addPlugin(plugins[i], 0);
    if (!engine_globals.filesystem->init(app_path.get(), data_path.get()))
        Log::fatal("Engine::init(): can't initialize filesystem in \"%s\" folder\n",
                   data_path.get());

    // The order from here on is fixed by use: the window needs the render manager, and the
    // subsystems are created from the managers, the window's application and the GUI.
    init_back_ends();
    init_window();
    log_system();
    init_subsystems();
    // Started after init_subsystems, which creates the sound object and installs the update that
    // the sound thread calls.
    engine_globals.threads->runSound();
    engine_globals.threads->runFileSystem();
    init_dialog();
    init_information();
    init_commands();
    // Set before the system script is loaded, as system_reload does again before it loads the
    // script anew.
    EngineInterpreter::setDefines(extern_define.get()->get());

    engine_globals.plugins->init();
    engine_globals.expression = new EngineExpression();
    // Materials keep using this object until shutdown withdraws it, so it must not be deleted
    // before that.
    Material::setExpressions(engine_globals.expression);
    Log::message("---- Interpreter ----\n");
    engine_globals.interpreter = new EngineInterpreter();
    Log::message("Version: %s\n\n", EngineInterpreter::getVersion());
    init_system_script();
    clearMessages();
}

// The first pass: the names of the files and the settings that the console needs to start.
void Engine::read_first_pass(int argc, char **argv, StartupFiles &files) {
    // The numbers tested below are positions in FIRST_PASS, and the last branch takes what is
    // left: 4, project_name. A name added to the list or moved in it needs the same change here.
    scanOptions(argc, argv, FIRST_PASS, [&](int num, const char *value) {
        StringStack<256> text = String::trim(value);
        if (num == 0)
            ::data_path.set(text.get());
        else if (num == 1)
            files.log = text;
        else if (num == 2)
            files.config = text;
        else if (num == 3)
            extern_package.set(text.get());
        else
            files.project = text;
    });
}

// A project keeps its files in its own folder in the home folder.
void Engine::init_log(const StartupFiles &files) {
    // Without a project the program's own folder receives the log. With the project "demo" it is
    // the folder "demo/" under home_path, created here because the log is opened in it next.
    save_path = app_path;
    if (!files.project.empty()) {
        save_path = home_path + files.project + "/";
        Dir::mkdir(save_path.get());
    }
    // A log that cannot be created is reported but does not stop the start.
    if (!Log::open((save_path + files.log).get()))
        Log::error("Engine::init(): can't create log file\n");
    StringArray packages = String::split(extern_package.get()->get(), ",");
    for (int i = 0; i < packages.size(); i++)
        engine_globals.filesystem->addPackage(packages[i], "vrn");
}

void Engine::init_back_ends() {
    // An application passed in from outside decides the video API, over the command line and the
    // configuration. This must precede init_render_manager, which reads the variable.
    if (engine_globals.app && engine_globals.app->getVideoApp())
        video_app.set(engine_globals.app->getVideoApp());
    init_render_manager();
    init_sound_manager();
    // With no application given, the render manager makes the window, so it has to be initialized
    // by now.
    if (!engine_globals.app) {
        engine_globals.app = engine_globals.render_manager->createAppWindow();
        if (engine_globals.app == nullptr)
            Log::fatal("Can't create video app\n");
        // Tells shutdown that this window is the engine's to delete; one that was passed in stays
        // with its owner.
        app_owned = 1;
    }
    if (video_fallback)
        Log::warning("Warning \"%s\" video app is used\n", video_app.get()->get());
    if (sound_fallback)
        Log::warning("Warning \"%s\" sound app is used\n", sound_app.get()->get());
}

// The window's title, callbacks and video mode; the GUI on it with the console's view, the
// splash and the profiler.
void Engine::init_window() {
    App *app = engine_globals.app;
    app->setTitle(BANNER);
    install_callbacks();
    // video_restart is also a console command and takes its arguments as argc and argv. They are
    // built by hand here: a writable copy of the name, and a list closed with null.
    char name[] = "video_restart";
    char *restart[] = {name, nullptr};
    video_restart(1, restart);

    Gui *gui = engine_globals.render_manager->createGui(gui_path.get()->get());
    engine_globals.gui = gui;
    // Reads the size after video_restart, so that the GUI matches the mode that was really set.
    gui->setSize(app->getWidth(), app->getHeight());
    engine_globals.console->init(gui, console_font.get()->get(), *console_size.get());
    engine_globals.splash = new Splash(gui);
    engine_globals.profiler = new Profiler(gui, profiler_font.get()->get(), *profiler_size.get());
}

void Engine::init_dialog() {
    // The dialog is built on the GUI, so shutdown deletes it well before the GUI goes.
    dialog = new WidgetDialogMessage(engine_globals.gui);
    dialog->getOkButton()->setCallback(
        GUI_CLICKED, new WidgetCallbackVoid<Engine>(this, &Engine::close_dialog));
    dialog->getCancelButton()->setCallback(
        GUI_CLICKED, new WidgetCallbackVoid<Engine>(this, &Engine::close_dialog));
}

// The program's folder, or the given one, becomes the working directory.
void Engine::init_app_path(const char *app_name) {
    if (app_name) {
        // A given name is taken as the folder itself, with backslashes turned into slashes. Just
        // the path of the running program below is cut down to its folder.
        app_path = String::replace(app_name, "\\", "/");
    } else {
        StringStack<256> program = programPath();
        if (program.empty())
            Log::fatal("Engine::init(): GetModuleFileNameW(): failed\n");
        app_path = String::pathname(program.get());
    }
    // An empty path skips the change of directory, and withSlash leaves it empty, so later paths
    // are relative to the directory the program was started in.
    if (!app_path.empty() && !Dir::chdir(app_path.get()))
        Log::fatal("Engine::init(): chdir(): to \"%s\" failed\n", app_path.get());
    app_path = withSlash(app_path.get());
}

// With a project the configuration lives in its folder, seeded from the application's.
void Engine::init_config(const String &project_name, const String &config_name) {
    StringStack<256> shared = app_path + config_name;
    if (project_name.empty()) {
        engine_globals.config = new Config(shared.get());
        return;
    }
    // The folder part of the configured name is dropped: "cfg/my.cfg" is read from "cfg/" under
    // the application's folder but lives as "my.cfg" directly in the project's folder.
    StringStack<256> own = save_path + String::basename(config_name.get());
    if (Dir::isFile(own.get())) {
        engine_globals.config = new Config(own.get());
    } else {
        engine_globals.config = new Config(shared.get());
        // The values come from the shared file, but the path now names the project's own, so a
        // later save leaves the shared file untouched and the next start finds the project's copy.
        engine_globals.config->setPath(own.get());
    }
}

/* The back end that video_app names; when it cannot start, the first other back end whose
 * library can be bound, in the order Direct3D 11, Direct3D 9, OpenGL. On this platform no
 * Direct3D library can ever be bound, so the chain ends at OpenGL.
 */
void Engine::init_render_manager() {
    const char *name = video_app.get()->get();
    RenderManager *manager = nullptr;
    if (strcmp(name, "null") == 0)
        manager = new NULLRenderManager();
    else if (strcmp(name, "opengl") == 0)
        manager = new GLRenderManager();
    else if (strcmp(name, "direct3d9") == 0)
        manager = new D3D9RenderManager();
    else if (strcmp(name, "direct3d11") == 0)
        manager = new D3D11RenderManager();
    else if (strcmp(name, "opengles") == 0)
        Log::error("Engine::init(): this binary is built without OpenGLES support\n");
    else if (strcmp(name, "direct3d119") == 0)
        Log::error("Engine::init(): this binary is built without Direct3D119 support\n");
    else if (strcmp(name, "playstation3") == 0)
        Log::error("Engine::init(): this binary is built without PlayStation3 support\n");
    else if (strcmp(name, "auto") != 0)
        Log::error("Engine::init(): unknown video app \"%s\"\n", name);
    // The back end asked for starts: the variable keeps its name and the chain below is not
    // entered. The names that just logged an error leave manager null and go on to the chain.
    if (manager && manager->init()) {
        engine_globals.render_manager = manager;
        return;
    }
    delete manager;
    manager = nullptr;
    // Kept now, because name points into the text of video_app and the calls of set below may
    // replace that text.
    int was_auto = strcmp(name, "auto") == 0;
    // The back end that has just failed is not tried again. With "direct3d11" the chain goes on to
    // Direct3D 9 and then OpenGL, and video_app ends as "opengl".
    if (strcmp(name, "direct3d11") != 0 && D3D11Wrapper::init()) {
        video_app.set("direct3d11");
        manager = new D3D11RenderManager();
    } else if (strcmp(name, "direct3d9") != 0 && D3D9Wrapper::init()) {
        video_app.set("direct3d9");
        manager = new D3D9RenderManager();
    } else if (strcmp(name, "opengl") != 0 && GLWrapper::init()) {
        video_app.set("opengl");
        manager = new GLRenderManager();
    }
    // The chain picks one back end by its library alone. If that one then fails to initialize, no
    // further one is tried and the start ends here.
    if (manager == nullptr || !manager->init())
        Log::fatal("Can't initialize render manager\n");
    engine_globals.render_manager = manager;
    // Falling back from "auto" is the normal way and gives no warning; falling back from a named
    // back end makes init_back_ends report the one in use.
    video_fallback = !was_auto;
}

// The back end that sound_app names; else the first bindable of OpenAL and XAudio2; else none.
void Engine::init_sound_manager() {
    // Has to be in place before a sound manager is created, since the manager may ask for the
    // sound lock.
    SoundHost::set(&sound_host);
    const char *name = sound_app.get()->get();
    SoundManager *manager = nullptr;
    if (strcmp(name, "null") == 0)
        manager = new NULLSoundManager();
    else if (strcmp(name, "openal") == 0)
        manager = new ALSoundManager();
    else if (strcmp(name, "xaudio2") == 0)
        manager = new XA2SoundManager();
    else if (strcmp(name, "playstation3") == 0)
        Log::error("Engine::init(): this binary is built without PlayStation3 support\n");
    else if (strcmp(name, "auto") != 0)
        Log::error("Engine::init(): unknown sound app \"%s\"\n", name);
    if (manager && manager->init()) {
        engine_globals.sound_manager = manager;
        return;
    }
    delete manager;
    manager = nullptr;
    // Read before sound_app.set can change the text that name points to.
    int was_auto = strcmp(name, "auto") == 0;
    // A library that is already bound is accepted as it is, so it is not bound a second time.
    if (strcmp(name, "openal") != 0 && (ALWrapper::isInitialized() || ALWrapper::init())) {
        sound_app.set("openal");
        manager = new ALSoundManager();
    } else if (strcmp(name, "xaudio2") != 0 &&
               (XA2Wrapper::isInitialized() || XA2Wrapper::init())) {
        sound_app.set("xaudio2");
        manager = new XA2SoundManager();
    }
    // A sound back end that fails here is not fatal, unlike a video one: the manager is dropped
    // and the null manager below takes over, so the engine runs without sound.
    if (manager && !manager->init()) {
        delete manager;
        manager = nullptr;
    }
    if (manager == nullptr) {
        sound_app.set("null");
        manager = new NULLSoundManager();
        if (!manager->init())
            Log::fatal("Can't initialize sound manager\n");
    }
    engine_globals.sound_manager = manager;
    // With "openal" asked for and nothing else bindable, sound_app ends as "null" and the warning
    // names it. From "auto" the same end is silent.
    sound_fallback = !was_auto;
}

void Engine::log_system() {
    Log::message("%s\n", BANNER);
    Log::message("Binary: %s\n", System::getBinaryInfo());
    Log::message("Features: %s\n",
                 "OpenGL Direct3D9 Direct3D11 OpenAL XAudio2 XPad360 Joystick Flash Editor");
    Log::message("App path:  %s\n", app_path.get());
    Log::message("Data path: %s\n", data_path.get());
    Log::message("Save path: %s\n\n", save_path.get());
    Log::message("---- System ----\n");
    Log::message("System: %s\n", System::getSystemInfo());
    Log::message("CPU: %s x%d\n", System::getCPUInfo(), System::getCPUCount());
    Log::message("GPU: %s x%d\n", System::getGPUInfo(), System::getGPUCount());
    Log::message("System memory: %d MB\n", System::getSystemMemory());
    Log::message("Video memory:  %d MB\n", System::getGPUMemory());
    Log::message("Sync threads:  %d\n", CPUExt::getNumSyncThreads());
    Log::message("Async threads: %d\n", CPUExt::getNumAsyncThreads());
    Log::message("\n");
    Log::message("---- MathLib ----\n");
    // This line acts and is no mere log output: moving or dropping the log block would move or
    // drop the choice of the math code as well.
    Simd::setSSE2();
    Log::message("\n");
}

void Engine::init_subsystems() {
    engine_globals.game = new Game();
    engine_globals.world_manager = new WorldManager();
    engine_globals.material_manager = new MaterialManager();
    // Shows a static object, so the material manager can keep using it for its whole life.
    engine_globals.material_manager->setShaderProgress(&material_progress);
    engine_globals.property_manager = new PropertyManager();
    engine_globals.sound = engine_globals.sound_manager->createSound();
    // The callback reads engine_globals.sound on every call and tests nothing, so the sound thread
    // must be stopped before that object is deleted. shutdown keeps to this.
    engine_globals.threads->setSoundUpdate([] { engine_globals.sound->update(); });
    // The GUI stands below the sound system: its video sprites open files through this.
    WidgetSpriteVideo::setLoader(&VideoFile::load);
    // The three hosts are set before createRender, so the render object can already ask them while
    // it is being built. shutdown withdraws them after the render object is deleted.
    RenderHost::set(&render_host);
    RenderSceneHost::set(&render_scene_host);
    FlashHost::set(&flash_host);
    engine_globals.render = engine_globals.render_manager->createRender();
    engine_globals.visualizer = new Visualizer();
    PhysicsHost::set(&physics_host);
    engine_globals.physics = new Physics();
    engine_globals.pathfind = new PathFind();
    ControlsHost::set(&controls_host);
    engine_globals.controls = new ControlsApp();
    engine_globals.world = new World();
    // The editor comes last, when the world, the physics and the render object it may work with
    // exist.
    EditorHost::set(&editor_host);
    engine_globals.editor = new Editor();
}

void Engine::init_information() {
    // Copies the values once; the variables do not follow later changes. The numbers pass through
    // the variables' ranges, so a memory size above 1048576 MB is shown as 1048576.
    binary_info.set(System::getBinaryInfo());
    system_info.set(System::getSystemInfo());
    system_memory.set(System::getSystemMemory());
    cpu_info.set(System::getCPUInfo());
    cpu_frequency.set(System::getCPUFrequency());
    cpu_count.set(System::getCPUCount());
    gpu_info.set(System::getGPUInfo());
    gpu_memory.set(System::getGPUMemory());
    gpu_count.set(System::getGPUCount());
}

void Engine::init_commands() {
    // The handlers are bound to this engine. Two kinds are used: ConsoleCommand_ for methods
    // without arguments, ConsoleCommand_Args for those that read argc and argv, such as
    // video_restart.
    commands.add("quit", "quit from engine", new ConsoleCommand_<Engine>(this, &Engine::quit));
    commands.add("system_reload", "reload system script",
                 new ConsoleCommand_<Engine>(this, &Engine::system_reload));
    commands.add("system_analyze", "performance analyzer of system script",
                 new ConsoleCommand_Args<Engine>(this, &Engine::system_analyze));
    commands.add("system_disassemble", "disassemble system script",
                 new ConsoleCommand_Args<Engine>(this, &Engine::system_disassemble));
    commands.add("system_memory_usage", "memory usage of system script",
                 new ConsoleCommand_Args<Engine>(this, &Engine::system_memory_usage));
    commands.add("video_grab", "create screenshot",
                 new ConsoleCommand_Args<Engine>(this, &Engine::video_grab));
    commands.add("video_restart", "restart video app",
                 new ConsoleCommand_Args<Engine>(this, &Engine::video_restart));
    commands.add("state_save", "save world state (quicksave by default)",
                 new ConsoleCommand_Args<Engine>(this, &Engine::state_save));
    commands.add("state_restore", "restore world state (quicksave by default)",
                 new ConsoleCommand_Args<Engine>(this, &Engine::state_restore));
    commands.add("config_load", "load config file",
                 new ConsoleCommand_Args<Engine>(this, &Engine::config_load));
    commands.add("config_save", "save config file",
                 new ConsoleCommand_Args<Engine>(this, &Engine::config_save));
    commands.add("memory_info", "print memory information",
                 new ConsoleCommand_<Engine>(this, &Engine::memory_info));
    commands.add("memory_dump", "print memory dump",
                 new ConsoleCommand_<Engine>(this, &Engine::memory_dump));
    commands.add("memory_save", "save memory dump",
                 new ConsoleCommand_Args<Engine>(this, &Engine::memory_save));
}

/* The system script starts inside a render frame; the initial console command runs once the
 * script has started.
 */
void Engine::init_system_script() {
    // The frame must be closed again below on the way out; a failing script does not return here,
    // because load_system_script ends in Log::fatal.
    engine_globals.render->beginFrame();
    if (!console_command.get()->empty())
        engine_globals.console->run(console_command.get()->get());
    load_system_script("init");
    engine_globals.render->endFrame();
    engine_globals.console->update();
    Console *console = engine_globals.console;
    // The variable need not exist, so its presence is tested before its value is read. The check
    // comes after the script's start and outside the frame.
    if (console->isVariable("render_manager_check_shaders") &&
        console->getInt("render_manager_check_shaders"))
        engine_globals.material_manager->checkShaders();
}

// Only the default system script keeps a compiled cache.
void Engine::load_system_script(const char *caller) {
    const char *name = system_script.get()->get();
    StringStack<256> cache = cache_path + "velorin.cache";
    // The cache has one fixed file name, so a second script using it would meet the compiled form
    // of the first. Any other script gets null and is loaded without a cache.
    int cached = strcmp(name, DEFAULT_SYSTEM_SCRIPT) == 0;
    if (!engine_globals.interpreter->load(name, cached ? cache.get() : nullptr))
        Log::fatal("Engine::%s(): can't load \"%s\" system script\n", caller, name);
    // The script's init must return something other than 0. This holds for a reload too: a script
    // broken while the engine runs ends the program. The caller's name serves just the messages.
    if (engine_globals.interpreter->runFunction("init", 1) == 0)
        Log::fatal("Engine::%s(): system init function return 0 in \"%s\" file\n", caller, name);
}

void Engine::system_reload() {
    App *app = engine_globals.app;
    // The frame rate count is halted during the reload and resumed at the end, so the long frame
    // does not enter it.
    app->stopFps();
    engine_globals.render->beginFrame();
    EngineInterpreter *script = engine_globals.interpreter;
    if (script->runFunction("shutdown", 1) == 0)
        Log::error("Engine::system_reload(): system shutdown function return 0\n");
    // The interpreter object itself is kept and emptied, after the old script's shutdown has run
    // and before the new defines and script arrive. A shutdown that returns 0 is logged and does
    // not stop the reload.
    script->clear();
    EngineInterpreter::setDefines(extern_define.get()->get());
    load_system_script("system_reload");
    engine_globals.render->endFrame();
    app->startFps();
}

void Engine::shutdown() {
    // The editor and the world are emptied first, while the script, the render object and the
    // threads still work. The null tests let the parts that were not created be passed over.
    if (engine_globals.editor)
        engine_globals.editor->shutdown();
    if (engine_globals.world)
        engine_globals.world->clear();
    if (engine_globals.render)
        engine_globals.render->beginFrame();
    if (engine_globals.interpreter && engine_globals.interpreter->runFunction("shutdown", 1) == 0)
        Log::error("Engine::shutdown(): system shutdown function return 0\n");
    if (engine_globals.render)
        engine_globals.render->endFrame();
    engine_globals.plugins->shutdown();
    // The thread is stopped before its callback is taken away, and both come long before the sound
    // object the callback uses is deleted.
    engine_globals.threads->stopSound();
    engine_globals.threads->setSoundUpdate(nullptr);
    engine_globals.threads->stopFileSystem();

    // The engine interpreters go before the singletons their script modules bound.
    deleteGlobal(engine_globals.interpreter);
    // Withdrawn before the object is deleted, so no material is left with a pointer to it.
    Material::setExpressions(nullptr);
    deleteGlobal(engine_globals.expression);
    delete dialog;
    dialog = nullptr;
    deleteGlobal(engine_globals.world);
    deleteGlobal(engine_globals.editor);
    // Here and below a host is removed after the object it serves, because that object's
    // destructor may still ask it.
    EditorHost::set(nullptr);
    deleteGlobal(engine_globals.controls);
    ControlsHost::set(nullptr);
    deleteGlobal(engine_globals.pathfind);
    deleteGlobal(engine_globals.physics);
    PhysicsHost::set(nullptr);
    deleteGlobal(engine_globals.visualizer);
    deleteGlobal(engine_globals.render);
    FlashHost::set(nullptr);
    RenderSceneHost::set(nullptr);
    RenderHost::set(nullptr);
    WidgetSpriteVideo::setLoader(nullptr);
    // Created by the sound manager, so it goes before it; the manager in turn goes before the
    // sound host.
    deleteGlobal(engine_globals.sound);
    deleteGlobal(engine_globals.property_manager);
    deleteGlobal(engine_globals.material_manager);
    deleteGlobal(engine_globals.world_manager);
    deleteGlobal(engine_globals.game);
    deleteGlobal(engine_globals.sound_manager);
    SoundHost::set(nullptr);
    deleteGlobal(engine_globals.splash);
    deleteGlobal(engine_globals.profiler);
    deleteGlobal(engine_globals.console);
    // Last of the GUI's users to go are the splash, the profiler and the console above, which were
    // built on it.
    deleteGlobal(engine_globals.gui);

    if (App *app = engine_globals.app) {
        // The video mode is restored for a window passed in as well; just the engine's own window
        // is deleted.
        app->restoreVideoMode();
        if (app_owned)
            delete app;
        engine_globals.app = nullptr;
    }
    // Outlives the render object, the GUI and the window, which it created.
    deleteGlobal(engine_globals.render_manager);
    deleteGlobal(engine_globals.config);
    deleteGlobal(engine_globals.filesystem);
    deleteGlobal(engine_globals.analyzer);
    deleteGlobal(engine_globals.plugins);
    deleteGlobal(engine_globals.threads);
    // The exported singletons, the application's script bindings and its packages go once the
    // engine threads have ended, before the engine lists they were added to.
    if (export_hooks.stop)
        export_hooks.stop();

    System::shutdown();
    Simd::shutdown();
    // The members are emptied by hand because they live as long as the Engine object, past
    // Memory::shutdown below, and their storage should be returned before that.
    args.destroy();
    app_path.clear();
    data_path.clear();
    home_path.clear();
    save_path.clear();
    cache_path.clear();
    clearMessages();
    getError();

    EngineInterpreter::clearExterns();
    FileSystem::release_extern_packages();
    // From here the constructor's test lets a new engine be created.
    engine_globals.engine = nullptr;
    CPUExt::shutdown();
    // Comes while the log is still open, and after the members and globals above have released
    // their memory, so that they do not count in it.
    Memory::info();
    Log::close();
    Memory::shutdown();
}
