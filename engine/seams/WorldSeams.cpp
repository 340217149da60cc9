#include "engine/seams/WorldSeams.h"

#include "engine/seams/SeamCalls.h"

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
