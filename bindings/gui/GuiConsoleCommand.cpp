// A console command that runs a script function with the words typed after its name.

#include "bindings/gui/GuiConsoleCommand.h"

#include "bindings/gui/GuiInterpreter.h"
#include "corelib/Log.h"
#include "script/Interpreter.h"

GuiConsoleCommand::GuiConsoleCommand(GuiInterpreter *module, const char *function)
    : function(function), module(module) {}

void GuiConsoleCommand::run(int argc, char **argv, void *) {
    // The handler may remove this command, which deletes it: the call works on copies.
    String name = function;
    GuiInterpreter *owner_module = module;
    Interpreter *interpreter = owner_module->getInterpreter();
    int num_words = argc - 1;
    if (num_words < 0 || num_words > MAX_WORDS || !interpreter->isFunction(name.get(), num_words)) {
        Log::error("GuiConsoleCommand::operator(): can't run \"%s\" function\n", name.get());
        return;
    }
    const char *words[MAX_WORDS] = {};
    StringStack<64> types;
    for (int i = 0; i < num_words; i++) {
        words[i] = argv[i + 1];
        if (i != 0)
            types.append(',');
        types.append("string");
    }
    EngineInterpreterOwner *owner = owner_module->getOwner();
    owner->begin();
    Variable ret;
    interpreter->runFunction(ret, name.get(), num_words, types.get(), words[0], words[1], words[2],
                             words[3], words[4], words[5]);
    owner->end();
}
