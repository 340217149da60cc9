/*
 * Bridges ActionScript and the engine in both directions. Movie scripts call natives that reach
 * the system, world and editor interpreters, the log and the console through FlashHost. Engine
 * code calls the methods of FlashObjectEngine to read, write and run what the movie's root context
 * holds. Values crossing either way between script variables and movie variables go through the
 * two get_variable overloads, which copy plain values and log what they cannot convert. Failures
 * are mostly logged and give an empty or undefined value.
 */
#include "flash/FlashObjectEngine.h"

#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashContext.h"
#include "flash/FlashFunction.h"
#include "flash/FlashHost.h"
#include "flash/FlashObjectArray.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/Variable.h"

#include <algorithm>

namespace {

// The patterns of a call's arguments after the name, by their count.
constexpr const char *ENGINE_CALL_PATTERNS[] = {"", "*", "*,*", "*,*,*", "*,*,*,*", "*,*,*,*,*",
                                                "*,*,*,*,*,*"};
// The function's name plus six values, which matches the last index, 6, of the pattern table.
// Raising it needs another pattern and another case in EngineCall.
constexpr int ENGINE_CALL_ARGUMENTS = 7;

// One of the three script interpreters as the natives see it: the prefix of their names, and
// the interpreter where it can be reached (null otherwise, after logging why).
struct EngineTarget {
    // These names appear in log lines; scripts see the names built in buildEngineNatives, such as
    // "systemSet".
    const char *set_name;
    const char *get_name;
    const char *call_name;
    Interpreter *(*find)(const char *function);
};

Interpreter *findSystem(const char *function) {
    // The system interpreter has no loaded flag to ask, so a null pointer alone means that it is
    // missing.
    Interpreter *interpreter = FlashHost::get()->getSystemInterpreter();
    if (interpreter == nullptr)
        Log::error("%s(): system is not loaded\n", function);
    return interpreter;
}

Interpreter *findWorld(const char *function) {
    FlashHost *host = FlashHost::get();
    // The flag is asked first, so the host's interpreter is fetched only for a loaded world; a
    // null from either step is logged the same way.
    Interpreter *interpreter = host->isWorldLoaded() ? host->getWorldInterpreter() : nullptr;
    if (interpreter == nullptr)
        Log::error("%s(): world is not loaded\n", function);
    return interpreter;
}

Interpreter *findEditor(const char *function) {
    FlashHost *host = FlashHost::get();
    // Works as findWorld does, with the editor's own flag.
    Interpreter *interpreter = host->isEditorLoaded() ? host->getEditorInterpreter() : nullptr;
    if (interpreter == nullptr)
        Log::error("%s(): editor is not loaded\n", function);
    return interpreter;
}

// The targets are constants at namespace scope, so the pointers to them kept in the natives stay
// valid for the whole program.
constexpr EngineTarget ENGINE_SYSTEM = {"flash_engine_system_set", "flash_engine_system_get",
                                        "flash_engine_system_call", &findSystem};
constexpr EngineTarget ENGINE_WORLD = {"flash_engine_world_set", "flash_engine_world_get",
                                       "flash_engine_world_call", &findWorld};
constexpr EngineTarget ENGINE_EDITOR = {"flash_engine_editor_set", "flash_engine_editor_get",
                                        "flash_engine_editor_call", &findEditor};

struct EngineSet {
    const EngineTarget *target;
    void operator()(const Vector<FlashVariable> &arguments) const {
        // The interpreter is looked up before the arguments are counted, so a call with both
        // problems logs just the missing interpreter.
        Interpreter *interpreter = target->find(target->set_name);
        if (interpreter == nullptr)
            return;
        if (arguments.size() != 2) {
            Log::error("%s(): bad number of arguments\n", target->set_name);
            return;
        }
        // A value that cannot be converted is logged and arrives as an empty Variable, and the
        // variable is still set to it.
        Variable value = FlashObjectEngine::get_variable(arguments[1]);
        interpreter->setVariable(arguments[0].getStringSafe().get(), value);
    }
};

struct EngineGet {
    const EngineTarget *target;
    FlashVariable operator()(const FlashVariable &name) const {
        Interpreter *interpreter = target->find(target->get_name);
        if (interpreter == nullptr)
            return FlashVariable();
        // The result passes back through get_variable, so a script value of a type the movie
        // cannot hold reads as undefined.
        return FlashObjectEngine::get_variable(interpreter->getVariable(name.getStringSafe().get()));
    }
};

struct EngineCall {
    const EngineTarget *target;
    FlashVariable operator()(const Vector<FlashVariable> &arguments) const {
        Interpreter *interpreter = target->find(target->call_name);
        if (interpreter == nullptr)
            return FlashVariable();
        int count = arguments.size();
        // Argument 0 is the function's name, so an empty list has nothing to call, and more than
        // seven would overrun values below.
        if (count == 0 || count > ENGINE_CALL_ARGUMENTS) {
            Log::error("%s(): bad number of arguments %d\n", target->call_name, count);
            return FlashVariable();
        }
        StringStack<256> name = arguments[0].getStringSafe();
        Variable values[ENGINE_CALL_ARGUMENTS - 1];
        // Arguments shift down by one because the name is not passed on: arguments[1] lands in
        // values[0].
        for (int i = 1; i < count; i++)
            values[i - 1] = FlashObjectEngine::get_variable(arguments[i]);
        Variable result;
        const Variable *v = values;
        // runFunction takes the values as separate pointers, so each count needs its own call, and
        // the number, the pattern and the pointers have to agree. Three arguments give 2, "*,*",
        // &v[0] and &v[1].
        switch (count) {
        case 1:
            interpreter->runFunction(result, name.get());
            break;
        case 2:
            interpreter->runFunction(result, name.get(), 1, ENGINE_CALL_PATTERNS[1], &v[0]);
            break;
        case 3:
            interpreter->runFunction(result, name.get(), 2, ENGINE_CALL_PATTERNS[2], &v[0], &v[1]);
            break;
        case 4:
            interpreter->runFunction(result, name.get(), 3, ENGINE_CALL_PATTERNS[3], &v[0], &v[1],
                                     &v[2]);
            break;
        case 5:
            interpreter->runFunction(result, name.get(), 4, ENGINE_CALL_PATTERNS[4], &v[0], &v[1],
                                     &v[2], &v[3]);
            break;
        case 6:
            interpreter->runFunction(result, name.get(), 5, ENGINE_CALL_PATTERNS[5], &v[0], &v[1],
                                     &v[2], &v[3], &v[4]);
            break;
        // Count 7 is the one left here, since the check above limits it to 1 through 7.
        default:
            interpreter->runFunction(result, name.get(), 6, ENGINE_CALL_PATTERNS[6], &v[0], &v[1],
                                     &v[2], &v[3], &v[4], &v[5]);
            break;
        }
        return FlashObjectEngine::get_variable(result);
    }
};

// A console set of (name, value), which logs its count under its own name.
struct EngineConsoleSet {
    const char *name;
    void (*set)(const char *name, const FlashVariable &value);
    void operator()(const Vector<FlashVariable> &arguments) const {
        // The count is checked before the list is indexed; surplus arguments are refused too, not
        // ignored.
        if (arguments.size() != 2) {
            Log::error("%s(): bad number of arguments %d\n", name, arguments.size());
            return;
        }
        set(arguments[0].getStringSafe().get(), arguments[1]);
    }
};

void buildEngineNatives(FlashNatives &table) {
    // The script's text is passed as an argument of "%s", so a percent sign in it is printed and
    // not read as a format. The other three log natives do the same.
    table.add("logMessage", makeFlashFunction<1>([](const FlashVariable &text) {
                  Log::message("%s", text.getStringSafe().get());
              }));
    table.add("logWarning", makeFlashFunction<1>([](const FlashVariable &text) {
                  Log::warning("%s", text.getStringSafe().get());
              }));
    table.add("logError", makeFlashFunction<1>([](const FlashVariable &text) {
                  Log::error("%s", text.getStringSafe().get());
              }));
    table.add("logFatal", makeFlashFunction<1>([](const FlashVariable &text) {
                  Log::fatal("%s", text.getStringSafe().get());
              }));
    // The two lists run in parallel and have to keep the same order, or a prefix would reach the
    // wrong interpreter. The loop makes nine natives, from "systemSet" to "editorCall".
    const EngineTarget *targets[] = {&ENGINE_SYSTEM, &ENGINE_WORLD, &ENGINE_EDITOR};
    const char *prefixes[] = {"system", "world", "editor"};
    for (int i = 0; i < 3; i++) {
        String prefix(prefixes[i]);
        // The joined name is a temporary that lasts until the end of this statement, so its
        // pointer is good only during the add call.
        table.add((prefix + "Set").get(), makeFlashFunction<2>(EngineSet{targets[i]}));
        table.add((prefix + "Get").get(), makeFlashFunction<41>(EngineGet{targets[i]}));
        table.add((prefix + "Call").get(), makeFlashFunction<42>(EngineCall{targets[i]}));
    }
    table.add("consoleRun", makeFlashFunction<1>([](const FlashVariable &line) {
                  FlashHost::get()->consoleRun(line.getStringSafe().get());
              }));
    table.add("consoleIsVariable", makeFlashFunction<41>([](const FlashVariable &name) {
                  return FlashVariable(FlashHost::get()->isConsoleVariable(name.getStringSafe().get()));
              }));
    table.add("consoleGetInt", makeFlashFunction<41>([](const FlashVariable &name) {
                  return FlashVariable(FlashHost::get()->getConsoleInt(name.getStringSafe().get()));
              }));
    // The console setters share the argument check of EngineConsoleSet and differ in the
    // conversion: this one stores the value as an int, the later two as a float and as a string.
    table.add("consoleSetInt",
              makeFlashFunction<2>(EngineConsoleSet{
                  "flash_engine_console_set_int", [](const char *name, const FlashVariable &value) {
                      FlashHost::get()->setConsoleInt(name, value.getIntSafe());
                  }}));
    table.add("consoleGetFloat", makeFlashFunction<41>([](const FlashVariable &name) {
                  return FlashVariable(FlashHost::get()->getConsoleFloat(name.getStringSafe().get()));
              }));
    table.add("consoleSetFloat",
              makeFlashFunction<2>(EngineConsoleSet{
                  "flash_engine_console_set_float", [](const char *name, const FlashVariable &value) {
                      FlashHost::get()->setConsoleFloat(name, value.getFloatSafe());
                  }}));
    table.add("consoleGetString", makeFlashFunction<41>([](const FlashVariable &name) {
                  return FlashVariable(FlashHost::get()->getConsoleString(name.getStringSafe().get()));
              }));
    table.add("consoleSetString",
              makeFlashFunction<2>(EngineConsoleSet{
                  "flash_engine_console_set_string", [](const char *name, const FlashVariable &value) {
                      FlashHost::get()->setConsoleString(name, value.getStringSafe().get());
                  }}));
}

// The array object a root variable holds, or null after logging which lookup failed.
FlashObjectArray *findEngineArray(FlashContext *context, const char *name, const char *function) {
    FlashVariable value;
    // The context is tested first, so callers can pass the result of getRootContext without
    // checking it.
    if (context == nullptr || !context->getVariable(name, value) || !value.isObject()) {
        Log::error("FlashObjectEngine::%s(): can't get \"%s\" variable\n", function, name);
        return nullptr;
    }
    // The pointer returned is not counted. It relies on the root variable still holding the array,
    // so callers have to finish with it before anything can reassign that variable.
    FlashObject *object = value.getObject().get();
    if (object == nullptr || object->getType() != FlashObject::TYPE_ARRAY) {
        Log::error("FlashObjectEngine::%s(): can't get \"%s\" array\n", function, name);
        return nullptr;
    }
    return static_cast<FlashObjectArray *>(object);
}

// The running script interpreter's array of that id, or null (logged) with none running.
Vector<Variable> *findScriptArray(int id, const char *function) {
    // The id belongs to the interpreter that is running now, so it means nothing outside a
    // script's call.
    Interpreter *interpreter = Interpreter::get();
    if (interpreter == nullptr) {
        Log::error("FlashObjectEngine::%s(): no script is running\n", function);
        return nullptr;
    }
    // The vector returned is the interpreter's own and not a copy, so writes through it reach the
    // script's array.
    return &interpreter->getArrayVector(id);
}

} // namespace

