#include "sound/al/ALWrapper.h"

#include "corelib/Log.h"
#include "sound/al/ALFunctions.h"

#include <dlfcn.h>

ALFunctions al;
EFXFunctions efx;

namespace {

const char *library_name = "libopenal.so.1";
void *library = nullptr;

// Warns about a missing name; the count of them decides whether the library is usable.
template <class Function>
void resolve(Function &entry, void *opened, const char *function, int &missing) {
    entry = reinterpret_cast<Function>(dlsym(opened, function));
    if (entry != nullptr)
        return;
    Log::warning("ALWrapper::init(): can't find \"%s\" function in \"%s\" library\n", function,
                 library_name);
    missing++;
}

} // namespace

int ALWrapper::init() {
    Log::message("Loading \"%s\"...\n", library_name);
    void *opened = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
        Log::error("ALWrapper::init(): can't load \"%s\" library\n", library_name);
        return 0;
    }
    ALFunctions table;
    int missing = 0;
#define VELORIN_RESOLVE(name) resolve(table.name, opened, #name, missing);
    VELORIN_ALC_FUNCTIONS(VELORIN_RESOLVE)
    VELORIN_AL_FUNCTIONS(VELORIN_RESOLVE)
#undef VELORIN_RESOLVE
    if (missing != 0)
        return 0;
    al = table;
    library = opened;
    return 1;
}

// The library is never unmapped: OpenAL Soft keeps threads and exit handlers of its own in it.
int ALWrapper::shutdown() {
    if (library != nullptr)
        Log::message("Close \"%s\"\n", library_name);
    library = nullptr;
    al = ALFunctions();
    efx = EFXFunctions();
    return 1;
}

int ALWrapper::isInitialized() {
    return library != nullptr;
}

void ALWrapper::setLibraryName(const char *name) {
    library_name = name;
}

const char *ALWrapper::getLibraryName() {
    return library_name;
}
