// Fuzz target: short scripts of calls (fuzz/FuzzBindingCalls.h) on every GUI class and on
// engine.gui, in an interpreter that holds the core library and the GUI script module alone,
// over the engine's Gui of the null back end. Handles are filled with the engine's Gui or a
// widget of its root. The palette's text "text" names the program's callback functions (of 0
// to 2 arguments; one deletes a widget, one stores its value in a handle), so setCallback and
// runCallback reach them: between statements the Gui may run a frame and the module its queue.
// Every statement must end in a value or a script error with the value stack empty; no widget
// lives on from one input to the next.

#include "fuzz/FuzzBindingCalls.h"
#include "fuzz/FuzzGuiModule.h"
#include "fuzz/ReusedInterpreter.h"

#include <string>
#include <vector>

namespace {

std::string fillGuiHandle(FuzzBindingCalls &calls, FuzzInput &input) {
    unsigned char choice = input.byte();
    if (choice & 1)
        return calls.handle() + " = engine.getGui()";
    return calls.handle() + " = engine.gui.getChild(" + std::to_string(input.byte() % 3) + ")";
}

const char *const CALLBACKS = "void text() { delete h[0]; }\n"
                              "void text(int a, int b) { h[1] = a; }\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ReusedInterpreter reused(&setUpFuzzGuiModule);
    Interpreter *interpreter = &reused.next();
    Gui *gui = engine_globals.gui;
    GuiInterpreter *module = fuzzGuiModuleOwner().module;
    FuzzInput input(data, size);
    std::vector<std::string> statements;
    std::string program = std::string(FuzzBindingCalls::PROGRAM_HEAD) + CALLBACKS;
    FuzzBindingCalls make(interpreter, input, "Gui", {"engine.gui."}, &fillGuiHandle);
    make.addStatements(program, statements);
    if (interpreter->compile(program.c_str(), "gui.cpp") != 1)
        return 0;
    for (size_t i = 0; i < statements.size(); i++) {
        Variable ret;
        fuzzGuiModuleOwner().begin();
        interpreter->runFunction(ret, ("s" + std::to_string(i)).c_str());
        fuzzGuiModuleOwner().end();
        FUZZ_CHECK(interpreter->getStackDepth() == 0);
        if (input.byte() % 4 == 1) {
            gui->render(0, 0, 0, 0);
            module->run_callbacks();
            FUZZ_CHECK(interpreter->getStackDepth() == 0);
        }
    }
    module->clear();
    return 0;
}