FlashObjectEngine::FlashObjectEngine(Flash *movie)
    : FlashObject(TYPE_ENGINE, movie), table(std::make_unique<FlashNatives>()) {
    // This table belongs to the one object, unlike the shared tables of the colour and date
    // objects, and is filled before it is installed.
    buildEngineNatives(*table);
    setNatives(table.get());
}

FlashObjectEngine::~FlashObjectEngine() {
    // The table is a member and is destroyed before the base class is, so the base has to drop its
    // pointer here.
    setNatives(nullptr);
}

FlashContext *FlashObjectEngine::getRootContext() const {
    // A missing movie, root object or context all end as null, which the callers treat like a
    // variable that does not exist.
    FlashObject *root = getMovie() ? getMovie()->getRootObject().get() : nullptr;
    return root ? root->getContext() : nullptr;
}

int FlashObjectEngine::isVariable(const char *name) {
    FlashContext *context = getRootContext();
    return context ? context->isVariable(name) : 0;
}

void FlashObjectEngine::setVariable(const char *name, const Variable &value) {
    FlashContext *context = getRootContext();
    // A value that get_variable cannot convert is logged there and then set as undefined; the
    // error here covers a missing context or a refused write.
    if (context == nullptr || !context->setVariable(name, get_variable(value)))
        Log::error("FlashObjectEngine::setVariable(): can't set \"%s\" variable\n", name);
}

