/* Interpreter: one script program with everything that belongs to it.
 *
 * An interpreter holds the registry of the engine functions, variables and classes bound into it,
 * the reserved words, the defines and pragmas of its preprocessor, the compiled code, the scope
 * tree with the program's variables, the constant, array and scope tables, the value stack of its
 * virtual machine, and the Machine that runs the code. Every engine interpreter (system, world,
 * editor, each set of script expressions) is a separate Interpreter; nothing is shared between
 * two of them except the bound engine objects.
 *
 * The current interpreter: one process-wide pointer names the interpreter whose code is running;
 * values, scopes and arrays find their interpreter through it. It is changed only by enter()
 * and leave(), which every entry point pairs on every path, errors included (Entry does both).
 *
 * Errors: script errors are thrown message texts (script_error). Entry points catch them, log
 * the text (report_error), put the value stack back to the depth it had when they were entered
 * and return their failure value. Registration and global-variable operations never throw: they
 * log and answer null, -1, 0 or an int 0 value.
 *
 * Rules of use:
 * - Create interpreters on the heap or the stack of the thread that runs scripts; an
 *   interpreter is used by one thread at a time.
 * - The value stack (2048 values), the call stack (128 records) and the object stack (128
 *   entries) have fixed room; a push beyond it is a script error, never an overflow.
 * - clear() forgets the program and keeps the registry, reserved words, defines and pragmas.
 * - Array ids are reused: a freed id is handed out again before the table grows.
 * - The core library registers itself in the constructor (register_core_library); the engine
 *   then registers its own bindings with the same operations.
 * - A program is loaded with load() (a file) or compile() (a text): register every binding and
 *   set the defines first. The engine then calls the program's functions by name or id with
 *   runFunction and resumes the waiting calls once per frame with runWaits. A failed load
 *   leaves the interpreter empty and ready for the next one.
 */

#pragma once

#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/Parser.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "script/ExternBinding.h"
#include "script/ExternNames.h"
#include "script/FixedStack.h"
#include "script/UserArray.h"
#include "script/Variable.h"
#include "script/VariableHooks.h"

#include <cstdarg>
#include <cstring>

class Machine;
class Stream;
class NameSpace;
class UserClass;
class UserThread;

// One entry of the expression compiler's operator stack or postfix queue.
struct ExpressionToken {
    int kind = -1;
    int index = -1;
    int swizzle = 0;
    String name;   // a function's name
    String args;   // the text inside the parentheses, or the first index
    String index2; // a second index
    // Objects: the value type (user or bound class), the class, and the member text.
    int type = 0;
    int class_id = -1;
    String member;
};

class Interpreter : public VariableHooks {
public:
    static constexpr int STACK_SIZE = 2048;
    static constexpr int CALL_STACK_SIZE = 128;
    static constexpr int OBJECT_STACK_SIZE = 128;
    static constexpr int NUM_RESERVED = 74;

    struct ExternEntry {
        void *binding = nullptr;
        const char *name = nullptr; // the text its kind's name table keeps
        // Functions: the next entry of the same name (an overload by count), -1 for none.
        int next = -1;
        int nameSize() const { return static_cast<int>(std::strlen(name)); }
    };
    struct CallRecord {
        Interpreter *previous = nullptr;
        int thread = -1;     // the script thread whose code runs under this entry, -1 for none
        int wait = 0;        // set by the machine when the running code suspends itself
        int stack_depth = 0; // the value-stack depth when the entry point was entered
        VariableHooks *previous_hooks = nullptr; // the value hooks to restore on leaving
    };
    // One frame of a call chain that wait suspended; a group of them, innermost frame first,
    // ends with a closing record (address -1). A frame takes along what its activation alone
    // owns: where it continues, the thread whose code it is (-1 for none), the function it runs
    // (scoped id, -1 for none), the values it was still computing with (the stack entries above
    // its base, bottom first, as the left operand of 1 + f()), and its locals: the values and
    // array ids of the scope that holds them (its id, -1 for none: a function's body scope, or
    // an expression block's own scope) in NameSpace::collectVariables and collectArrayIds order.
    // Locals are static, so without its own copy the frame would resume with whatever a later
    // activation (its recursion, or the next call from the engine) left in the scope.
    struct SuspendedFrame {
        int address = -1;
        int thread = -1;
        int function = -1;
        int scope = -1;
        Vector<Variable> pending;
        Vector<Variable> locals;
        Vector<int> array_ids;
    };
    // A user-class object whose method runs (its class id, object id and serial).
    struct ObjectRecord {
        int class_id = -1;
        int object_id = -1;
        int serial = -1;
        // On the object stack: whether entering changed the class's current object, and the
        // derived class it was current through before.
        int changed = 0;
        int derived = -1;
    };

