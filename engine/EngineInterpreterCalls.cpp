/* The cross-interpreter functions: engine.system, engine.world and engine.editor set, get and
 * call. They are the only way values pass between the system, world and editor scripts.
 *
 * A value is copied across, kept together with the interpreter whose ids it holds and handed to
 * the receiver (script/OwnedValue.h). A value that stays within one interpreter (the system
 * script calling itself) is not handed over at all.
 */

#include "engine/EngineInterpreter.h"

#include "engine/Engine.h"
#include "editor/Editor.h"
#include "engine/World.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/OwnedValue.h"
#include "script/ScriptError.h"

#include <initializer_list>

namespace {

// The values index TARGET_NAMES and are the template arguments of the script functions below, so
// both lists keep the same order: WORLD is 1 and names "world".
enum Target { SYSTEM, WORLD, EDITOR };

const char *const TARGET_NAMES[] = {"system", "world", "editor"};

// The most values one call passes. It sizes the arrays in callFunction, where TYPES has one entry
// more for the counts 0 to 6; a longer call needs the constant, that table and the arguments of
// runFunction extended together.
constexpr int MAX_VALUES = 6;

// The interpreter of a family; the world and the editor must be loaded.
EngineInterpreter *targetOf(int target, const char *function) {
    if (target == WORLD) {
        // Looked up at each call and not at registration, so an interpreter can get these
        // functions before a world exists. The return below relies on script_error not coming
        // back.
        if (engine_globals.world == nullptr || !engine_globals.world->isLoaded())
            script_error("%s(): world is not loaded\n", function);
        return engine_globals.world->getInterpreter();
    }
    if (target == EDITOR) {
        if (engine_globals.editor == nullptr || !engine_globals.editor->isLoaded())
            script_error("%s(): editor is not loaded\n", function);
        return engine_globals.editor->getInterpreter();
    }
    return engine_globals.interpreter;
}

// Runs the target's module hooks around a call, on every way out.
class TargetBracket {
public:
    // If begin throws, the destructor does not run and end is not called. Copying is deleted
    // because a copy would call end a second time.
    explicit TargetBracket(EngineInterpreter *target) : target(target) { target->begin(); }
    ~TargetBracket() { target->end(); }
    TargetBracket(const TargetBracket &) = delete;
    TargetBracket &operator=(const TargetBracket &) = delete;

private:
    EngineInterpreter *target;
};

// Builds the name that script errors show: WORLD with "set" gives "world_set", and a call with two
// values gives "world_call_2".
StringStack<64> functionName(int target, const char *operation) {
    return String::format("%s_%s", TARGET_NAMES[target], operation);
}

// A script passes 0 for a name as a null string: the target would look up nothing.
void checkName(const char *name, const char *function) {
    if (name == nullptr)
        script_error("%s(): name is NULL\n", function);
}

// The value is copied out of the running interpreter, handed to the target and only then stored,
// so the variable holds what belongs to its own interpreter. Target and name are checked before
// anything is copied. No script function is called, hence no TargetBracket.
void setValue(int target, const char *name, const Variable &value) {
    StringStack<64> function = functionName(target, "set");
    Interpreter *receiver = targetOf(target, function.get())->getInterpreter();
    checkName(name, function.get());
    OwnedValue copy;
    copy.copy(Interpreter::get(), value);
    copy.handTo(receiver, function.get());
    receiver->setVariable(name, copy.value);
}

Variable getValue(int target, const char *name) {
    StringStack<64> function = functionName(target, "get");
    Interpreter *sender = targetOf(target, function.get())->getInterpreter();
    checkName(name, function.get());
    Interpreter *caller = Interpreter::get();
    // Tied to the sender from the start, because handTo must know which interpreter the value
    // comes from. The direction is the reverse of setValue: the running interpreter is the
    // receiver.
    OwnedValue result(sender);
    Variable value = sender->getVariable(name);
    result.value.swap(value);
    result.handTo(caller, function.get());
    return result.value;
}

// Arguments travel from caller to callee and the result travels back. For engine.world.call("f",
// 1, 2) the count is 2, TYPES gives "*,*", v[0] and v[1] point to the copies and the other four
// pointers stay null.
Variable callFunction(int target, const char *name, std::initializer_list<const Variable *> values) {
    int count = int(values.size());
    StringStack<64> function = functionName(target, String::format("call_%d", count).get());
    EngineInterpreter *engine_interpreter = targetOf(target, function.get());
    checkName(name, function.get());
    Interpreter *callee = engine_interpreter->getInterpreter();
    // Read before the target's hooks and function run, so that the result goes back to the
    // interpreter that is running now.
    Interpreter *caller = Interpreter::get();
    OwnedValue copies[MAX_VALUES];
    int num = 0;
    for (const Variable *value : values)
        copies[num++].copy(caller, *value);
    // Opened before the arguments are handed over, so begin precedes that step too. Locals die in
    // reverse order: result goes before the target's end runs, the copies after it.
    TargetBracket bracket(engine_interpreter);
    for (int i = 0; i < count; i++)
        copies[i].handTo(callee, function.get());
    static const char *const TYPES[] = {"", "*", "*,*", "*,*,*", "*,*,*,*", "*,*,*,*,*",
                                        "*,*,*,*,*,*"};
    OwnedValue result(callee);
    Variable *v[MAX_VALUES] = {};
    for (int i = 0; i < count; i++)
        v[i] = &copies[i].value;
    if (count == 0)
        callee->runFunction(result.value, name);
    else
        callee->runFunction(result.value, name, count, TYPES[count], v[0], v[1], v[2], v[3], v[4],
                            v[5]);
    result.handTo(caller, function.get());
    // The member is copied into the return value while result is still alive.
    return result.value;
}

// The target is a template argument because makeExternFunction is given a plain function address:
// each target gets its own functions and no state has to be carried.
template <int target>
void set(const char *name, const Variable &value) {
    setValue(target, name, value);
}

template <int target>
Variable get(const char *name) {
    return getValue(target, name);
}

template <int target>
Variable call0(const char *name) {
    return callFunction(target, name, {});
}

// The list holds the addresses of the script's arguments, which stay alive for the whole call, so
// no Variable is copied until callFunction does it.
template <int target>
Variable call1(const char *name, const Variable &a) {
    return callFunction(target, name, {&a});
}

template <int target>
Variable call2(const char *name, const Variable &a, const Variable &b) {
    return callFunction(target, name, {&a, &b});
}

template <int target>
Variable call3(const char *name, const Variable &a, const Variable &b, const Variable &c) {
    return callFunction(target, name, {&a, &b, &c});
}

template <int target>
Variable call4(const char *name, const Variable &a, const Variable &b, const Variable &c,
               const Variable &d) {
    return callFunction(target, name, {&a, &b, &c, &d});
}

template <int target>
Variable call5(const char *name, const Variable &a, const Variable &b, const Variable &c,
               const Variable &d, const Variable &e) {
    return callFunction(target, name, {&a, &b, &c, &d, &e});
}

template <int target>
Variable call6(const char *name, const Variable &a, const Variable &b, const Variable &c,
               const Variable &d, const Variable &e, const Variable &f) {
    return callFunction(target, name, {&a, &b, &c, &d, &e, &f});
}

template <int target>
void addTarget(Interpreter *interpreter) {
    StringStack<64> library = String::format("engine.%s", TARGET_NAMES[target]);
    auto add = [&](const char *operation, ExternFunctionBase *function) {
        interpreter->addExternFunction(String::format("%s.%s", library.get(), operation).get(),
                                       function);
    };
    interpreter->addExternLibrary(library.get());
    add("set", makeExternFunction(&set<target>));
    add("get", makeExternFunction(&get<target>));
    // Seven functions share this name and differ in the number of values, from 0 to 6.
    add("call", makeExternFunction(&call0<target>));
    add("call", makeExternFunction(&call1<target>));
    add("call", makeExternFunction(&call2<target>));
    add("call", makeExternFunction(&call3<target>));
    add("call", makeExternFunction(&call4<target>));
    add("call", makeExternFunction(&call5<target>));
    add("call", makeExternFunction(&call6<target>));
}

} // namespace

void EngineInterpreter::add_cross_externs(Interpreter *interpreter) {
    // Registration touches neither the world nor the editor, so all three libraries can be added
    // while nothing is loaded.
    addTarget<SYSTEM>(interpreter);
    addTarget<WORLD>(interpreter);
    addTarget<EDITOR>(interpreter);
}
