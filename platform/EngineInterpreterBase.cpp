// The module base of the engine interpreters: finding the module of the running interpreter.

#include "platform/EngineInterpreterBase.h"

#include "script/Interpreter.h"

#include <cstdio>
#include <cstdlib>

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

// The classes the run below has a module of and the owner has not keep theirs.
void EngineInterpreterTracked::beginRun(const Modules &modules) {
    Modules record = modules;
    if (runs.size()) {
        const Modules &below = *runs.last();
        for (int i = 0; i < MAX_CLASSES; i++) {
            if (record.of[i] == nullptr)
                record.of[i] = below.of[i];
        }
    }
    runs.append(record);
}

void EngineInterpreterTracked::begin() {
    Modules modules;
    modules.of[slot] = this;
    beginRun(modules);
}

// A class more than the records hold is a fault of the program, found at its first module.
int EngineInterpreterTracked::claimSlot() {
    static int claimed = 0;
    if (claimed == MAX_CLASSES) {
        std::fprintf(stderr, "EngineInterpreterTracked::claimSlot(): too many classes\n");
        std::abort();
    }
    return claimed++;
}
