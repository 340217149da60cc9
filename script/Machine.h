/* Machine: the virtual machine that runs an interpreter's compiled code.
 *
 * run() executes instructions (script/Opcode.h) from a code address until the frame it started
 * with returns (RET or YIELD) or the code suspends itself (WAIT). The value of a returning
 * function is left on top of the interpreter's value stack. Frames, the registers R0 to R2 and
 * the cached table pointers are local to one run, so runs nest (destructors, callbacks from
 * bound functions) and share only the interpreter's value stack and tables.
 *
 * Locals are static: every function keeps its variables once, in its body scope. A call of a
 * function that is already running saves the body scope's values and array ids on the value
 * stack under the arguments, and its return restores them, so each activation sees its own
 * arguments and locals. A run started at a function's entry counts that activation too, so a
 * recursion that begins in a function entered from the engine keeps its caller's locals.
 *
 * Rules of use:
 * - run() throws every script error as a message text; it does not catch. On the way out it
 *   ends the activations of the functions it was running, so a later call does not take them
 *   for recursions.
 * - The frame stack holds MAX_FRAMES frames per run, and runs nest MAX_RUNS deep (each keeps
 *   its frames on the C++ stack); deeper is a script error.
 * - An opcode outside the instruction set is a script error naming it and its address.
 * - A run that fails leaves the script objects it entered, so the classes point at the
 *   storage they had before the run.
 */

#pragma once

#include "script/NameSpace.h"

class Interpreter;
class UserClass;
class Variable;

class Machine {
public:
    static constexpr int MAX_FRAMES = 1024;
    static constexpr int MAX_RUNS = 128;

    explicit Machine(Interpreter *interpreter);
    virtual ~Machine() = default;
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // function: the scoped id of the function whose entry address is, or -1 for plain code.
    void run(int address, int function = -1);

private:
    using FunctionDecl = NameSpace::FunctionDecl;

    struct Frame {
        FunctionDecl *function;
        int address;
    };
    struct Frames {
        Frame frames[MAX_FRAMES];
        int depth = 0;
        Frame &top() { return frames[depth]; }
        void push(FunctionDecl *function, int address);
    };

    FunctionDecl &getFunction(int id) const;
    int getEntry(int id) const;
    // Before an activation of f: a running f saves its locals under its num_args arguments.
    void save_locals(FunctionDecl &f, int num_args);
    // Ends an activation of f: a recursion restores the caller's locals under the top value.
    void end_activation(FunctionDecl &f);
    void enter_function(Frames &frames, int id, int return_address);
    int checkFunctionId(int id) const;
    void unwind(Frames &frames);

    // The complex instructions.
    void do_callfd(Frames &frames, int scope, int count, int return_address);
    void do_callft(int scope, int count);
    void enter_with_array(Frames &frames, int id, int array_id, int return_address);
    int push_array_arguments(int array_id);
    void insert_no_further_arguments(int num_args);
    void new_extern_object(int type, int index);
    void do_callecf(int type, int index);
    void do_callccd(int scope, int count);
    void do_callcfd(int count);
    void do_callcd();
    int do_gotod();
    // Script class objects (MachineObjects.cpp).
    UserClass &object_class(const Variable &object, int class_id, bool exact, const char *caller);
    void set_object(int class_id);
    void end_object(int class_id, int opcode);
    void push_member(int opcode, const int *operands);
    void push_this(int class_id);
    void new_user_object(int class_id, int count);
    void call_method(Frames &frames, const int *operands, bool virtual_call, int return_address);
    void call_this(Frames &frames, int class_id, int function, bool virtual_call,
                   int return_address);
    void call_method_dynamic(const Variable &object, const Variable &callee, int count);
    void do_return(int function, int resume_address);
    void do_wait(Frames &frames, int resume_address);

    Interpreter *interpreter;
    int runs = 0; // runs in progress, nested in one another
};
