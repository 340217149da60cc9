/*
 * Keeps the variables on one singly linked list, which they join when constructed and leave when
 * destroyed, and walks it to register them with a console or to release them. The console pointer
 * is shared state: adding and removing do nothing while it is null.
 */
#include "corelib/ConsoleVariable.h"

#include <cstring>

// Both pointers are null before any constructor runs, so static variables of different source
// files can link themselves in whatever order they are built.
ConsoleVariableBase *ConsoleVariableBase::head;
ConsoleVariableRegistry *ConsoleVariableBase::console;

ConsoleVariableBase::ConsoleVariableBase(const char *name, const char *help, int flags)
    : next(head), name(name), help(help), flags(flags) {
    head = this;
}

// The list has no back links, so leaving it means finding the link that points here.
ConsoleVariableBase::~ConsoleVariableBase() {
    ConsoleVariableBase::removeFromConsole();
    for (ConsoleVariableBase **link = &head; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

void ConsoleVariableBase::removeFromConsole() {
    if (console)
        console->remove_variable(name);
}

ConsoleVariableBase *ConsoleVariableBase::find(const char *name) {
    // The newest variable comes first, so of two with one name the later is found.
    for (ConsoleVariableBase *v = head; v; v = v->next) {
        if (strcmp(v->name, name) == 0)
            return v;
    }
    return nullptr;
}

void ConsoleVariableBase::attachConsole(ConsoleVariableRegistry *registry) {
    // Set before the walk, because addToConsole registers only with the current console.
    console = registry;
    for (ConsoleVariableBase *variable = head; variable; variable = variable->next)
        variable->addToConsole();
}

void ConsoleVariableBase::detachConsole() {
    console = nullptr;
    for (ConsoleVariableBase *variable = head; variable; variable = variable->next)
        variable->release();
}

ConsoleVariableString::ConsoleVariableString(const char *name, const char *help, int flags,
                                             const char *value)
    : ConsoleVariableBase(name, help, flags), value(value) {}

void ConsoleVariableString::addToConsole() {
    if (getConsole())
        getConsole()->add_variable(getName(), getHelp(), getFlags(), this);
}

void ConsoleVariableString::release() {
    value.destroy();
}
