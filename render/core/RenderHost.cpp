/*
 * Stores the installed host without owning it; get falls back to a static instance.
 */
#include "render/core/RenderHost.h"

namespace {

RenderHost empty_host;
RenderHost *installed_host = nullptr;

} // namespace

void RenderHost::set(RenderHost *host) {
    installed_host = host;
}

RenderHost *RenderHost::get() {
    return installed_host ? installed_host : &empty_host;
}
