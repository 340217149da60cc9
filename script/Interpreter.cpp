// The interpreter object: construction, clearing, the registry, the current interpreter and
// the error handler of the entry points.

#include "script/Interpreter.h"

#include "corelib/Log.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"
#include "script/UserThread.h"
#include "script/library/CoreLibrary.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The reserved words of the language, in their order.
const char *const reserved_words[Interpreter::NUM_RESERVED] = {
    "void", "int", "long", "float", "double", "vec3", "vec4", "dvec3", "dvec4", "mat4", "quat",
    "string", "class", "namespace", "using", "enum", "this", "new", "delete", "goto", "if",
    "else", "forloop", "foreach", "foreachkey", "for", "while", "do", "switch", "break",
    "continue", "case", "yield", "wait", "return", "throw", "typeid", "typeof", "typeinfo",
    "class_cast", "class_append", "class_remove", "class_manage", "call", "thread", "kill_thread",
    "as_int", "as_float", "is_int", "is_long", "is_float", "is_double", "is_vec3", "is_vec4",
    "is_dvec3", "is_dvec4", "is_ivec3", "is_ivec4", "is_mat4", "is_quat", "is_string",
    "is_variable", "set_variable", "get_variable", "is_function", "get_function",
    "is_base_class", "is_user_class", "is_extern_class", "extern_info", "stack_dump",
    "call_stack", "disassemble", "breakpoint",
};