    // Pairs enter() and leave() around one entry point, on every path.
    class Entry {
    public:
        explicit Entry(Interpreter *interpreter) : interpreter(interpreter) {
            interpreter->enter();
        }
        ~Entry() { interpreter->leave(); }
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

    private:
        Interpreter *interpreter;
    };

    Interpreter();
    ~Interpreter() override;
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    static Interpreter *get() { return current_interpreter; }
    void clear();

    // Registry of bound libraries, variables and functions (the interpreter owns what it takes).
    void addExternLibrary(const char *name);
    void addExternVariable(const char *name, ExternVariableBase *variable);
    void addExternFunction(const char *name, ExternFunctionBase *function);
    void addExternClass(const char *name, ExternClassBase *registry);
    ExternVariableBase *getExternVariable(const char *name) const;
    ExternFunctionBase *getExternFunction(const char *name, int num_args) const;
    int has_extern_library(const char *name) const;
    int has_extern_function(const char *name) const;
    int get_extern_function(const char *name, int num_args) const;
    ExternVariableBase *getExternVariable(int index) const;
    ExternFunctionBase *getExternFunction(int index) const;
    int isReserved(const char *name) const;

    // Bound classes: the position of a registry is its type id in this interpreter.
    ExternClassBase *getExternClass(const char *name) const;
    ExternClassBase *getExternClass(int type) const;
    int getNumExternClasses() const override { return extern_classes.size(); }
    int getExternClassID(const char *name) const override;
    int findExternClass(const TypeInfo &type) const override;
    int has_extern_class(const char *name) const;
    // The registry of a type id that a script value holds; a script error for a bad one.
    ExternClassBase *extern_class(int type) const override;

    // The bound interface (script/InterpreterExterns.cpp): the text of extern_info (written as
    // the current interpreter, so that base classes go by the names registered here), and a hash
    // of the names and argument counts of every binding for the layout check of saved states
    // and caches (a renamed binding changes it even when the counts stay).
    void getExternInfo(String &text);
    unsigned int get_extern_layout_hash() const;
    // The destructor hook of bindable engine classes, the listener that every interpreter puts
    // into DestroyListeners: removes the object from the object and constructed tables of every
    // live interpreter without deleting it, so script values that still name it read as null
    // ("object is NULL") instead of reaching freed memory. Safe from any thread.
    static void forgetExternObject(const void *object) noexcept;
    // Whether the interpreter exists still (between its construction and its destruction).
    static int isLive(const Interpreter *interpreter);

    // Defines and pragmas of the preprocessor.
    int isDefine(const char *name) const { return parser.isDefine(name); }
    void setDefine(const char *name, const char *value = nullptr, const char *arguments = nullptr) {
        parser.setDefine(name, value, arguments);
    }
    void addDefines(const char *list) { parser.addDefines(list); }
    void removeDefine(const char *name) { parser.removeDefine(name); }
    void clearDefines() { parser.clearDefines(); }
    int isPragma(const char *name) const { return parser.isPragma(name); }
    void addPragma(const char *name) { parser.addPragma(name); }
    void removePragma(const char *name) { parser.removePragma(name); }
    void clearPragmas() { parser.clearPragmas(); }

    // The current interpreter and the error handler of the entry points.
    void enter();
    void leave();
    void report_error(const char *text);

    // The script language's version text, also the value of "__VERSION__" in every program.
    static const char *getVersion() { return "2.52"; }

