/*
 * Opens the engine and positioning libraries with dlopen and fills the global table xa2 with the
 * addresses found in them. init works on local handles and a local table and copies them to the
 * globals as its last step, so a failed init changes neither xa2 nor the handles. A library name
 * set later therefore has no effect until init runs again.
 */
#include "sound/xa2/XA2Wrapper.h"

#include "corelib/Log.h"
#include "sound/xa2/XA2Functions.h"

#include <dlfcn.h>

XA2Functions xa2;

namespace {

const char *engine_library_name = "libFAudio.so.0";
const char *x3daudio_library_name = "libFAudio.so.0";
void *engine_library = nullptr;
void *x3daudio_library = nullptr;

// Warns about a missing name of the library; the count of them decides whether it is usable.
template <class Function>
void xa2_resolve(Function &entry, void *opened, const char *library_name, const char *function,
                 int &missing) {
    // dlsym returns an untyped pointer; the cast takes its type from the table's field, so that
    // declaration must match the library's function.
    entry = reinterpret_cast<Function>(dlsym(opened, function));
    if (entry != nullptr)
        return;
    Log::warning("XA2Wrapper::init(): can't find \"%s\" function in \"%s\" library\n", function,
                 library_name);
    missing++;
}

void *xa2_open_library(const char *name) {
    // RTLD_NOW makes an unresolvable dependency fail here, not at the first call; RTLD_LOCAL keeps
    // the library's symbols out of later lookups by other libraries.
    void *opened = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr)
        Log::error("XA2Wrapper::init(): can't load \"%s\" library\n", name);
    return opened;
}

} // namespace

int XA2Wrapper::init() {
    Log::message("Loading \"%s\"...\n", engine_library_name);
    void *engine = xa2_open_library(engine_library_name);
    if (engine == nullptr)
        return 0;
    void *x3daudio = xa2_open_library(x3daudio_library_name);
    if (x3daudio == nullptr)
        return 0;
    XA2Functions table;
    int missing = 0;
// The macros turn one name into both the field and the string looked up. The whole list runs
// before missing is tested, so one failed start logs every absent function.
#define VELORIN_RESOLVE_ENGINE(name)                                                               \
    xa2_resolve(table.name, engine, engine_library_name, #name, missing);
#define VELORIN_RESOLVE_X3DAUDIO(name)                                                             \
    xa2_resolve(table.name, x3daudio, x3daudio_library_name, #name, missing);
    VELORIN_FAUDIO_FUNCTIONS(VELORIN_RESOLVE_ENGINE)
    VELORIN_F3DAUDIO_FUNCTIONS(VELORIN_RESOLVE_X3DAUDIO)
#undef VELORIN_RESOLVE_ENGINE
#undef VELORIN_RESOLVE_X3DAUDIO
    if (missing != 0)
        return 0;
    // Looked up without xa2_resolve: when absent, the entry is null, with no warning and no
    // failure, so a user of it has to test it first.
    table.FAudio_SetEngineProcedureEXT = reinterpret_cast<decltype(&FAudio_SetEngineProcedureEXT)>(
        dlsym(engine, "FAudio_SetEngineProcedureEXT"));
    xa2 = table;
    engine_library = engine;
    x3daudio_library = x3daudio;
    return 1;
}

int XA2Wrapper::shutdown() {
    if (engine_library != nullptr)
        Log::message("Close \"%s\"\n", engine_library_name);
    engine_library = nullptr;
    x3daudio_library = nullptr;
    xa2 = XA2Functions();
    return 1;
}

int XA2Wrapper::isInitialized() {
    // One handle answers for both, since init sets the two together.
    return engine_library != nullptr;
}

void XA2Wrapper::setEngineLibraryName(const char *name) {
    engine_library_name = name;
}

const char *XA2Wrapper::getEngineLibraryName() {
    return engine_library_name;
}

void XA2Wrapper::setX3DAudioLibraryName(const char *name) {
    x3daudio_library_name = name;
}

const char *XA2Wrapper::getX3DAudioLibraryName() {
    return x3daudio_library_name;
}