Variable FlashObjectEngine::getVariable(const char *name) {
    FlashContext *context = getRootContext();
    FlashVariable value;
    // An existing but undefined variable also gives an empty Variable, yet without this error, so
    // the log tells the two apart.
    if (context == nullptr || !context->getVariable(name, value)) {
        Log::error("FlashObjectEngine::getVariable(): can't get \"%s\" variable\n", name);
        return Variable();
    }
    return get_variable(value);
}

int FlashObjectEngine::isArray(const char *name) {
    FlashContext *context = getRootContext();
    FlashVariable value;
    // These are the tests of findEngineArray without its logging, so a script can ask before it
    // calls setArray or getArray.
    if (context == nullptr || !context->getVariable(name, value) || !value.isObject())
        return 0;
    return value.getObject() && value.getObject()->getType() == TYPE_ARRAY;
}

void FlashObjectEngine::setArray(const char *name, int id) {
    FlashObjectArray *array = findEngineArray(getRootContext(), name, "setArray");
    if (array == nullptr)
        return;
    // Both arrays are found before either is changed, so a failed lookup leaves the movie's array
    // as it was.
    Vector<Variable> *script = findScriptArray(id, "setArray");
    if (script == nullptr)
        return;
    // The length is set first so that get(i) below stays within it. With three script values an
    // array of five elements ends at length 3, and a size past MAX_LENGTH changes nothing.
    if (!array->setLength(script->size(), "FlashObjectEngine::setArray"))
        return;
    for (int i = 0; i < script->size(); i++)
        array->get(i) = get_variable((*script)[i]);
}

