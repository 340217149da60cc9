/*
 * Puts the public Velorin::Engine interface on top of the internal engine. Engine::init checks its
 * arguments and creates the single EngineInterface, whose constructor starts the internal engine;
 * get and shutdown then work on that same object through the instance pointer. The calls hold no
 * logic of their own: frame steps go to the App, paths and arguments to the internal engine, and
 * script variables and functions to the ExportScripts hook with a tag for the system, world or
 * editor interpreter. init has to come before get and shutdown, which otherwise end in a fatal
 * error.
 */
#include "Velorin/Engine.h"

#include "corelib/Log.h"
#include "platform/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "engine/ExportHooks.h"
#include "engine/World.h"
#include "editor/Editor.h"

#include <new>

namespace Velorin {

namespace {

// The hidden implementation: it owns the internal engine and reaches it through the globals.
class EngineInterface : public Engine {
public:
    // Inside this namespace the plain names App and Engine mean the public classes, so the leading
    // :: is needed wherever the internal ones are meant. Without it this constructor would take
    // the application's App type.
    EngineInterface(::App *app, const char *app_path, const char *home_path, int argc,
                    char **argv, const char *project, const char *password);
    ~EngineInterface() override;

    int getNumArgs() override;
    const char *getArg(int num) override;
    const char *getAppPath() override;
    const char *getDataPath() override;
    const char *getHomePath() override;
    const char *getSavePath() override;
    const char *getCachePath() override;

    int isDone() override;
    void update() override;
    void render() override;
    void swap() override;
    int main() override;

    void runConsole(const char *command) override;

    int isSystemInterpreter() override;
    void popSystem() override;
    void pushSystem() override;
    int isSystemVariable(const char *name) override;
    void setSystemVariable(const char *name, const Variable &value) override;
    const Variable &getSystemVariable(const char *name) override;
    int isSystemFunction(const char *name, int num_args) override;
    // The public interface takes every argument as a separate reference, so there is one override
    // for each count from eight down to none. All of them end in the same ExportScripts::run,
    // which takes a count and an array. The world and editor groups below follow the same pattern.
    const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) override;
    const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) override;
    const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) override;
    const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) override;
    const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) override;
    const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) override;
    const Variable &runSystemFunction(const char *name, const Variable &v0, const Variable &v1) override;
    const Variable &runSystemFunction(const char *name, const Variable &v0) override;
    const Variable &runSystemFunction(const char *name) override;

    int isWorldInterpreter() override;
    int isWorldLoaded() override;
    void popWorld() override;
    void pushWorld() override;
    int isWorldVariable(const char *name) override;
    void setWorldVariable(const char *name, const Variable &value) override;
    const Variable &getWorldVariable(const char *name) override;
    int isWorldFunction(const char *name, int num_args) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0, const Variable &v1) override;
    const Variable &runWorldFunction(const char *name, const Variable &v0) override;
    const Variable &runWorldFunction(const char *name) override;

    int isEditorInterpreter() override;
    int isEditorLoaded() override;
    void popEditor() override;
    void pushEditor() override;
    int isEditorVariable(const char *name) override;
    void setEditorVariable(const char *name, const Variable &value) override;
    const Variable &getEditorVariable(const char *name) override;
    int isEditorFunction(const char *name, int num_args) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0, const Variable &v1) override;
    const Variable &runEditorFunction(const char *name, const Variable &v0) override;
    const Variable &runEditorFunction(const char *name) override;
};

// Set by the constructor and cleared by the destructor of EngineInterface. Non-null therefore
// means that an engine is starting, running or being deleted, and init refuses to make another in
// that time.
Engine *instance = nullptr;

::Engine *engine() {
    // Read anew on each call and not tested, so the methods that go through here need the internal
    // engine to be registered in engine_globals.
    return engine_globals.engine;
}

// The script interpreters through the exported interface, which installs them as it loads.
ExportScripts *scripts(const char *operation) {
    // The operation is used for this message only. Callers pass the name of the public method, so
    // a script call made before the hooks are installed is reported under the name the application
    // used.
    if (export_hooks.scripts == nullptr)
        Log::fatal("Velorin::Engine::%s(): script interpreters are not available\n", operation);
    return export_hooks.scripts;
}

