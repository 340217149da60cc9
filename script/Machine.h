/* Machine: the virtual machine that runs an interpreter's compiled code.
 *
 * run() executes instructions (script/Opcode.h) from a code address until the frame it started
 * with returns (RET or YIELD) or the code suspends itself (WAIT). The value of a returning
 * function is left on top of the interpreter's value stack. Frames, the registers R0 to R2 and
 * the cached table pointers are local to one run, so runs nest (destructors, callbacks from
 * bound functions) and share only the interpreter's value stack and tables and the machine's
 * stack of saved locals.
 *
 * Locals are static: every function keeps its variables once, in its body scope. A call of a
 * function that is already running saves the body scope's values and array ids on the
 * machine's stack of saved locals, and its return restores them, so each activation sees its
 * own arguments and locals; the arguments and the result stay where they are on the value
 * stack. A run started at a function's entry counts that activation too, so a recursion that
 * begins in a function entered from the engine keeps its caller's locals.
 *
 * wait suspends every frame of its run into the interpreter's waits, innermost first. Each
 * frame takes its own locals and the values it was still computing with, and its activation
 * ends as a return would end it; resume() later continues one frame with what it took, as an
 * activation of its function again, so a waiting recursion or two waiting calls of one
 * function each go on with their own locals. A run that a constructor, destructor, operator,
 * method called by name or the top-level code of a load starts is nested in code that goes on
 * when it returns: only the run of an entry point (ENTRY) may wait, and not while a script
 * object is entered (inside a method, or an assignment to a member), since the object would
 * have to be entered again.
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
 * - The loop keeps the value stack's top in a pointer of its own: the interpreter's depth is
 *   written from it before any code outside the loop runs (a bound function, an operator, a
 *   copy that takes or lets go of a reference, an error) and read back after, with the tables
 *   that code may have grown. Such code sees the stack exactly as single pushes and pops would
 *   have left it.
 * - v += e, when e only reads values and calls pure built-ins (PUSH_VT ... ADD_VT), adds to
 *   v in place instead of pushing a copy of v first; any run of script code that starts on the
 *   way (an operator or destructor of a script class) first takes that copy, so the result is
 *   the one of the copy in every order of events.
 */

#pragma once

#include "script/Interpreter.h"
#include "script/NameSpace.h"

class UserClass;
class Variable;

class Machine {
public:
    static constexpr int MAX_FRAMES = 1024;
    static constexpr int MAX_RUNS = 128;

    // Whether a run may suspend: the run of an entry point, which closes the group of frames
    // that a wait leaves, or a run nested in other code.
    enum Mode { NESTED, ENTRY };

    explicit Machine(Interpreter *interpreter);
    virtual ~Machine() = default;
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // function: the scoped id of the function whose entry address is, or -1 for plain code;
    // block: the scope of the expression block whose code starts there, or null (a frame that
    // waits keeps the block's locals as a function's frame keeps the function's).
    void run(int address, int function = -1, Mode mode = NESTED, NameSpace *block = nullptr);
    // Continues a suspended frame, which gives up what it kept: the innermost frame of its group
    // after its wait, any other with the result of the frame resumed before it on the stack.
    void resume(Interpreter::SuspendedFrame &frame, bool innermost);

private:
    using FunctionDecl = NameSpace::FunctionDecl;
    using SuspendedFrame = Interpreter::SuspendedFrame;

    // A frame: its function (null for plain code) and that function's scoped id, where it
    // continues, and its base, the stack depth above which its own working values lie.
    struct Frame {
        FunctionDecl *function;
        int id;
        int address;
        int base;
    };
    struct Frames {
        Frame frames[MAX_FRAMES];
        int depth = 0;
        NameSpace *block = nullptr; // the expression block of the first frame
        Frame &top() { return frames[depth]; }
        [[gnu::always_inline]] void push(FunctionDecl *function, int id, int address, int base);
    };
    // How a run begins: as run() says, or with a suspended frame that resumes.
    struct Start {
        int address;
        int function;
        NameSpace *block;
        Mode mode;
        SuspendedFrame *resumed;
        bool innermost;
    };

