#include "engine/seams/GameSeams.h"

#include "engine/Engine.h"
#include "engine/EnginePlugins.h"
#include "engine/seams/SeamCalls.h"

Physics::Physics() {
    SeamCalls::record("Physics::Physics");
}

Physics::~Physics() {
    SeamCalls::record("Physics::~Physics");
}

void Physics::runAsync() {
    SeamCalls::record("Physics::runAsync");
}

void Physics::wait() {
    SeamCalls::record("Physics::wait");
}

void Physics::update() {
    SeamCalls::record("Physics::update");
    if (engine_globals.plugins)
        engine_globals.plugins->physics();
}

void Physics::render_visualizer() {
    SeamCalls::record("Physics::render_visualizer");
}

PathFind::PathFind() {
    SeamCalls::record("PathFind::PathFind");
}

PathFind::~PathFind() {
    SeamCalls::record("PathFind::~PathFind");
}

void PathFind::runAsync() {
    SeamCalls::record("PathFind::runAsync");
}

void PathFind::wait() {
    SeamCalls::record("PathFind::wait");
}

void PathFind::update() {
    SeamCalls::record("PathFind::update");
}
