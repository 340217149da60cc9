// The world module's trigger callbacks: the setters behind the script rows, their runs, and
// their blocks of the saved state.

#include "bindings/world/NodeTriggerCallback.h"
#include "bindings/world/WorldInterpreter.h"
#include "bindings/world/WorldTriggerCallback.h"
#include "corelib/Log.h"
#include "script/Interpreter.h"
#include "world/NodeTrigger.h"
#include "world/WorldTrigger.h"

namespace {

// Per kind, in block order.
const char *const SAVE_ERRORS[WorldInterpreter::NUM_KINDS] = {
    "WorldInterpreter::saveState(): can't save node trigger enable callback state\n",
    "WorldInterpreter::saveState(): can't save node trigger position callback state\n",
    "WorldInterpreter::saveState(): can't save world trigger enter callback state\n",
    "WorldInterpreter::saveState(): can't save world trigger leave callback state\n",
};

const char *const RESTORE_ERRORS[WorldInterpreter::NUM_KINDS] = {
    "WorldInterpreter::restoreState(): can't restore node trigger enable callback state\n",
    "WorldInterpreter::restoreState(): can't restore node trigger position callback state\n",
    "WorldInterpreter::restoreState(): can't restore world trigger enter callback state\n",
    "WorldInterpreter::restoreState(): can't restore world trigger leave callback state\n",
};

template <class Callback, class Trigger>
Callback *worldinterpreter_make(ScriptCallbackKind &kind, Trigger *trigger, const char *name,
                                const Variable &data0, const Variable &data1) {
    return name != nullptr ? new Callback(&kind, trigger, name, data0, data1) : nullptr;
}

} // namespace

// The callbacks stay with their triggers; only the module's lists of them go.
void WorldInterpreter::clear() {
    for (ScriptCallbackKind *kind : kinds)
        kind->clear();
}

// The calls run as entries nested in one: the interpreter collects released objects once, when
// its next outermost entry ends, not after every call.
int WorldInterpreter::run_callbacks() {
    Interpreter *interpreter = owner->getInterpreter();
    Interpreter::Entry entry(interpreter);
    for (ScriptCallbackKind *kind : kinds)
        kind->run(interpreter);
    return 1;
}

void WorldInterpreter::setEnabledCallback(NodeTrigger *trigger, const char *name,
                                          const Variable &data0, const Variable &data1) {
    trigger->setEnabledCallback(
        worldinterpreter_make<NodeTriggerCallback>(enabled_callbacks, trigger, name, data0, data1));
}

void WorldInterpreter::setPositionCallback(NodeTrigger *trigger, const char *name,
                                           const Variable &data0, const Variable &data1) {
    trigger->setPositionCallback(worldinterpreter_make<NodeTriggerCallback>(
        position_callbacks, trigger, name, data0, data1));
}

void WorldInterpreter::setEnterCallback(WorldTrigger *trigger, const char *name,
                                        const Variable &data0, const Variable &data1) {
    trigger->setEnterCallback(
        worldinterpreter_make<WorldTriggerCallback>(enter_callbacks, trigger, name, data0, data1));
}

void WorldInterpreter::setLeaveCallback(WorldTrigger *trigger, const char *name,
                                        const Variable &data0, const Variable &data1) {
    trigger->setLeaveCallback(
        worldinterpreter_make<WorldTriggerCallback>(leave_callbacks, trigger, name, data0, data1));
}

int WorldInterpreter::saveState(Stream *stream) {
    for (int i = 0; i < NUM_KINDS; i++) {
        if (!kinds[i]->saveState(stream)) {
            Log::error("%s", SAVE_ERRORS[i]);
            return 0;
        }
    }
    return 1;
}

// The restored values take their object references in the owner's interpreter.
int WorldInterpreter::restoreState(Stream *stream) {
    Interpreter::Entry entry(owner->getInterpreter());
    for (int i = 0; i < NUM_KINDS; i++) {
        if (!kinds[i]->restoreState(stream)) {
            Log::error("%s", RESTORE_ERRORS[i]);
            return 0;
        }
    }
    return 1;
}
