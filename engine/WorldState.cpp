/* The world's part of the engine's saved state, in this order: the world's name and distance;
 * the states of the materials, the properties, the editor's nodes, the world expression, the
 * world interpreter (with its script) and the game; the links of every live node; the update
 * list (per entry a byte 0, or a byte 1 and the node's id); the states of physics, path finding,
 * render and sound; what the script's "save" writes; the controls' state.
 *
 * A state is outside input. A restore that fails anywhere reports what failed together with the
 * world it was restoring, and nothing half restored stays: the world it replaced comes back, as
 * it was or, when that cannot be, as its file has it.
 */

#include "engine/World.h"

#include "corelib/Buffer.h"
#include "corelib/Log.h"
#include "editor/Editor.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "pathfind/PathFind.h"
#include "physics/Physics.h"
#include "players/ControlsApp.h"
#include "engine/seams/RenderSeams.h"
#include "sound/Sound.h"
#include "render/core/Render.h"
#include "render/core/RenderResourceHold.h"
#include "render/resources/StateStream.h"
#include "world/MaterialManager.h"
#include "world/PropertyManager.h"

#include <cmath>

namespace {

// An owner that does not exist in this engine has no part in the state.
template <class Owner>
int worldstate_save(Owner *owner, Stream &stream) {
    return owner == nullptr || owner->saveState(stream);
}

template <class Owner>
int worldstate_restore(Owner *owner, Stream &stream) {
    return owner == nullptr || owner->restoreState(stream);
}

} // namespace

/******************************************************************************\
*
* Saving
*
\******************************************************************************/

int World::saveState(Stream *stream, const char *file) {
    if (!loaded) {
        Log::warning("World::saveState(): world is not loaded\n");
        return 0;
    }
    Editor *editor = engine_globals.editor;
    if (editor && editor->isLoaded() &&
        editor->getInterpreter()->runFunction("world_save", 1) == 0) {
        Log::error("World::saveState(): editor world save function return 0\n");
        return 0;
    }
    Log::message("Saving \"%s\" world state to \"%s\" file\n", name.get(), file);
    return save_state(*stream);
}

int World::save_state(Stream &stream) {
    // One state is one save: data that nodes share is written whole by its first holder in
    // this state, whatever an earlier state or file wrote.
    Editor::clearBuffers();
    if (!save_world_sections(stream) || !save_update_list(stream) || !save_subsystems(stream))
        return 0;
    if (interpreter->runFunction("save", &stream, 1) == 0) {
        Log::error("World::saveState(): world save function return 0\n");
        return 0;
    }
    return worldstate_save(engine_globals.controls, stream);
}

int World::save_world_sections(Stream &stream) {
    EngineGlobals &g = engine_globals;
    StateWriter out(stream);
    out.text(name.get());
    out.f32(distance);
    return out.ok && worldstate_save(g.material_manager, stream) &&
           worldstate_save(g.property_manager, stream) && worldstate_save(g.editor, stream) &&
           expression->saveState(&stream) && interpreter->saveState(&stream) &&
           (g.game == nullptr || g.game->saveState(&stream)) && Node::saveNodesHierarchy(stream);
}

int World::save_update_list(Stream &stream) {
    StateWriter out(stream);
    out.i32(update_list.size());
    for (Node *node : update_list) {
        int live = dead_nodes.find(node) == nullptr;
        out.byte(live);
        if (live)
            out.i32(node->getID());
    }
    return out.ok ? 1 : 0;
}

int World::save_subsystems(Stream &stream) {
    EngineGlobals &g = engine_globals;
    return worldstate_save(g.physics, stream) && worldstate_save(g.pathfind, stream) &&
           (g.render == nullptr || g.render->saveState(&stream)) &&
           worldstate_save(g.sound, stream);
}

/******************************************************************************\
*
* Restoring
*
\******************************************************************************/

/* A state that fails part of the way has already replaced the world: the world as it was is
 * kept as a state in memory first, and comes back when the restore fails. A world that cannot
 * be kept (its script's "save" refuses) or whose kept state does not come back either is
 * loaded again from its file, so that a failed restore never leaves the engine without the
 * world it had.
 */