    // Loading a program and calling into it (InterpreterLoad.cpp, InterpreterRun.cpp).
    //
    // load() preprocesses the source file (with this interpreter's defines and pragmas, plus
    // "__VERSION__"), compiles it into a new program and runs its top-level code once. It
    // answers 1, or 0 after an error, which is logged as "file:line: message" (the source line
    // first, as a warning) and leaves the interpreter empty and usable for the next load. The
    // defines and pragmas the script sets itself are dropped again afterwards. cache names the
    // compiled-script cache: the length and CRC-32 of the preprocessed text (continued over
    // "#pragma no_optimize" when that pragma is in force, so optimized and unoptimized code never
    // stand in for each other), then the state right after compiling. A cache that matches is
    // restored instead of compiling (logged as a message); any other (stale, damaged, written
    // with other bindings or the other optimization) costs a compile and is rewritten. Without
    // the source file the cache alone is loaded.
    int load(const char *name, const char *cache = nullptr);
    // The same for a source text in memory; name stands for its file in messages and includes
    // are read relative to the working directory.
    int compile(const char *text, const char *name);
    // Functions by name and exact argument count: 1 when a script or bound function exists.
    int isFunction(const char *name, int num_args);
    // Changes whenever the functions a name and count may find can change (a new or cleared
    // program, a restore, expressions, engine functions added): an answer of isFunction and
    // getFunction stays true while it stays the same.
    int getFunctionsSerial() const { return functions_serial; }
    // The id of a function: a script function's scoped id + 1, a bound function's -1 - index; 0
    // (logged) when there is none. Ids are cached by name and count until the next load.
    int getFunction(const char *name, int num_args);
    // Runs a function as an entry point; ret receives its result, or int 0 after an error
    // (logged). types names each argument's pointer type, separated by commas: "*" (Variable),
    // "int" or "void", "float", "vec3", "vec4", "quat", "mat4", "dmat4", "string" (the
    // characters) or the name of a bound class (the object); a null pointer passes int 0.
    const Variable &runFunction(Variable &ret, int id);
    const Variable &runFunction(Variable &ret, const char *name);
    const Variable &runFunction(Variable &ret, int id, int num_args, const char *types, ...);
    const Variable &runFunction(Variable &ret, const char *name, int num_args, const char *types,
                                ...);
    const Variable &runFunction(Variable &ret, const char *name, int num_args, const char *types,
                                va_list args);
    // The function with its arguments as values (first argument first), as "*" passes them: for
    // a caller that runs one function many times with values it made itself.
    const Variable &runFunction(Variable &ret, int id, const Vector<Variable> &args);
    // The same with values made for this run alone: they move onto the stack (and are left as
    // int 0) instead of being copied, so an object reference is not taken a second time.
    const Variable &runFunction(Variable &ret, int id, Vector<Variable> &&args);
    // The function of that name taking as many arguments as there are values, found and run as
    // one entry point: getFunction and runFunction(ret, id, args) in one.
    const Variable &runFunction(Variable &ret, const char *name, const Vector<Variable> &args);
    // runFunction(ret, id) that also answers whether the run succeeded (1) or failed (0, after
    // the logged error): for a caller that must tell a failure from a result of int 0.
    int runFunctionChecked(Variable &ret, int id);
    // Whether the function that the last runFunction ran suspended itself with wait: its
    // result is then the value the wait left (a bare wait leaves int 0), not what the function
    // returns when runWaits resumes it later.
    int isSuspended() const { return suspended; }

    // Runs code from an address as an entry point and leaves the value it returns in ret; 0 after
    // a script error. function is the scoped id of the function whose entry the address is (its
    // activation is counted, so a recursion saves its locals), or -1.
    int run_code(int address, Variable &ret, int function = -1);
    // Resumes the call chains suspended by wait, each group in order; 0 after an error.
    int runWaits();

    // Expressions (InterpreterExpressions.cpp): script text compiled at run time into this
    // program's code, scopes and constants, and run on demand for one value. A plain expression
    // gives its value; a braced block gets a scope of its own, gives int 0 unless it returns a
    // value, and its variables and functions are reached by name (that scope alone: globals
    // are not found through it). Ids count up and are never reused: a removed expression keeps
    // its record, code and scope until clear(). Without a program an empty global scope is made.
    //
    // addExpression answers the new id, or -1 after a logged error (what the failed compile
    // added stays). runExpression is an entry point: errors are logged and give int 0; with
    // enter 0 it runs inside the interpreter that is already running (a script's call). The
    // name, variable and function operations raise script errors for a removed expression and
    // for getExpressionFunction's missing function; unknown variables are only logged. On a
    // plain expression the lookups find nothing and setExpressionName raises an error. An id
    // that addExpression never answered is a "bad expression id" error (logged by the two that
    // only log).
    struct ExpressionRecord {
        int removed = 0; // saved as one byte
        int begin = 0;   // the code position of the first word
        int end = 0;     // the code position after the last word
        int scope = -1;  // the block's scope id, -1 for a plain expression
    };
    int addExpression(const char *source);
    void removeExpression(int id);
    const Variable &runExpression(Variable &ret, int id, int enter = 1);
    void setExpressionName(int id, const char *name);
    const char *getExpressionName(int id);
    int isExpressionVariable(int id, const char *name);
    void setExpressionVariable(int id, const char *name, const Variable &value);
    Variable getExpressionVariable(int id, const char *name);
    int isExpressionFunction(int id, const char *name, int num_args);
    int getExpressionFunction(int id, const char *name, int num_args);
    Vector<ExpressionRecord> &getExpressions() { return expressions; }
    // Script threads (InterpreterThreads.cpp). Thread ids are reused like array ids. Killing a
    // thread drops its suspended frames; a thread that kills itself ends when its run returns.
    // A bad id is a script error.
    void killThread(int id);
    int add_user_thread(UserThread *thread);
    void remove_user_thread(int id);
    UserThread *getUserThread(int id) const;
    int getNumThreads() const { return threads.size(); }

