#include "engine/World.h"

#include "corelib/FramePause.h"
#include "corelib/Log.h"
#include "editor/Editor.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "engine/seams/GameSeams.h"
#include "engine/seams/RenderSeams.h"
#include "engine/seams/SeamCalls.h"
#include "engine/seams/SoundSeams.h"
#include "render/core/Render.h"
#include "world/PropertyManager.h"
#include "world/WorldManager.h"

World::World() {
    SeamCalls::record("World::World");
    commands.add("world_load", "load world",
                 new ConsoleCommand_Args<World>(this, &World::world_load));
    commands.add("world_quit", "quit world", new ConsoleCommand_<World>(this, &World::world_quit));
    NodeWorld::set(this);
}

World::~World() {
    SeamCalls::record("World::~World");
    release();
    if (NodeWorld::get() == this)
        NodeWorld::set(nullptr);
}

Property *World::findProperty(const char *name) {
    PropertyManager *properties = engine_globals.property_manager;
    return properties != nullptr ? properties->findProperty(name) : nullptr;
}

void World::update() {
    SeamCalls::record("World::update");
    if (!loaded)
        return;
    run_update("World::update");
    if (interpreter->runFunction("render", 0) == 0)
        Log::error("World::update(): world render function return 0\n");
}

int World::run_update(const char *caller) {
    int updated = interpreter->runFunction("update", 1) != 0;
    updated = interpreter->runCallbacks() != 0 && updated;
    updated = interpreter->runWaits() != 0 && updated;
    if (!updated)
        Log::error("%s(): world update function return 0 in \"%s\" file\n", caller, name.get());
    return updated;
}

void World::clear() {
    SeamCalls::record("World::clear");
    if (loaded && interpreter->runFunction("shutdown", 1) == 0)
        Log::error("World::clear(): world shutdown function return 0\n");
    release();
    if (engine_globals.game)
        engine_globals.game->clear();
    if (engine_globals.world_manager)
        engine_globals.world_manager->clear();
}

// The nodes go before the libraries whose properties and materials they hold.
void World::release() {
    EngineGlobals &g = engine_globals;
    if (g.editor)
        g.editor->clearWorld();
    clear_nodes();
    if (g.property_manager)
        g.property_manager->clearWorld();
    if (g.material_manager)
        g.material_manager->clearWorldLibraries();
    if (g.sound)
        g.sound->clearWorld();
    if (g.physics)
        g.physics->clearWorld();
    if (g.render)
        g.render->setDefaults();
    delete interpreter;
    interpreter = nullptr;
    delete expression;
    expression = nullptr;
    name.clear();
    loaded = 0;
    editable = 0;
    distance = 1e9f;
}

int World::saveState(Stream *stream) const {
    return loaded && engine_globals.game->saveState(stream) && interpreter->saveState(stream);
}

// A world whose state was only partly read cannot go on: it is unloaded without its shutdown
// function, which the emptied interpreter no longer has.
int World::restoreState(Stream *stream) {
    if (!loaded)
        return 0;
    if (engine_globals.game->restoreState(stream) && interpreter->restoreState(stream))
        return 1;
    release();
    return 0;
}

void World::world_load(int argc, char **argv) {
    if (argc < 2) {
        Log::warning("World::world_load(): usage: %s name\n", argv[0]);
        return;
    }
    FramePause pause;
    if (!loadWorld(argv[1], argc > 2 ? argv[2] : nullptr))
        engine_globals.engine->dialogError("Can't load world");
}

void World::world_quit() {
    if (!loaded) {
        Log::warning("World::world_quit(): world is not loaded\n");
        return;
    }
    FramePause pause;
    clear();
}
