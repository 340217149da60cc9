/* Console variables as a test reaches them: by name, through the global list, as the console
 * does. Tests set the variables of the code under test this way instead of declaring copies.
 *
 * Rules of use:
 * - consoleVariable throws (failing the test with the name) when no variable has the name or
 *   it is of another kind; findVariable gives null instead.
 * - A test that changes a variable that other tests read sets it back when it ends.
 */

#pragma once

#include "corelib/ConsoleVariable.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

inline ConsoleVariableBase *findVariable(const char *name) {
    for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
        if (strcmp(v->getName(), name) == 0)
            return v;
    }
    return nullptr;
}

template <class Variable>
Variable &consoleVariable(const char *name) {
    if (auto *variable = dynamic_cast<Variable *>(findVariable(name)))
        return *variable;
    throw std::runtime_error(std::string("no console variable of this kind: ") + name);
}

// The names of every listed variable, newest first.
inline std::vector<std::string> listedVariableNames() {
    std::vector<std::string> names;
    for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext())
        names.push_back(v->getName());
    return names;
}