void FlashObjectEngine::getArray(const char *name, int id) {
    FlashObjectArray *array = findEngineArray(getRootContext(), name, "getArray");
    if (array == nullptr)
        return;
    Vector<Variable> *script = findScriptArray(id, "getArray");
    if (script == nullptr)
        return;
    int length = array->getLength();
    // The script's array grows to the movie's: a size the machine cannot give is the script's
    // error, not the allocator's.
    if (length > script->size())
        script_check_size("FlashObjectEngine::getArray()", length, sizeof(Variable));
    // Entries about to be cut off are emptied first, so what they hold is let go whatever resize
    // does with the storage. With length 2 and five script values, entries 2, 3 and 4 are emptied;
    // when the array grows the loop does not run.
    for (int i = length; i < script->size(); i++)
        (*script)[i] = Variable();
    script->resize(length);
    // Elements are converted one by one, so an object inside the movie's array is logged and
    // becomes an empty entry while the rest still copy.
    for (int i = 0; i < length; i++)
        (*script)[i] = get_variable(array->get(i));
}

int FlashObjectEngine::isFunction(const char *name) {
    FlashContext *context = getRootContext();
    FlashVariable value;
    if (context == nullptr || !context->getVariable(name, value) || !value.isObject())
        return 0;
    // The reference keeps the object alive while its type is read.
    FlashRef<FlashObject> object = value.getObjectSafe(getMovie());
    return object && object->getType() == TYPE_FUNCTION;
}

