// The module base of the engine interpreters: finding the module of the running interpreter.

#include "platform/EngineInterpreterBase.h"

#include "script/Interpreter.h"

EngineInterpreterBase *
EngineInterpreterBase::find_running(const Vector<EngineInterpreterBase *> &modules) {
    Interpreter *running = Interpreter::get();
    if (running == nullptr)
        return nullptr;
    for (EngineInterpreterBase *module : modules) {
        if (module->owner->getInterpreter() == running)
            return module;
    }
    return nullptr;
}