// The singleton is set before the internal engine starts, so get already works during start-up.
EngineInterface::EngineInterface(::App *app, const char *app_path, const char *home_path,
                                 int argc, char **argv, const char *project,
                                 const char *password) {
    instance = this;
    // The pointer is not kept: the rest of the class reaches the object through engine(), which
    // relies on the internal engine having entered itself in engine_globals.
    new ::Engine(app, app_path, home_path, argc, argv, project, password);
}

EngineInterface::~EngineInterface() {
    // The order mirrors the constructor: instance is cleared only after the internal engine is
    // gone, so code that runs during its shutdown can still call Engine::get.
    delete engine();
    instance = nullptr;
}

int EngineInterface::getNumArgs() {
    return engine()->getNumArgs();
}

const char *EngineInterface::getArg(int num) {
    // The index is passed on unchecked; what happens outside 0 to getNumArgs() - 1 is up to the
    // internal engine.
    return engine()->getArg(num);
}

const char *EngineInterface::getAppPath() {
    return engine()->getAppPath();
}

const char *EngineInterface::getDataPath() {
    return engine()->getDataPath();
}

const char *EngineInterface::getHomePath() {
    return engine()->getHomePath();
}

const char *EngineInterface::getSavePath() {
    return engine()->getSavePath();
}

const char *EngineInterface::getCachePath() {
    return engine()->getCachePath();
}

int EngineInterface::isDone() {
    // An application with its own loop does what Engine::main does: while this gives 0, it calls
    // update, render and swap in that order. Those three go to the App as well, which calls the
    // engine back through the functions set in install_callbacks. The order matters, because swap
    // finishes what the other two began: it waits for background physics and closes the profiler's
    // frame.
    return ::App::get()->isDone();
}

void EngineInterface::update() {
    ::App::get()->runUpdate();
}

void EngineInterface::render() {
    ::App::get()->runRender();
}

void EngineInterface::swap() {
    ::App::get()->runSwap();
}

int EngineInterface::main() {
    // Does not return until the App is done, and gives the App's non-zero done value. It also
    // catches Ctrl+C and SIGTERM for the length of the loop.
    return engine()->main();
}

void EngineInterface::runConsole(const char *command) {
    // The console is used without a test, so it must exist already. EngineFlashHost::consoleRun,
    // by contrast, drops the command when there is none.
    engine_globals.console->run(command);
}

int EngineInterface::isSystemInterpreter() {
    // Asked of EngineInterpreter itself, so this works even before the export hooks are installed.
    // The other calls of this group go through scripts() and need them.
    return EngineInterpreter::isSystemInterpreter();
}

void EngineInterface::popSystem() {
    // The tag is all that tells the system, world and editor groups apart, apart from the name in
    // the message. A change to how one group forwards its calls normally has to be made in the
    // other two as well.
    scripts("popSystem")->pop(ExportScripts::SYSTEM);
}

void EngineInterface::pushSystem() {
    scripts("pushSystem")->push(ExportScripts::SYSTEM);
}

int EngineInterface::isSystemVariable(const char *name) {
    return scripts("isSystemVariable")->isVariable(ExportScripts::SYSTEM, name);
}

void EngineInterface::setSystemVariable(const char *name, const Variable &value) {
    scripts("setSystemVariable")->setVariable(ExportScripts::SYSTEM, name, value);
}

const Variable &EngineInterface::getSystemVariable(const char *name) {
    // The reference comes straight from the hook, and nothing here copies the value or extends its
    // life. How long it stays valid is decided by ExportScripts, so a caller who wants to keep the
    // value needs a copy of its own.
    return scripts("getSystemVariable")->getVariable(ExportScripts::SYSTEM, name);
}

int EngineInterface::isSystemFunction(const char *name, int num_args) {
    // The argument count is part of the question, not just the name. To ask about a function that
    // will be run with two arguments, pass 2, the count that the matching runSystemFunction
    // overload hands to run.
    return scripts("isSystemFunction")->isFunction(ExportScripts::SYSTEM, name, num_args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) {
    // The array holds only the addresses of the caller's Variables, in order, so no value is
    // copied here. It lives on this function's stack and is gone when the call returns, so it is
    // good for the length of run and no longer.
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5, &v6, &v7};
    // run receives a bare pointer and cannot tell the array's length, so the count written here
    // must equal the number of elements above. The same holds for each overload that follows.
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 8, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5, &v6};
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 7, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5};
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 6, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4};
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 5, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3};
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 4, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) {
    const Variable *const args[] = {&v0, &v1, &v2};
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 3, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0, const Variable &v1) {
    // For a call with a and b this becomes {&a, &b} and a count of 2; the script function sees a
    // first and b second.
    const Variable *const args[] = {&v0, &v1};
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 2, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name, const Variable &v0) {
    // A single argument still goes through an array, because run expects a pointer to pointers
    // whatever the count.
    const Variable *const args[] = {&v0};
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 1, args);
}

