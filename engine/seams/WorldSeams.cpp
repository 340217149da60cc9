#include "engine/seams/WorldSeams.h"

#include "corelib/ConsoleVariable.h"
#include "engine/seams/SeamCalls.h"

namespace {

// The editor's script, which the command line may name.
ConsoleVariableString editor_script("editor_script", "editor script file name", 1, "");

} // namespace

WorldManager::WorldManager() {
    SeamCalls::record("WorldManager::WorldManager");
}

WorldManager::~WorldManager() {
    SeamCalls::record("WorldManager::~WorldManager");
}

void WorldManager::update() {
    SeamCalls::record("WorldManager::update");
}

World::World() {
    SeamCalls::record("World::World");
}

World::~World() {
    SeamCalls::record("World::~World");
}

void World::update() {
    SeamCalls::record("World::update");
}

void World::clear() {
    SeamCalls::record("World::clear");
}

Editor::Editor() {
    SeamCalls::record("Editor::Editor");
}

Editor::~Editor() {
    SeamCalls::record("Editor::~Editor");
}

void Editor::update() {
    SeamCalls::record("Editor::update");
}

void Editor::render() {
    SeamCalls::record("Editor::render");
}

void Editor::shutdown() {
    SeamCalls::record("Editor::shutdown");
}
