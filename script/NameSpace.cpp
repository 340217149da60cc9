// Scopes: the tree, declarations, limits and the run-time save of locals.

#include "script/NameSpace.h"

#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"

#include <algorithm>
#include <cstring>

// Builds the tree of scopes that script names are declared in and holds each scope's tables and
// run-time values. A scope made here enters the interpreter's lists under its id, and the add
// methods then check the name and the limit, append a declaration beside its value, and hand back
// an id or index. Appending can move a table's storage, so updateStorage republishes the raw
// pointers and raises scope_layout. The collect methods walk a scope and its children to give the
// machine pointers to the locals it saves, restores or suspends.
NameSpace::NameSpace(NameSpace *parent, const char *name) : interpreter(Interpreter::get()) {
    if (name != nullptr && std::strchr(name, ':') != nullptr) {
        script_error("NameSpace::NameSpace(): bad namespace name \"%s\"\n", name);
    }
    if (interpreter->scopes.size() >= MAX_SCOPES) {
        script_error("NameSpace::NameSpace(): maximum namespace is %d\n", MAX_SCOPES);
    }
    if (parent != nullptr && parent->childs.size() >= MAX_ENTRIES) {
        script_error("NameSpace::NameSpace(): maximum child namespace count is %d\n", MAX_ENTRIES);
    }
    // The id is the scope's position in three interpreter lists that must grow together: scopes,
    // scope_values and scope_array_ids. The last two start as null and are filled by updateStorage
    // once something is declared.
    id = interpreter->scopes.size();
    this->parent = parent;
    if (name != nullptr) {
        this->name = name;
    }
    interpreter->scopes.append(this);
    interpreter->scope_values.append(nullptr);
    interpreter->scope_array_ids.append(nullptr);
    if (parent != nullptr) {
        parent->childs.append(this);
    }
    interpreter->scope_layout++;
}

// Registers nothing: the interpreter's lists and its layout number stay as they were.
NameSpace::NameSpace() : interpreter(Interpreter::get()) {}

// A scope owns its children, so deleting the root frees the whole tree. A child deleted on its own
// while still in its parent's list would be deleted again here.
NameSpace::~NameSpace() {
    for (NameSpace *child : childs) {
        delete child;
    }
}

// Looks only downwards, one path part per level: "a::b" compares 1 character with each child, then
// asks the child "a" for "b". The first child that matches decides, with no return to a later one.
NameSpace *NameSpace::findNameSpace(const char *path) const {
    const char *separator = std::strstr(path, "::");
    int length = separator ? int(separator - path) : int(std::strlen(path));
    for (NameSpace *child : childs) {
        // The size test comes first because strncmp over the part's length alone would let "a"
        // match a child named "ab".
        if (child->name.size() == length && std::strncmp(child->name.get(), path, length) == 0) {
            return separator ? child->findNameSpace(separator + 2) : child;
        }
    }
    return nullptr;
}

void NameSpace::addUsing(NameSpace *scope) {
    if (usings.find(scope) == usings.end()) {
        usings.append(scope);
    }
}

// Built from the inside out, each outer name going in front. Nameless scopes add nothing: b in a
// nameless block in a gives "a::b::", with the trailing separator.
void NameSpace::getPrefix(String &ret) const {
    ret.clear();
    for (const NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->name.size() != 0) {
            ret = scope->name + "::" + ret;
        }
    }
}

// The search starts with the scope itself, so a function's own scope answers for it and for the
// blocks nested in it; -1 means no function encloses it.
int NameSpace::getParentFunction() const {
    for (const NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->function != -1) {
            return scope->function;
        }
    }
    return -1;
}

int NameSpace::getParentClass() const {
    for (const NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->class_id != -1) {
            return scope->class_id;
        }
    }
    return -1;
}

// Passes over switches on its way out, so a switch inside a loop still finds that loop.
// isLoopInnermost answers the other question, and gives 0 there.
NameSpace *NameSpace::getLoop() {
    for (NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->loop) {
            return scope;
        }
    }
    return nullptr;
}

NameSpace *NameSpace::getSwitch() {
    for (NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->is_switch) {
            return scope;
        }
    }
    return nullptr;
}

int NameSpace::isLoopInnermost() const {
    for (const NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->loop || scope->is_switch) {
            return scope->loop;
        }
    }
    return 0;
}

int NameSpace::isSwitchInnermost() const {
    for (const NameSpace *scope = this; scope != nullptr; scope = scope->parent) {
        if (scope->loop || scope->is_switch) {
            return scope->is_switch;
        }
    }
    return 0;
}

