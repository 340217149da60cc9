#include "Velorin/Engine.h"

#include "corelib/Log.h"
#include "platform/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/World.h"
#include "editor/Editor.h"

#include <new>

namespace Velorin {

namespace {

// The hidden implementation: it owns the internal engine and reaches it through the globals.
class EngineInterface : public Engine {
public:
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

Engine *instance = nullptr;

::Engine *engine() {
    return engine_globals.engine;
}

/* The script interpreters, their values and their push and pop stack come with the engine's
 * script interpreters; until then no script is reachable from here.
 */
[[noreturn]] void noInterpreter(const char *operation) {
    Log::fatal("Velorin::Engine::%s(): script interpreters are not available\n", operation);
}

// The singleton is set before the internal engine starts, so get already works during start-up.
EngineInterface::EngineInterface(::App *app, const char *app_path, const char *home_path,
                                 int argc, char **argv, const char *project,
                                 const char *password) {
    instance = this;
    new ::Engine(app, app_path, home_path, argc, argv, project, password);
}

EngineInterface::~EngineInterface() {
    delete engine();
    instance = nullptr;
}

int EngineInterface::getNumArgs() {
    return engine()->getNumArgs();
}

const char *EngineInterface::getArg(int num) {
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
    return engine()->main();
}

void EngineInterface::runConsole(const char *command) {
    engine_globals.console->run(command);
}

int EngineInterface::isSystemInterpreter() {
    return 0;
}

void EngineInterface::popSystem() {}

void EngineInterface::pushSystem() {}

int EngineInterface::isSystemVariable(const char *) {
    return 0;
}

void EngineInterface::setSystemVariable(const char *, const Variable &) {
    noInterpreter("setSystemVariable");
}

const Variable &EngineInterface::getSystemVariable(const char *) {
    noInterpreter("getSystemVariable");
}

int EngineInterface::isSystemFunction(const char *, int) {
    return 0;
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *, const Variable &) {
    noInterpreter("runSystemFunction");
}

const Variable &EngineInterface::runSystemFunction(const char *) {
    noInterpreter("runSystemFunction");
}

int EngineInterface::isWorldInterpreter() {
    return 0;
}

int EngineInterface::isWorldLoaded() {
    return engine_globals.world->isLoaded();
}

void EngineInterface::popWorld() {}

void EngineInterface::pushWorld() {}

int EngineInterface::isWorldVariable(const char *) {
    return 0;
}

void EngineInterface::setWorldVariable(const char *, const Variable &) {
    noInterpreter("setWorldVariable");
}

const Variable &EngineInterface::getWorldVariable(const char *) {
    noInterpreter("getWorldVariable");
}

int EngineInterface::isWorldFunction(const char *, int) {
    return 0;
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *, const Variable &) {
    noInterpreter("runWorldFunction");
}

const Variable &EngineInterface::runWorldFunction(const char *) {
    noInterpreter("runWorldFunction");
}

int EngineInterface::isEditorInterpreter() {
    return 0;
}

int EngineInterface::isEditorLoaded() {
    return engine_globals.editor->isLoaded();
}

void EngineInterface::popEditor() {}

void EngineInterface::pushEditor() {}

int EngineInterface::isEditorVariable(const char *) {
    return 0;
}

void EngineInterface::setEditorVariable(const char *, const Variable &) {
    noInterpreter("setEditorVariable");
}

const Variable &EngineInterface::getEditorVariable(const char *) {
    noInterpreter("getEditorVariable");
}

int EngineInterface::isEditorFunction(const char *, int) {
    return 0;
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &, const Variable &, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *, const Variable &) {
    noInterpreter("runEditorFunction");
}

const Variable &EngineInterface::runEditorFunction(const char *) {
    noInterpreter("runEditorFunction");
}

} // namespace

Engine::~Engine() = default;

Engine *Engine::init(int version, int argc, char **argv, const char *project,
                     const char *password) {
    return init(version, nullptr, nullptr, nullptr, argc, argv, project, password);
}

Engine *Engine::init(int version, App *app, int argc, char **argv, const char *project,
                     const char *password) {
    return init(version, app, nullptr, nullptr, argc, argv, project, password);
}

/* An application that brings its own window has made it the current App when it initialised
 * it; the engine takes that one.
 */
Engine *Engine::init(int version, App *app, const char *app_path, const char *home_path,
                     int argc, char **argv, const char *project, const char *password) {
    if (version != VERSION)
        Log::fatal("Velorin::Engine::init(): bad version\n");
    if (instance)
        Log::fatal("Velorin::Engine::init(): is already initialized\n");
    if (app && ::App::get() == nullptr)
        Log::fatal("Velorin::Engine::init(): App is not initialized\n");
    ::App *current = app ? ::App::get() : nullptr;
    return new (std::nothrow)
        EngineInterface(current, app_path, home_path, argc, argv, project, password);
}

Engine *Engine::get() {
    if (instance == nullptr)
        Log::fatal("Velorin::Engine::get(): is not initialized\n");
    return instance;
}

void Engine::shutdown() {
    if (instance == nullptr)
        Log::fatal("Velorin::Engine::shutdown(): is not initialized\n");
    delete instance;
}

} // namespace Velorin
