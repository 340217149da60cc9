/*
 * Keeps the Windows loader functions in one record and lets only the thread that bound them call
 * through it. bind fills the record; load, find, free and getModule ask allowed before they call
 * into Win32. findUser32 and findKernel32 go through systemFunction, which loads the module when
 * it is first needed and then looks the function up with find.
 */
#include "platform/Win32Bridge.h"

#include "corelib/Log.h"

#include <pthread.h>

namespace {

// The Windows types of the three functions: Microsoft's calling convention, 32-bit BOOL.
using LoadLibraryFunc = void *(__attribute__((ms_abi)) *)(const char *name);
using GetProcAddressFunc = void *(__attribute__((ms_abi)) *)(void *module, const char *name);
using FreeLibraryFunc = int(__attribute__((ms_abi)) *)(void *module);
using GetModuleHandleFunc = void *(__attribute__((ms_abi)) *)(const char *name);

// A null load_library means unbound; bind sets the three loader functions together or not at all.
// The two modules and get_module_handle are caches filled on demand.
struct Bridge {
    LoadLibraryFunc load_library = nullptr;
    GetProcAddressFunc get_proc_address = nullptr;
    FreeLibraryFunc free_library = nullptr;
    pthread_t main_thread = {};
    int generation = 0;
    void *user32 = nullptr;
    void *kernel32 = nullptr;
    GetModuleHandleFunc get_module_handle = nullptr;
};

Bridge bridge;

// 1 when the caller may call into Win32; else logs the refusal of the operation on the named
// library or function (free names none).
int allowed(const char *operation, const char *name) {
    // Unbound is the normal case on plain Linux, so it is refused without a message. It is tested
    // first because main_thread means nothing until a bind.
    if (bridge.load_library == nullptr)
        return 0;
    if (pthread_equal(pthread_self(), bridge.main_thread))
        return 1;
    if (name)
        Log::error("Win32Bridge::%s(): \"%s\" asked from another thread\n", operation, name);
    else
        Log::error("Win32Bridge::%s(): asked from another thread\n", operation);
    return 0;
}

// Another thread is refused the function it asked for, whether or not the library was loaded
// before.
void *systemFunction(void *&module, const char *library, const char *name) {
    // Checked before the module is looked at, so the error names the function rather than the
    // library, and another thread never touches the cached module.
    if (!allowed("find", name))
        return nullptr;
    // module refers to the bridge's own field, so a successful load is remembered there; after a
    // failed one it stays null and the next call tries again.
    if (module == nullptr)
        module = Win32Bridge::load(library);
    return module ? Win32Bridge::find(module, name) : nullptr;
}

} // namespace

void Win32Bridge::bind(void *load_library, void *get_proc_address, void *free_library) {
    // Read before the record is reset, which would put the count back to 0. Unbinding counts as
    // well: bind, unbind, bind gives 1, 2, 3.
    int generation = bridge.generation + 1;
    bridge = Bridge();
    bridge.generation = generation;
    // One null among the three leaves the whole bridge unbound.
    if (load_library == nullptr || get_proc_address == nullptr || free_library == nullptr)
        return;
    bridge.load_library = reinterpret_cast<LoadLibraryFunc>(load_library);
    bridge.get_proc_address = reinterpret_cast<GetProcAddressFunc>(get_proc_address);
    bridge.free_library = reinterpret_cast<FreeLibraryFunc>(free_library);
    bridge.main_thread = pthread_self();
}

int Win32Bridge::isBound() {
    return bridge.load_library != nullptr;
}

int Win32Bridge::getGeneration() {
    return bridge.generation;
}

int Win32Bridge::isMainThread() {
    return isBound() && pthread_equal(pthread_self(), bridge.main_thread);
}

Win32Bridge::Module Win32Bridge::load(const char *name) {
    if (!allowed("load", name))
        return nullptr;
    return bridge.load_library(name);
}

void *Win32Bridge::find(Module module, const char *name) {
    // A null module gives null without a message, so the result of a failed load can be passed
    // straight on.
    if (module == nullptr || !allowed("find", name))
        return nullptr;
    return bridge.get_proc_address(module, name);
}

int Win32Bridge::free(Module module) {
    if (module == nullptr || !allowed("free", nullptr))
        return 0;
    // A Windows BOOL is true for any non-zero value; the comparison makes it exactly 1.
    return bridge.free_library(module) != 0;
}

void *Win32Bridge::findUser32(const char *name) {
    return systemFunction(bridge.user32, "user32.dll", name);
}

void *Win32Bridge::findKernel32(const char *name) {
    return systemFunction(bridge.kernel32, "kernel32.dll", name);
}

Win32Bridge::Module Win32Bridge::getModule(const char *name) {
    if (!allowed("getModule", name))
        return nullptr;
    // GetModuleHandleA is not among the functions handed to bind, so it is fetched from kernel32
    // at first use and kept until the next bind.
    if (bridge.get_module_handle == nullptr)
        bridge.get_module_handle =
            reinterpret_cast<GetModuleHandleFunc>(findKernel32("GetModuleHandleA"));
    return bridge.get_module_handle ? bridge.get_module_handle(name) : nullptr;
}

extern "C" void velorin_set_win32(void *load_library, void *get_proc_address,
                                  void *free_library) {
    Win32Bridge::bind(load_library, get_proc_address, free_library);
}
