// Calling into a loaded program: functions by name and argument count, their ids, and runs
// with typed arguments. Every operation is an entry point: script errors are logged and give
// the failure value.

#include "script/Interpreter.h"

#include "corelib/Log.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"

namespace {

// "name:count", built without the formatter: engine code asks for functions by name often
// (each script callback probes its function before every call).
StringStack<256> cacheKey(const char *name, int num_args) {
    StringStack<256> key(name);
    key.append(':');
    char digits[12];
    int length = 0;
    unsigned int value = num_args < 0 ? 0u - unsigned(num_args) : unsigned(num_args);
    do {
        digits[length++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (num_args < 0)
        key.append('-');
    while (length > 0)
        key.append(digits[--length]);
    return key;
}

// The declaration of a script function id (its scoped id plus 1), null for any other id.
NameSpace::FunctionDecl *findScriptFunction(const Vector<NameSpace *> &scopes, int id) {
    int scope = (id - 1) & 0xffff;
    int index = (id - 1) >> 16;
    if (id <= 0 || scope >= scopes.size() || index >= scopes[scope]->getNumFunctions()) {
        return nullptr;
    }
    return &scopes[scope]->getFunction(index);
}

} // namespace

int Interpreter::isFunction(const char *name, int num_args) {
    int found = 0;
    entry_point([&] {
        if (global == nullptr) {
            script_error("Interpreter::isFunction(): global namespace is NULL\n");
        }
        found = function_cache.contains(cacheKey(name, num_args)) ||
                global->isFunction(name, num_args) || get_extern_function(name, num_args) != -1;
    });
    return found;
}

int Interpreter::getFunction(const char *name, int num_args) {
    int id = 0;
    entry_point([&] { id = find_function(name, num_args); });
    return id;
}

// getFunction inside an entry point: a script error when there is no such function.
int Interpreter::find_function(const char *name, int num_args) {
    if (global == nullptr) {
        script_error("Interpreter::getFunction(): global namespace is NULL\n");
    }
    FoundFunction &found = found_function;
    if (found.serial == functions_serial && found.num_args == num_args && found.name == name) {
        return found.id;
    }
    StringStack<256> key = cacheKey(name, num_args);
    int id = 0;
    if (auto *cached = function_cache.find(key)) {
        id = cached->data;
    } else {
        if (global->isFunction(name, num_args)) {
            id = global->getFunctionID(name, num_args) + 1;
        } else if (has_extern_function(name)) {
            id = -1 - get_extern_function(name, num_args, 0);
        } else {
            script_error("Interpreter::getFunction(): can't find \"%s\" function\n", name);
        }
        function_cache.append(key)->data = id;
    }
    found.name = name;
    found.num_args = num_args;
    found.id = id;
    found.serial = functions_serial;
    return id;
}

// The registered function of that name and count, or (variable set) the first of that name
// that takes further arguments; a script error when there is none.
int Interpreter::get_extern_function(const char *name, int num_args, int variable) const {
    int index = get_extern_function(name, num_args);
    if (index != -1) {
        return index;
    }
    int first = extern_function_map.find((name[0] == ':' && name[1] == ':') ? name + 2 : name);
    if (first == -1) {
        script_error("Interpreter::get_extern_function(): can't find \"%s\" function\n", name);
    }
    for (int i = first; variable && i != -1; i = extern_functions[i].next) {
        if (getExternFunction(i)->get_args().size() != 0) {
            return i;
        }
    }
    script_error("Interpreter::get_extern_function(): can't find \"%s\" function with %d "
                 "arguments\n",
                 name, num_args);
}

const Variable &Interpreter::runFunction(Variable &ret, int id) {
    run_function(ret, id, nullptr);
    return ret;
}

const Variable &Interpreter::runFunction(Variable &ret, int id, const Vector<Variable> &args) {
    run_function(ret, id, &args);
    return ret;
}

const Variable &Interpreter::runFunction(Variable &ret, int id, Vector<Variable> &&args) {
    run_function(ret, id, nullptr, &args);
    return ret;
}

// The lookup and the run share one entry. A function that is not found is logged as
// getFunction logs it and leaves ret and the wait state as they were, as no run took place.
const Variable &Interpreter::runFunction(Variable &ret, const char *name,
                                         const Vector<Variable> &args) {
    entry_point([&] {
        int id = find_function(name, args.size());
        ret.setInt(0);
        suspended = 0;
        run_entered(ret, id, &args, nullptr);
    });
    return ret;
}

int Interpreter::runFunctionChecked(Variable &ret, int id) {
    return run_function(ret, id, nullptr);
}

const Variable &Interpreter::runFunction(Variable &ret, const char *name) {
    return runFunction(ret, getFunction(name, 0));
}

const Variable &Interpreter::runFunction(Variable &ret, int id, int num_args, const char *types,
                                         ...) {
    va_list args;
    va_start(args, types);
    Vector<Variable> values;
    int collected = entry_point([&] { collect_arguments(values, id, num_args, types, args); });
    va_end(args);
    ret.setInt(0);
    suspended = 0;
    if (collected) {
        run_function(ret, id, nullptr, &values);
    }
    return ret;
}

const Variable &Interpreter::runFunction(Variable &ret, const char *name, int num_args,
                                         const char *types, ...) {
    va_list args;
    va_start(args, types);
    runFunction(ret, name, num_args, types, args);
    va_end(args);
    return ret;
}

const Variable &Interpreter::runFunction(Variable &ret, const char *name, int num_args,
                                         const char *types, va_list args) {
    int id = getFunction(name, num_args);
    Vector<Variable> values;
    int collected = entry_point([&] { collect_arguments(values, id, num_args, types, args); });
    ret.setInt(0);
    suspended = 0;
    if (collected) {
        run_function(ret, id, nullptr, &values);
    }
    return ret;
}

// Runs a function with its arguments (first argument first) as an entry point; 1 on success.
int Interpreter::run_function(Variable &ret, int id, const Vector<Variable> *args,
                              Vector<Variable> *taken) {
    ret.setInt(0);
    suspended = 0;
    return entry_point([&] { run_entered(ret, id, args, taken); });
}

// The run inside its entry point.
void Interpreter::run_entered(Variable &ret, int id, const Vector<Variable> *args,
                              Vector<Variable> *taken) {
    if (global == nullptr) {
        script_error("Interpreter::runFunction(): global namespace is NULL\n");
    }
    int stack_depth = stack.getDepth();
    int object_depth = objects.getDepth();
    for (int i = args != nullptr ? args->size() - 1 : -1; i >= 0; i--) {
        stack.push((*args)[i]);
    }
    // The value moves in and the argument lets go of what the slot held, as an assignment
    // would have. Swapping first reads the slot before anything writes it: a slot written
    // just before its wide read stalls the load.
    for (int i = taken != nullptr ? taken->size() - 1 : -1; i >= 0; i--) {
        Variable &argument = (*taken)[i];
        stack.push().swap(argument);
        argument.setInt(0);
    }
    NameSpace::FunctionDecl *f = findScriptFunction(scopes, id);
    if (id < 0 && -1 - id < extern_functions.size()) {
        getExternFunction(-1 - id)->run(stack);
    } else if (f != nullptr && f->entry != -1) {
        int scoped = id - 1;
        machine->run(scopes[scoped & 0xffff]->getFunctionAddresses()[scoped >> 16], scoped,
                     Machine::ENTRY);
    } else {
        script_error("Interpreter::runFunction(): bad function id %d\n", id);
    }
    int waited = calls.top().wait;
    if (waited) {
        waits.append(SuspendedFrame());
    }
    ret.swap(stack.pop());
    if (id > 0) {
        start_threads();
    }
    if (stack.getDepth() != stack_depth) {
        script_error("Interpreter::runFunction(): depth of stack is not zero\n");
    }
    if (objects.getDepth() != object_depth) {
        script_error("Interpreter::runFunction(): depth of instances is not zero\n");
    }
    collect_objects();
    suspended = waited;
}

// One value per argument of the function, of the type that types names for it.
void Interpreter::collect_arguments(Vector<Variable> &values, int id, int num_args,
                                    const char *types, va_list args) {
    if (global == nullptr) {
        script_error("Interpreter::runFunction(): global namespace is NULL\n");
    }
    Vector<String> names;
    splitItems(types != nullptr ? types : "", names);
    const NameSpace::FunctionDecl *f = findScriptFunction(scopes, id);
    if (f != nullptr) {
        num_args = f->getNumArgs();
    } else if (id >= 0) {
        script_error("Interpreter::runFunction(): bad function id %d\n", id);
    }
    for (int i = num_args; i < names.size(); i++) {
        if (f != nullptr && !isBlankText(names[i].get())) {
            script_error("Interpreter::runFunction(): too many arguments\n");
        }
    }
    va_list copy;
    va_copy(copy, args);
    for (int i = 0; i < num_args; i++) {
        String type = i < names.size() ? trimmedText(names[i].get()) : String();
        if (f != nullptr && type != "*" && type != f->arguments[i].type) {
            va_end(copy);
            script_error("Interpreter::runFunction(): bad %d argument type \"%s\"\n", i,
                         type.get());
        }
        values.append(Variable());
        push_argument(*values.last(), type.get(), i, copy);
    }
    va_end(copy);
}

// The value of one argument pointer; a null pointer passes int 0.
void Interpreter::push_argument(Variable &value, const char *type, int index, va_list &args) {
    const void *pointer = va_arg(args, const void *);
    String name(type);
    bool known = name == "*" || name == "int" || name == "void" || name == "float" ||
                 name == "vec3" || name == "vec4" || name == "quat" || name == "mat4" ||
                 name == "dmat4" || name == "string" || getExternClassID(type) != -1;
    if (!known) {
        script_error("Interpreter::runFunction(): unknown type of %d argument\n", index);
    }
    if (pointer == nullptr) {
        value.setInt(0);
    } else if (name == "*") {
        value = *static_cast<const Variable *>(pointer);
    } else if (name == "int" || name == "void") {
        value.setInt(*static_cast<const int *>(pointer));
    } else if (name == "float") {
        value.setFloat(*static_cast<const float *>(pointer));
    } else if (name == "vec3") {
        value.setVec3(*static_cast<const vec3 *>(pointer));
    } else if (name == "vec4") {
        value.setVec4(*static_cast<const vec4 *>(pointer));
    } else if (name == "quat") {
        value.setQuat(*static_cast<const quat *>(pointer));
    } else if (name == "mat4") {
        value.setMat4(*static_cast<const mat4 *>(pointer));
    } else if (name == "dmat4") {
        value.setDMat4(*static_cast<const dmat4 *>(pointer));
    } else if (name == "string") {
        value.setString(static_cast<const char *>(pointer));
    } else {
        value.setExternClassObject(type, const_cast<void *>(pointer));
    }
}