// Called before the append, with the present size, so a table can reach MAX_ENTRIES but not pass
// it. The format needs exactly one %d.
void NameSpace::checkLimit(int count, const char *format) const {
    if (count >= MAX_ENTRIES) {
        script_error(format, MAX_ENTRIES);
    }
}

void NameSpace::checkNewName(const char *name, const char *format) const {
    if (checkName(name)) {
        script_error(format, name);
    }
}

int NameSpace::addConstant(const Variable &value) {
    checkLimit(constants.size(),
               "NameSpace::addConstant(): maximum constants count per namespace is %d\n");
    // An equal constant found by the interpreter is shared and adds no entry here. The result is
    // an index into the interpreter's constants, not a scoped id.
    int index = interpreter->find_constant(value);
    return index != -1 ? index : appendConstant(nullptr, value);
}

int NameSpace::addConstant(const char *name, const Variable &value) {
    checkNewName(name, "NameSpace::addConstant(): name \"%s\" is already defined\n");
    checkLimit(constants.size(),
               "NameSpace::addConstant(): maximum constant count per namespace is %d\n");
    return appendConstant(name, value);
}

int NameSpace::appendConstant(const char *name, const Variable &value) {
    ConstantDecl decl;
    if (name != nullptr) {
        decl.name = name;
    }
    // Taken before the append, while the size is still the index the new value will get.
    decl.index = interpreter->constants.size();
    interpreter->constants.append(value);
    constants.append(decl);
    return decl.index;
}

int NameSpace::addVariable(int type, int class_id, const char *name) {
    checkNewName(name, "NameSpace::addVariable(): name \"%s\" is already defined\n");
    checkLimit(variables.size(),
               "NameSpace::addVariable(): maximum variable count per namespace is %d\n");
    VariableDecl decl;
    if (name != nullptr) {
        decl.name = name;
    }
    decl.access = access;
    Variable value;
    value.setType(type);
    value.setClassId(class_id);
    // variables and values run in parallel: one index serves both the declaration and its value,
    // so neither may grow alone.
    variables.append(decl);
    values.append(value);
    updateStorage();
    return scopedId(variables.size() - 1);
}

int NameSpace::addArray(int type, int class_id, const char *name) {
    checkNewName(name, "NameSpace::addArray(): name \"%s\" is already defined\n");
    checkLimit(arrays.size(), "NameSpace::addArray(): maximum array count per namespace is %d\n");
    ArrayDecl decl;
    if (name != nullptr) {
        decl.name = name;
    }
    decl.access = access;
    arrays.append(decl);
    // The scope keeps just the array's id; the array itself is handed to the interpreter.
    array_ids.append(interpreter->add_user_array(new UserArray(type, class_id)));
    updateStorage();
    return scopedId(arrays.size() - 1);
}

int NameSpace::addFunction(const char *name, int num_args) {
    // A name may be shared among functions only, and then with differing argument counts: with f
    // of 1 argument declared, f of 2 passes both tests and f of 1 fails the second. The count
    // serves these tests and is not stored in the declaration here.
    if (checkName(name) && findFunction(name, ANY_COUNT, false) == -1) {
        script_error("NameSpace::addFunction(): name \"%s\" is already defined\n", name);
    }
    if (findFunction(name, num_args, false) != -1) {
        script_error("NameSpace::addFunction(): \"%s\" function with %d arguments is already defined\n",
                     name, num_args);
    }
    checkLimit(functions.size(),
               "NameSpace::addFunction(): maximum function count per namespace is %d\n");
    FunctionDecl decl;
    decl.name = name;
    decl.access = access;
    appendFunction(decl);
    addresses.append(-1);
    // The append may have moved the addresses, so the raw pointer is taken again. No local moved,
    // so scope_layout can stay.
    function_addresses = addresses.get();
    return scopedId(functions.size() - 1);
}

void NameSpace::appendFunction(const FunctionDecl &decl) {
    functions.append(decl);
    function_hashes.append(hashName(decl.name.get()));
    int count = functions.size();
    // Small tables get no hash slots. On reaching FUNCTION_SLOTS, the rebuild below also places
    // the functions added before.
    if (count < FUNCTION_SLOTS) {
        return;
    }
    if (2 * count <= function_slots.size()) {
        placeFunction(count - 1);
        return;
    }
    int size = 4 * FUNCTION_SLOTS;
    // Leaves the slots at most a quarter full, and the test above rebuilds once they would pass
    // half. Doubling keeps the size a power of two, which the mask in placeFunction needs,
    // provided FUNCTION_SLOTS is one.
    while (size < 4 * count) {
        size *= 2;
    }
    function_slots.resize(size);
    // Old positions depend on the old mask, so they are dropped and all functions placed anew, in
    // declaration order.
    std::fill(function_slots.begin(), function_slots.end(), -1);
    for (int i = 0; i < count; i++) {
        placeFunction(i);
    }
}