    // The whole state (InterpreterState.cpp): the program, every value, the threads and the
    // suspended calls, after a check of the bound interface. saveState and restoreState run
    // the scripts' __save__ and __restore__ functions as well; save_state and restore_state
    // are the bare state, which the compiled-script cache holds too. A restored program is
    // checked before any of its code can run. Each answers 1, or 0 after an error (logged); a
    // failed restore leaves the interpreter empty.
    int saveState(Stream *stream);
    int restoreState(Stream *stream);
    int save_state(Stream *stream);
    int restore_state(Stream *stream);

    // Global variables and arrays of the loaded program, by name ("a::b", "array[3]").
    int isVariable(const char *name);
    void setVariable(const char *name, const Variable &value);
    Variable getVariable(const char *name);
    int getArrayID(const char *name);
    Vector<Variable> &getArrayVector(int id);
    UserArray::ValueMap &getArrayMap(int id);
    int isArrayVector(int id) const;
    int isArrayMap(int id) const;

    // Value stack.
    int getStackDepth() const { return stack.getDepth(); }
    Variable &topStack();
    Variable popStack();
    ValueStack &getStack() { return stack; }
    FixedStack<ObjectRecord> &getObjects() { return objects; }
    CallRecord &getCallRecord() { return calls.top(); }
    int getCallDepth() const { return calls.getDepth(); }

    // The program: its global scope (made by new_program), code, constants, labels and waits.
    NameSpace *new_program();
    NameSpace *getGlobal() const { return global; }
    // The scope tree in its saved form: the count, then every scope in id order. Restoring
    // clears the interpreter first; the first scope, without a parent, becomes the global one.
    void save_scopes(Stream *s) const;
    void restore_scopes(Stream *s);
    NameSpace *getScope(int id) const { return scopes[id]; }
    int getNumScopes() const { return scopes.size(); }
    Vector<int> &getCode() { return code; }
    Vector<Variable> &getConstants() { return constants; }
    Map<String, int> &getLabels() { return labels; }
    Vector<SuspendedFrame> &getWaits() { return waits; }
    Machine *getMachine() const { return machine; }

    // The texts of the debugging requests: this engine is built without a disassembler.
    static const char *getStackDump();
    static const char *getCallStack();
    static const char *getDisassemble();
    static const char *getAnalyze();
    static const char *getMemoryUsage();

    // Array ids: reused ids first.
    int add_user_array(UserArray *array);
    void remove_user_array(int id);
    UserArray *getUserArray(int id) const;
    // The position of a new user class in the class table.
    int add_user_class();
    // The scope of the base class of a user class, or null.
    NameSpace *get_base_class_scope(int class_id) const;
    // Script classes (InterpreterClasses.cpp). getUserClass answers the class of a class id
    // (the scoped id of its declaration), null for an id that names none. The class last found
    // answers again at once: a method call asks for its object's class several times.
    UserClass *getUserClass(int class_id) const {
        return class_id == found_class_id ? found_class : find_user_class(class_id);
    }
    UserClass *find_user_class(int class_id) const;
    // new C(args): the object with its members initialized and its constructors run.
    void user_class_constructor(Variable &ret, int class_id, int num_args);
    // Destroys the objects released since the last collection (after calls from the engine).
    void collect_objects();
    void run_operator(Variable &ret, int class_id, int op, const Variable *const *operands,
                      int count);
    // Leaves the objects entered above depth of the object stack (a failing run's cleanup).
    void leave_objects(int depth) noexcept;
    void init_user_classes();
    void destroy_user_objects();
    void discard_user_classes();
    void delete_user_classes();

    // VariableHooks: script objects and bound engine objects.
    void grabUserObject(int class_id, int object_id, int serial) override;
    void releaseUserObject(int class_id, int object_id, int serial) override;
    void *getUserClassObject(int class_id, int object_id, int serial) override;
    StringStack<256> getUserClassName(int class_id) override;
    int isUserClassBase(int class_id, const char *name) override;
    int hasUserClassOperator(int class_id, int op) override;
    void user_class_operator(Variable &ret, int class_id, int op, const Variable &left,
                             const Variable &right) override;
    void user_class_operator(Variable &ret, int class_id, int op, const Variable &a,
                             const Variable &b, const Variable &c) override;
    void grabExternObject(int type_id, int object_id, int serial) override;
    void releaseExternObject(int type_id, int object_id, int serial) override;
    void *getExternObject(int type_id, int object_id, int serial) override;
    StringStack<256> getExternClassName(int type_id) override;
    int isExternClassBase(int type_id, const char *name) override;
    int isConstructedExternObject(void *object) override;

private:
    friend class NameSpace;
    friend class Machine;
    friend class Optimizer;
    friend class UserClass;