// The reserved words by a hash of their text, in a table of slots built once: every lookup
// of a name through the scopes asks first whether it is one.
class ReservedWords {
public:
    ReservedWords() {
        std::fill(std::begin(slots), std::end(slots), -1);
        for (int i = 0; i < Interpreter::NUM_RESERVED; i++) {
            int slot = firstSlot(reserved_words[i]);
            while (slots[slot] != -1) {
                slot = (slot + 1) % NUM_SLOTS;
            }
            slots[slot] = i;
        }
    }
    bool contains(const char *name) const {
        for (int slot = firstSlot(name); slots[slot] != -1; slot = (slot + 1) % NUM_SLOTS) {
            if (std::strcmp(reserved_words[slots[slot]], name) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr int NUM_SLOTS = 256; // more than three per word: short probe runs
    static int firstSlot(const char *name) {
        unsigned hash = 2166136261u; // FNV-1a
        for (const char *s = name; *s != '\0'; s++) {
            hash = (hash ^ static_cast<unsigned char>(*s)) * 16777619u;
        }
        return static_cast<int>(hash % NUM_SLOTS);
    }
    short slots[NUM_SLOTS];
};

const ReservedWords &reservedWords() {
    static const ReservedWords table;
    return table;
}

// One define per script class of the core library that a build may leave out.
const char *const class_defines[] = {"HAS_SOCKET", "HAS_BUFFER", "HAS_XML", "HAS_IMAGE",
                                     "HAS_REGEXP"};

} // namespace

Interpreter::Interpreter()
    : stack(STACK_SIZE, "Interpreter::push(): stack overflow\n",
            "Interpreter::pop(): stack underflow\n"),
      objects(OBJECT_STACK_SIZE, "Interpreter::pushObject(): object stack overflow\n",
              "Interpreter::popObject(): object stack underflow\n"),
      calls(CALL_STACK_SIZE, "Interpreter::enter(): call stack overflow\n",
            "Interpreter::leave(): call stack underflow\n") {
    for (const char *define : class_defines) {
        parser.setDefine(define, nullptr);
    }
    machine = new Machine(this);
    register_core_library();
}

// Every interpreter starts with the core library's constants, functions and classes.
void Interpreter::register_core_library() {
    add_core_externs(this);
}

Interpreter::~Interpreter() {
    clear();
    live.leave();
    delete machine;
    for (ExternEntry &entry : extern_variables) {
        delete static_cast<ExternVariableBase *>(entry.binding);
    }
    for (ExternEntry &entry : extern_functions) {
        delete static_cast<ExternFunctionBase *>(entry.binding);
    }
    for (ExternEntry &entry : extern_classes) {
        delete static_cast<ExternClassBase *>(entry.binding);
    }
}

void Interpreter::clear() {
    Entry entry(this);
    destroy_user_objects();
    for (int i = 0; i < STACK_SIZE; i++) {
        stack[i].setInt(0);
    }
    stack.setDepth(0);
    if (global != nullptr) {
        global->clearVariables();
    }
    for (ExternEntry &entry : extern_classes) {
        static_cast<ExternClassBase *>(entry.binding)->clear();
    }
    for (UserArray *array : arrays) {
        delete array;
    }
    for (UserThread *thread : threads) {
        delete thread;
    }
    waits.destroy();
    parser.clearFiles();
    position = -1;
    depth = 0;
    constants.clear();
    constant_index.clear();
    indexed_constants = 0;
    for (IntConstant &slot : int_constants) {
        slot = IntConstant();
    }
    arrays.clear();
    delete_user_classes();
    classes.clear();
    free_arrays.clear();
    threads.clear();
    free_threads.clear();
    delete global;
    global = nullptr;
    scopes.clear();
    class_declarations = 0;
    scope_values.clear();
    scope_array_ids.clear();
    labels.clear();
    gotos.clear();
    reference_results.clear();
    program_text = nullptr;
    function_cache.clear();
    functions_serial++;
    code.clear();
    objects.setDepth(0);
    expressions.clear();
}

NameSpace *Interpreter::new_program() {
    clear();
    Entry entry(this);
    global = new NameSpace(nullptr);
    return global;
}

Variable &Interpreter::topStack() {
    if (stack.getDepth() == 0) {
        script_error("Interpreter::topStack(): stack underflow\n");
    }
    return stack.top();
}

Variable Interpreter::popStack() {
    if (stack.getDepth() == 0) {
        script_error("Interpreter::popStack(): stack underflow\n");
    }
    return stack.pop();
}

namespace {
const char *const no_debugging = "this binary is built without debugging support\n";
}

const char *Interpreter::getStackDump() {
    return no_debugging;
}

const char *Interpreter::getCallStack() {
    return no_debugging;
}

const char *Interpreter::getDisassemble() {
    return no_debugging;
}

const char *Interpreter::getAnalyze() {
    return no_debugging;
}

const char *Interpreter::getMemoryUsage() {
    return no_debugging;
}

// Every name a declaration adds is tested: the key is built without the heap.
int Interpreter::isReserved(const char *name) const {
    return reservedWords().contains(name);
}

// The current interpreter. A nested entry of the interpreter that already runs, under a record
// it pushed itself, carries the running thread and wait state into the nested call.
void Interpreter::enter() {
    if (calls.getDepth() > 0 && calls.top().previous == this && current_interpreter == this) {
        CallRecord record = calls.top();
        record.stack_depth = stack.getDepth();
        record.previous_hooks = this;
        calls.push(record);
        return;
    }
    CallRecord &record = calls.push();
    record = CallRecord{current_interpreter, -1, 0, stack.getDepth(), VariableHooks::current()};
    current_interpreter = this;
    VariableHooks::setCurrent(this);
}

void Interpreter::leave() {
    CallRecord &record = calls.pop();
    current_interpreter = record.previous;
    VariableHooks::setCurrent(record.previous_hooks);
}

// The stack goes back to the depth of the innermost entry, so a failing nested run (an engine
// function calling back into the script) leaves the values of the script that called it.
void Interpreter::report_error(const char *text) {
    Log::error("%s", text);
    stack.setDepth(calls.getDepth() > 0 ? calls.top().stack_depth : 0);
}

int Interpreter::run_code(int address, Variable &ret, int function) {
    ret.setInt(0);
    return entry_point([&] {
        machine->run(address, function, Machine::ENTRY);
        if (calls.top().wait) {
            waits.append(SuspendedFrame());
        }
        ret = stack.pop();
    });
}

// waits holds groups of suspended frames, innermost frame first, each closed by a record with
// address -1. A resumed frame continues with the result of the one resumed before it on the
// stack; the group's final result is dropped (resume_wait). The frames that resume now leave
// waits at once, so the ones suspended again meanwhile make a new list.
int Interpreter::runWaits() {
    return entry_point([&] {
        Vector<SuspendedFrame> list = waits;
        waits.destroy();
        int stack_depth = stack.getDepth();
        int object_depth = objects.getDepth();
        for (int i = 0; i < list.size();) {
            if (list[i].address == -1) {
                stack.pop();
                i++;
                continue;
            }
            i = resume_wait(list, i);
        }
        start_threads();
        if (stack.getDepth() != stack_depth) {
            script_error("Interpreter::runWaits(): depth of stack is not zero\n");
        }
        if (objects.getDepth() != object_depth) {
            script_error("Interpreter::runWaits(): depth of instances is not zero\n");
        }
        collect_objects();
    });
}

int Interpreter::add_user_array(UserArray *array) {
    return add_with_free_id(arrays, free_arrays, array);
}

void Interpreter::remove_user_array(int id) {
    free_arrays.append(id);
    delete arrays[id];
    arrays[id] = nullptr;
}

UserArray *Interpreter::getUserArray(int id) const {
    if (id < 0 || id >= arrays.size() || arrays[id] == nullptr) {
        script_error("Interpreter::getUserArray(): bad array id %d\n", id);
    }
    return arrays[id];
}


