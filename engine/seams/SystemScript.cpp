#include "engine/seams/SystemScript.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "engine/seams/SeamCalls.h"

namespace {

String defines;

int canOpen(const char *name) {
    File file;
    if (!file.open(name, "rb"))
        return 0;
    file.close();
    return 1;
}

} // namespace

SystemScript::SystemScript() {
    SeamCalls::record("SystemScript::SystemScript");
}

SystemScript::~SystemScript() {
    SeamCalls::record("SystemScript::~SystemScript");
}

const char *SystemScript::getVersion() {
    return "2.52";
}

void SystemScript::setDefines(const char *text) {
    defines = text;
}

void SystemScript::clearExterns() {
    defines.destroy();
}

// The interpreter compiles the source, or takes the program from the cache when the source
// is missing; its messages for a program it cannot get are these.
int SystemScript::load(const char *path, const char *cache) {
    SeamCalls::record("SystemScript::load");
    long long start = Timer::getTime();
    if (!canOpen(path)) {
        if (cache == nullptr || !canOpen(cache)) {
            Log::error("Interpreter::load(): can't open \"%s\" file\n", cache ? cache : path);
            return 0;
        }
        Log::error("Interpreter::load(): can't restore interpreter from \"%s\" file\n", cache);
        return 0;
    }
    long long elapsed = Timer::getTime() - start;
    Log::message("Loading \"%s\" %dms\n", path, int(elapsed * 1000 / 1000000));
    return 1;
}

int SystemScript::runFunction(const char *name, int) {
    SeamCalls::record(("SystemScript::" + String(name)).get());
    return -1;
}

int SystemScript::runCallbacks() {
    SeamCalls::record("SystemScript::runCallbacks");
    return 1;
}

int SystemScript::runWaits() {
    SeamCalls::record("SystemScript::runWaits");
    return 1;
}
