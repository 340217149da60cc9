// Global variables and arrays of the loaded program, read and written by name. These never
// throw: each failure is logged and answered with 0 or an int 0 value.

#include "script/Interpreter.h"

#include "corelib/Log.h"
#include "script/NameSpace.h"
#include "script/UserArray.h"

#include <cstdio>
#include <cstring>

// The variable of a global name, or the element of a global vector array for "name[index]".
// Null after a message; with quiet set, unknown names give no message.
Variable *Interpreter::findGlobal(const char *caller, const char *name, bool quiet) {
    if (global == nullptr) {
        Log::error("Interpreter::%s(): interpreter is not loaded\n", caller);
        return nullptr;
    }
    try {
        if (global->isVariable(name)) {
            // The id packs two numbers, the scope in the low 16 bits and the index within it above
            // them: 0x00030001 is variable 3 of scope 1.
            int id = global->getVariableID(name);
            return &scope_values[id & 0xffff][id >> 16];
        }
        const char *bracket = std::strchr(name, '[');
        int index = 0;
        StringStack<256> array_name;
        if (bracket != nullptr) {
            array_name.copy(name, int(bracket - name));
        }
        // For "items[2]" the name becomes "items" and the index 2. A negative index such as "[-1]"
        // is parsed too, so the range check below needs its lower bound.
        bool element = bracket != nullptr && std::sscanf(bracket, "[%d]", &index) == 1;
        if (!element || !global->isArray(array_name.get())) {
            if (!quiet) {
                Log::error("Interpreter::%s(): unknown variable \"%s\"\n", caller,
                           element ? array_name.get() : name);
            }
            return nullptr;
        }
        int id = global->getArrayID(array_name.get());
        // Two steps: the scoped id, packed like a variable's, selects an entry of scope_array_ids,
        // and that entry is the id getArrayVector takes.
        Vector<Variable> &vector = getArrayVector(scope_array_ids[id & 0xffff][id >> 16]);
        if (index < 0 || index >= vector.size()) {
            if (!quiet) {
                Log::error("Interpreter::%s(): bad array index \"%d\" for \"%s\" variable\n",
                           caller, index, array_name.get());
            }
            return nullptr;
        }
        // Points at the element itself, so setVariable writes straight into the array.
        return &vector[index];
    } catch (const char *text) {
        // Errors raised by the lookups are logged even with quiet set, which silences only unknown
        // names and bad indices.
        Log::error("%s", text);
        return nullptr;
    }
}

// An element counts as a variable while its index is in range: "items[2]" gives 1 only if items
// has at least three elements.
int Interpreter::isVariable(const char *name) {
    return findGlobal("isVariable", name, true) != nullptr;
}

void Interpreter::setVariable(const char *name, const Variable &value) {
    Entry entry(this);
    Variable *variable = findGlobal("setVariable", name, false);
    if (variable != nullptr) {
        *variable = value;
    }
}

Variable Interpreter::getVariable(const char *name) {
    Entry entry(this);
    Variable *variable = findGlobal("getVariable", name, false);
    return variable != nullptr ? *variable : Variable();
}

// Takes the bare array name, without an index. Failure is -1 because 0 is a possible id: index 0
// of scope 0.
int Interpreter::getArrayID(const char *name) {
    if (global == nullptr) {
        Log::error("Interpreter::getArrayID(): interpreter is not loaded\n");
        return -1;
    }
    if (!global->isArray(name)) {
        Log::error("Interpreter::getArrayID(): unknown array \"%s\"\n", name);
        return -1;
    }
    return global->getArrayID(name);
}

// The reference is to the array's own storage, so changes through it reach the script.
// isArrayVector and isArrayMap tell which accessor fits an id.
Vector<Variable> &Interpreter::getArrayVector(int id) {
    return getUserArray(id)->getVector();
}

UserArray::ValueMap &Interpreter::getArrayMap(int id) {
    return getUserArray(id)->getMap();
}

int Interpreter::isArrayVector(int id) const {
    return getUserArray(id)->getType() == UserArray::VECTOR;
}

int Interpreter::isArrayMap(int id) const {
    return getUserArray(id)->getType() == UserArray::MAP;
}