const Variable &EngineInterface::runSystemFunction(const char *name) {
    // There is no array to point to, so a null pointer goes with the count 0, and run must look at
    // the count before it touches the arguments.
    return scripts("runSystemFunction")->run(ExportScripts::SYSTEM, name, 0, nullptr);
}

int EngineInterface::isWorldInterpreter() {
    // Like its system counterpart this does not need the export hooks. It is a question about the
    // interpreter, whereas isWorldLoaded asks about the world itself.
    return EngineInterpreter::isWorldInterpreter();
}

int EngineInterface::isWorldLoaded() {
    // The world object has to exist, loaded or not, since it is used without a test.
    // EngineFlashHost::isWorldLoaded gives 0 when there is no world object at all.
    return engine_globals.world->isLoaded();
}

void EngineInterface::popWorld() {
    // From here the system group is repeated with the WORLD tag. Whether a world is loaded is not
    // checked in any of these calls; the hook has to deal with that.
    scripts("popWorld")->pop(ExportScripts::WORLD);
}

void EngineInterface::pushWorld() {
    scripts("pushWorld")->push(ExportScripts::WORLD);
}

int EngineInterface::isWorldVariable(const char *name) {
    // The string must be this method's own name. It plays no part in the lookup and shows up only
    // in the fatal message, so a wrong one copied from another group would go unnoticed until
    // then.
    return scripts("isWorldVariable")->isVariable(ExportScripts::WORLD, name);
}

void EngineInterface::setWorldVariable(const char *name, const Variable &value) {
    scripts("setWorldVariable")->setVariable(ExportScripts::WORLD, name, value);
}

const Variable &EngineInterface::getWorldVariable(const char *name) {
    // As with system variables, the hook's own reference is handed on, with no copy made.
    return scripts("getWorldVariable")->getVariable(ExportScripts::WORLD, name);
}

int EngineInterface::isWorldFunction(const char *name, int num_args) {
    // The name and count asked for here should be those of the later runWorldFunction call: three
    // Variables after the name mean 3.
    return scripts("isWorldFunction")->isFunction(ExportScripts::WORLD, name, num_args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) {
    // Element i is the address of vi. When an overload is changed, its parameters, this list and
    // the count below have to change together.
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5, &v6, &v7};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 8, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5, &v6};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 7, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 6, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 5, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 4, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) {
    const Variable *const args[] = {&v0, &v1, &v2};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 3, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0, const Variable &v1) {
    const Variable *const args[] = {&v0, &v1};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 2, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name, const Variable &v0) {
    // The list has one element and the count is 1; the Variable behind v0 remains the caller's.
    const Variable *const args[] = {&v0};
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 1, args);
}

const Variable &EngineInterface::runWorldFunction(const char *name) {
    // Count 0 with a null array, as for a system function without arguments.
    return scripts("runWorldFunction")->run(ExportScripts::WORLD, name, 0, nullptr);
}

int EngineInterface::isEditorInterpreter() {
    // Answered without the export hooks, as for the other two interpreters.
    return EngineInterpreter::isEditorInterpreter();
}

int EngineInterface::isEditorLoaded() {
    // The editor object is needed even when no editor is loaded, because it is asked directly.
    // This is a different question from isEditorInterpreter, which does not look at the editor
    // object here.
    return engine_globals.editor->isLoaded();
}

void EngineInterface::popEditor() {
    // The last of the three groups, with the EDITOR tag. It makes no check of isEditorLoaded
    // before forwarding, so a caller who cares has to ask first.
    scripts("popEditor")->pop(ExportScripts::EDITOR);
}

void EngineInterface::pushEditor() {
    scripts("pushEditor")->push(ExportScripts::EDITOR);
}

int EngineInterface::isEditorVariable(const char *name) {
    return scripts("isEditorVariable")->isVariable(ExportScripts::EDITOR, name);
}

