/* NameSpace: one scope of a compiled script program, with its declarations and their storage.
 *
 * The compiler makes a scope for the program (the global scope, unnamed), for every namespace
 * block, user class, function body, and loop or switch body. Each scope keeps five declaration
 * tables (constants, variables, arrays, functions, classes) and the run-time storage of its
 * variables (values) and arrays (array ids). Scopes form a tree that the global scope owns;
 * `using` directives add further scopes to search.
 *
 * At run time nothing is looked up by name: a variable, array, function or class is named by its
 * scoped id, its index in the scope's table shifted left by 16 bits OR the scope id, and the
 * machine reaches a variable as scope_values[scope id][index]. Constants are named by their
 * index in the interpreter's constant table.
 *
 * Name lookup, from a scope: a qualified name ("a::b::x") first finds its qualifier outward from
 * here, then looks the rest up inside that scope only; otherwise the scope's own table, then
 * (for the is* lookups) shadowing by a name of another kind, the base class's scope alone, the
 * parent, the base class's scope with its surroundings, and at the outermost level the usings of
 * this scope and its ancestors. A get* lookup that misses everywhere raises a script error.
 *
 * Rules of use:
 * - A scope belongs to the interpreter that was current when it was made (Interpreter::enter).
 * - Declarations raise a script error on a bad or duplicate name or at the limits: 65535 scopes
 *   per interpreter, 32767 entries per table and scope, 32767 child scopes per scope.
 * - Locals of a function live once, in its body scope; the machine saves them on a stack of
 *   its own only when the function recurses (getLocals lists their storage).
 * - Pointers to declarations stay valid until the next declaration in the same table.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/Map.h"
#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "script/Variable.h"

class Interpreter;
class Stream;

class NameSpace : public Allocator<NameSpace, 128> {
public:
    static constexpr int MAX_SCOPES = 65535;
    static constexpr int MAX_ENTRIES = 32767;

    struct ConstantDecl {
        String name;
        int index = -1;
    };
    struct VariableDecl {
        String name;
        unsigned char access = 0;
        unsigned char reserved = 0;
        unsigned char used = 0;
    };
    struct ArrayDecl {
        String name;
        unsigned char access = 0;
        unsigned char used = 0;
    };
    struct ArgumentDecl {
        Variable swap; // the machine's temporary while it saves a recursing function's locals
        String name;
        String type;
        String default_value; // empty when the argument has no default
        unsigned char reference = 0;
        unsigned char array = 0;
        int id = -1;
    };
    struct FunctionDecl {
        String name;
        unsigned char access = 0;
        int entry = -1;
        int end = -1;
        int depth = 0; // running activations, kept by the machine
        int spare = 0;
        ShortVector<ArgumentDecl> arguments; // at most 127
        NameSpace *scope = nullptr;
        int getNumArgs() const { return arguments.size(); }
    };
    struct ClassDecl {
        String name;
        int begin = -1;
        int end = -1;
        int index = -1;
        NameSpace *scope = nullptr;
    };

    // A new scope of the current interpreter, registered under the next scope id.
    explicit NameSpace(NameSpace *parent, const char *name = nullptr);
    // An empty, unregistered scope for restoreState.
    NameSpace();
    virtual ~NameSpace();
    NameSpace(const NameSpace &) = delete;
    NameSpace &operator=(const NameSpace &) = delete;

    // Tree.
    int getID() const { return id; }
    NameSpace *getParent() const { return parent; }
    const char *getName() const { return name.get(); }
    NameSpace *findNameSpace(const char *path) const;
    void addUsing(NameSpace *scope);
    void getPrefix(String &ret) const;
    int getParentFunction() const;
    int getParentClass() const;
    NameSpace *getLoop();
    NameSpace *getSwitch();
    int isLoopInnermost() const;
    int isSwitchInnermost() const;

    // Declarations: each answers the scoped id (for constants, the constant index).
    int addConstant(const Variable &value);
    int addConstant(const char *name, const Variable &value);
    int addVariable(int type, int class_id, const char *name);
    int addArray(int type, int class_id, const char *name);
    int addFunction(const char *name, int num_args);
    int addClass(const char *name);
    int renameVariable(const char *name, const char *new_name);
    int renameArray(const char *name, const char *new_name);

    // Lookups (names may be qualified with "::").
    int checkName(const char *name) const;
    int isConstant(const char *name);
    int isVariable(const char *name);
    // What isConstant and isVariable find: a constant's index or a variable's id, -1 for none.
    // The get* lookup of a name these find follows the same path to the same entry.
    int findConstant(const char *name);
    int findVariable(const char *name);
    int isArray(const char *name);
    int isFunction(const char *name);
    int isFunction(const char *name, int num_args);
    int isClass(const char *name);
    int getConstant(const char *name);
    int getVariableID(const char *name);
    int getArrayID(const char *name);
    int getFunctionID(const char *name, int num_args);
    int getClassID(const char *name);
    int isPrivate(const char *name) const;

    // Declarations by index (the high half of a scoped id).
    FunctionDecl &getFunction(int index) { return functions[index]; }
    ClassDecl &getClass(int index) { return classes[index]; }
    int getNumClasses() const { return classes.size(); }
    int getNumFunctions() const { return functions.size(); }
    Variable &getValue(int index) { return values[index]; }
    int getArrayId(int index) const { return array_ids[index]; }
    int *getFunctionAddresses() const { return function_addresses; }
    Map<int, int> &getCases() { return cases; }

    // Compiler state of loop, switch and class scopes.
    int function = -1;
    int class_id = -1;
    unsigned char access = 0;
    unsigned char loop = 0;
    unsigned char is_switch = 0;
    int default_case = 0;
    ShortVector<int> breaks;
    ShortVector<int> continues;

    // The storage of a recursing function's locals, as the machine saves it on its stack of
    // saved locals: every value of this subtree's scopes in the order of a walk (parents first),
    // then every array id (saved as ints), each as one flat list, so that a save or a restore is
    // one loop over each. Collected at the first save after the scope tree last changed
    // (layout: the interpreter's scope_layout).
    struct Locals {
        Vector<Variable *> values;
        Vector<int *> array_ids;
        int count = 0; // the slots of both lists
        unsigned layout = 0;
        bool valid = false;
    };
    const Locals &getLocals(unsigned layout) {
        if (!locals.valid || locals.layout != layout) {
            collectLocals(layout);
        }
        return locals;
    }
    void clearVariables();
    // The values of this scope and its descendants, parents first (a thread's locals), and
    // their array ids in the same order.
    void collectVariables(Vector<Variable *> &ret);
    void collectArrayIds(Vector<int *> &ret);

    // The declaration check after compiling; the saved form.
    void check() const;
    void saveState(Stream *s) const;
    void restoreState(Stream *s);

private:
    friend class Interpreter;
    friend class Optimizer;
    friend class UserClass;

    enum Kind { CONSTANTS, VARIABLES, ARRAYS, FUNCTIONS, CLASSES };
    // How a lookup matches functions: by name only, exact count, or count with defaults.
    enum { ANY_COUNT = -1 };
    struct Query {
        Kind kind;
        const char *name;
        int num_args;          // ANY_COUNT or the argument count
        bool defaults;         // functions: accept more arguments that all have defaults
        bool shadow;           // the is* lookups: names of other kinds hide outer ones
        const char *error;     // the get* lookups: the "can't find" text
    };

    int lookup(const Query &query, int nesting);
    int lookupDetached(NameSpace *scope, const Query &query, int nesting);
    int lookupQualified(const Query &query, int nesting);
    int findOwn(const Query &query);
    // The position of the entry named name in a table of declarations, -1 for none.
    template <class Table>
    static int findTable(const Table &table, const char *name) {
        for (int i = 0; i < table.size(); i++) {
            if (table[i].name == name) {
                return i;
            }
        }
        return -1;
    }
    int findFunction(const char *name, int num_args, bool defaults) const;
    // The first function of the name, in declaration order, that accept takes; -1 for none.
    template <class Accept>
    int findFunctionWhere(const char *name, Accept accept) const;
    static unsigned hashName(const char *name);
    void placeFunction(int index);
    NameSpace *findScope(const char *qualifier);
    NameSpace *getRoot();
    NameSpace *getBaseScope() const;
    int scopedId(int index) const { return (index << 16) | id; }
    void checkLimit(int count, const char *format) const;
    void checkNewName(const char *name, const char *format) const;
    int findName(const char *name) const;
    void updateStorage();
    void collectLocals(unsigned layout);
    NameSpace *readScope(Stream *s) const;
    FunctionDecl readFunction(Stream *s) const;
    void appendFunction(const FunctionDecl &decl);
    int appendConstant(const char *name, const Variable &value);

    Interpreter *interpreter = nullptr;
    int id = -1;
    NameSpace *parent = nullptr;
    ShortVector<NameSpace *> childs;
    Vector<NameSpace *> usings;
    String name;
    Map<int, int> cases;
    ShortVector<ConstantDecl> constants;
    ShortVector<VariableDecl> variables;
    ShortVector<ArrayDecl> arrays;
    ShortVector<FunctionDecl> functions;
    // The functions by an FNV-1a hash of their names: a program's global scope may hold
    // thousands, and every call, declaration and shadowing test looks a name up. The hashes
    // run beside the table; from FUNCTION_SLOTS functions on, a table of slots (at least twice
    // the functions, -1 for empty) holds their indices, so that along the probe sequence of
    // one name the functions stay in declaration order.
    static constexpr int FUNCTION_SLOTS = 8;
    Vector<unsigned> function_hashes;
    Vector<int> function_slots;
    ShortVector<ClassDecl> classes;
    ShortVector<Variable> values;
    ShortVector<int> array_ids;
    ShortVector<int> addresses;
    int *function_addresses = nullptr;
    Locals locals;
};