    // The first entry of the constant table that a new unnamed constant of the value may share
    // (the same type and value; floating values exactly), or -1.
    int find_constant(const Variable &value);
    int search_constant(const Variable &value);

    // The first free id takes the item (the last free id moves into its place), else a new id.
    template <class T>
    static int add_with_free_id(Vector<T *> &table, Vector<int> &free_ids, T *item) {
        if (free_ids.size() == 0) {
            table.append(item);
            return table.size() - 1;
        }
        int id = free_ids[0];
        free_ids[0] = *free_ids.last();
        free_ids.resize(free_ids.size() - 1);
        table[id] = item;
        return id;
    }

    // Runs body as an entry point: entered, and every script error caught, logged and the
    // value stack put back, a full call stack included. 1 on success, 0 after an error.
    template <class Body>
    int entry_point(Body body) {
        try {
            Entry entry(this);
            try {
                body();
                return 1;
            } catch (const char *text) {
                report_error(text);
                return 0;
            }
        } catch (const char *text) {
            Log::error("%s", text);
            return 0;
        }
    }

    void register_core_library();

    // ---- The compiler (InterpreterParse*.cpp): program text straight to code words ----
    //
    // One pass over the text, no tokens kept: each routine cuts the next piece with the Parser's
    // tokenizer helpers, resolves names at once against the scopes and appends code. Errors are
    // script errors that end the compile; position names the statement being compiled.

    using TokenQueue = Vector<ExpressionToken>;

    int emit1(int a);
    int emit2(int a, int b);
    int emit3(int a, int b, int c);
    int emit4(int a, int b, int c, int d);
    int emit5(int a, int b, int c, int d, int e);
    // Writes the current code position into the operand word at position.
    void patch(int position);
    void set_position(const char *text);
    int hidden_variable(NameSpace *scope);

    // Statements (InterpreterParse.cpp, InterpreterParseDeclarations.cpp).
    int parse(const char *text, NameSpace *scope);
    int parse_statement(const char *text, NameSpace *scope);
    int parse_child(const char *text, NameSpace *scope, bool loop);
    int parse_named(const String &name, const char *p, NameSpace *scope);
    int parse_keyword(const String &name, const char *p, NameSpace *scope);
    int parse_jump_keyword(const String &name, const char *p, NameSpace *scope);
    void parse_prototype(const char *text, NameSpace *scope);
    void declare_names(const char *text, NameSpace *scope);
    int declare_block(int index, const char *s, const char *p, NameSpace *space);
    int declare_prototypes(int index, bool live);
    int parse_prototype_name(int pass, int index, const char *s, NameSpace *scope);
    int parse_type_statement(const String &type, const char *p, NameSpace *scope);
    void parse_variable_constructor(const String &type, const char *declarators, NameSpace *scope);
    void parse_variable_declarator(int type, int class_id, const char *item, NameSpace *scope);
    void parse_variable(int id, const char *rest, NameSpace *scope);
    int parse_function_definition(const char *name, const char *args, const char *p,
                                  NameSpace *scope);
    void parse_array_statement(int id, const char *rest, NameSpace *scope);
    void emit_new_value(int operation, const char *e, NameSpace *scope);
    void emit_addition(int id, const char *e, NameSpace *scope);
    bool reads_only(int address) const;
    void emit_element_statement(int read, int write, int id, const char *index, int operation,
                                const char *e, NameSpace *scope, int swizzle = -1);
    void emit_element2_statement(int id, const char *index, const char *second, int operation,
                                 const char *e, NameSpace *scope);
    void parse_user_array_variable(int id, const char *index, const char *rest, NameSpace *scope);

    // Arrays in expressions and calls (InterpreterParseArray.cpp).
    void parse_expression_array(const char *text, NameSpace *scope);
    void parse_array_literal(const char *body, NameSpace *scope);
    void parse_user_array_function(int id, const char *name, const char *args, NameSpace *scope);
    void parse_enum(const char *body, NameSpace *scope);
    void parse_goto(const char *text, NameSpace *scope);
    void parse_return(int opcode, const char *text, NameSpace *scope);
    int is_type_word(const char *name, NameSpace *scope) const;
    int get_type_code(const char *name, NameSpace *scope, int &class_id) const;
    static int get_builtin_type(const char *name);
    int has_extern_variable(const char *name) const;
    int get_extern_variable(const char *name) const;
    int get_extern_function(const char *name, int num_args, int variable) const;

