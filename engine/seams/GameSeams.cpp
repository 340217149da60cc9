/*
 * Records the name of each call and does nothing else, so path finding shows in the engine's call
 * order without doing any work.
 */
#include "engine/seams/GameSeams.h"

#include "engine/seams/SeamCalls.h"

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
