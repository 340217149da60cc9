// The registry of bound libraries, variables and functions. Registration and lookup never
// throw: a refusal or a miss is logged and answered with null or -1.

#include "script/Interpreter.h"

#include "corelib/Log.h"
#include "script/ExternVariable.h"
#include "script/ScriptError.h"

namespace {

// The name without one leading "::", as the compiler's lookups take it.
const char *unqualified(const char *name) {
    // Answers a pointer into the argument, so it lives only as long as the caller's text. Just one
    // prefix goes: "::a::b" becomes "a::b".
    return (name[0] == ':' && name[1] == ':') ? name + 2 : name;
}

// The compiler asks for every name it meets whether a binding holds it: the key of such a
// question is built without the heap.
using NameKey = StringStack<64>;

} // namespace

/* Registering copies each name once, into its kind's name table, and the entries point at that
 * copy: an engine interpreter registers thousands of names, once per interpreter the engine
 * makes.
 */
void Interpreter::addExternLibrary(const char *name) {
    NameKey key(name);
    int count = extern_libraries.size();
    auto *node = extern_libraries.append(key);
    // Appending a name that is already there adds nothing, so an unchanged size reveals the
    // duplicate without a separate search.
    if (extern_libraries.size() == count) {
        Log::error("Interpreter::addExternLibrary(): \"%s\" library is already defined\n", name);
        return;
    }
    node->data = 0;
}

void Interpreter::append_extern_entry(Vector<ExternEntry> &entries, void *binding,
                                      const char *name) {
    // A new entry must start with next at -1, because the walks along the overloads stop at that
    // value.
    entries.append(ExternEntry{});
    ExternEntry *entry = entries.last();
    // The type is lost in the void pointer. Callers must pass the same base class pointer that
    // getBinding later asks for, so each vector holds one kind of binding.
    entry->binding = binding;
    entry->name = name;
}

void Interpreter::addExternVariable(const char *name, ExternVariableBase *variable) {
    if (extern_variable_map.contains(name)) {
        Log::error("Interpreter::addExternVariable(): \"%s\" variable is already defined\n", name);
        return;
    }
    // The size before the append is the index the new entry will get, so the map has to be filled
    // first.
    const char *text = extern_variable_map.add(name, extern_variables.size());
    append_extern_entry(extern_variables, variable, text);
}

void Interpreter::addExternFunction(const char *name, ExternFunctionBase *function) {
    // Overloads differ by argument count only. With f of one argument registered, f of two is
    // accepted, but a second f of one is refused even if its types differ.
    if (get_extern_function(name, function->get_num_args()) != -1) {
        Log::error("Interpreter::addExternFunction(): \"%s\" function with %d arguments is already "
                   "defined\n",
                   name, function->get_num_args());
        return;
    }
    // The overloads of a name are chained from its first entry.
    const char *text;
    int last = extern_function_map.find(name);
    if (last == -1) {
        text = extern_function_map.add(name, extern_functions.size());
    } else {
        // Finds the end of the chain. If f has entries 10 and 25, entry 10 points to 25, and a new
        // one at index 40 is linked from 25; the map still answers 10.
        while (extern_functions[last].next != -1) {
            last = extern_functions[last].next;
        }
        extern_functions[last].next = extern_functions.size();
        // Overloads share the text of the first entry, so the name is stored once.
        text = extern_functions[last].name;
    }
    append_extern_entry(extern_functions, function, text);
    // Moves only when a function was really added; a refused duplicate returns before this.
    functions_serial++;
}

void Interpreter::addExternClass(const char *name, ExternClassBase *registry) {
    // Both directions must stay unique: one class per name and one name per C++ type. Otherwise
    // findExternClass could not give a single answer.
    if (extern_class_map.contains(name) || extern_class_types.contains(registry->get_type_info())) {
        Log::error("Interpreter::addExternClass(): \"%s\" class is already defined\n", name);
        return;
    }
    const char *text = extern_class_map.add(name, extern_classes.size());
    // The cast matters because char may be signed, and a name that starts with a byte above 127
    // would give a negative index.
    extern_class_initials[static_cast<unsigned char>(name[0])] = true;
    // The type map and the name map both take the size before the append, so they agree on the
    // index, which is the class's type number from then on.
    extern_class_types.append(registry->get_type_info())->data = extern_classes.size();
    append_extern_class(registry, text);
}