    // Expressions (InterpreterParseExpression.cpp, InterpreterParseConstant.cpp).
    void parse_expression(const char *text, NameSpace *scope);
    int scan_expression(const char *text, NameSpace *scope, TokenQueue &queue);
    int scan_operand(const char *s, const char *text, NameSpace *scope, ExpressionToken &token);
    int scan_name(const char *s, const char *text, NameSpace *scope, ExpressionToken &token);
    int scan_variable(const char *s, NameSpace *scope, ExpressionToken &token);
    int scan_this(const char *p, NameSpace *scope, ExpressionToken &token);
    int scan_new(const char *p, const char *text, NameSpace *scope, ExpressionToken &token);
    void emit_expression(const TokenQueue &queue, const char *text, NameSpace *scope);
    void emit_operand(const ExpressionToken &token, NameSpace *scope);
    void emit_update(const ExpressionToken &operand, int kind, const char *text, NameSpace *scope);
    void parse_ternary(const char *rest, const char *text, NameSpace *scope);
    void parse_expression_constant(Variable &ret, const char *text);
    void parse_named_constant(Variable &ret, const char *s, const char *text);
    static int get_swizzle(const char *text);

    // Functions and calls (InterpreterParseFunction.cpp).
    int parse_function_prototype(const char *name, const char *args, const char *body,
                                 NameSpace *scope, int *consumed = nullptr);
    void parse_function_argument(int id, int index, const char *item, bool declared,
                                 const char *name);
    void parse_function(const char *name, int opcode, const char *args, NameSpace *scope);
    void parse_function_begin(int id, const char *args, NameSpace *scope);
    void parse_function_end(int id, const char *args, NameSpace *scope);
    void parse_args(int num_args, const char *args, const char *info, NameSpace *scope);
    void parse_function_dynamic(int opcode, const char *args, NameSpace *scope);
    void parse_class_function_dynamic(int id, const char *args, NameSpace *scope);
    int parse_class_function_dynamic_begin(const char *args, NameSpace *scope);
    void parse_class_constructor(const char *args, NameSpace *scope);
    void parse_function_yield(const char *text, NameSpace *scope);
    void emit_reference_results(NameSpace *scope);

    // Script classes (InterpreterParseClass.cpp, InterpreterParseMember.cpp).
    int parse_class_statement(const char *p, NameSpace *scope);
    int parse_class_prototype(const char *s, NameSpace *scope, NameSpace *&body);
    int parse_user_class_prototype(const char *name, const char *base, const char *body,
                                   NameSpace *scope, int *consumed = nullptr);
    void add_extern_base(int class_id, int extern_index, int map);
    int add_generated_method(NameSpace *scope, const char *name, int num_args, const char *info);
    int parse_special_function(const String &name, const char *p, NameSpace *scope);
    int parse_operator_function(const char *p, NameSpace *scope);
    static int read_member(const char *s, String &member);
    struct MemberReference {
        int object = -1;   // the variable that holds the object
        int class_id = -1; // the class that declares the member
        int variable = -1; // the member
    };
    bool find_member_reference(const char *text, NameSpace *scope, MemberReference &reference);
    void check_member_access(NameSpace *owner, int owner_class, const char *name,
                             const char *format, NameSpace *scope);
    void parse_user_class(int class_id, int mode, const char *text, NameSpace *scope);
    void parse_member_variable(int class_id, int member, int mode, const String &name,
                               const char *s, NameSpace *scope);
    void parse_member_array(int class_id, int array, int mode, const String &name, const char *s,
                            NameSpace *scope);
    void parse_member_function(int class_id, int mode, const String &name, const char *s,
                               NameSpace *scope);
    void emit_object_member(int type, int class_id, int mode, const char *text, NameSpace *scope);
    void emit_extern_call(int extern_class, const char *text, int variable, int opcode,
                          NameSpace *scope);
    int parse_extern_class_begin(int extern_class, const char *text, NameSpace *scope,
                                 bool &dynamic);
    void parse_extern_class_end(int extern_class, int index, bool dynamic, int opcode);
    void parse_user_class_constructor(int class_id, const char *args, NameSpace *scope);
    void parse_extern_class_constructor(int extern_class, const char *args, NameSpace *scope);
    int parse_cast_statement(const String &type, const char *p, NameSpace *scope);
    int parse_this_statement(const char *p, NameSpace *scope);

