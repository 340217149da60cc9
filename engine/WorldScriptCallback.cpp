/*
 * Looks up a world script function by name and argument count and calls it between the engine
 * interpreter's begin() and end(). run() fetches the interpreter from the engine globals each time
 * and settles the count; call() then builds the arguments from the node and the stored values. A
 * failed lookup or binding is logged and not reported to the caller.
 */
#include "engine/WorldScriptCallback.h"

#include "corelib/Log.h"
#include "engine/EngineInterpreter.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"
#include "script/Interpreter.h"

#include <algorithm>

// Null values force the count to 0; otherwise 5 becomes 2 and -1 becomes 0, which keeps the copy
// loop inside the array. The class and owner pointers are stored as given, so their strings must
// outlive the object.
WorldScriptCallback::WorldScriptCallback(const char *function, int num_values,
                                         const Variable *values, const char *argument_class,
                                         const char *owner)
    : function(function), num_values(values != nullptr ? std::clamp(num_values, 0, 2) : 0),
      argument_class(argument_class), owner(owner) {
    for (int i = 0; i < this->num_values; i++)
        this->values[i] = values[i];
}

void WorldScriptCallback::run(Node *argument) {
    World *world = engine_globals.world;
    EngineInterpreter *engine_interpreter = world != nullptr ? world->getInterpreter() : nullptr;
    if (engine_interpreter == nullptr)
        return;
    Interpreter *interpreter = engine_interpreter->getInterpreter();
    // With one stored value this tries 2, 1, then 0 arguments; a match at 1 drops the value.
    for (int num_args = num_values + 1; num_args >= 0; num_args--) {
        if (interpreter->isFunction(function.get(), num_args)) {
            engine_interpreter->begin();
            call(argument, num_args);
            engine_interpreter->end();
            return;
        }
    }
    Log::error("%s::run(): can't find \"%s\" callback function\n", owner, function.get());
}

// The script errors of the run are the interpreter's to log; only the argument's binding can
// fail here.
void WorldScriptCallback::call(Node *argument, int num_args) {
    Interpreter *interpreter = engine_globals.world->getInterpreter()->getInterpreter();
    Interpreter::Entry entry(interpreter);
    Variable ret;
    if (num_args == 0) {
        interpreter->runFunction(ret, function.get());
        return;
    }
    Variable args[3];
    // Catching here lets run() still reach its end() call.
    try {
        args[0].setExternClassObject(argument_class, argument);
    } catch (const char *text) {
        Log::error("%s", text);
        return;
    }
    for (int i = 1; i < num_args; i++)
        args[i] = values[i - 1];
    // Indexed by num_args, which the clamp to two values keeps at 3 or less.
    static const char *const worldscript_types[] = {"", "*", "*,*", "*,*,*"};
    interpreter->runFunction(ret, function.get(), num_args, worldscript_types[num_args],
                             &args[0], &args[1], &args[2]);
}
