/*
 * Answers the Flash player's questions about the engine by reading engine_globals at the moment of
 * each call and keeping no state of its own. The interpreter queries go through an owner (the
 * engine's script, the world or the editor) and give null when the owner is absent. The loaded
 * checks and the console calls are guarded in the same way, so these methods can be called before
 * the singletons exist. Without a console, commands and writes are dropped, and reads give 0 or an
 * empty string.
 */
#include "engine/EngineFlashHost.h"

#include "editor/Editor.h"
#include "engine/Console.h"
#include "engine/EngineInterpreter.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"

Interpreter *EngineFlashHost::getSystemInterpreter() const {
    return engine_globals.interpreter ? engine_globals.interpreter->getInterpreter() : nullptr;
}

Interpreter *EngineFlashHost::getWorldInterpreter() const {
    World *world = engine_globals.world;
    // Two steps, each tested: the world may be there without its engine interpreter, and only that
    // object can give the script interpreter returned here.
    return world && world->getInterpreter() ? world->getInterpreter()->getInterpreter() : nullptr;
}

Interpreter *EngineFlashHost::getEditorInterpreter() const {
    Editor *editor = engine_globals.editor;
    return editor && editor->getInterpreter() ? editor->getInterpreter()->getInterpreter()
                                              : nullptr;
}

int EngineFlashHost::isWorldLoaded() const {
    return engine_globals.world && engine_globals.world->isLoaded();
}

int EngineFlashHost::isEditorLoaded() const {
    return engine_globals.editor && engine_globals.editor->isLoaded();
}

void EngineFlashHost::consoleRun(const char *line) {
    if (engine_globals.console)
        engine_globals.console->run(line);
}

int EngineFlashHost::isConsoleVariable(const char *name) const {
    return engine_globals.console && engine_globals.console->isVariable(name);
}

int EngineFlashHost::getConsoleInt(const char *name) {
    return engine_globals.console ? engine_globals.console->getInt(name) : 0;
}

void EngineFlashHost::setConsoleInt(const char *name, int value) {
    if (engine_globals.console)
        engine_globals.console->setInt(name, value);
}

float EngineFlashHost::getConsoleFloat(const char *name) {
    return engine_globals.console ? engine_globals.console->getFloat(name) : 0.0f;
}

void EngineFlashHost::setConsoleFloat(const char *name, float value) {
    if (engine_globals.console)
        engine_globals.console->setFloat(name, value);
}

String EngineFlashHost::getConsoleString(const char *name) {
    return String(engine_globals.console ? engine_globals.console->getString(name) : "");
}

void EngineFlashHost::setConsoleString(const char *name, const char *value) {
    if (engine_globals.console)
        engine_globals.console->setString(name, value);
}