void NameSpace::placeFunction(int index) {
    int mask = function_slots.size() - 1;
    int slot = static_cast<int>(function_hashes[index]) & mask;
    // Steps to the next free slot, wrapping at the end: with 16 slots, a taken 15 leads to 16 & 15
    // = 0. The loop ends because appendFunction keeps at least half the slots free.
    while (function_slots[slot] != -1) {
        slot = (slot + 1) & mask;
    }
    function_slots[slot] = index;
}

int NameSpace::addClass(const char *name) {
    checkNewName(name, "NameSpace::addClass(): name \"%s\" is already defined\n");
    checkLimit(classes.size(), "NameSpace::addClass(): maximum class count per namespace is %d\n");
    ClassDecl decl;
    decl.name = name;
    // Two numbers name the class: this interpreter index, kept in the declaration, and the scoped
    // id returned below.
    decl.index = interpreter->add_user_class();
    classes.append(decl);
    interpreter->class_declarations++;
    return scopedId(classes.size() - 1);
}

// Renames the first entry of a table that has the old name.
template <class Table>
static int renameEntry(Table &table, const char *name, const char *new_name) {
    for (auto &decl : table) {
        if (decl.name == name) {
            decl.name = new_name;
            return 1;
        }
    }
    return 0;
}

// Only the declared name changes; the position, and so the id and the value, stay. The new name is
// checked first, so a refused rename alters nothing.
int NameSpace::renameVariable(const char *name, const char *new_name) {
    checkNewName(new_name, "NameSpace::renameVariable(): name \"%s\" is already defined\n");
    if (!renameEntry(variables, name, new_name)) {
        script_error("NameSpace::renameVariable(): can't find \"%s\" variable\n", name);
    }
    return 1;
}

int NameSpace::renameArray(const char *name, const char *new_name) {
    checkNewName(new_name, "NameSpace::renameArray(): name \"%s\" is already defined\n");
    if (!renameEntry(arrays, name, new_name)) {
        script_error("NameSpace::renameArray(): can't find \"%s\" array\n", name);
    }
    return 1;
}

// Must follow each append to values or array_ids, since the interpreter reads them through these
// raw pointers. The raised number marks pointers collected earlier as out of date.
void NameSpace::updateStorage() {
    interpreter->scope_layout++;
    interpreter->scope_values[id] = values.get();
    interpreter->scope_array_ids[id] = array_ids.get();
    function_addresses = addresses.get();
}

// The machine saves and restores a recursing function's locals on every call: it reaches them
// through this list of blocks instead of walking the scopes.
void NameSpace::collectLocals(unsigned layout) {
    locals.values.clear();
    locals.array_ids.clear();
    collectVariables(locals.values);
    collectArrayIds(locals.array_ids);
    locals.count = locals.values.size() + locals.array_ids.size();
    // Records which layout the pointers belong to, because a later declaration can move the blocks
    // they point into.
    locals.layout = layout;
    locals.valid = true;
}

// Setting int 0 makes the values let go of any objects they hold, including those in the
// arguments' swap slots. Array ids are left alone.
void NameSpace::clearVariables() {
    for (Variable &value : values) {
        value.setInt(0);
    }
    for (FunctionDecl &decl : functions) {
        for (ArgumentDecl &argument : decl.arguments) {
            argument.swap.setInt(0);
        }
    }
    for (NameSpace *child : childs) {
        child->clearVariables();
    }
}

// Appends to ret without clearing it: own values first, then each child's in turn.
// Machine::keep_locals and put_locals pair saved values with these pointers by position, so the
// order must stay the same between the two.
void NameSpace::collectVariables(Vector<Variable *> &ret) {
    for (Variable &value : values) {
        ret.append(&value);
    }
    for (NameSpace *child : childs) {
        child->collectVariables(ret);
    }
}

void NameSpace::collectArrayIds(Vector<int *> &ret) {
    for (int &array_id : array_ids) {
        ret.append(&array_id);
    }
    for (NameSpace *child : childs) {
        child->collectArrayIds(ret);
    }
}
