/*
 * Keeps one process-wide host pointer, with a fallback so get never returns null.
 */
#include "editor/EditorHost.h"

namespace {

EditorHost empty_host;
EditorHost *installed_host = nullptr;

} // namespace

void EditorHost::set(EditorHost *host) {
    // The replaced host is not deleted.
    installed_host = host;
}

EditorHost *EditorHost::get() {
    return installed_host ? installed_host : &empty_host;
}
