/* GuiConsoleCommand: a console command whose handler is a script function.
 *
 * engine.console.addCommand makes one in the GUI module of the interpreter whose script adds
 * the command, and the console owns it from then on. When the console runs the command, the
 * words typed after its name (0 to 6 of them) go to the script function of the stored name that
 * takes exactly that many arguments, as strings in their order; any other count, or no function
 * of that count, is the error "GuiConsoleCommand::operator(): can't run \"%s\" function\n".
 * The call runs inside its module's engine interpreter (its begin and end), so what the handler
 * sets up through the modules, a widget callback for one, lands in its own interpreter's.
 *
 * Rules of use:
 * - Main thread only; the console calls it from its update.
 * - The module removes its commands from the console when it is cleared or deleted, so a
 *   command never outlives its module. The handler may remove the command that runs it (or
 *   clear its module): the command touches nothing of itself after the call.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/String.h"

class GuiInterpreter;

class GuiConsoleCommand : public ConsoleCommandBase {
public:
    static constexpr int MAX_WORDS = 6;

    GuiConsoleCommand(GuiInterpreter *module, const char *function);

    // argv[0] is the command's name, argv[1..argc - 1] the words after it.
    void run(int argc, char **argv, void *data) override;

    const char *getFunction() const { return function.get(); }

private:
    String function;
    GuiInterpreter *module;
};