int World::restoreState(Stream *stream, const char *file) {
    // The restored nodes mostly name what the old ones drew: it stays loaded through the change.
    RenderResourceHold resources;
    if (!loaded)
        return restore_state(*stream, file);
    const String world = name;
    Buffer previous;
    const int kept = save_state(previous);
    if (restore_state(*stream, file))
        return 1;
    previous.seekSet(0);
    if (kept && restore_state(previous, nullptr)) {
        Log::message("World::restoreState(): \"%s\" world is back as it was\n", name.get());
        return 0;
    }
    Log::error("World::restoreState(): can't bring \"%s\" world back as it was, loading it "
               "again\n",
               world.get());
    loadWorld(world.get(), nullptr);
    return 0;
}

// Without a file the state is the one the world kept of itself, restored without the message.
int World::restore_state(Stream &stream, const char *file) {
    const char *source = file != nullptr ? file : "kept";
    clear();
    StateReader in(stream);
    in.text(name);
    in.f32(distance);
    if (!in.ok || !std::isfinite(distance)) {
        Log::error("World::restoreState(): can't restore world state from \"%s\" file\n", source);
        clear();
        return 0;
    }
    expression = new EngineExpression();
    interpreter = new EngineInterpreter();
    if (file != nullptr)
        Log::message("Restoring \"%s\" world state from \"%s\" file\n", name.get(), file);
    if (const char *failure = restore_sections(stream)) {
        Log::error("%sWorld::restoreState(): can't restore \"%s\" world state from \"%s\" file\n",
                   failure, name.get(), source);
        clear();
        return 0;
    }
    // A state is taken between frames, with the update list the next frame takes; a restore runs
    // at the start of a frame (the state commands run before the world's update). Its listed
    // nodes have their pass now, so that what a node sets up in its first update (a water's
    // surface) is there from this frame on; their stamp keeps the frame's update from repeating
    // it, which would put them (particles, skinned meshes) a frame ahead.
    update_restored_list();
    loaded = 1;
    editable = 1;
    return 1;
}

// Null when every part came back, else the message of the first that failed.
const char *World::restore_sections(Stream &stream) {
    if (const char *failure = restore_world_sections(stream))
        return failure;
    updateSpatial();
    if (!restore_update_list(stream))
        return "World::restoreState(): can't restore update list\n";
    if (const char *failure = restore_subsystems(stream))
        return failure;
    if (interpreter->runFunction("restore", &stream, 1) == 0)
        return "World::restoreState(): world restore function return 0\n";
    if (!worldstate_restore(engine_globals.controls, stream))
        return "World::restoreState(): can't restore controls state\n";
    return nullptr;
}

const char *World::restore_world_sections(Stream &stream) {
    EngineGlobals &g = engine_globals;
    if (!worldstate_restore(g.material_manager, stream))
        return "World::restoreState(): can't restore materials state\n";
    if (!worldstate_restore(g.property_manager, stream))
        return "World::restoreState(): can't restore properties state\n";
    if (!worldstate_restore(g.editor, stream))
        return "World::restoreState(): can't restore editor state\n";
    if (!expression->restoreState(&stream))
        return "World::restoreState(): can't restore expression state\n";
    if (!interpreter->restoreState(&stream))
        return "World::restoreState(): can't restore interpreter state\n";
    if (g.game != nullptr && !g.game->restoreState(&stream))
        return "World::restoreState(): can't restore game state\n";
    if (!Node::restoreNodesHierarchy(stream))
        return "World::restoreState(): can't restore nodes hierarchy\n";
    return nullptr;
}

// A node that no longer exists is left out after Node::getNode has reported it.
int World::restore_update_list(Stream &stream) {
    StateReader in(stream);
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        unsigned char live = 0;
        in.byte(live);
        if (!in.ok || live == 0)
            continue;
        int id = 0;
        in.i32(id);
        Node *node = in.ok ? Node::getNode(id) : nullptr;
        if (node != nullptr)
            update_list.append(node);
    }
    return in.ok ? 1 : 0;
}

const char *World::restore_subsystems(Stream &stream) {
    EngineGlobals &g = engine_globals;
    if (!worldstate_restore(g.physics, stream))
        return "World::restoreState(): can't restore physics state\n";
    if (!worldstate_restore(g.pathfind, stream))
        return "World::restoreState(): can't restore pathfind state\n";
    if (g.render != nullptr && !g.render->restoreState(&stream))
        return "World::restoreState(): can't restore render state\n";
    if (!worldstate_restore(g.sound, stream))
        return "World::restoreState(): can't restore sound state\n";
    return nullptr;
}