    void execute(const Start &start);
    void enter_first(Frames &frames, const Start &start);
    FunctionDecl &getFunction(int id) const;
    int getEntry(int id) const;
    // The array of an id without a call, or null for a bad id.
    UserArray *listed_array(int id) const {
        const Vector<UserArray *> &arrays = interpreter->arrays;
        bool valid = static_cast<unsigned>(id) < static_cast<unsigned>(arrays.size());
        return valid ? arrays[id] : nullptr;
    }
    // The array of an id; a bad id goes to the interpreter's lookup, which raises the error.
    UserArray *array(int id) const {
        UserArray *found = listed_array(id);
        return found != nullptr ? found : interpreter->getUserArray(id);
    }
    // Before an activation of f: a running f saves its locals on the stack of saved locals.
    // The save, the restore and the entry are inlined into the loop by force: a recursive call
    // runs them every time, and the loop is too large for the compiler to inline them itself.
    [[gnu::always_inline]] void save_locals(FunctionDecl &f);
    // Ends an activation of f: a recursion restores the caller's locals.
    [[gnu::always_inline]] void end_activation(FunctionDecl &f);
    void restore_locals(FunctionDecl &f);
    [[gnu::always_inline]] void put_locals_back(const NameSpace::Locals &locals, Variable *slot);
    // The calls answer the address the callee starts at, which the loop jumps to at once
    // instead of reading it back from the new frame.
    [[gnu::always_inline]] int enter_function(Frames &frames, int id, int return_address);
    int checkFunctionId(int id) const;
    void unwind(Frames &frames, int saved_depth);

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
    void add_on_copy(Variable &target, const Variable &right);
    // Script class objects (MachineObjects.cpp).
    [[gnu::always_inline]] UserClass &object_class(const Variable &object, int class_id, bool exact,
                                                   const char *caller);
    void set_object(int class_id);
    void end_object(int class_id, int opcode);
    void push_member(int opcode, const int *operands);
    void push_this(int class_id);
    void new_user_object(int class_id, int count);
    int call_method(Frames &frames, const int *operands, bool virtual_call, int return_address);
    int call_this(Frames &frames, int class_id, int function, bool virtual_call,
                  int return_address);
    void call_method_dynamic(const Variable &object, const Variable &callee, int count);
    void do_return(int function, int resume_address);
    // Suspension (MachineWait.cpp).
    void do_wait(Frames &frames, int resume_address, Mode mode, int object_depth);
    void keep_locals(SuspendedFrame &suspended, NameSpace *scope);
    void put_locals(SuspendedFrame &suspended, NameSpace *scope);

    // The update that PUSH_VT began and ADD_VT ends: the variable (scoped id) and the stack
    // slot that stands for its copy. A run that starts gives the slot its copy first, since its
    // code may change the variable; a run that ends forgets the update.
    struct PendingUpdate {
        int variable = -1;
        int slot = -1;
    };
    void settle_update();

    Interpreter *interpreter;
    // The locals of the callers of recursing functions, innermost last: kept apart from the value
    // stack, a call leaves its arguments in place and a return its result.
    ValueStack saved;
    int runs = 0; // runs in progress, nested in one another
    PendingUpdate update;
};

// The activations of functions, defined here so that the machine's loop and the call paths of
// the other machine files inline them.

// Only the locals are copied: the arguments stay on the value stack.
inline void Machine::save_locals(FunctionDecl &f) {
    if (f.depth == 0 || f.scope == nullptr) {
        return;
    }
    const NameSpace::Locals &locals = f.scope->getLocals(interpreter->scope_layout);
    Variable *slot = saved.push(locals.count);
    for (Variable *value : locals.values) {
        (slot++)->set(*value);
    }
    for (int *array_id : locals.array_ids) {
        (slot++)->setInt(*array_id);
    }
}

// Last value first, as single pops would. Each saved value changes places with the value the
// callee left, which lets go of its object at once, in that order, as an overwrite would.
inline void Machine::put_locals_back(const NameSpace::Locals &locals, Variable *slot) {
    slot += locals.count;
    for (int i = locals.array_ids.size() - 1; i >= 0; i--) {
        *locals.array_ids[i] = (--slot)->getIntSafe();
    }
    for (int i = locals.values.size() - 1; i >= 0; i--) {
        Variable &kept = *--slot;
        locals.values[i]->swap(kept);
        if (kept.getType() > Variable::STRING) {
            kept.setInt(0);
        }
    }
}

inline void Machine::end_activation(FunctionDecl &f) {
    if (--f.depth == 0 || f.scope == nullptr) {
        return;
    }
    const NameSpace::Locals &locals = f.scope->getLocals(interpreter->scope_layout);
    put_locals_back(locals, saved.pop(locals.count));
}

// The owner scope is found once for the declaration and the entry: every call passes here.
inline int Machine::enter_function(Frames &frames, int id, int return_address) {
    NameSpace *owner = interpreter->scopes[id & 0xffff];
    FunctionDecl &f = owner->getFunction(id >> 16);
    int entry = owner->getFunctionAddresses()[id >> 16];
    frames.top().address = return_address;
    save_locals(f);
    frames.push(&f, id, entry, interpreter->stack.getDepth() - f.getNumArgs());
    f.depth++;
    return entry;
}

inline void Machine::Frames::push(FunctionDecl *function, int id, int address, int base) {
    if (depth + 1 >= MAX_FRAMES) {
        script_error("Machine::run(): frame stack overflow\n");
    }
    frames[++depth] = Frame{function, id, address, base};
}
