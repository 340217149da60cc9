// Editor: the editor script's life, its console commands, the frame's calls and the editor
// player.

#include "editor/Editor.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/FramePause.h"
#include "corelib/Log.h"
#include "corelib/DestroyListeners.h"
#include "corelib/SpinLock.h"
#include "editor/EditorHost.h"
#include "platform/EngineGlobals.h"
#include "players/Player.h"
#include "world/Node.h"

namespace {

// The editor's script, which the configuration or the command line may name.
ConsoleVariableString editor_script("editor_script", "editor script file name", 1,
                                    "core/editor/editor.cpp");

// The compiled script's cache in the engine's cache path.
const char *const EDITOR_CACHE = "editor.cache";

// The editors alive, for the listener that hears of their players' deletion (on any thread).
SpinLock live_lock;
Vector<Editor *> &liveEditors() {
    static Vector<Editor *> *editors = new Vector<Editor *>();
    return *editors;
}

} // namespace

Editor::Editor() {
    static const int listening = DestroyListeners::add(&player_deleted);
    (void)listening;
    {
        SpinLockGuard guard(live_lock);
        liveEditors().append(this);
    }
    clearWorld();
    using Args = ConsoleCommand_Args<Editor>;
    commands.add("editor_quit", "quit editor", new ConsoleCommand_<Editor>(this, &Editor::editor_quit));
    commands.add("editor_load", "load editor", new ConsoleCommand_<Editor>(this, &Editor::editor_load));
    commands.add("editor_reload", "reload editor",
                 new ConsoleCommand_<Editor>(this, &Editor::editor_reload));
    commands.add("editor_analyze", "performance analyzer of editor script",
                 new Args(this, &Editor::editor_analyze));
    commands.add("editor_disassemble", "disassemble editor",
                 new Args(this, &Editor::editor_disassemble));
    commands.add("editor_memory_usage", "memory usage of editor",
                 new Args(this, &Editor::editor_memory_usage));
}

Editor::~Editor() {
    shutdown();
    clearWorld();
    SpinLockGuard guard(live_lock);
    Vector<Editor *> &editors = liveEditors();
    for (int i = 0; i < editors.size(); i++) {
        if (editors[i] == this) {
            editors.remove(i, 1);
            break;
        }
    }
}

/******************************************************************************\
*
* The script
*
\******************************************************************************/

int Editor::run(const char *function, int hooks) {
    return EditorHost::get()->runFunction(interpreter, function, hooks);
}

int Editor::run_update() {
    EditorHost *host = EditorHost::get();
    return run("update", 1) != 0 && host->runCallbacks(interpreter) != 0 &&
           host->runWaits(interpreter) != 0;
}

void Editor::delete_interpreter() {
    EditorHost::get()->deleteInterpreter(interpreter);
    interpreter = nullptr;
}

void Editor::editor_load() {
    if (interpreter != nullptr) {
        Log::warning("Editor::editor_load(): editor is already loaded\n");
        return;
    }
    EditorHost *host = EditorHost::get();
    FramePause pause;
    host->beginFrame();
    const char *name = editor_script.get()->get();
    interpreter = host->createInterpreter();
    int loaded = 0;
    if (interpreter == nullptr || !host->loadScript(interpreter, name, EDITOR_CACHE))
        Log::error("Editor::editor_load(): can't load \"%s\" editor script\n", name);
    else if (run("init", 1) == 0)
        Log::error("Editor:editor_load(): editor init function return 0 in \"%s\" file\n", name);
    else if (!run_update())
        Log::error("Editor::editor_load(): editor update function return 0 in \"%s\" file\n", name);
    else
        loaded = 1;
    if (!loaded)
        host->dialogError("Can't load editor");
    host->endFrame();
    if (!loaded)
        delete_interpreter();
}

void Editor::editor_quit() {
    if (interpreter == nullptr) {
        Log::warning("Editor::editor_quit(): editor is not loaded\n");
        return;
    }
    FramePause pause;
    if (run("shutdown", 1) == 0)
        Log::error("Editor::editor_quit(): editor shutdown function return 0\n");
    delete_interpreter();
}

void Editor::editor_reload() {
    if (interpreter != nullptr)
        editor_quit();
    editor_load();
}

namespace {

// The report into the file named after the command, or the log without one.
const char *reportFile(int argc, char **argv) {
    return argc > 1 ? argv[1] : nullptr;
}

} // namespace

void Editor::editor_analyze(int argc, char **argv) {
    if (interpreter == nullptr) {
        Log::warning("Editor::editor_analyze(): editor is not loaded\n");
        return;
    }
    EditorHost::get()->getAnalyze(interpreter, reportFile(argc, argv));
}

void Editor::editor_disassemble(int argc, char **argv) {
    if (interpreter == nullptr) {
        Log::warning("Editor::editor_disassemble(): editor is not loaded\n");
        return;
    }
    EditorHost::get()->getDisassemble(interpreter, reportFile(argc, argv));
}

void Editor::editor_memory_usage(int argc, char **argv) {
    if (interpreter == nullptr) {
        Log::warning("Editor::editor_memory_usage(): editor is not loaded\n");
        return;
    }
    EditorHost::get()->getMemoryUsage(interpreter, reportFile(argc, argv));
}

/******************************************************************************\
*
* The frame
*
\******************************************************************************/

void Editor::update() {
    if (interpreter != nullptr && !run_update())
        Log::error("Editor::update(): editor update function return 0\n");
    if (Player *camera = getPlayer()) {
        camera->update(engine_globals.ifps);
        camera->flushTransform();
    }
}

void Editor::render() {
    if (interpreter != nullptr && run("render", 0) == 0)
        Log::error("Editor::render(): editor render function return 0\n");
}

void Editor::shutdown() {
    if (interpreter == nullptr)
        return;
    if (run("shutdown", 1) == 0)
        Log::error("Editor::shutdown(): editor shutdown function return 0\n");
    delete_interpreter();
}

/******************************************************************************\
*
* The editor player
*
\******************************************************************************/

void Editor::setPlayer(Player *value) {
    Player *old = getPlayer();
    if (value == old)
        return;
    if (old != nullptr)
        DestroyListeners::unwatch(old);
    if (value != nullptr) {
        DestroyListeners::watch(value);
        value->setOldModelview(value->getModelview());
    }
    store_player(value);
}

void Editor::store_player(Player *value) {
    SpinLockGuard guard(EditorHost::get()->getPlayerLock());
    player.store(value, std::memory_order_release);
}

// A player deleted while it is an editor's: the editor forgets it before its memory goes.
void Editor::player_deleted(const void *object) {
    SpinLockGuard guard(live_lock);
    for (Editor *editor : liveEditors()) {
        if (editor->getPlayer() == object) {
            DestroyListeners::unwatch(object);
            editor->store_player(nullptr);
        }
    }
}
