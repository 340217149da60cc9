// The world's console commands: loading, quitting, reloading and saving the world, and the world
// script's diagnostic reports.

#include "engine/World.h"

#include "corelib/FramePause.h"
#include "corelib/Log.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "engine/MouseSettings.h"

void World::add_commands() {
    using Args = ConsoleCommand_Args<World>;
    commands.add("world_quit", "quit world", new ConsoleCommand_<World>(this, &World::world_quit));
    commands.add("world_load", "load world", new Args(this, &World::world_load));
    commands.add("world_save", "save world", new Args(this, &World::world_save));
    commands.add("world_reload", "reload world",
                 new ConsoleCommand_<World>(this, &World::world_reload));
    commands.add("world_analyze", "performance analyzer of world script",
                 new Args(this, &World::world_analyze));
    commands.add("world_disassemble", "disassemble world",
                 new Args(this, &World::world_disassemble));
    commands.add("world_memory_usage", "memory usage of world",
                 new Args(this, &World::world_memory_usage));
}

void World::world_quit() {
    if (!loaded) {
        Log::warning("World::world_quit(): world is not loaded\n");
        return;
    }
    FramePause pause;
    clear();
}

void World::world_load(int argc, char **argv) {
    if (argc < 2) {
        Log::warning("World::world_load(): usage: %s name\n", argv[0]);
        return;
    }
    load_with_mouse(argv[1], argc > 2 ? argv[2] : nullptr);
}

void World::world_reload() {
    if (!loaded) {
        Log::warning("World::world_reload(): world is not loaded\n");
        return;
    }
    // loadWorld clears the name it is given.
    String world = name;
    load_with_mouse(world.get(), nullptr);
}

// The loaded world decides the mouse from now on; a failure gives the old settings back.
void World::load_with_mouse(const char *world_name, const char *cache) {
    FramePause pause;
    MouseSettings mouse;
    if (loadWorld(world_name, cache)) {
        engine_globals.engine->requestResourceUpdate();
        return;
    }
    engine_globals.engine->dialogError("Can't load world");
    mouse.restore();
}

// A name argument names the saved file only: the world keeps its own name.
void World::world_save(int argc, char **argv) {
    if (!loaded) {
        Log::warning("World::world_save(): world is not loaded\n");
        return;
    }
    if (!editable) {
        Log::warning("World::world_save(): can't save non-editable \"%s\" world\n", name.get());
        return;
    }
    FramePause pause;
    String old_name = name;
    if (argc > 1)
        name = argv[1];
    if (!saveWorld())
        engine_globals.engine->dialogError("Can't save world");
    name = old_name;
}

namespace {

// The world script's report into the file named by the argument, or into the log.
void worldcommands_report(World *world, int argc, char **argv, const char *caller,
                          void (EngineInterpreter::*report)(const char *)) {
    if (!world->isLoaded()) {
        Log::warning("World::%s(): world is not loaded\n", caller);
        return;
    }
    FramePause pause;
    (world->getInterpreter()->*report)(argc > 1 ? argv[1] : nullptr);
}

} // namespace

void World::world_analyze(int argc, char **argv) {
    worldcommands_report(this, argc, argv, "world_analyze", &EngineInterpreter::getAnalyze);
}

void World::world_disassemble(int argc, char **argv) {
    worldcommands_report(this, argc, argv, "world_disassemble", &EngineInterpreter::getDisassemble);
}

void World::world_memory_usage(int argc, char **argv) {
    worldcommands_report(this, argc, argv, "world_memory_usage",
                         &EngineInterpreter::getMemoryUsage);
}