    // Control flow (InterpreterParseControl.cpp).
    int parse_if(const char *text, NameSpace *scope);
    int parse_forloop(const char *text, NameSpace *scope);
    int parse_for_each_array(const String &text, NameSpace *scope);
    int parse_for_each(const char *text, int keys, NameSpace *scope);
    int parse_for(const char *text, NameSpace *scope);
    int parse_while(const char *text, NameSpace *scope);
    int parse_do(const char *text, NameSpace *scope);
    int parse_switch(const char *text, NameSpace *scope);
    int parse_case(const char *text, NameSpace *scope);
    void patch_loop(NameSpace *body, int exit, int next);
    void repeat_code(int from, int to);

    // Expressions (InterpreterExpressions.cpp).
    int compile_expression(const char *source);
    template <class Body>
    void run_nested(Body body);
    const ExpressionRecord &expression_record(const char *caller, int id) const;
    NameSpace *expression_scope(const char *caller, int id) const;
    Variable *find_expression_variable(NameSpace *scope, const char *name);
    // Threads and the resumption of suspended frames (InterpreterThreads.cpp).
    void start_threads();
    int resume_wait(Vector<SuspendedFrame> &list, int i);
    int end_thread_run(int id, UserThread *thread);
    void remove_thread_waits(int id);

    // The sections of the saved state (InterpreterState.cpp).
    void read_scopes(Stream *s);
    void save_layout(Stream *s) const;
    void check_layout(Stream *s) const;
    void check_class_layout(Stream *s, int type) const;
    void save_extern_objects(Stream *s);
    void restore_extern_objects(Stream *s);
    void save_values(Stream *s) const;
    void restore_values(Stream *s);
    void save_user_classes(Stream *s) const;
    void restore_user_classes(Stream *s);
    void link_user_classes();
    void save_threads(Stream *s) const;
    void restore_threads(Stream *s);
    void save_tables(Stream *s) const;
    void restore_tables(Stream *s);
    void save_waits(Stream *s) const;
    void restore_waits(Stream *s);
    void save_expressions(Stream *s) const;
    void restore_expressions(Stream *s);
    void run_state_functions(const char *name, Stream *stream);
    // The check of restored code (InterpreterVerify.cpp): every operand names an existing
    // entry, every address lands on an instruction, and no run falls off the end of the code.
    void verify_program() const;
    void verify_instruction(int address, const Vector<unsigned char> &boundary) const;
    void verify_addresses(const Vector<unsigned char> &boundary) const;
    void verify_waits(const Vector<unsigned char> &boundary) const;
    int is_operand(char kind, int word, int previous) const;

    // Loading (InterpreterLoad.cpp).
    int load_text(const char *text);
    int load_program(const char *text, const char *cache);
    int read_cache(const char *cache, const char *text);
    void write_cache(const char *cache, const char *text);
    void compile_program(const char *text);
    void report_load_error(const char *text, const char *message);
    // args are copied onto the stack; taken ones move there.
    int run_function(Variable &ret, int id, const Vector<Variable> *args,
                     Vector<Variable> *taken = nullptr);
    void run_entered(Variable &ret, int id, const Vector<Variable> *args, Vector<Variable> *taken);
    int find_function(const char *name, int num_args);
    void collect_arguments(Vector<Variable> &values, int id, int num_args, const char *types,
                           va_list args);
    void push_argument(Variable &value, const char *type, int index, va_list &args);

    // Compiler state: the program text being compiled, the pending gotos (code position of the
    // operand -> label) and, per script function with reference arguments, the global hidden
    // variables through which each return hands the final argument values to the caller.
    const char *program_text = nullptr;
    int program_size = 0;
    // Statements, blocks and expressions being compiled inside one another: the compiler
    // recurses on them, so hostile nesting ends as an error, not a stack overflow.
    static constexpr int MAX_NESTING = 512;
    int nesting = 0;
    class Nesting {
    public:
        explicit Nesting(Interpreter *interpreter) : interpreter(interpreter) {
            if (++interpreter->nesting > MAX_NESTING) {
                interpreter->nesting--;
                throw "Interpreter::parse(): statements and expressions nest too deep\n";
            }
        }
        ~Nesting() { interpreter->nesting--; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Interpreter *interpreter;
    };
    // Where the then-part of the if being compiled was cut (null outside one), while it compiles.
    const char *then_end = nullptr;
    class ThenPart {
    public:
        ThenPart(Interpreter *interpreter, const char *end)
            : interpreter(interpreter), outer(interpreter->then_end) {
            interpreter->then_end = end;
        }
        ~ThenPart() { interpreter->then_end = outer; }
        ThenPart(const ThenPart &) = delete;
        ThenPart &operator=(const ThenPart &) = delete;

