/*
 * Both answers are looked up in the console at every call, so nothing is cached.
 */
#include "engine/EngineControlsHost.h"

#include "engine/Console.h"
#include "platform/EngineGlobals.h"

int EngineControlsHost::getConsoleActivity() const {
    Console *console = engine_globals.console;
    return console != nullptr && console->getActivity();
}

// A console that lacks the variable gives -1, as a null console does.
int EngineControlsHost::getConsoleKey() const {
    Console *console = engine_globals.console;
    return console != nullptr && console->isVariable("console_key") ? console->getInt("console_key")
                                                                   : -1;
}
