/*
 * Keeps one non-owning pointer to the installed host and hands out a static default while it is
 * null.
 */
#include "players/ControlsHost.h"

namespace {

ControlsHost empty_host;
ControlsHost *installed_host = nullptr;

} // namespace

void ControlsHost::set(ControlsHost *host) {
    installed_host = host;
}

ControlsHost *ControlsHost::get() {
    return installed_host ? installed_host : &empty_host;
}
