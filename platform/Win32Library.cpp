/*
 * Ties a library name to the module loaded under it: load asks the bridge for the current name,
 * find searches the module that load stored, and free gives it back. setName changes only the
 * name, so it takes effect at the next load.
 */
#include "platform/Win32Library.h"

#include "corelib/Log.h"

#include <cstring>

// Both strings are kept as pointers, so they must outlive the object.
Win32Library::Win32Library(const char *owner, const char *default_name)
    : owner(owner), default_name(default_name) {
    setName(nullptr);
}

void Win32Library::setName(const char *new_name) {
    const char *source = new_name ? new_name : default_name;
    // One byte is left for the terminator: a name of 300 bytes is cut to 255 and name[255] becomes
    // the zero.
    size_t size = strnlen(source, NAME_SIZE - 1);
    memcpy(name, source, size);
    name[size] = '\0';
}

const char *Win32Library::getName() const {
    return name;
}

Win32Bridge::Module Win32Library::getModule() const {
    return module;
}

int Win32Library::load() {
    module = Win32Bridge::load(name);
    if (module == nullptr) {
        Log::error("%s(): can't load \"%s\" library\n", owner, name);
        return 0;
    }
    return 1;
}

void Win32Library::free() {
    if (module)
        Win32Bridge::free(module);
    module = nullptr;
}

void *Win32Library::find(const char *function) const {
    void *address = Win32Bridge::find(module, function);
    if (address == nullptr)
        Log::warning("%s(): can't find \"%s\" function in \"%s\" library\n", owner, function, name);
    return address;
}