void EngineInterface::setEditorVariable(const char *name, const Variable &value) {
    // The value goes on by reference to the hook; this layer neither converts it nor checks that
    // the variable exists. isEditorVariable is there to ask beforehand.
    scripts("setEditorVariable")->setVariable(ExportScripts::EDITOR, name, value);
}

const Variable &EngineInterface::getEditorVariable(const char *name) {
    return scripts("getEditorVariable")->getVariable(ExportScripts::EDITOR, name);
}

int EngineInterface::isEditorFunction(const char *name, int num_args) {
    // Takes the number of arguments after the name, so 0 asks about the overload that passes none.
    return scripts("isEditorFunction")->isFunction(ExportScripts::EDITOR, name, num_args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6, const Variable &v7) {
    // The addresses stay valid during run even when the arguments are temporaries, since those
    // live until the end of the caller's full expression.
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5, &v6, &v7};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 8, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5, const Variable &v6) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5, &v6};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 7, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4, const Variable &v5) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4, &v5};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 6, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3, const Variable &v4) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3, &v4};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 5, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2, const Variable &v3) {
    const Variable *const args[] = {&v0, &v1, &v2, &v3};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 4, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0, const Variable &v1, const Variable &v2) {
    const Variable *const args[] = {&v0, &v1, &v2};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 3, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0, const Variable &v1) {
    const Variable *const args[] = {&v0, &v1};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 2, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name, const Variable &v0) {
    const Variable *const args[] = {&v0};
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 1, args);
}

const Variable &EngineInterface::runEditorFunction(const char *name) {
    // The null array is paired with the count 0 here too.
    return scripts("runEditorFunction")->run(ExportScripts::EDITOR, name, 0, nullptr);
}

} // namespace

// The destructor is virtual, as the override in EngineInterface shows, so the delete through an
// Engine pointer in shutdown also runs the derived destructor and with it the end of the internal
// engine.
Engine::~Engine() = default;

Engine *Engine::init(int version, int argc, char **argv, const char *project,
                     const char *password) {
    // The three nulls are the App, app_path and home_path. Both short forms end in the longest
    // init, so its checks are made in one place for all of them.
    return init(version, nullptr, nullptr, nullptr, argc, argv, project, password);
}

Engine *Engine::init(int version, App *app, int argc, char **argv, const char *project,
                     const char *password) {
    // Only the two paths are left null here; the App is passed on, so the test for a current App
    // applies.
    return init(version, app, nullptr, nullptr, argc, argv, project, password);
}

/* An application that brings its own window has made it the current App when it initialised
 * it; the engine takes that one.
 */
Engine *Engine::init(int version, App *app, const char *app_path, const char *home_path,
                     int argc, char **argv, const char *project, const char *password) {
    // The caller's number must equal the one built in here exactly; a newer one is refused just
    // like an older one. It is tested first, before anything of the engine has been created.
    if (version != VERSION)
        Log::fatal("Velorin::Engine::init(): bad version\n");
    // instance is set at the very start of the constructor, so an init called from within start-up
    // is refused as well as one called later.
    if (instance)
        Log::fatal("Velorin::Engine::init(): is already initialized\n");
    // The pointer passed in only tells that the application has an App of its own; the object used
    // is the current internal one, as the public type is a different class. Without app, null is
    // passed on even if a current App exists.
    if (app && ::App::get() == nullptr)
        Log::fatal("Velorin::Engine::init(): App is not initialized\n");
    ::App *current = app ? ::App::get() : nullptr;
    // nothrow concerns only the memory for this small object: if it cannot be had, the constructor
    // does not run, instance stays null and init returns null. The internal engine is created
    // inside the constructor with an ordinary new, which this does not cover.
    return new (std::nothrow)
        EngineInterface(current, app_path, home_path, argc, argv, project, password);
}

Engine *Engine::get() {
    // A call before init or after shutdown is a fatal error and not a null result, so callers are
    // not expected to test what they get.
    if (instance == nullptr)
        Log::fatal("Velorin::Engine::get(): is not initialized\n");
    return instance;
}

void Engine::shutdown() {
    if (instance == nullptr)
        Log::fatal("Velorin::Engine::shutdown(): is not initialized\n");
    // The destructor clears instance, so it is not reset here, and init passes its check again
    // afterwards. Pointers obtained earlier from init or get must not be used after this.
    delete instance;
}

} // namespace Velorin