    private:
        Interpreter *interpreter;
        const char *outer;
    };
    Map<int, String> gotos;
    Map<int, Vector<int>> reference_results;
    // The names the pre-pass met in a block and in the namespace and class bodies inside it, in
    // the order of the text; each block ends in an entry without text. size is what a name with
    // a body consumed (the body included), -1 for the others.
    struct PrototypeName {
        const char *text;
        NameSpace *scope;
        int size;
    };
    Vector<PrototypeName> prototype_names;
    void check_scope_tree() const;
    Variable *findGlobal(const char *caller, const char *name, bool quiet);
    ExternClassBase *registry_of(int type_id) const;
    void append_extern_class(ExternClassBase *registry, const char *name);
    static void append_extern_entry(Vector<ExternEntry> &entries, void *binding,
                                    const char *name);
    template <class Binding>
    static Binding *getBinding(const Vector<ExternEntry> &table, int index) {
        return static_cast<Binding *>(table[index].binding);
    }

    // Filled once when the interpreter is made and never emptied. The libraries keep their
    // order (saved states list them); the other names are only looked up.
    Map<String, int, true> extern_libraries;
    Vector<ExternEntry> extern_variables;
    ExternNames extern_variable_map;
    Vector<ExternEntry> extern_functions;
    ExternNames extern_function_map;
    Vector<ExternEntry> extern_classes;
    ExternNames extern_class_map;
    // The first bytes of the bound classes' names: the compiler asks about every type word
    // and most names it meets, and most start with none of them.
    bool extern_class_initials[256] = {};
    Map<TypeInfo, int> extern_class_types;
    Parser parser;
    int depth = 0;
    int position = -1;
    Vector<Variable> constants;
    // find_constant's index of the ints, longs, floats, doubles and strings among the first
    // indexed_constants entries of the table (by type and value bytes, to the first index);
    // the other types compare with a tolerance and are searched for entry by entry.
    Map<String, int> constant_index;
    int indexed_constants = 0;
    // The index find_constant last answered for an int, by the low bits of its value: a
    // program names the same few small ints over and over. Constants are only appended until
    // clear(), so an index once found stays the first of its value.
    struct IntConstant {
        int value = 0;
        int index = -1;
    };
    static constexpr int INT_CONSTANT_SLOTS = 64;
    IntConstant int_constants[INT_CONSTANT_SLOTS];
    Vector<UserArray *> arrays;
    Vector<int> free_arrays;
    Vector<UserClass *> classes;
    // The last class getUserClass found, never a miss; forgotten when the classes are deleted
    // (an id keeps its class until then).
    mutable int found_class_id = -1;
    mutable UserClass *found_class = nullptr;
    Vector<UserThread *> threads;
    Vector<int> free_threads;
    NameSpace *global = nullptr;
    Vector<NameSpace *> scopes;
    Vector<Variable *> scope_values;
    Vector<int *> scope_array_ids;
    // Counts every change of the scope tree's layout (a scope, a variable or an array added):
    // what a scope derived from its subtree holds while the count stays.
    unsigned scope_layout = 0;
    // The class declarations of every scope, made or restored, since the scopes were last
    // deleted: while there is none, no name is a class and the lookup of one is skipped.
    int class_declarations = 0;
    Map<String, int> labels;
    Map<String, int> function_cache;
    int functions_serial = 0;
    // getFunction's last answer, good while functions_serial stays (every change of the cache
    // counts): engine code asks for the same function by name call after call.
    struct FoundFunction {
        String name;
        int num_args = 0;
        int id = 0;
        int serial = -1;
    };
    FoundFunction found_function;
    Vector<SuspendedFrame> waits;
    int suspended = 0;
    Vector<int> code;
    ValueStack stack;
    FixedStack<ObjectRecord> objects;
    FixedStack<CallRecord> calls;
    Machine *machine = nullptr;
    Vector<ExpressionRecord> expressions;

    static inline Interpreter *current_interpreter = nullptr;

    // Membership in the list of live interpreters that forgetExternObject walks. The destructor
    // leaves it once the interpreter's objects are deleted and before its registries go.
    class Live {
    public:
        explicit Live(Interpreter *interpreter);
        ~Live() { leave(); }
        Live(const Live &) = delete;
        Live &operator=(const Live &) = delete;
        void leave();

    private:
        Interpreter *interpreter;
    };
    Live live{this};
};
