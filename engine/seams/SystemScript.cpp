/*
 * Runs one script program for the engine and records each step. The define list is shared by all
 * instances and is applied afresh at each load, so setDefines has to come before the load it is
 * meant for.
 */
#include "engine/seams/SystemScript.h"

#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "engine/seams/SeamCalls.h"
#include "script/Interpreter.h"

namespace {

String defines;

} // namespace

SystemScript::SystemScript() : interpreter(std::make_unique<Interpreter>()) {
    SeamCalls::record("SystemScript::SystemScript");
}

SystemScript::~SystemScript() {
    SeamCalls::record("SystemScript::~SystemScript");
}

const char *SystemScript::getVersion() {
    return Interpreter::getVersion();
}

void SystemScript::setDefines(const char *text) {
    defines = text;
}

void SystemScript::clearExterns() {
    defines.destroy();
}

// The defines are set again before every load: the program sees exactly the engine's list
// and "HAS_MEMORY", whatever an earlier program defined.
int SystemScript::load(const char *path, const char *cache) {
    SeamCalls::record("SystemScript::load");
    long long start = Timer::getTime();
    interpreter->clearDefines();
    interpreter->addDefines(defines.get());
    interpreter->setDefine("HAS_MEMORY");
    int loaded = interpreter->load(path, cache);
    if (loaded) {
        long long elapsed = Timer::getTime() - start;
        // The timer's difference is scaled by 1000 / 1000000, multiplying first in 64 bits: 250000
        // prints as 250ms.
        Log::message("Loading \"%s\" %dms\n", path, int(elapsed * 1000 / 1000000));
    }
    return loaded;
}

int SystemScript::runFunction(const char *name, int) {
    // The function's own name goes into the record, so running "init" counts as
    // SystemScript::init.
    SeamCalls::record(("SystemScript::" + String(name)).get());
    int result = -1;
    // Only a function without arguments is found; one of the same name that takes some leaves the
    // result at -1.
    if (interpreter->isFunction(name, 0)) {
        Variable ret;
        interpreter->runFunction(ret, name);
        if (ret.getType() == Variable::INT) {
            result = ret.getInt();
        }
    }
    return result;
}

// Nothing is queued here, so there is nothing that could fail.
int SystemScript::runCallbacks() {
    SeamCalls::record("SystemScript::runCallbacks");
    return 1;
}

int SystemScript::runWaits() {
    SeamCalls::record("SystemScript::runWaits");
    return interpreter->runWaits();
}
