// The world's life: making it, ending a loaded world, and the properties nodes ask it for.

#include "engine/World.h"

#include "corelib/Log.h"
#include "editor/Editor.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "pathfind/PathFind.h"
#include "physics/Physics.h"
#include "players/ControlsApp.h"
#include "engine/seams/RenderSeams.h"
#include "engine/seams/SeamCalls.h"
#include "sound/Sound.h"
#include "players/Player.h"
#include "platform/App.h"
#include "render/core/Render.h"
#include "render/core/Visualizer.h"
#include "world/MaterialManager.h"
#include "world/ObjectBase.h"
#include "world/PropertyManager.h"
#include "world/WorldManager.h"
#include "world/WorldSpatial.h"

World::World() : spatial(new WorldSpatial()) {
    SeamCalls::record("World::World");
    add_commands();
    // From here on nodes reach this object through NodeWorld::get() for properties, random numbers
    // and the camera.
    NodeWorld::set(this);
}

World::~World() {
    SeamCalls::record("World::~World");
    // Runs while this world is still the registered NodeWorld and the spatial index still exists,
    // because the nodes deleted in it report their destruction to the world.
    clear();
    // Another world may have been registered since; its registration is left alone.
    if (NodeWorld::get() == this)
        NodeWorld::set(nullptr);
    delete spatial;
    delete update_job;
    delete[] part_lists;
}

// Null without a property manager, so a lookup outside the engine's full lifetime finds nothing
// instead of failing.
Property *World::findProperty(const char *name) {
    PropertyManager *properties = engine_globals.property_manager;
    return properties != nullptr ? properties->findProperty(name) : nullptr;
}

Material *World::findMaterial(const char *name) {
    MaterialManager *materials = engine_globals.material_manager;
    return materials != nullptr ? materials->findMaterial(name) : nullptr;
}

int World::isPhysicsFlushing() const {
    return engine_globals.physics != nullptr && engine_globals.physics->isBusy();
}

NodeExpressions *World::getExpressions() {
    return expression;
}

// Without a game the base class's generator answers; the qualified call is needed, as a plain one
// would come back to this override.
int World::getRandomInt(int from, int to) {
    Game *game = engine_globals.game;
    return game != nullptr ? game->getRandomInt(from, to) : NodeWorld::getRandomInt(from, to);
}

float World::getRandomFloat(float from, float to) {
    Game *game = engine_globals.game;
    return game != nullptr ? game->getRandomFloat(from, to) : NodeWorld::getRandomFloat(from, to);
}

/* The script says goodbye while everything it knows still exists; then the lists that name
 * nodes go before the nodes, and the nodes before the libraries whose properties and materials
 * they hold.
 */
void World::clear() {
    SeamCalls::record("World::clear");
    // A world whose load failed has no shutdown to run, but everything below still takes away what
    // it had read.
    if (loaded)
        run_shutdown();
    // Dropped before the teardown, so addRenderedNodes lists nothing from here on.
    loaded = 0;
    editable = 0;
    name.clear();
    distance = 1e9f;
    // Only emptied here; the object itself lives until the nodes and the owners are done, since a
    // destroyed node also leaves the script's queued calls.
    if (interpreter)
        interpreter->clear();
    clear_lists();
    clear_nodes();
    clear_owners();
    delete interpreter;
    // Nulled so that a second clear, such as the destructor's after world_quit, skips it.
    interpreter = nullptr;
    delete expression;
    expression = nullptr;
    // The nodes deleted above are gone for good: their addresses may come back as new nodes.
    dead_nodes.clear();
}

// Needs a non-null interpreter, which clear ensures by calling it only for a loaded world. The
// editor's script goes first, and a function that returns 0 is logged without stopping the
// teardown.
void World::run_shutdown() {
    Editor *editor = engine_globals.editor;
    if (editor && editor->isLoaded() &&
        editor->getInterpreter()->runFunction("world_shutdown", 1) == 0)
        Log::error("World::clear(): editor world shutdown function return 0\n");
    if (interpreter->runFunction("shutdown", 1) == 0)
        Log::error("World::clear(): world shutdown function return 0\n");
}

void World::clear_lists() {
    // Emptied again at the end of clear, since deleting the nodes adds to the set.
    dead_nodes.clear();
    update_list.clear();
    view_updates.clear();
    enabled_callbacks.clear();
    position_callbacks.clear();
    enter_callbacks.clear();
    leave_callbacks.clear();
}

// Each subsystem is optional. The material and property libraries come last, after the users of
// what they hold.
void World::clear_owners() {
    EngineGlobals &g = engine_globals;
    if (g.controls)
        g.controls->clearStates();
    if (g.sound)
        g.sound->resetSettings();
    if (g.world_manager)
        g.world_manager->clear();
    if (g.physics)
        g.physics->clear();
    if (g.game)
        g.game->clear();
    if (g.editor)
        g.editor->clearWorld();
    if (g.render)
        g.render->setDefaults();
    if (g.visualizer)
        g.visualizer->clear();
    if (g.material_manager)
        g.material_manager->clearWorldLibraries();
    if (g.property_manager)
        g.property_manager->clearWorld();
}

namespace {

// The editor's camera wins over the game's.
Player *camera_player() {
    EngineGlobals &g = engine_globals;
    Player *player = g.editor != nullptr ? g.editor->getPlayer() : nullptr;
    if (player == nullptr && g.game != nullptr)
        player = g.game->getPlayer();
    return player;
}

} // namespace

// Returns 0 and leaves the output untouched when neither the editor nor the game has a player.
int World::getCameraPosition(vec3 &position) {
    Player *player = camera_player();
    if (player == nullptr)
        return 0;
    // The inverse modelview takes camera space to world space, so its translation column is the
    // camera's position.
    position = player->getIModelview().getColumn3(3);
    return 1;
}

int World::getCameraPlayer(mat4 &imodelview, mat4 &projection) {
    Player *player = camera_player();
    if (player == nullptr)
        return 0;
    imodelview = player->getIModelview();
    projection = player->getProjection();
    return 1;
}

int World::getMouse(NodeMouse &mouse) {
    App *app = engine_globals.app;
    if (app == nullptr)
        return 0;
    mouse.x = app->getMouseX();
    mouse.y = app->getMouseY();
    mouse.width = app->getWidth();
    mouse.height = app->getHeight();
    ControlsApp *controls = engine_globals.controls;
    // Without controls the mouse counts as not captured.
    mouse.captured = controls != nullptr && controls->isMouseEnabled();
    return 1;
}

Node *World::getFirstIntersection(const vec3 &p0, const vec3 &p1, vec4 &texcoord) {
    vec3 point, normal;
    int surface = -1;
    // The mask ~0 has every bit set, so no surface is left out by its mask. Point, normal and
    // surface are filled only to be dropped; the caller gets the object and the texture
    // coordinates.
    return getIntersection(p0, p1, ~0, &point, &normal, &texcoord, &surface);
}