ExternClassBase *Interpreter::getExternClass(const char *name) const {
    int type = getExternClassID(name);
    if (type == -1) {
        Log::error("Interpreter::getExternClass(): can't find \"%s\" extern class\n", name);
        return nullptr;
    }
    return getBinding<ExternClassBase>(extern_classes, type);
}

ExternClassBase *Interpreter::getExternClass(int type) const {
    // Numbers from outside are checked against the table, and a bad one gives null, which the
    // caller has to expect.
    if (type < 0 || type >= extern_classes.size()) {
        Log::error("Interpreter::getExternClass(): bad type %d\n", type);
        return nullptr;
    }
    return getBinding<ExternClassBase>(extern_classes, type);
}

int Interpreter::getExternClassID(const char *name) const {
    const char *key = unqualified(name);
    // A quick refusal before the map search: if no class starts with 'p', "pos" is answered at
    // once. The prefix is removed first so that the test sees the letter the class was registered
    // under. A set flag proves nothing, so the map still decides.
    if (!extern_class_initials[static_cast<unsigned char>(key[0])]) {
        return -1;
    }
    return extern_class_map.find(key);
}

int Interpreter::findExternClass(const TypeInfo &type) const {
    // A type that isn't bound is an ordinary answer here, so nothing is logged.
    auto *node = extern_class_types.find(type);
    return node != nullptr ? node->data : -1;
}

int Interpreter::has_extern_class(const char *name) const {
    return getExternClassID(name) != -1;
}

ExternClassBase *Interpreter::extern_class(int type) const {
    if (type < 0 || type >= extern_classes.size()) {
        // Unlike getExternClass, a bad number raises a script error, so callers needn't test for
        // null on that account.
        script_error("Interpreter::getExternClass(): bad type %d\n", type);
    }
    return getBinding<ExternClassBase>(extern_classes, type);
}

ExternVariableBase *Interpreter::getExternVariable(const char *name) const {
    int index = extern_variable_map.find(name);
    if (index == -1) {
        Log::error("Interpreter::getExternVariable(): can't find \"%s\" extern variable\n", name);
        return nullptr;
    }
    return getBinding<ExternVariableBase>(extern_variables, index);
}

ExternFunctionBase *Interpreter::getExternFunction(const char *name, int num_args) const {
    // The separate test only serves the message: it tells an unknown name from a known one without
    // an overload of that count.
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
    return extern_libraries.contains(NameKey(name));
}

int Interpreter::has_extern_function(const char *name) const {
    // True if at least one overload exists, whatever its argument count.
    return extern_function_map.contains(unqualified(name));
}

// Along the overloads of the name, the first one with that count.
int Interpreter::get_extern_function(const char *name, int num_args) const {
    // An unknown name gives -1 at the start, so the loop is skipped and the answer is -1 as well.
    for (int i = extern_function_map.find(unqualified(name)); i != -1;
         i = extern_functions[i].next) {
        if (getBinding<ExternFunctionBase>(extern_functions, i)->get_num_args() == num_args) {
            return i;
        }
    }
    return -1;
}

ExternVariableBase *Interpreter::getExternVariable(int index) const {
    // The index isn't checked, so it must come from an earlier successful lookup in this
    // interpreter.
    return getBinding<ExternVariableBase>(extern_variables, index);
}

ExternFunctionBase *Interpreter::getExternFunction(int index) const {
    return getBinding<ExternFunctionBase>(extern_functions, index);
}

void addExternConstants(Interpreter *interpreter, const ExternConstantRow *rows, int count) {
    for (int i = 0; i < count; i++) {
        // Constants are registered as variables, so they share one set of names with them, and a
        // name already in use is refused and logged. rows must hold at least count entries.
        interpreter->addExternVariable(rows[i].name, new ExternConstant(rows[i].value));
    }
}