Variable FlashObjectEngine::runFunction(const char *name, int num_args, const Variable *args) {
    // The function may delete the widget that shows this movie: the movie waits for this run,
    // and nothing of it is touched once the run closes.
    Variable converted;
    // Locals are destroyed in reverse order, so the context's values, the actions and the
    // arguments declared below are gone before this run closes.
    FlashRun run(getMovie());
    FlashContext *context = getRootContext();
    FlashVariable value;
    FlashRef<FlashActionList> actions;
    if (context != nullptr && context->getVariable(name, value) && value.isObject())
        actions = value.getActionsSafe();
    // One test covers a missing context, an unknown name, a value that is not an object and an
    // object without actions, so context is not null past this point.
    if (!actions) {
        Log::error("FlashObjectEngine::runFunction(): can't run \"%s\" function\n", name);
        return converted;
    }
    Vector<FlashVariable> arguments;
    // At most four arguments are passed: a num_args of 6 sends the first four and a negative one
    // sends none. With no arguments args is not read and may be null.
    for (int i = 0; i < std::clamp(num_args, 0, 4); i++)
        arguments.append(get_variable(args[i]));
    FlashVariable result;
    // The empty reference stands where the button's events pass the button, so the function is
    // called without an object as its this.
    context->callActions(result, actions, FlashRef<FlashObject>(), arguments);
    // The result is converted while the run is still open, because it may refer to objects of the
    // movie.
    converted = get_variable(result);
    return converted;
}

FlashVariable FlashObjectEngine::get_variable(const Variable &value) {
    switch (value.getType()) {
    case Variable::INT:
        return FlashVariable(value.getInt());
    case Variable::LONG:
        // A long keeps just its low 32 bits: 4294967297 arrives as 1, and 4294967295 as -1.
        return FlashVariable(static_cast<int>(static_cast<uint32_t>(value.getLong())));
    case Variable::FLOAT:
        return FlashVariable(value.getFloat());
    case Variable::DOUBLE:
        return FlashVariable(value.getDouble());
    case Variable::STRING:
        return FlashVariable(value.getString());
    // Types outside the five above have no counterpart here; the error names the type, and the
    // caller gets undefined.
    default: {
        String type;
        value.getTypeName(type);
        Log::error("get_variable(): can't convert %s to FlashVariable\n", type.get());
        return FlashVariable();
    }
    }
}

Variable FlashObjectEngine::get_variable(const FlashVariable &value) {
    Variable result;
    switch (value.getType()) {
    case FlashVariable::TYPE_NULL:
    // Null and undefined are ordinary values, so they give an empty Variable without an error.
    case FlashVariable::TYPE_UNDEFINED:
        break;
    case FlashVariable::TYPE_INT:
        result.setInt(value.getInt());
        break;
    case FlashVariable::TYPE_BOOL:
        // A bool travels as 0 or 1, so one that goes to a script and back returns as an int.
        result.setInt(value.getBoolSafe());
        break;
    case FlashVariable::TYPE_FLOAT:
        result.setFloat(value.getFloat());
        break;
    case FlashVariable::TYPE_DOUBLE:
        result.setDouble(value.getDouble());
        break;
    case FlashVariable::TYPE_STRING:
        result.setString(value.getString());
        break;
    // Objects end here, arrays among them; whole arrays cross through setArray and getArray
    // instead.
    default:
        Log::error("get_variable(): can't convert %s to Variable\n", value.getTypeName());
        break;
    }
    return result;
}
