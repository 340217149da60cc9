// The registry of bound libraries, variables and functions. Registration and lookup never
// throw: a refusal or a miss is logged and answered with null or -1.

#include "script/Interpreter.h"

#include "engine/Log.h"

namespace {

// The name without one leading "::", as the compiler's lookups take it.
const char *unqualified(const char *name) {
    return (name[0] == ':' && name[1] == ':') ? name + 2 : name;
}

} // namespace

void Interpreter::addExternLibrary(const char *name) {
    if (extern_libraries.contains(name)) {
        Log::error("Interpreter::addExternLibrary(): \"%s\" library is already defined\n", name);
        return;
    }
    extern_libraries.append(name)->data = 0;
}

void Interpreter::addExternVariable(const char *name, ExternVariableBase *variable) {
    if (extern_variable_map.contains(name)) {
        Log::error("Interpreter::addExternVariable(): \"%s\" variable is already defined\n", name);
        return;
    }
    extern_variable_map.append(name)->data = extern_variables.size();
    extern_variables.append(ExternEntry{variable, name});
}

void Interpreter::addExternFunction(const char *name, ExternFunctionBase *function) {
    if (get_extern_function(name, function->get_num_args()) != -1) {
        Log::error("Interpreter::addExternFunction(): \"%s\" function with %d arguments is already "
                   "defined\n",
                   name, function->get_num_args());
        return;
    }
    if (!extern_function_map.contains(name)) {
        extern_function_map.append(name)->data = extern_functions.size();
    }
    extern_functions.append(ExternEntry{function, name});
}

ExternVariableBase *Interpreter::getExternVariable(const char *name) const {
    auto *node = extern_variable_map.find(name);
    if (node == nullptr) {
        Log::error("Interpreter::getExternVariable(): can't find \"%s\" extern variable\n", name);
        return nullptr;
    }
    return getBinding<ExternVariableBase>(extern_variables, node->data);
}

ExternFunctionBase *Interpreter::getExternFunction(const char *name, int num_args) const {
    if (!extern_function_map.contains(name)) {
        Log::error("Interpreter::getExternFunction(): can't find \"%s\" extern function\n", name);
        return nullptr;
    }
    int index = get_extern_function(name, num_args);
    if (index == -1) {
        Log::error("Interpreter::getExternFunction(): can't find \"%s\" extern function with %d "
                   "arguments\n",
                   name, num_args);
        return nullptr;
    }
    return getBinding<ExternFunctionBase>(extern_functions, index);
}

int Interpreter::has_extern_library(const char *name) const {
    return extern_libraries.contains(name);
}

int Interpreter::has_extern_function(const char *name) const {
    return extern_function_map.contains(unqualified(name));
}

// Starting at the first entry of the name, the first one with that name and count.
int Interpreter::get_extern_function(const char *name, int num_args) const {
    auto *node = extern_function_map.find(unqualified(name));
    if (node == nullptr) {
        return -1;
    }
    for (int i = node->data; i < extern_functions.size(); i++) {
        if (extern_functions[i].name == unqualified(name) &&
            getBinding<ExternFunctionBase>(extern_functions, i)->get_num_args() == num_args) {
            return i;
        }
    }
    return -1;
}

ExternVariableBase *Interpreter::getExternVariable(int index) const {
    return getBinding<ExternVariableBase>(extern_variables, index);
}

ExternFunctionBase *Interpreter::getExternFunction(int index) const {
    return getBinding<ExternFunctionBase>(extern_functions, index);
}
