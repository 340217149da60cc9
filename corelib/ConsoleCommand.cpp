/*
 * Ties each object's list of command names to one attachment of the console by comparing serial
 * numbers, so that names given to an earlier console are forgotten instead of being withdrawn from
 * its successor.
 */
#include "corelib/ConsoleCommand.h"

ConsoleCommandRegistry *ConsoleCommandRegistry::console;
int ConsoleCommandRegistry::serial;

void ConsoleCommandRegistry::attachConsole(ConsoleCommandRegistry *registry) {
    console = registry;
    // Detaching counts too: attach, detach, attach gives 1, 2, 3, so a registry reattached at the
    // same address still differs.
    serial++;
}

int ConsoleCommands::add(const char *name, const char *help, ConsoleCommandBase *command,
                         void *data) {
    ConsoleCommandRegistry *console = ConsoleCommandRegistry::getConsole();
    if (serial != ConsoleCommandRegistry::getSerial()) {
        names.clear();
        serial = ConsoleCommandRegistry::getSerial();
    }
    if (console == nullptr || !console->addCommand(name, help, command, data)) {
        delete command;
        return 0;
    }
    names.append(name);
    return 1;
}

void ConsoleCommands::clear() {
    ConsoleCommandRegistry *console = ConsoleCommandRegistry::getConsole();
    if (console && serial == ConsoleCommandRegistry::getSerial()) {
        for (const char *name : names)
            console->removeCommand(name);
    }
    names.clear();
}
